// The reachability graph as compressed rows: state v's edges are Begin(v) .. End(v) - 1, each
// with the number of the state it leads to. The search appends one row per expanded state, in
// the order of their numbers; states found but not expanded (a search that stopped early) have
// numbers but no row. Transitions are not stored with the edges: whoever needs them reads them
// from the markings.
//
// A graph can also be built by hand from a list of edges, for checking its analysis without a net.
#pragma once

#include "analysis/CKChunkedArray.h"

#include <cstdint>
#include <utility>
#include <vector>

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
    uint64_t EdgeCount() const { return m_targets.size(); }
    uint64_t Begin(uint32_t v) const { return m_begin[v]; }
    uint64_t End(uint32_t v) const { return m_begin[uint64_t(v) + 1]; }
    uint32_t Target(uint64_t edge) const { return m_targets[edge]; }
    uint64_t MemoryBytes() const { return m_begin.MemoryBytes() + m_targets.MemoryBytes(); }

    // Building, in the order of the states' numbers.
    void SetStateCount(uint32_t states) { m_states = states; }
    void AddEdge(uint32_t target) { m_targets.push_back(target); }
    // Closes the next row: its edges are those added before edge number `end`.
    void EndRow(uint64_t end) { m_begin.push_back(end); }
    // Forgets the rows from `rows` on and the edges from `edges` on.
    void Truncate(uint32_t rows, uint64_t edges);

private:
    uint32_t m_states = 0;
    CKChunkedArray<uint64_t> m_begin;
    CKChunkedArray<uint32_t> m_targets;
};
