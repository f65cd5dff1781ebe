/*
 * Labels every state of the graph with the truth of each tree node, children before parents, and
 * reads the answer off the root's label at state 0. Explore must succeed first, since it fixes the
 * number of states that all label lists are sized by; Check then runs the labelling, and SomeState
 * can be asked only after that. The until and globally operators are fixpoints that walk edges
 * backwards over one shared predecessor table, using a common work stack and counters that each of
 * them resets. Once the budget is spent, every step gives up and the answer is Unknown.
 */
#include "analysis/engines/CKCtlGlobalChecker.h"

#include "analysis/formula/CKFormula.h"

#include <algorithm>

namespace {

constexpr uint64_t kStepsPerLook = 256;

} // namespace

CKCtlGlobalChecker::CKCtlGlobalChecker(const CKCtlTree& tree, CKStateGraph& graph, const CKBudget& budget)
    : m_tree(tree), m_graph(graph), m_budget(budget), m_kept(size_t(tree.Size()))
{
}

bool CKCtlGlobalChecker::Spent()
{
    // Clock and memory are looked at on one call in 256, so this can stand in inner loops. Once
    // set, m_spent stays set, which lets a caller further up see that a loop below it stopped
    // early.
    if (!m_spent && ++m_steps % kStepsPerLook == 0) {
        const uint64_t bytes = m_graph.Bytes() + m_predBegin.capacity() * sizeof(int64_t) +
                               m_sources.capacity() * sizeof(int) + uint64_t(m_tree.Size()) * size_t(m_states);
        m_spent = m_budget.TimeUp() || m_budget.OverMemory(bytes);
    }
    return m_spent;
}

bool CKCtlGlobalChecker::Explore(int maxStates)
{
    // StateCount() is read anew on each turn because Successors may add states. The loop ends when
    // every state, those found on the way included, has been expanded.
    for (int state = 0; state < m_graph.StateCount(); ++state) {
        m_graph.Successors(state);
        if (m_graph.Overflowed() || m_graph.StateCount() > maxStates || Spent())
            return false;
    }
    m_states = m_graph.StateCount();
    return true;
}

void CKCtlGlobalChecker::BuildPredecessors()
{
    if (!m_predBegin.empty())
        return;
    // Counts are stored one place further on, so that the running sum turns them into start
    // positions. For edges 0->1, 0->2 and 1->2 the counts are {0, 0, 1, 2}, the sums {0, 0, 1, 3}
    // and m_sources {0, 0, 1}: state 2 has its sources at positions 1 and 2. Parallel edges are
    // entered once each, which the counters of AllUntil and ExistsGlobally rely on.
    m_predBegin.assign(size_t(m_states) + 1, 0);
    for (int s = 0; s < m_states; ++s)
        for (const CKStateGraph::Edge& edge : m_graph.Successors(s))
            ++m_predBegin[size_t(edge.target) + 1];
    for (size_t s = 0; s < size_t(m_states); ++s)
        m_predBegin[s + 1] += m_predBegin[s];
    m_sources.resize(size_t(m_predBegin.back()));
    // A copy serves as the write positions, as m_predBegin itself must keep the starts.
    std::vector<int64_t> at(m_predBegin.begin(), m_predBegin.end() - 1);
    for (int s = 0; s < m_states; ++s)
        for (const CKStateGraph::Edge& edge : m_graph.Successors(s))
            m_sources[size_t(at[size_t(edge.target)]++)] = s;
}

CKTri CKCtlGlobalChecker::Check()
{
    if (m_states == 0 || !Label(m_tree.Root(), m_root))
        return CKTri::Unknown;
    return m_root[0] ? CKTri::True : CKTri::False;
}

int CKCtlGlobalChecker::SomeState(int node) const
{
    // Labels are kept only for the second child of the reach node; for any other node, or before
    // Check has finished that one, the list is empty and the result is -1.
    const Labels& labels = m_kept[size_t(node)];
    const auto found = std::find(labels.begin(), labels.end(), uint8_t(1));
    return found == labels.end() ? -1 : int(found - labels.begin());
}

bool CKCtlGlobalChecker::LabelChildren(int node, std::vector<Labels>& labels)
{
    const std::vector<int>& children = m_tree.At(node).children;
    labels.resize(children.size());
    for (size_t i = 0; i < children.size(); ++i)
        if (!Label(children[i], labels[i]))
            return false;
    return true;
}

bool CKCtlGlobalChecker::Label(int node, Labels& out)
{
    using Kind = CKCtlTree::Kind;
    const CKCtlTree::Node& at = m_tree.At(node);
    const size_t states = size_t(m_states);
    std::vector<Labels> labels;
    if (!LabelChildren(node, labels))
        return false;
    out.assign(states, 0);
    std::vector<int64_t> marking;
    switch (at.kind) {
    case Kind::True: std::fill(out.begin(), out.end(), uint8_t(1)); break;
    case Kind::Atom:
        for (int s = 0; s < m_states; ++s) {
            if (Spent())
                return false;
            m_graph.Marking64(s, marking);
            out[size_t(s)] = at.atom->Holds(m_graph.Net(), marking.data());
        }
        break;
    case Kind::Not:
        for (size_t s = 0; s < states; ++s)
            out[s] = !labels[0][s];
        break;
    case Kind::And:
    case Kind::Or: {
        const bool all = at.kind == Kind::And;
        for (size_t s = 0; s < states; ++s) {
            // Starts from the neutral value and stops at the first child that differs from it, so
            // an And without children is true and an Or without children false.
            bool value = all;
            for (size_t i = 0; i < labels.size() && value == all; ++i)
                value = labels[i][s];
            out[s] = value;
        }
        break;
    }
    case Kind::ExistsNext:
    case Kind::AllNext: {
        const bool all = at.kind == Kind::AllNext;
        for (int s = 0; s < m_states; ++s) {
            // A deadlock has no edge to change this start value, so there AllNext holds and
            // ExistsNext does not.
            bool value = all;
            for (const CKStateGraph::Edge& edge : m_graph.Successors(s))
                if (bool(labels[0][size_t(edge.target)]) != all)
                    value = !all;
            out[size_t(s)] = value;
        }
        break;
    }
    case Kind::ExistsUntil: ExistsUntil(labels[0], labels[1], out); break;
    case Kind::AllUntil: AllUntil(labels[0], labels[1], out); break;
    case Kind::ExistsGlobally: ExistsGlobally(labels[0], out); break;
    }
    // The fixpoints return nothing when they stop early, and their half-finished labels would look
    // like an answer; this test discards them.
    if (Spent())
        return false;
    if (node == m_tree.ReachNode())
        m_kept[size_t(at.children[1])] = labels[1];
    return true;
}

void CKCtlGlobalChecker::ExistsUntil(const Labels& along, const Labels& reached, Labels& out)
{
    BuildPredecessors();
    m_queue.clear();
    // States where `reached` holds are labelled whether or not `along` does. A state is marked as
    // it is pushed, so it enters the stack at most once, and the order of work does not affect the
    // result.
    for (int s = 0; s < m_states; ++s)
        if (reached[size_t(s)]) {
            out[size_t(s)] = 1;
            m_queue.push_back(s);
        }
    while (!m_queue.empty() && !Spent()) {
        const int s = m_queue.back();
        m_queue.pop_back();
        for (int64_t i = m_predBegin[size_t(s)]; i < m_predBegin[size_t(s) + 1]; ++i) {
            const int source = m_sources[size_t(i)];
            if (!out[size_t(source)] && along[size_t(source)]) {
                out[size_t(source)] = 1;
                m_queue.push_back(source);
            }
        }
    }
}

void CKCtlGlobalChecker::AllUntil(const Labels& along, const Labels& reached, Labels& out)
{
    BuildPredecessors();
    // Per state, the successors (edges) not yet known to satisfy A[a U b]. A deadlock starts
    // at zero but is only ever added through b.
    m_counts.assign(size_t(m_states), 0);
    m_queue.clear();
    for (int s = 0; s < m_states; ++s) {
        m_counts[size_t(s)] = int(m_graph.Successors(s).size());
        if (reached[size_t(s)]) {
            out[size_t(s)] = 1;
            m_queue.push_back(s);
        }
    }
    while (!m_queue.empty() && !Spent()) {
        const int s = m_queue.back();
        m_queue.pop_back();
        for (int64_t i = m_predBegin[size_t(s)]; i < m_predBegin[size_t(s) + 1]; ++i) {
            const int source = m_sources[size_t(i)];
            // The counter drops once per edge: a source with two edges into s appears twice in the
            // table and goes from 2 to 0. A state outside `reached` with an edge to itself never
            // gets to 0, since that edge would count only after the state was labelled; this is
            // right, as a run may circle there for ever.
            if (!out[size_t(source)] && --m_counts[size_t(source)] == 0 && along[size_t(source)]) {
                out[size_t(source)] = 1;
                m_queue.push_back(source);
            }
        }
    }
}

void CKCtlGlobalChecker::ExistsGlobally(const Labels& along, Labels& out)
{
    BuildPredecessors();
    // Per a-state, its edges into states still labelled; a state with edges, none of them left,
    // is removed. Deadlocks with a stay: their maximal path ends there.
    m_counts.assign(size_t(m_states), 0);
    m_queue.clear();
    for (int s = 0; s < m_states; ++s) {
        out[size_t(s)] = along[size_t(s)];
        if (!along[size_t(s)])
            continue;
        const auto successors = m_graph.Successors(s);
        // Counts by `along`, not by `out`: a successor already removed in this loop is still on
        // the stack and will be subtracted when popped. Leaving it out here would subtract it
        // twice and could remove a state that still has a good edge.
        for (const CKStateGraph::Edge& edge : successors)
            m_counts[size_t(s)] += along[size_t(edge.target)];
        if (!successors.empty() && m_counts[size_t(s)] == 0) {
            out[size_t(s)] = 0;
            m_queue.push_back(s);
        }
    }
    while (!m_queue.empty() && !Spent()) {
        const int s = m_queue.back();
        m_queue.pop_back();
        for (int64_t i = m_predBegin[size_t(s)]; i < m_predBegin[size_t(s) + 1]; ++i) {
            const int source = m_sources[size_t(i)];
            // Only removed states are pushed, and states outside `along` were never counted, so
            // each counted edge is subtracted at most once. What remains can go on within the
            // labelled states or ends in a deadlock.
            if (out[size_t(source)] && --m_counts[size_t(source)] == 0) {
                out[size_t(source)] = 0;
                m_queue.push_back(source);
            }
        }
    }
}
