// The reachability graph's analysis on small graphs built by hand, with transitions as edge
// labels: dead states, liveness and reversibility through each of the analysis's ways to
// them, and shortest paths, on one and on two workers.
#include "analysis/CKGraphAnalysis.h"
#include "analysis/CKWorkerPool.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Labelled {
    uint32_t source;
    uint32_t target;
    int transition;
};

struct LabelledGraph {
    uint32_t states;
    std::vector<Labelled> edges;
    int transitions;

    CKReachabilityGraph Graph() const
    {
        std::vector<CKReachabilityGraph::Edge> plain;
        for (const Labelled& e : edges)
            plain.push_back({e.source, e.target});
        return CKReachabilityGraph::FromEdges(states, plain);
    }
    bool Enabled(uint32_t state, int t) const
    {
        for (const Labelled& e : edges)
            if (e.source == state && e.transition == t)
                return true;
        return false;
    }
    std::vector<bool> Fires() const
    {
        std::vector<bool> fires(size_t(transitions), false);
        for (const Labelled& e : edges)
            fires[size_t(e.transition)] = true;
        return fires;
    }
};

// States 1 .. n - 1 in one return path that jumps between the top and the bottom of the
// numbering (n - 1, 1, n - 2, 2, ...) and ends in state 0, which reaches each of them; each
// sweep gains one state of it, so the sweeps over the unmarked states finish the work at 40
// states, and the backward search at 200. With `escape`, state n leaves the path for a
// self-loop of its own.
LabelledGraph ZigZag(uint32_t n, bool escape)
{
    LabelledGraph g{n + (escape ? 1 : 0), {}, 0};
    std::vector<uint32_t> path;
    for (uint32_t low = 1, high = n - 1; low <= high; ++low, --high) {
        path.push_back(high);
        if (low != high)
            path.push_back(low);
    }
    for (uint32_t v : path)
        g.edges.push_back({0, v, g.transitions++});
    for (size_t i = 0; i + 1 < path.size(); ++i)
        g.edges.push_back({path[i], path[i + 1], g.transitions++});
    g.edges.push_back({path.back(), 0, g.transitions++});
    if (escape) {
        g.edges.push_back({path[path.size() / 2], n, g.transitions++});
        g.edges.push_back({n, n, g.transitions++});
    }
    return g;
}

struct Case {
    const char* name;
    LabelledGraph graph;
    std::vector<uint32_t> dead;
    std::optional<bool> live;
    std::optional<bool> reversible;
    std::vector<bool> liveTransitions;
};

std::vector<bool> AllOf(int count)
{
    return std::vector<bool>(size_t(count), true);
}

std::vector<bool> Only(int count, std::vector<int> live)
{
    std::vector<bool> flags(size_t(count), false);
    for (int t : live)
        flags[size_t(t)] = true;
    return flags;
}

const std::vector<Case>& Cases()
{
    static const std::vector<Case> cases = {
        {"cycle", {3, {{0, 1, 0}, {1, 2, 1}, {2, 0, 2}}, 3}, {}, true, true, Only(3, {0, 1, 2})},
        {"chain into a deadlock", {3, {{0, 1, 0}, {1, 2, 1}}, 2}, {2}, false, false, Only(2, {})},
        {"one state, no edge, no transition", {1, {}, 0}, {0}, true, true, {}},
        {"one state, no edge, a transition that never fires", {1, {}, 1}, {0}, false, true, Only(1, {})},
        {"self-loop", {1, {{0, 0, 0}}, 1}, {}, true, true, Only(1, {0})},
        // 0 <-> 1 is left for 2 <-> 3, the only terminal component.
        {"two components, one terminal",
         {4, {{0, 1, 0}, {1, 0, 1}, {1, 2, 2}, {2, 3, 3}, {3, 2, 4}}, 5},
         {},
         false,
         false,
         Only(5, {3, 4})},
        // A transition enabled in only one of two terminal components is not live.
        {"two terminal components",
         {3, {{0, 1, 0}, {0, 2, 1}, {1, 1, 2}, {2, 2, 2}, {2, 2, 3}}, 4},
         {},
         false,
         false,
         Only(4, {2})},
        {"a transition that fires only before the terminal component",
         {3, {{0, 1, 0}, {1, 2, 1}, {2, 1, 2}}, 3},
         {},
         false,
         false,
         Only(3, {1, 2})},
        {"zig-zag return path", ZigZag(40, false), {}, true, true, AllOf(ZigZag(40, false).transitions)},
        {"long zig-zag return path", ZigZag(200, false), {}, true, true, AllOf(ZigZag(200, false).transitions)},
        {"long zig-zag return path with an escape",
         ZigZag(200, true),
         {},
         false,
         false,
         Only(ZigZag(200, true).transitions, {ZigZag(200, true).transitions - 1})},
        {"zig-zag return path with an escape",
         ZigZag(40, true),
         {},
         false,
         false,
         Only(ZigZag(40, true).transitions, {ZigZag(40, true).transitions - 1})},
    };
    return cases;
}

} // namespace

TEST(GraphAnalysis, DeadStatesLivenessAndReversibility)
{
    for (const Case& c : Cases()) {
        for (int threads : {1, 2}) {
            SCOPED_TRACE(std::string(c.name) + ", threads " + std::to_string(threads));
            const CKReachabilityGraph graph = c.graph.Graph();
            CKWorkerPool pool(threads);
            CKGraphAnalysis analysis(graph, pool);
            EXPECT_EQ(analysis.DeadStates(), c.dead);
            CKGraphAnalysis::Liveness liveness;
            ASSERT_TRUE(analysis.Components(
                c.graph.transitions, c.graph.Fires(),
                [&](uint32_t state, int t) { return c.graph.Enabled(state, t); }, liveness));
            EXPECT_EQ(liveness.live, c.live);
            EXPECT_EQ(liveness.reversible, c.reversible);
            EXPECT_EQ(liveness.liveTransitions, c.liveTransitions);
        }
    }
}

TEST(GraphAnalysis, NothingIsAnsweredForAnEmptyGraphOrOnCancel)
{
    CKWorkerPool pool(1);
    CKGraphAnalysis::Liveness liveness;
    const CKReachabilityGraph empty = CKReachabilityGraph::FromEdges(0, {});
    CKGraphAnalysis none(empty, pool);
    EXPECT_TRUE(none.DeadStates().empty());
    EXPECT_FALSE(none.Components(
        1, {false}, [](uint32_t, int) { return false; }, liveness));
    EXPECT_FALSE(liveness.live.has_value());
    EXPECT_EQ(none.ShortestPaths({0}), std::vector<std::vector<uint32_t>>{{}});

    const LabelledGraph cycle{2, {{0, 1, 0}, {1, 0, 1}}, 2};
    const CKReachabilityGraph graph = cycle.Graph();
    const std::atomic<bool> cancel{true};
    CKGraphAnalysis cancelled(graph, pool, &cancel);
    EXPECT_FALSE(cancelled.Components(
        2, cycle.Fires(), [&](uint32_t s, int t) { return cycle.Enabled(s, t); }, liveness));
    EXPECT_FALSE(liveness.live.has_value());
    EXPECT_FALSE(liveness.reversible.has_value());
    EXPECT_TRUE(liveness.liveTransitions.empty());
}

// The states are not numbered in breadth-first order here: the path through the lowest numbers
// (0, 1, 4, 2) is longer than the one through 3.
TEST(GraphAnalysis, ShortestPathsFromTheInitialState)
{
    const CKReachabilityGraph graph =
        CKReachabilityGraph::FromEdges(6, {{0, 1}, {1, 4}, {4, 2}, {0, 3}, {3, 2}, {2, 0}, {3, 3}});
    CKWorkerPool pool(1);
    CKGraphAnalysis analysis(graph, pool);
    const std::vector<std::vector<uint32_t>> paths = analysis.ShortestPaths({2, 4, 0, 5, 2});
    const std::vector<std::vector<uint32_t>> expected = {{0, 3, 2}, {0, 1, 4}, {0}, {}, {0, 3, 2}};
    EXPECT_EQ(paths, expected);
}
