// State-space exploration speed on generated nets of growing size: states per second and bytes
// per state (the search's own data: markings, hash tables, graph), with the liveness analysis.
// The CPU column is the whole process's, both threads together; the first argument is the
// number of threads.
//
// Cycles/k: k independent two-place cycles with one token each, 2^k markings of k*2 one-byte
// places. Mixed: five two-place and seven five-place cycles, 2^5 * 5^7 = 2.5 million markings.
// Ring/m/n: n tokens moving around a ring of m places, C(n+m-1, m-1) markings.
#include "analysis/CKStateSpace.h"
#include "model/CKConnector.h"
#include "model/CKPosition.h"
#include "model/CKTransition.h"

#include <benchmark/benchmark.h>


#include <list>
#include <memory>
#include <vector>

namespace {

class Generated {
public:
    ~Generated()
    {
        for (CKDrawObject* object : m_objects)
            delete object;
    }
    CKPosition* Place(int tokens, int capacity)
    {
        auto* place = new CKPosition;
        place->m_name = QStringLiteral("P%1").arg(m_objects.size());
        place->m_tokens = tokens;
        place->m_capacity = capacity;
        m_objects.push_back(place);
        return place;
    }
    void Move(CKPosition* from, CKPosition* to)
    {
        auto* t = new CKTransition;
        t->m_name = QStringLiteral("T%1").arg(m_objects.size());
        m_objects.push_back(t);
        for (auto [source, target] : {std::pair<CKNetMember*, CKNetMember*>{from, t}, {t, to}}) {
            auto* arc = new CKConnector(Point(0, 0));
            arc->SetSource(source, true);
            arc->SetTarget(target, true);
            m_objects.push_back(arc);
        }
    }
    // A cycle of the given length holding tokens in its first place.
    void Cycle(int length, int tokens)
    {
        std::vector<CKPosition*> places;
        for (int i = 0; i < length; ++i)
            places.push_back(Place(i == 0 ? tokens : 0, tokens));
        for (int i = 0; i < length; ++i)
            Move(places[size_t(i)], places[size_t((i + 1) % length)]);
    }
    CKAnalysisNet Net() const
    {
        CKAnalysisNet net;
        net.Build(m_objects);
        return net;
    }
    std::list<CKDrawObject*> m_objects;
};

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

} // namespace

int main(int argc, char** argv)
{
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
