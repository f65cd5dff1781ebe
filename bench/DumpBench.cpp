// "tessellor-cli dump" on nets of growing size: printing a net should cost about as much as
// loading it (BM_LoadNet in FileFormatBench) and grow linearly with the number of objects.
//
// With --save-net=FILE (and optionally --net-objects=N, default 40000) the program writes the net
// it measures into FILE and exits, so the tool itself can be timed on it.
#include "BenchNet.h"
#include "document/CKNetJson.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

namespace {

QByteArray NetBytes(int objects)
{
    CTessellorDoc doc;
    BuildNet(doc, objects);
    return doc.SaveToBytes();
}

void BM_DumpNet(benchmark::State& state)
{
    CTessellorDoc doc;
    if (!doc.LoadFromBytes(NetBytes(int(state.range(0)))))
        state.SkipWithError("load failed");
    size_t bytes = 0;
    for (auto _ : state) {
        const QByteArray text = CKNetJson::Dump(doc);
        bytes = size_t(text.size());
        benchmark::DoNotOptimize(text.constData());
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

BENCHMARK(BM_DumpNet)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// Handles --save-net and --net-objects; answers -1 when the benchmarks should run.
int SaveNetIfAsked(int argc, char** argv)
{
    const char* path = nullptr;
    int objects = 40000;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--save-net=", 11) == 0)
            path = argv[i] + 11;
        else if (std::strncmp(argv[i], "--net-objects=", 14) == 0)
            objects = std::atoi(argv[i] + 14);
    }
    if (!path)
        return -1;
    CTessellorDoc doc;
    BuildNet(doc, objects);
    if (!doc.OnSaveDocument(QString::fromLocal8Bit(path))) {
        std::fprintf(stderr, "%s: %s\n", path, qPrintable(doc.LastError()));
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (const int status = SaveNetIfAsked(argc, argv); status >= 0)
        return status;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
