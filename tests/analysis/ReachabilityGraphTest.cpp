// The graph's tight storage: targets keep their values when the edges are stored again wider,
// across chunks and with chunks widened side by side, and a truncated graph takes new edges
// where it was cut.
#include "analysis/CKReachabilityGraph.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// The first edge whose target reads back wrong, or the edge count when none does.
uint64_t FirstWrong(const CKReachabilityGraph& graph, const std::vector<uint32_t>& targets)
{
    for (uint64_t e = 0; e < targets.size(); ++e)
        if (graph.Target(e) != targets[size_t(e)])
            return e;
    return targets.size();
}

} // namespace

TEST(ReachabilityGraph, TargetsKeepTheirValuesAsTheirWidthGrows)
{
    CKReachabilityGraph graph;
    std::vector<uint32_t> targets;
    auto add = [&](uint32_t target) {
        graph.AddEdge(target);
        targets.push_back(target);
    };
    // More edges than one chunk holds, each bit of the targets in use.
    for (uint32_t i = 0; i < 600'000; ++i)
        add(i * 7919u % 65536u);
    EXPECT_EQ(graph.TargetBits(), 16);
    add(65536);
    EXPECT_EQ(graph.TargetBits(), 17);
    EXPECT_EQ(FirstWrong(graph, targets), targets.size());
    for (uint32_t i = 0; i < 1000; ++i)
        add(0xFFFFFF - i);
    add(0x1000000);
    add(0xFFFFFFFF);
    add(0);
    EXPECT_EQ(graph.TargetBits(), 32);
    graph.EndRow(graph.EdgeCount());
    graph.SetStateCount(1);
    EXPECT_EQ(graph.Begin(0), 0u);
    EXPECT_EQ(graph.End(0), targets.size());
    EXPECT_EQ(FirstWrong(graph, targets), targets.size());
}

// Widening ahead of the edges, its chunks spread on two threads at once, as a search does for
// each batch.
TEST(ReachabilityGraph, ChunksWidenSideBySide)
{
    CKReachabilityGraph graph;
    std::vector<uint32_t> targets;
    for (uint32_t i = 0; i < 1'200'000; ++i) {
        graph.AddEdge(i * 40503u % 65536u);
        targets.push_back(i * 40503u % 65536u);
    }
    graph.WidenFor(1u << 20, [](size_t chunks, const auto& widen) {
        std::thread other([&] {
            for (size_t c = 1; c < chunks; c += 2)
                widen(c);
        });
        for (size_t c = 0; c < chunks; c += 2)
            widen(c);
        other.join();
    });
    EXPECT_EQ(graph.TargetBits(), 21);
    graph.AddEdge(1u << 20);
    targets.push_back(1u << 20);
    EXPECT_EQ(graph.TargetBits(), 21);
    EXPECT_EQ(FirstWrong(graph, targets), targets.size());
}

TEST(ReachabilityGraph, TruncatedGraphGoesOnWhereItWasCut)
{
    CKReachabilityGraph graph = CKReachabilityGraph::FromEdges(3, {{0, 1}, {0, 2}, {1, 2}, {2, 0}});
    ASSERT_EQ(graph.RowCount(), 3u);
    graph.Truncate(1, 2);
    EXPECT_EQ(graph.RowCount(), 1u);
    EXPECT_EQ(graph.EdgeCount(), 2u);
    graph.AddEdge(0);
    graph.EndRow(graph.EdgeCount());
    EXPECT_EQ(graph.RowCount(), 2u);
    EXPECT_EQ(graph.Begin(1), 2u);
    EXPECT_EQ(graph.End(1), 3u);
    EXPECT_EQ(graph.Target(0), 1u);
    EXPECT_EQ(graph.Target(1), 2u);
    EXPECT_EQ(graph.Target(2), 0u);
}
