// The floor of a fast step (StepFloorNet.h) on the ring nets of the simulation benchmark.
// Reports transition firings per second.
#include "StepFloorNet.h"

#include <benchmark/benchmark.h>

namespace {

void BM_StepFloor(benchmark::State& state)
{
    StepFloor::FlatNet net(int(state.range(0)));
    long steps = 0;
    long firings = 0;
    for (auto _ : state) {
        firings += net.Step();
        ++steps;
    }
    state.counters["steps/s"] = benchmark::Counter(double(steps), benchmark::Counter::kIsRate);
    state.counters["firings/s"] = benchmark::Counter(double(firings), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_StepFloor)->Arg(1000)->Arg(5000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
