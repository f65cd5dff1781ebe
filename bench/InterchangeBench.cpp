// PNML import of generated nets of 1 000 and 10 000 nodes, with automatic layout (no positions
// in the file) and with positions given.
//
// The nets are rows of small producer/consumer cycles: place -> transition -> place, with an arc
// back to the start of the cycle and one to the next cycle, as models built from repeated parts
// tend to look.
#include "document/CTessellorDoc.h"
#include "interchange/CKPnmlExport.h"
#include "interchange/CKPnmlImport.h"

#include <QBuffer>
#include <QXmlStreamWriter>
#include <benchmark/benchmark.h>

namespace {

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
    for (auto _ : state) {
        CTessellorDoc doc;
        QStringList warnings;
        QString error;
        if (!CKPnmlImport::FromBytes(file, doc, warnings, error))
            state.SkipWithError(error.toStdString().c_str());
        benchmark::DoNotOptimize(doc.m_objects.size());
    }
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

} // namespace

// Second argument: 0 lays the net out, 1 keeps the positions of the file.
BENCHMARK(ImportNet)->ArgsProduct({{1000, 10000}, {0, 1}})->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(ExportNet)->Arg(10000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
