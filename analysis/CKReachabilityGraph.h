// The reachability graph as compressed rows: state v's edges are Begin(v) .. End(v) - 1, each
// with the number of the state it leads to. The search appends one row per expanded state, in
// the order of their numbers; states found but not expanded (a search that stopped early) have
// numbers but no row. Transitions are not stored with the edges: whoever needs them reads them
// from the markings.
//
// The graph is most of what a search keeps per state, so it is stored tightly: a row's start
// takes four bytes (the rare starts past 2^32 edges are found through the few rows where the
// count wrapped), and a target takes two, three or four bytes, as many as the largest target
// so far needs; the edges are stored again one size up when a target outgrows them.
//
// A graph can also be built by hand from a list of edges, for checking its analysis without a net.
#pragma once

#include "analysis/CKChunkedArray.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

// Targets are read and written as the low bytes of a four-byte word.
static_assert(std::endian::native == std::endian::little);

class CKReachabilityGraph {
public:
    using Edge = std::pair<uint32_t, uint32_t>; // source, target

    // A graph without states.
    CKReachabilityGraph();
    // A graph of `states` states, every one with a row, holding these edges; the edges of one
    // source keep their order.
    static CKReachabilityGraph FromEdges(uint32_t states, const std::vector<Edge>& edges);

    uint32_t StateCount() const { return m_states; }
    // The states 0 .. RowCount() - 1 have their edges stored.
    uint32_t RowCount() const { return uint32_t(m_begin.size() - 1); }
    uint64_t EdgeCount() const { return m_edges; }
    uint64_t Begin(uint32_t v) const { return Start(v); }
    uint64_t End(uint32_t v) const { return Start(uint64_t(v) + 1); }
    uint32_t Target(uint64_t edge) const
    {
        uint32_t target;
        std::memcpy(&target, m_chunks[size_t(edge >> kBits)].get() + (edge & kMask) * m_width, sizeof target);
        return target & m_largest;
    }
    // Bytes to store an edge's target.
    int TargetBytes() const { return m_width; }
    uint64_t MemoryBytes() const;

    // Building, in the order of the states' numbers.
    void SetStateCount(uint32_t states) { m_states = states; }
    void AddEdge(uint32_t target)
    {
        if (target > m_largest)
            Widen(target);
        if (m_edges == m_capacity)
            Reserve();
        // Four bytes are written whatever the width: the bytes past it belong to the next edge,
        // not yet added, or to the padding at a chunk's end.
        std::memcpy(m_chunks[size_t(m_edges >> kBits)].get() + (m_edges & kMask) * m_width, &target, sizeof target);
        ++m_edges;
    }
    // Closes the next row: its edges are those added before edge number `end`.
    void EndRow(uint64_t end)
    {
        while ((end >> 32) > m_wraps.size())
            m_wraps.push_back(uint32_t(m_begin.size()));
        m_begin.push_back(uint32_t(end));
    }
    // Forgets the rows from `rows` on and the edges from `edges` on.
    void Truncate(uint32_t rows, uint64_t edges);

private:
    static constexpr uint32_t kBits = 19; // edges per chunk: 2^19
    static constexpr uint64_t kChunk = uint64_t(1) << kBits;
    static constexpr uint64_t kMask = kChunk - 1;
    static constexpr size_t kPadding = 4; // room for a four-byte read or write at a chunk's end

    uint64_t Start(uint64_t row) const
    {
        uint64_t high = 0;
        for (uint32_t wrap : m_wraps)
            high += row >= wrap;
        return (high << 32) | m_begin[row];
    }
    void Reserve();
    void Widen(uint32_t target);

    uint32_t m_states = 0;
    // The low 32 bits of each row's start, and the rows whose start passed each multiple of 2^32.
    CKChunkedArray<uint32_t> m_begin;
    std::vector<uint32_t> m_wraps;
    // The targets, m_width bytes each, in chunks of kChunk edges; the first chunk grows to its
    // whole size from a small one.
    std::vector<std::unique_ptr<uint8_t[]>> m_chunks;
    int m_width = 2;
    uint32_t m_largest = 0xFFFF; // the largest target the width holds, and the mask that reads it
    uint64_t m_edges = 0;
    uint64_t m_capacity = 0;
};
