/*
 * Builds the reachability graph lazily, with markings, edges and a hash table of state numbers in
 * flat arrays. Successors fires the enabled transitions of a state and passes each result to
 * Intern, which returns the number of a known marking or appends a new one. Memory is checked
 * against the budget before the arrays grow. Once m_overflowed is set it stays set, and Successors
 * then returns nothing, even for states already expanded. PathTo reads only the edges kept so far.
 */
#include "analysis/engines/CKStateGraph.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <limits>

namespace {

// Must be a power of two: slots are found by masking with the size less one, and Grow keeps this
// by doubling.
constexpr size_t kInitialTableSize = 1024;

} // namespace

// Interning the initial marking first makes it state 0, which PathTo relies on as its root.
CKStateGraph::CKStateGraph(const CKAnalysisNet& net, uint64_t maxBytes)
    : m_net(net), m_maxBytes(maxBytes), m_places(size_t(net.PlaceCount())), m_scratch(m_places)
{
    m_table.assign(kInitialTableSize, -1);
    std::vector<int32_t> initial(m_places);
    for (size_t p = 0; p < m_places; ++p) {
        const int64_t count = net.m_initial[p];
        if (count > std::numeric_limits<int32_t>::max() || count < std::numeric_limits<int32_t>::min())
            m_overflowed = true;
        initial[p] = static_cast<int32_t>(count);
    }
    Intern(initial.data());
}

void CKStateGraph::Marking64(int state, std::vector<int64_t>& out) const
{
    const int32_t* marking = Marking(state);
    out.assign(marking, marking + m_places);
}

// m_places is part of the seed, and the last count of an odd-sized marking is folded in alone: 5
// places give two words and one single count. memcpy reads two counts as one word without
// alignment or aliasing trouble.
uint64_t CKStateGraph::Hash(const int32_t* marking) const
{
    // Two counts at a time, each word folded in by a multiply and a shift, then a final mix so
    // that linear probing spreads well. A byte at a time costs several times more on nets of
    // hundreds of places, where hashing was most of the search's time.
    constexpr uint64_t kMultiplier = 0xff51afd7ed558ccdull;
    uint64_t hash = 0x9e3779b97f4a7c15ull ^ m_places;
    size_t i = 0;
    for (; i + 1 < m_places; i += 2) {
        uint64_t word;
        std::memcpy(&word, marking + i, sizeof(word));
        hash = (hash ^ word) * kMultiplier;
        hash ^= hash >> 32;
    }
    if (i < m_places) {
        hash = (hash ^ uint32_t(marking[i])) * kMultiplier;
        hash ^= hash >> 32;
    }
    hash ^= hash >> 29;
    hash *= 0xbf58476d1ce4e5b9ull;
    return hash ^ (hash >> 32);
}

void CKStateGraph::Grow()
{
    std::vector<int32_t> table(m_table.size() * 2, -1);
    const size_t mask = table.size() - 1;
    for (int32_t state : m_table) {
        if (state < 0)
            continue;
        // The stored states are all distinct, so finding a free slot needs no comparison of
        // markings.
        size_t slot = Hash(Marking(state)) & mask;
        while (table[slot] >= 0)
            slot = (slot + 1) & mask;
        table[slot] = state;
    }
    m_table.swap(table);
}

// Returns the marking's number, or -1 when a new state would not fit. The pointer must not point
// into m_markings, because the insert below may move that array.
int CKStateGraph::Intern(const int32_t* marking)
{
    const size_t mask = m_table.size() - 1;
    size_t slot = Hash(marking) & mask;
    // The probe ends because Grow keeps the table at most half full, so there is an empty slot to
    // reach.
    for (; m_table[slot] >= 0; slot = (slot + 1) & mask) {
        if (std::memcmp(Marking(m_table[slot]), marking, m_places * sizeof(int32_t)) == 0)
            return m_table[slot];
    }
    const int state = StateCount();
    // Checked before anything is appended, so a refused marking leaves the arrays and the table as
    // they were.
    if (state == std::numeric_limits<int32_t>::max() || BytesAfterGrowth(m_places, 0) > m_maxBytes) {
        m_overflowed = true;
        return -1;
    }
    m_markings.insert(m_markings.end(), marking, marking + m_places);
    m_edgeBegin.push_back(-1);
    m_edgeCount.push_back(0);
    m_table[slot] = state;
    // With 1024 slots, the 513th state gives 1026 > 1024 and doubles the table to 2048.
    // BytesAfterGrowth uses the same test one state ahead, so the two must change together.
    if (size_t(StateCount()) * 2 > m_table.size())
        Grow();
    return state;
}

// The span points into m_edges, so expanding another state may invalidate it; copy what is needed
// before that.
std::span<const CKStateGraph::Edge> CKStateGraph::Successors(int state)
{
    if (m_overflowed)
        return {};
    if (!Expanded(state)) {
        const int64_t begin = static_cast<int64_t>(m_edges.size());
        for (int t = 0, n = m_net.TransitionCount(); t < n; ++t) {
            // Fetched again for each transition, since Intern may have moved m_markings in the
            // previous round.
            const int32_t* marking = Marking(state);
            if (!m_net.Enabled(t, marking))
                continue;
            // Fire in 64 bits so that a count leaving the 32-bit range is seen, not wrapped.
            std::copy(marking, marking + m_places, m_scratch.begin());
            bool fits = true;
            for (int i = m_net.m_deltaBegin[t], end = m_net.m_deltaBegin[t + 1]; i < end; ++i) {
                const CKAnalysisNet::Arc& delta = m_net.m_deltas[size_t(i)];
                const int64_t count = int64_t(m_scratch[size_t(delta.place)]) + delta.weight;
                fits = fits && count <= std::numeric_limits<int32_t>::max() &&
                       count >= std::numeric_limits<int32_t>::min();
                m_scratch[size_t(delta.place)] = static_cast<int32_t>(count);
            }
            const int target = fits ? Intern(m_scratch.data()) : -1;
            // Appending reallocates only when size equals capacity, so the budget is checked just
            // then.
            if (target >= 0 && m_edges.size() == m_edges.capacity() && BytesAfterGrowth(0, 1) > m_maxBytes)
                m_overflowed = true;
            if (target < 0 || m_overflowed) {
                m_overflowed = true;
                // Drops the edges of the half-expanded state, whose m_edgeBegin stays -1, so it
                // does not pass for a state with fewer successors. Targets interned on the way
                // remain as states.
                m_edges.resize(size_t(begin));
                return {};
            }
            m_edges.push_back({t, target});
        }
        // Intern adds no edges, so those of one state lie next to each other and a start and a
        // count describe them.
        m_edgeBegin[size_t(state)] = begin;
        m_edgeCount[size_t(state)] = static_cast<int32_t>(int64_t(m_edges.size()) - begin);
    }
    return {m_edges.data() + m_edgeBegin[size_t(state)], size_t(m_edgeCount[size_t(state)])};
}

uint64_t CKStateGraph::Bytes() const
{
    return m_markings.capacity() * sizeof(int32_t) + m_edgeBegin.capacity() * sizeof(int64_t) +
           m_edgeCount.capacity() * sizeof(int32_t) + m_edges.capacity() * sizeof(Edge) +
           m_table.capacity() * sizeof(int32_t);
}

namespace {

// The bytes a vector holds while it grows to take `more` elements: its old block and, when it is
// full, the new one of twice the size (both are alive while the elements move).
template <class T>
uint64_t WhileGrowing(const std::vector<T>& vector, size_t more)
{
    const size_t capacity = vector.capacity();
    if (vector.size() + more <= capacity)
        return capacity * sizeof(T);
    // A full vector of 4 elements taking 1 more is counted as 4 + max(8, 5) = 12 elements.
    return (capacity + std::max(capacity * 2, vector.size() + more)) * sizeof(T);
}

} // namespace

uint64_t CKStateGraph::BytesAfterGrowth(size_t counts, size_t edges) const
{
    const size_t states = counts > 0 ? 1 : 0;
    // The table doubles once it is half full; the old one is alive while the new one fills.
    const bool tableGrows = states > 0 && (size_t(StateCount()) + 1) * 2 > m_table.size();
    // Old and new table together take three times the present size: 1024 slots become 1024 + 2048
    // while Grow runs.
    const uint64_t table = m_table.capacity() * sizeof(int32_t) * (tableGrows ? 3 : 1);
    return WhileGrowing(m_markings, counts) + WhileGrowing(m_edgeBegin, states) + WhileGrowing(m_edgeCount, states) +
           WhileGrowing(m_edges, edges) + table;
}

std::vector<int> CKStateGraph::PathTo(int state) const
{
    std::vector<int> parent(size_t(StateCount()), -1);
    std::vector<int> via(size_t(StateCount()), -1);
    std::deque<int> queue{0};
    // State 0 is its own parent, which marks it as visited. The search also stops as soon as the
    // wanted state has a parent.
    parent[0] = 0;
    while (!queue.empty() && parent[size_t(state)] < 0) {
        const int from = queue.front();
        queue.pop_front();
        if (!Expanded(from))
            continue;
        for (int64_t i = m_edgeBegin[size_t(from)], end = i + m_edgeCount[size_t(from)]; i < end; ++i) {
            const Edge& edge = m_edges[size_t(i)];
            if (parent[size_t(edge.target)] >= 0)
                continue;
            parent[size_t(edge.target)] = from;
            via[size_t(edge.target)] = edge.transition;
            queue.push_back(edge.target);
        }
    }
    std::vector<int> path;
    // An empty path means either state 0 itself or a state that no kept edge reaches, such as one
    // interned during an expansion that was rolled back.
    if (parent[size_t(state)] < 0)
        return path;
    for (int at = state; at != 0; at = parent[size_t(at)])
        path.push_back(via[size_t(at)]);
    std::reverse(path.begin(), path.end());
    return path;
}
