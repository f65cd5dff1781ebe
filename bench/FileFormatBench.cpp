// Saving and loading nets of growing size; both should grow linearly with the number of
// objects (the re-linking after loading uses hash maps, not searches).
#include "document/CTessellorDoc.h"
#include "model/CKConnector.h"
#include "model/CKLabel.h"
#include "model/CKPosition.h"
#include "model/CKRect.h"
#include "model/CKTransition.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

namespace {

// A chain place -> transition -> place ... with arcs, name labels and a few shapes, about
// `objects` objects in all.
void BuildNet(CTessellorDoc& doc, int objects)
{
    doc.OnNewDocument();
    DrawObjectList list;
    list.reserve(size_t(objects));
    CKNetMember* previous = nullptr;
    for (int i = 0; int(list.size()) + 4 <= objects; ++i) {
        CKNetMember* member = (i % 2 == 0) ? static_cast<CKNetMember*>(new CKPosition) : new CKTransition;
        member->m_center = Point(50 * (i % 100), 50 * (i / 100));
        member->m_name = QStringLiteral("N%1").arg(i);
        list.push_back(member);
        list.push_back(new CKLabel(member, 0, true));
        if (previous) {
            auto* arc = new CKConnector(previous->m_center);
            arc->m_points.back() = member->m_center;
            arc->SetSource(previous, false);
            arc->SetTarget(member, false);
            list.push_back(arc);
            list.push_back(new CKLabel(arc, 1, false));
        }
        previous = member;
    }
    while (int(list.size()) < objects)
        list.push_back(new CKRect(Point(int(list.size()), 0), CKRect::Rectangle));
    doc.AddObjects(list);
}

void BM_SaveNet(benchmark::State& state)
{
    CTessellorDoc doc;
    BuildNet(doc, int(state.range(0)));
    size_t bytes = 0;
    for (auto _ : state) {
        const QByteArray data = doc.SaveToBytes();
        bytes = size_t(data.size());
        benchmark::DoNotOptimize(data.constData());
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

void BM_LoadNet(benchmark::State& state)
{
    QByteArray data;
    {
        CTessellorDoc doc;
        BuildNet(doc, int(state.range(0)));
        data = doc.SaveToBytes();
    }
    CTessellorDoc doc;
    for (auto _ : state) {
        if (!doc.LoadFromBytes(data))
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(doc.m_objects.size());
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(int64_t(state.iterations()) * data.size());
}

BENCHMARK(BM_SaveNet)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_LoadNet)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
