// What recording a run's measures costs a fast run: the engine's plain step loop with the
// recorder switched off and on, on two ring nets of 1 000, 10 000 and 100 000 transitions. In
// the busy ring every transition fires in every step (every token moves and comes back to a
// place of the same count); in the quiet ring one token travels, so one transition fires and
// two places change per step. Also the replications' rate of runs on one and on all cores.
#include "BenchRing.h"
#include "simulation/CKReplications.h"
#include "simulation/CKSimulation.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <limits>
#include <list>

namespace {

// Arguments: transitions, busy ring (1) or quiet ring (0), recording on (1) or off (0).
void BM_FastSteps(benchmark::State& state)
{
    BenchRing net(int(state.range(0)), state.range(1) != 0);
    CKSimulation simulation(&net);
    simulation.SetMeasuring(state.range(2) != 0);
    simulation.SetStepLimit(std::numeric_limits<int>::max());
    simulation.Start();
    bool done = false;
    long steps = 0;
    for (auto _ : state) {
        simulation.Step(true, done);
        ++steps;
    }
    state.counters["steps/s"] = benchmark::Counter(double(steps), benchmark::Counter::kIsRate);
    simulation.Stop();
}

// Arguments: threads. 64 runs of 1 000 steps on the quiet ring of 1 000 transitions.
void BM_Replications(benchmark::State& state)
{
    BenchRing net(1000, false);
    CKReplications replications;
    replications.Prepare(net.GetObjectList());
    CKReplications::Settings settings;
    settings.runs = 64;
    settings.steps = 1000;
    settings.threads = int(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(replications.Run(settings).completed);
    state.counters["runs/s"] = benchmark::Counter(double(state.iterations()) * settings.runs, benchmark::Counter::kIsRate);
}

BENCHMARK(BM_FastSteps)
    ->ArgsProduct({{1000, 10000, 100000}, {1, 0}, {0, 1}})
    ->ArgNames({"transitions", "busy", "recording"})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Replications)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
