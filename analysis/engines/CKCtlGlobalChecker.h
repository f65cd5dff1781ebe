// CTL by fixpoints on the whole reachability graph: the graph is explored completely, then each
// node of the formula is labelled on every state, operands before operators, with the classic
// backward computations of Clarke, Emerson and Sistla ("Automatic verification of finite-state
// concurrent systems using temporal logic specifications", TOPLAS 1986):
//   - E[a U b]: backwards from the b-states through a-states;
//   - A[a U b]: backwards from the b-states, adding an a-state once all its successors are in;
//   - EG a: from the a-states, removing those whose successors have all been removed.
// Paths are maximal, as in the local checker: a deadlock has no successor, so EX is false and
// AX true there, A[a U b] needs b there and EG a holds at a deadlock with a.
//
// It does no repeated work, whatever the nesting, but needs the whole graph; the engine takes
// it for small graphs, and the tests compare it with the local checker.
#pragma once

#include "analysis/engines/CKBudget.h"
#include "analysis/engines/CKCtlTree.h"
#include "analysis/engines/CKStateGraph.h"

#include <cstdint>
#include <vector>

class CKCtlGlobalChecker {
public:
    CKCtlGlobalChecker(const CKCtlTree& tree, CKStateGraph& graph, const CKBudget& budget);

    // Explores the graph up to maxStates states (all of it when it has no more); false when it
    // has more, when the graph overflowed or the budget ran out.
    bool Explore(int maxStates);
    // The root's value at the initial state, after a complete Explore; Unknown when the budget
    // ran out.
    CKTri Check();
    // The root's value at any state, after a Check that gave an answer.
    bool RootHolds(int state) const { return m_root[size_t(state)] != 0; }
    // A state where the node holds, labelled by the last Check, or -1 (for witnesses).
    int SomeState(int node) const;

private:
    using Labels = std::vector<uint8_t>;

    bool Label(int node, Labels& out);
    bool LabelChildren(int node, std::vector<Labels>& labels);
    void BuildPredecessors();
    void ExistsUntil(const Labels& along, const Labels& reached, Labels& out);
    void AllUntil(const Labels& along, const Labels& reached, Labels& out);
    void ExistsGlobally(const Labels& along, Labels& out);
    bool Spent();

    const CKCtlTree& m_tree;
    CKStateGraph& m_graph;
    const CKBudget m_budget;
    int m_states = 0;
    // The edges reversed, as compressed rows: the predecessors of s are
    // m_sources[m_predBegin[s] .. m_predBegin[s + 1]), one entry per edge.
    std::vector<int64_t> m_predBegin;
    std::vector<int> m_sources;
    std::vector<int> m_queue;
    std::vector<int> m_counts;
    // Labels kept for SomeState: the node's and its children's.
    std::vector<Labels> m_kept;
    Labels m_root;
    uint64_t m_steps = 0;
    bool m_spent = false;
};
