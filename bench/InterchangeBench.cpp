// PNML import of generated nets of 1 000, 10 000 and 100 000 nodes, with automatic layout (no
// positions in the file) and with positions given; the automatic layout of nets shaped like the
// models other tools exchange; and files built to be expensive to read.
//
// The generated nets are rows of small producer/consumer cycles: place -> transition
// -> place, with an arc back to the start of the cycle and one to the next cycle, as models built
// from repeated parts tend to look.
#include "document/CTessellorDoc.h"
#include "interchange/CKNetLayout.h"
#include "interchange/CKPnmlExport.h"
#include "interchange/CKPnmlImport.h"
#include "model/CKNetMember.h"
#include "tests/support/GeneratedNets.h"

#include <QBuffer>
#include <QXmlStreamWriter>
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>

namespace {

// CPU seconds of this process and of its ended children (the layout runs in a child process,
// which the benchmark's own CPU time does not see).
double CpuWithChildren()
{
    double seconds = 0.0;
    for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage usage{};
        getrusage(who, &usage);
        seconds += double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    return seconds;
}

QByteArray GeneratedNet(int nodes, bool positions)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter xml(&buffer);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("pnml"));
    xml.writeStartElement(QStringLiteral("net"));
    xml.writeAttribute(QStringLiteral("id"), QStringLiteral("n"));
    xml.writeAttribute(QStringLiteral("type"), QStringLiteral("http://www.pnml.org/version-2009/grammar/ptnet"));
    xml.writeStartElement(QStringLiteral("page"));
    xml.writeAttribute(QStringLiteral("id"), QStringLiteral("page"));
    const int columns = 100;
    for (int i = 0; i < nodes; ++i) {
        const bool place = i % 2 == 0;
        xml.writeStartElement(place ? QStringLiteral("place") : QStringLiteral("transition"));
        xml.writeAttribute(QStringLiteral("id"), QStringLiteral("n%1").arg(i));
        if (positions) {
            xml.writeStartElement(QStringLiteral("graphics"));
            xml.writeEmptyElement(QStringLiteral("position"));
            xml.writeAttribute(QStringLiteral("x"), QString::number(50 + 60 * (i % columns)));
            xml.writeAttribute(QStringLiteral("y"), QString::number(50 + 60 * (i / columns)));
            xml.writeEndElement();
        }
        if (place && i % 8 == 0) {
            xml.writeStartElement(QStringLiteral("initialMarking"));
            xml.writeTextElement(QStringLiteral("text"), QStringLiteral("1"));
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    int arc = 0;
    const auto writeArc = [&](int from, int to) {
        xml.writeEmptyElement(QStringLiteral("arc"));
        xml.writeAttribute(QStringLiteral("id"), QStringLiteral("a%1").arg(arc++));
        xml.writeAttribute(QStringLiteral("source"), QStringLiteral("n%1").arg(from));
        xml.writeAttribute(QStringLiteral("target"), QStringLiteral("n%1").arg(to));
    };
    // Consecutive nodes alternate between places and transitions, so every arc joins the two.
    for (int i = 0; i + 1 < nodes; ++i)
        writeArc(i, i + 1);
    for (int i = 3; i < nodes; i += 8)
        writeArc(i, i - 3); // back to the cycle's first place
    xml.writeEndDocument();
    return bytes;
}

void ImportNet(benchmark::State& state)
{
    const int nodes = int(state.range(0));
    const bool positions = state.range(1) != 0;
    const QByteArray file = GeneratedNet(nodes, positions);
    const double cpu = CpuWithChildren();
    for (auto _ : state) {
        CTessellorDoc doc;
        QStringList warnings;
        QString error;
        if (!CKPnmlImport::FromBytes(file, doc, warnings, error))
            state.SkipWithError(error.toStdString().c_str());
        benchmark::DoNotOptimize(doc.GetObjectList().size());
    }
    state.counters["cpu_ms"] = (CpuWithChildren() - cpu) * 1000.0 / double(state.iterations());
    state.counters["nodes"] = nodes;
    state.counters["file_kB"] = double(file.size()) / 1024.0;
}

void ExportNet(benchmark::State& state)
{
    CTessellorDoc doc;
    QStringList warnings;
    QString error;
    CKPnmlImport::FromBytes(GeneratedNet(int(state.range(0)), true), doc, warnings, error);
    for (auto _ : state)
        benchmark::DoNotOptimize(CKPnmlExport::ToBytes(doc).size());
}

// Width over height of the box the nodes fill (13 units around each centre).
double Aspect(const std::vector<Point>& centres)
{
    if (centres.empty())
        return 1.0;
    int minX = centres[0].x(), maxX = minX, minY = centres[0].y(), maxY = minY;
    for (const Point& c : centres) {
        minX = std::min(minX, c.x());
        maxX = std::max(maxX, c.x());
        minY = std::min(minY, c.y());
        maxY = std::max(maxY, c.y());
    }
    return double(maxX - minX + 26) / double(maxY - minY + 26);
}

// Import without positions, so the whole net is laid out. Reports the nodes' box (width over
// height) and whether the layout had to give way to a cheaper one.
void LayOutNet(benchmark::State& state, const GeneratedNets::Net& net)
{
    const QByteArray file = GeneratedNets::Pnml(net);
    QStringList warnings;
    double aspect = 0.0;
    const double cpu = CpuWithChildren();
    for (auto _ : state) {
        CTessellorDoc doc;
        QString error;
        if (!CKPnmlImport::FromBytes(file, doc, warnings, error))
            state.SkipWithError(error.toStdString().c_str());
        state.PauseTiming();
        std::vector<Point> centres;
        for (CKDrawObject* object : doc.GetObjectList())
            if (auto* member = dynamic_cast<CKNetMember*>(object))
                centres.push_back(member->m_center);
        aspect = Aspect(centres);
        state.ResumeTiming();
    }
    state.counters["cpu_ms"] = (CpuWithChildren() - cpu) * 1000.0 / double(state.iterations());
    state.counters["nodes"] = net.Nodes();
    state.counters["arcs"] = double(net.arcs.size());
    state.counters["aspect"] = aspect;
    state.counters["fallback"] = warnings.filter(QStringLiteral("took longer")).isEmpty() ? 0 : 1;
}

// The layout alone with all the time it needs, so that cpu_ms is what the first engine costs
// (on a busy machine the import's budget may end it early and hand the net to a cheaper one).
void LayOutUnbounded(benchmark::State& state, const GeneratedNets::Net& net)
{
    QString note;
    const double cpu = CpuWithChildren();
    for (auto _ : state) {
        std::vector<CKNetLayout::Edge> edges;
        for (const auto& [from, to] : net.arcs)
            edges.push_back({from, to, {}});
        std::vector<Point> centres;
        QString error;
        CKNetLayout::Run(net.Nodes(), edges, 10, centres, error, note, 600000);
    }
    state.counters["cpu_ms"] = (CpuWithChildren() - cpu) * 1000.0 / double(state.iterations());
    state.counters["fallback"] = note.isEmpty() ? 0 : 1;
    state.SetLabel(CKNetLayout::EngineFor(net.Nodes(), net.arcs.size()));
}

// Reads the file whether it is accepted or refused; "refused" says which.
void ImportFile(benchmark::State& state, const QByteArray& file)
{
    bool accepted = false;
    for (auto _ : state) {
        CTessellorDoc doc;
        QStringList warnings;
        QString error;
        accepted = CKPnmlImport::FromBytes(file, doc, warnings, error);
    }
    state.counters["file_kB"] = double(file.size()) / 1024.0;
    state.counters["refused"] = accepted ? 0 : 1;
}

QByteArray NetFile(const QByteArray& content)
{
    return "<?xml version=\"1.0\"?>\n<pnml><net id=\"n\" type=\"http://www.pnml.org/version-2009/grammar/ptnet\">"
           "<page id=\"pg\">" + content + "</page></net></pnml>";
}

// n references, each naming the one before, the first naming a place; an arc through the last.
QByteArray ReferenceChain(int n)
{
    QByteArray content = "<place id=\"p\"/><transition id=\"t\"/>";
    for (int i = 0; i < n; ++i)
        content += "<referencePlace id=\"r" + QByteArray::number(i) + "\" ref=\"" +
                   (i == 0 ? QByteArray("p") : "r" + QByteArray::number(i - 1)) + "\"/>";
    content += "<arc id=\"a\" source=\"r" + QByteArray::number(n - 1) + "\" target=\"t\"/>";
    return NetFile(content);
}

// `elements` places with `attributes` attributes each.
QByteArray ManyAttributes(int elements, int attributes)
{
    QByteArray content;
    for (int e = 0; e < elements; ++e) {
        content += "<place id=\"p" + QByteArray::number(e) + "\"";
        for (int i = 0; i < attributes; ++i)
            content += " a" + QByteArray::number(i) + "=\"\"";
        content += "/>";
    }
    return NetFile(content);
}

} // namespace

// Nets like the contest models: SafeBus-PT-03 (148 nodes, many cross arcs), PhilosophersDyn-PT-03
// (114), TokenRing-PT-005 (192), Philosophers-5 (25); a dense random net; 10 000 nodes.
BENCHMARK_CAPTURE(LayOutNet, philosophers_5, GeneratedNets::Philosophers(5))->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(LayOutNet, philosophers_23, GeneratedNets::Philosophers(23))->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(LayOutNet, token_ring_32, GeneratedNets::TokenRing(32))->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(LayOutNet, bus_24, GeneratedNets::Bus(24))->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(LayOutNet, random_1500_15000, GeneratedNets::Random(1500, 15000, 7))->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(LayOutNet, random_10000_20000, GeneratedNets::Random(10000, 20000, 7))->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_CAPTURE(LayOutUnbounded, philosophers_23, GeneratedNets::Philosophers(23))->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(LayOutUnbounded, token_ring_32, GeneratedNets::TokenRing(32))->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(LayOutUnbounded, bus_24, GeneratedNets::Bus(24))->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(LayOutUnbounded, random_1500_15000, GeneratedNets::Random(1500, 15000, 7))->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(LayOutUnbounded, random_10000_20000, GeneratedNets::Random(10000, 20000, 7))->Unit(benchmark::kMillisecond)->Iterations(1);

// A chain of 20 000 references; one element with 100 000 attributes (about 1 MB, refused); and
// 4 000 elements with 255 attributes each (about 9 MB, the most a file may put on each).
BENCHMARK_CAPTURE(ImportFile, reference_chain_20000, ReferenceChain(20000))->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(ImportFile, attributes_100000, ManyAttributes(1, 100000))->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(ImportFile, attributes_255_x_4000, ManyAttributes(4000, 255))->Unit(benchmark::kMillisecond)->Iterations(1);

// Second argument: 0 lays the net out, 1 keeps the positions of the file.
BENCHMARK(ImportNet)->ArgsProduct({{1000, 10000, 100000}, {0, 1}})->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(ExportNet)->Arg(10000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
