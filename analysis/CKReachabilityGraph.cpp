#include "analysis/CKReachabilityGraph.h"

#include <algorithm>

CKReachabilityGraph::CKReachabilityGraph()
{
    m_begin.push_back(0);
}

CKReachabilityGraph CKReachabilityGraph::FromEdges(uint32_t states, const std::vector<Edge>& edges)
{
    std::vector<Edge> sorted = edges;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Edge& a, const Edge& b) { return a.first < b.first; });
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

// Only the bytes the width uses are ever written, so only they take memory.
uint64_t CKReachabilityGraph::MemoryBytes() const
{
    return m_begin.MemoryBytes() + m_wraps.capacity() * sizeof(uint32_t) + (m_capacity * uint64_t(m_width) + 7) / 8 +
           m_chunks.size() * kPadding + m_chunks.capacity() * sizeof(m_chunks[0]);
}

void CKReachabilityGraph::Truncate(uint32_t rows, uint64_t edges)
{
    m_begin.Truncate(uint64_t(rows) + 1);
    while (!m_wraps.empty() && m_wraps.back() > rows)
        m_wraps.pop_back();
    m_edges = std::min(m_edges, edges);
}

// Chunks have room for 32 bits an edge whatever the width, so that widening needs no new room
// (and cannot fail); the pages past what the width uses are never touched.
void CKReachabilityGraph::Reserve()
{
    if (m_capacity < kChunk) {
        // The first chunk doubles until it is whole.
        const uint64_t capacity = std::min<uint64_t>(kChunk, std::max<uint64_t>(1024, m_capacity * 2));
        std::unique_ptr<uint8_t[]> chunk(new uint8_t[size_t(capacity) * sizeof(uint32_t) + kPadding]);
        if (m_edges)
            std::memcpy(chunk.get(), m_chunks[0].get(), size_t((m_edges * uint64_t(m_width) + 7) / 8));
        if (m_chunks.empty())
            m_chunks.push_back(std::move(chunk));
        else
            m_chunks[0] = std::move(chunk);
        m_capacity = capacity;
        return;
    }
    m_chunks.reserve(m_chunks.size() + 1);
    m_chunks.emplace_back(new uint8_t[size_t(kChunk) * sizeof(uint32_t) + kPadding]);
    m_capacity += kChunk;
}

// Spreads a chunk's targets from the old width to the new one in place, from the last one down:
// a target's new place never lies below its old one, and writing it keeps every other bit, so
// nothing is overwritten before it is read.
void CKReachabilityGraph::WidenChunk(size_t c, int old, uint32_t oldLargest)
{
    const uint64_t first = uint64_t(c) << kBits;
    const uint64_t count = m_edges > first ? std::min(m_edges - first, kChunk) : 0;
    uint8_t* data = m_chunks[c].get();
    for (uint64_t i = count; i-- > 0;) {
        const uint64_t from = i * uint64_t(old);
        const uint32_t value = uint32_t(Word(data, from) >> (from & 7)) & oldLargest;
        Put(data, i * uint64_t(m_width), value);
    }
}
