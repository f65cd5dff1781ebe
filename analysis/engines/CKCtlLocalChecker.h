// CTL on the fly: a formula is evaluated at a state by searching the reachability graph from
// that state only as far as its answer needs, and each temporal node remembers what it learnt
// per state, so that a nested formula never searches the same state twice for one answer.
//
// The searches follow the local algorithm of Vergauwen and Lewi ("A linear local model checking
// algorithm for CTL", CONCUR 1993): a depth-first search per temporal operator that evaluates
// its operands at the states it meets, ends as soon as the answer at its start is known, and
// labels every state it has settled on the way.
//   - E[a U b] looks for a b-state over a-states. Finding one makes the whole search path true;
//     states of a finished strongly connected component (Tarjan's algorithm) without one are
//     false; the rest stay unknown for a later search.
//   - A[a U b] looks for a counterexample: a state with neither a nor b, a deadlock without b,
//     or a cycle of a-and-not-b states (an edge back to the search path). A state whose search
//     ends without one is true; finding one makes the whole search path false.
//   - EG a looks for an a-path that ends in a deadlock or closes a cycle: the dual of A[...].
// Paths are maximal: a path that reaches a deadlock ends there, so EX is false and AX true at a
// deadlock, EG a holds at a deadlock with a, and A[a U b] needs b there.
//
// Searches keep their stacks on the heap (states can be millions); only the formula's nesting
// recurses. The graph is shared with the caller and grows as the searches expand it.
#pragma once

#include "analysis/engines/CKBudget.h"
#include "analysis/engines/CKCtlTree.h"
#include "analysis/engines/CKStateGraph.h"

#include <cstdint>
#include <vector>

class CKCtlLocalChecker {
public:
    CKCtlLocalChecker(const CKCtlTree& tree, CKStateGraph& graph, const CKBudget& budget);

    // The value of a node at a state; Unknown when the budget ran out or the graph overflowed,
    // after which the checker is spent.
    CKTri Evaluate(int node, int state);
    // The b-state that the last search of an E[a U b] node found true, or -1.
    int FoundState(int node) const { return m_found[size_t(node)]; }
    uint64_t Bytes() const;

private:
    struct Frame {
        int state;
        int next;    // the next successor to look at
        int32_t low; // Tarjan's low link (E[a U b] only)
    };
    // What entering a state in a search gave.
    enum class Entered { True, False, Pushed, Unknown };

    int32_t& Mark(int node, int state);
    bool Spent();
    CKTri Atom(int node, int state);
    CKTri Next(int node, int state, bool all);
    CKTri ExistsUntil(int node, int state);
    // A[a U b] (allUntil) or EG a.
    CKTri Walk(int node, int state, bool allUntil);
    Entered EnterExistsUntil(int node, int state, int32_t& counter);
    Entered EnterAllUntil(int node, int state);
    Entered EnterExistsGlobally(int node, int state);
    // Ends a search: every state on its path takes `value`.
    void SettlePath(int node, int32_t value);

    const CKCtlTree& m_tree;
    CKStateGraph& m_graph;
    const CKBudget m_budget;
    // Per node and state: 0 unknown, kTrue or kFalse, or above 0 while the state is on the
    // node's running search (its depth-first number).
    std::vector<std::vector<int32_t>> m_marks;
    // Per node, the running search: its path and (E[a U b]) Tarjan's stack. A node's search
    // never starts another of the same node, as operands are strictly smaller formulas.
    std::vector<std::vector<Frame>> m_frames;
    std::vector<std::vector<int>> m_components;
    std::vector<int> m_found;
    std::vector<int64_t> m_marking;
    int m_markingState = -1; // the state whose counts m_marking holds
    uint64_t m_steps = 0;
    bool m_spent = false;
};
