// A CTL formula compiled for the CTL checkers: a tree of numbered nodes over a small set of
// operators, with each maximal state predicate kept as one atom.
//
// Every CTL operator is one of EX, AX, E[a U b], A[a U b] and EG, possibly under a negation:
// EF p is E[true U p], AF p is A[true U p], AG p is not EF not p. The checkers then need one
// search per operator kind. Double negations are dropped while building.
#pragma once

#include <optional>
#include <vector>

class CKFormula;

// The value of a formula at a state while a check runs: Unknown when the budget ran out or
// the graph overflowed, which ends the whole check.
enum class CKTri : signed char { False, True, Unknown };

class CKCtlTree {
public:
    enum class Kind {
        True,
        Atom,           // a state predicate of the net (CKFormula::Holds)
        Not,            // one child
        And,            // children, atoms first
        Or,             // children, atoms first
        ExistsNext,     // one child
        AllNext,        // one child
        ExistsUntil,    // children a, b: E[a U b]
        AllUntil,       // children a, b: A[a U b]
        ExistsGlobally, // one child, on a maximal path (one ending in a deadlock counts)
    };

    struct Node {
        Kind kind = Kind::True;
        std::vector<int> children;
        const CKFormula* atom = nullptr; // Atom: a node of the source formula
        bool searches = false;           // a temporal node at or below this one
    };

    // The tree of a CTL formula or a state predicate, or nothing for any other shape. The tree
    // points into the formula, which must outlive it.
    static std::optional<CKCtlTree> From(const CKFormula& formula);

    int Root() const { return m_root; }
    int Size() const { return static_cast<int>(m_nodes.size()); }
    const Node& At(int node) const { return m_nodes[size_t(node)]; }
    bool IsTemporal(int node) const;
    // The state that a witness of the root should end in is found by its E[true U b] node:
    // the root itself (the witness shows the root true) or the root's negated child (the
    // witness shows the root false). -1 when the root has neither shape.
    int ReachNode() const;
    bool ReachShowsTrue() const { return At(m_root).kind != Kind::Not; }

private:
    int Add(Kind kind, std::vector<int> children, const CKFormula* atom = nullptr);
    int Negate(int node);
    std::optional<int> Build(const CKFormula& formula);
    std::optional<int> BuildQuantified(const CKFormula& formula);

    std::vector<Node> m_nodes;
    int m_root = -1;
    int m_true = -1;
};
