#include "analysis/CKReachabilityGraph.h"

#include <algorithm>

CKReachabilityGraph::CKReachabilityGraph()
{
    m_begin.push_back(0);
}

CKReachabilityGraph CKReachabilityGraph::FromEdges(uint32_t states, const std::vector<Edge>& edges)
{
    std::vector<Edge> sorted = edges;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Edge& a, const Edge& b) { return a.first < b.first; });
    CKReachabilityGraph graph;
    graph.SetStateCount(states);
    size_t next = 0;
    for (uint32_t v = 0; v < states; ++v) {
        for (; next < sorted.size() && sorted[next].first == v; ++next)
            graph.AddEdge(sorted[next].second);
        graph.EndRow(graph.EdgeCount());
    }
    return graph;
}

void CKReachabilityGraph::Truncate(uint32_t rows, uint64_t edges)
{
    m_begin.Truncate(uint64_t(rows) + 1);
    m_targets.Truncate(edges);
}
