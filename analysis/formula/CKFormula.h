// A question about a net: a state predicate, reachability, an upper bound, CTL or LTL.
//
// One tree type serves every kind. Path quantifiers (All, Exists) and temporal operators (Next,
// Finally, Globally, Until) are separate nodes, as in the contest's property language: a CTL
// formula has a quantifier directly above each temporal operator, an LTL formula one All at the
// top and none below it. Places and transitions are indices of the compiled net
// (CKAnalysisNet), so a formula is bound to one net; the parsers resolve names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CKAnalysisNet;

// A sum of token counts plus a constant. A place may appear more than once (it then counts that
// many times), as in the contest's tokens-count.
struct CKIntExpr {
    std::vector<int> places;
    int64_t constant = 0;

    bool IsConstant() const { return places.empty(); }
    int64_t Value(const int64_t* marking) const;
    bool operator==(const CKIntExpr&) const = default;
};

enum class CKCompare { Less, LessEqual, Equal, NotEqual, GreaterEqual, Greater };

class CKFormula {
public:
    // The deepest nesting the parsers accept. The functions that walk a formula recursively are
    // written for formulas within it.
    static constexpr int MaxDepth = 2000;

    enum class Op {
        True,
        False,
        Deadlock,   // no transition may fire
        Fireable,   // some transition of `transitions` may fire
        Compare,    // lhs compare rhs
        Not,        // one child
        And,        // two or more children
        Or,         // two or more children
        All,        // on all paths: one temporal child (or, for LTL, any path formula)
        Exists,     // on some path: one child, as All
        Next,       // one child
        Finally,    // one child
        Globally,   // one child
        Until,      // children[0] U children[1]
        Bound,      // the largest value lhs (a sum of places) takes in a reachable marking
    };

    // The shapes the engines know.
    enum class Kind {
        StatePredicate, // no quantifier or temporal operator
        Reachability,   // Exists Finally p or All Globally p, p a state predicate
        Bound,          // Bound at the top
        Ctl,            // each temporal operator directly under a quantifier, each quantifier above one
        Ltl,            // All at the top, no quantifier below it
        Other,          // anything else (CTL*): no engine answers it
    };

    Op op = Op::True;
    std::vector<CKFormula> children;
    std::vector<int> transitions; // Fireable
    CKCompare compare = CKCompare::LessEqual;
    CKIntExpr lhs; // Compare; Bound (its places)
    CKIntExpr rhs; // Compare

    static CKFormula Constant(bool value);
    static CKFormula MakeDeadlock();
    static CKFormula MakeFireable(std::vector<int> transitions);
    static CKFormula MakeCompare(CKIntExpr lhs, CKCompare compare, CKIntExpr rhs);
    static CKFormula MakeBound(std::vector<int> places);
    // Not, Next, Finally, Globally, All, Exists.
    static CKFormula Unary(Op op, CKFormula child);
    // And, Or (two or more children), Until (two).
    static CKFormula Nary(Op op, std::vector<CKFormula> children);

    bool operator==(const CKFormula&) const = default;

    bool IsTemporal() const { return op == Op::Next || op == Op::Finally || op == Op::Globally || op == Op::Until; }
    bool IsQuantifier() const { return op == Op::All || op == Op::Exists; }
    // No quantifier, temporal operator or bound anywhere below (or at) this node.
    bool IsStatePredicate() const;
    Kind Classify() const;
    // Levels of nesting: 1 for an atom.
    int Depth() const;
    // Whether the nesting goes deeper than `levels`; unlike Depth(), safe for any depth.
    bool DeeperThan(int levels) const;

    // The value of a state predicate in a marking (one count per place of the net).
    bool Holds(const CKAnalysisNet& net, const int64_t* marking) const;
};

// One formula of a property file with its name.
struct CKProperty {
    std::string id;
    CKFormula formula;

    bool operator==(const CKProperty&) const = default;
};
