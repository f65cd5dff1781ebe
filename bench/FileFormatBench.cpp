// Saving and loading nets of growing size; both should grow linearly with the number of
// objects (the re-linking after loading uses hash maps, not searches).
#include "BenchNet.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

namespace {

void BM_SaveNet(benchmark::State& state)
{
    CTessellorDoc doc;
    // Built once, outside the timed loop. For 10000 the chain gives 2 + 2499 * 4 = 9998 objects
    // and two rectangles fill the rest, so N is the exact object count.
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
        // The source document lives only in this block, so just its bytes remain when timing
        // starts.
        CTessellorDoc doc;
        BuildNet(doc, int(state.range(0)));
        data = doc.SaveToBytes();
    }
    // Shared by all iterations: from the second on, each load starts with a document that already
    // holds a net.
    CTessellorDoc doc;
    for (auto _ : state) {
        if (!doc.LoadFromBytes(data))
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(doc.GetObjectList().size());
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(int64_t(state.iterations()) * data.size());
}

// Complexity fits the times against the N given to SetComplexityN.
BENCHMARK(BM_SaveNet)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_LoadNet)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

} // namespace

int main(int argc, char** argv)
{
    // Must precede the QGuiApplication, which picks its platform plugin on construction; offscreen
    // needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
