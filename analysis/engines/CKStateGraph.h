// The reachability graph of a net, explored on demand: states are numbered in the order they
// are met (0 is the initial marking), and a state's successors are computed once, when first
// asked for, and kept. The CTL and LTL engines walk it depth first or breadth first and stop
// as soon as they know their answer, so only the part they need is ever built.
//
// Markings are kept as 32-bit counts, one a place, in one array; a hash table of state numbers
// (open addressing, linear probing) finds a marking's number. A count that would leave the
// 32-bit range, or a graph that outgrows the budget's bytes, marks the graph as overflowed:
// the engines then answer unknown.
#pragma once

#include "analysis/CKAnalysisNet.h"

#include <cstdint>
#include <span>
#include <vector>

class CKStateGraph {
public:
    struct Edge {
        int transition;
        int target;
    };

    CKStateGraph(const CKAnalysisNet& net, uint64_t maxBytes);

    const CKAnalysisNet& Net() const { return m_net; }
    int StateCount() const { return static_cast<int>(m_edgeBegin.size()); }
    // The counts of a state, one a place; valid until the next call that adds states.
    const int32_t* Marking(int state) const { return &m_markings[size_t(state) * m_places]; }
    // The counts widened to 64 bits (as CKFormula::Holds reads them).
    void Marking64(int state, std::vector<int64_t>& out) const;

    // The successors of a state, computed when first asked for. Empty for a deadlock, and for any
    // state once the graph has overflowed (check Overflowed()).
    std::span<const Edge> Successors(int state);
    bool Expanded(int state) const { return m_edgeBegin[size_t(state)] >= 0; }
    bool Overflowed() const { return m_overflowed; }
    uint64_t Bytes() const;
    // The bytes held at the peak of adding that many counts (one state's worth, or none) and
    // edges: a vector that must grow holds its old block and the new one at once.
    uint64_t BytesAfterGrowth(size_t counts, size_t edges) const;

    // The shortest firing sequence from the initial marking to the state, over the edges
    // expanded so far (breadth first from state 0 along the kept edges).
    std::vector<int> PathTo(int state) const;

private:
    int Intern(const int32_t* marking);
    void Grow();
    uint64_t Hash(const int32_t* marking) const;

    const CKAnalysisNet& m_net;
    uint64_t m_maxBytes;
    size_t m_places;
    std::vector<int32_t> m_markings;
    // m_edgeBegin[s] < 0 while s is not expanded; else its edges are
    // m_edges[m_edgeBegin[s] .. m_edgeBegin[s] + m_edgeCount[s]).
    std::vector<int64_t> m_edgeBegin;
    std::vector<int32_t> m_edgeCount;
    std::vector<Edge> m_edges;
    std::vector<int32_t> m_table; // state numbers, -1 empty
    std::vector<int32_t> m_scratch;
    bool m_overflowed = false;
};
