// State-space exploration speed on generated nets of growing size: states per second and bytes
// per state (the search's own data: markings, hash tables, graph), with the liveness analysis.
// The CPU column is the whole process's, both threads together; the first argument is the
// number of threads.
//
// Cycles/k: k independent two-place cycles with one token each, 2^k markings of k*2 one-byte
// places. Mixed: five two-place and seven five-place cycles, 2^5 * 5^7 = 2.5 million markings.
// Ring/m/n: n tokens moving around a ring of m places, C(n+m-1, m-1) markings.
// Invariants: the P- and T-invariants of Peterson's lock for 3 and 4 processes (36 places and 54
// transitions; 68 and 244), of 30 philosophers and of the kanban line. InvariantsChoices: the
// T-invariants of a ring of stages with a choice of routes in each (see there). Unbounded: the whole
// analysis of a one-place counter with the default options (ten million markings, then the
// coverability check). Coverability: the check alone on the kanban line with an unbounded
// producer added.
#include "AnalysisNets.h"
#include "analysis/CKAnalysis.h"

#include <benchmark/benchmark.h>

namespace {

using Generated = GeneratedNet;

void Explore(benchmark::State& state, const CKAnalysisNet& net)
{
    CKStateSpace::Options options;
    options.threads = int(state.range(0));
    CKStateSpace::Result result;
    for (auto _ : state)
        result = CKStateSpace::Explore(net, options);
    state.counters["states"] = double(result.states);
    state.counters["edges"] = double(result.edges);
    state.counters["states/s"] = benchmark::Counter(double(result.states), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["bytes/state"] = double(result.memoryBytes) / double(result.states);
    state.counters["live"] = result.live.value_or(false);
    state.counters["search_s"] = result.searchSeconds;
    state.counters["components_s"] = result.componentSeconds;
}

void BM_Cycles(benchmark::State& state)
{
    Generated g;
    for (int i = 0; i < state.range(1); ++i)
        g.Cycle(2, 1);
    Explore(state, g.Net());
}
BENCHMARK(BM_Cycles)->ArgsProduct({{1, 2}, {14, 17, 19, 21}})->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

void BM_Mixed(benchmark::State& state)
{
    Generated g;
    for (int i = 0; i < 5; ++i)
        g.Cycle(2, 1);
    for (int i = 0; i < 7; ++i)
        g.Cycle(5, 1);
    Explore(state, g.Net());
}
BENCHMARK(BM_Mixed)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(1);

void BM_Ring(benchmark::State& state)
{
    Generated g;
    g.Cycle(int(state.range(1)), int(state.range(2)));
    Explore(state, g.Net());
}
BENCHMARK(BM_Ring)->Args({2, 8, 12})->Args({2, 9, 19})->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(1);

void BM_Invariants(benchmark::State& state)
{
    Generated g;
    const int which = int(state.range(0));
    if (which < 2)
        g.Peterson(3 + which);
    else if (which == 2)
        g.Philosophers(30);
    else
        g.Kanban(5);
    const CKAnalysisNet net = g.Net();
    CKInvariants::Result places;
    CKInvariants::Result transitions;
    for (auto _ : state) {
        places = CKInvariants::PlaceInvariants(net, {});
        transitions = CKInvariants::TransitionInvariants(net, {});
    }
    state.SetLabel(which < 2 ? "Peterson" : which == 2 ? "Philosophers" : "Kanban");
    state.counters["places"] = net.PlaceCount();
    state.counters["transitions"] = net.TransitionCount();
    state.counters["p"] = double(places.invariants.size());
    state.counters["t"] = double(transitions.invariants.size());
    state.counters["complete"] = places.complete && transitions.complete;
}
BENCHMARK(BM_Invariants)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// A ring of stages, each offering a choice of routes through a place of its own: one token
// goes round, and every choice of one route per stage is a minimal T-invariant, 3^8 = 6 561 of
// them for 8 stages of 3 routes (every one found) and 3^10 = 59 049 for 10, where the search
// meets the cap of 20 000 rows. The rows are distinct, so none is solved once for its copies.
void BM_InvariantsChoices(benchmark::State& state)
{
    Generated g;
    const int stages = int(state.range(0));
    const int routes = int(state.range(1));
    std::vector<CKPosition*> stops;
    for (int s = 0; s < stages; ++s)
        stops.push_back(g.Place(s == 0 ? 1 : 0, 1));
    for (int s = 0; s < stages; ++s)
        for (int r = 0; r < routes; ++r) {
            CKPosition* route = g.Place(0, 1);
            g.Move(stops[size_t(s)], route);
            g.Move(route, stops[size_t(s + 1) % size_t(stages)]);
        }
    const CKAnalysisNet net = g.Net();
    CKInvariants::Result transitions;
    for (auto _ : state)
        transitions = CKInvariants::TransitionInvariants(net, {});
    state.counters["t"] = double(transitions.invariants.size());
    state.counters["complete"] = transitions.complete;
}
BENCHMARK(BM_InvariantsChoices)->Args({8, 3})->Args({10, 3})->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_Unbounded(benchmark::State& state)
{
    Generated g;
    g.Counter();
    const CKAnalysisNet net = g.Net();
    CKAnalysis::Options options;
    options.stateSpace.threads = int(state.range(0));
    CKAnalysis::Result result;
    for (auto _ : state)
        result = CKAnalysis::Run(net, options);
    state.counters["states"] = double(result.space.states);
    state.counters["bounded"] = result.bounded.value_or(true);
    state.counters["bits/place"] = result.space.placeBits;
}
BENCHMARK(BM_Unbounded)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(1);

void BM_Coverability(benchmark::State& state)
{
    Generated g;
    g.Kanban(int(state.range(0)));
    g.Counter();
    const CKAnalysisNet net = g.Net();
    const std::vector<bool> covered =
        CKInvariants::Covered(CKInvariants::PlaceInvariants(net, {}), net.PlaceCount());
    CKCoverability::Result result;
    for (auto _ : state)
        result = CKCoverability::Check(net, CKCoverability::Limits{}, covered);
    state.counters["nodes"] = double(result.nodes);
    state.counters["bounded"] = result.bounded.value_or(true);
}
BENCHMARK(BM_Coverability)->Arg(5)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

} // namespace

int main(int argc, char** argv)
{
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
