/*
 * Builds formula trees, sorts them by shape, measures their nesting and evaluates state predicates
 * on a marking. The builders check neither the operator nor the number of children, while Classify
 * and Holds read the first child of some nodes directly, so a caller must supply the right count.
 * A result of Holds means something only when IsStatePredicate is true.
 */
#include "analysis/formula/CKFormula.h"

#include "analysis/CKAnalysisNet.h"

#include <algorithm>
#include <utility>

int64_t CKIntExpr::Value(const int64_t* marking) const
{
    // With constant 1, places {2, 2, 5}, 3 tokens in place 2 and 4 in place 5, the sum is 1 + 3 +
    // 3 + 4 = 11.
    int64_t sum = constant;
    for (int place : places)
        sum += marking[place];
    return sum;
}

CKFormula CKFormula::Constant(bool value)
{
    CKFormula formula;
    formula.op = value ? Op::True : Op::False;
    return formula;
}

CKFormula CKFormula::MakeDeadlock()
{
    CKFormula formula;
    formula.op = Op::Deadlock;
    return formula;
}

CKFormula CKFormula::MakeFireable(std::vector<int> transitions)
{
    CKFormula formula;
    formula.op = Op::Fireable;
    formula.transitions = std::move(transitions);
    return formula;
}

CKFormula CKFormula::MakeCompare(CKIntExpr lhs, CKCompare compare, CKIntExpr rhs)
{
    CKFormula formula;
    formula.op = Op::Compare;
    formula.lhs = std::move(lhs);
    formula.compare = compare;
    formula.rhs = std::move(rhs);
    return formula;
}

CKFormula CKFormula::MakeBound(std::vector<int> places)
{
    CKFormula formula;
    formula.op = Op::Bound;
    formula.lhs.places = std::move(places);
    return formula;
}

CKFormula CKFormula::Unary(Op op, CKFormula child)
{
    CKFormula formula;
    formula.op = op;
    formula.children.push_back(std::move(child));
    return formula;
}

CKFormula CKFormula::Nary(Op op, std::vector<CKFormula> children)
{
    CKFormula formula;
    formula.op = op;
    formula.children = std::move(children);
    return formula;
}

bool CKFormula::IsStatePredicate() const
{
    // A Bound node keeps its places in lhs and has no children, so the test below would accept it
    // if it were not refused here.
    if (IsTemporal() || IsQuantifier() || op == Op::Bound)
        return false;
    return std::all_of(children.begin(), children.end(),
                       [](const CKFormula& child) { return child.IsStatePredicate(); });
}

namespace {

// Whether every temporal operator sits directly under a quantifier and every quantifier
// directly above a temporal operator.
bool IsCtlBelow(const CKFormula& formula)
{
    // A temporal operator that arrives here has no quantifier directly above it, because the
    // quantifier branch below steps over its own path node.
    if (formula.IsTemporal() || formula.op == CKFormula::Op::Bound)
        return false;
    if (formula.IsQuantifier()) {
        const CKFormula& path = formula.children.front();
        if (!path.IsTemporal())
            return false;
        // Only the operands of the temporal node are checked further. All Globally (Exists Finally
        // p) passes, while All Finally (Globally p) fails when Globally is reached on its own.
        return std::all_of(path.children.begin(), path.children.end(), IsCtlBelow);
    }
    return std::all_of(formula.children.begin(), formula.children.end(), IsCtlBelow);
}

bool HasQuantifierOrBound(const CKFormula& formula)
{
    if (formula.IsQuantifier() || formula.op == CKFormula::Op::Bound)
        return true;
    return std::any_of(formula.children.begin(), formula.children.end(), HasQuantifierOrBound);
}

} // namespace

// The shapes overlap, so the order of the tests decides. Exists Finally p is also CTL but is
// reported as Reachability; All Finally p fits both CTL and LTL and is reported as Ctl. All
// Finally (Globally p) fails the CTL test and becomes Ltl, and the same path under Exists ends as
// Other.
CKFormula::Kind CKFormula::Classify() const
{
    if (IsStatePredicate())
        return Kind::StatePredicate;
    if (op == Op::Bound)
        return Kind::Bound;
    if (IsQuantifier()) {
        const CKFormula& path = children.front();
        const bool reachabilityShape = (op == Op::Exists && path.op == Op::Finally) ||
                                       (op == Op::All && path.op == Op::Globally);
        // The shape is tested first, so the path is known to be Finally or Globally, which take
        // one child, before that child is read.
        if (reachabilityShape && path.children.front().IsStatePredicate())
            return Kind::Reachability;
    }
    if (IsCtlBelow(*this))
        return Kind::Ctl;
    if (op == Op::All && !HasQuantifierOrBound(children.front()))
        return Kind::Ltl;
    return Kind::Other;
}

int CKFormula::Depth() const
{
    // Stays 0 for a node without children, so an atom gives 1 and Not over And over atoms gives 3.
    int deepest = 0;
    for (const CKFormula& child : children)
        deepest = std::max(deepest, child.Depth());
    return deepest + 1;
}

bool CKFormula::DeeperThan(int levels) const
{
    // Depth first with a stack of its own, so that a formula of any depth can be measured.
    std::vector<std::pair<const CKFormula*, int>> open{{this, 1}};
    while (!open.empty()) {
        // The pair is copied, not referenced, since pop_back destroys the entry it came from.
        const auto [formula, level] = open.back();
        open.pop_back();
        // The root is level 1. For Not over And over atoms and a limit of 2, the atoms come up at
        // level 3 and the answer is true; a limit of 3 gives false.
        if (level > levels)
            return true;
        for (const CKFormula& child : formula->children)
            open.emplace_back(&child, level + 1);
    }
    return false;
}

namespace {

bool Compare(int64_t left, CKCompare compare, int64_t right)
{
    switch (compare) {
    case CKCompare::Less: return left < right;
    case CKCompare::LessEqual: return left <= right;
    case CKCompare::Equal: return left == right;
    case CKCompare::NotEqual: return left != right;
    case CKCompare::GreaterEqual: return left >= right;
    case CKCompare::Greater: return left > right;
    }
    // Reached only if compare holds a value outside the enumeration.
    return false;
}

} // namespace

bool CKFormula::Holds(const CKAnalysisNet& net, const int64_t* marking) const
{
    switch (op) {
    case Op::True: return true;
    case Op::False: return false;
    case Op::Deadlock:
        // One enabled transition settles the answer; a net without transitions is in deadlock in
        // every marking.
        for (int t = 0; t < net.TransitionCount(); ++t)
            if (net.Enabled(t, marking))
                return false;
        return true;
    case Op::Fireable:
        // An empty transition list gives false.
        return std::any_of(transitions.begin(), transitions.end(),
                           [&](int t) { return net.Enabled(t, marking); });
    case Op::Compare: return ::Compare(lhs.Value(marking), compare, rhs.Value(marking));
    case Op::Not: return !children.front().Holds(net, marking);
    case Op::And:
        return std::all_of(children.begin(), children.end(),
                           [&](const CKFormula& child) { return child.Holds(net, marking); });
    case Op::Or:
        return std::any_of(children.begin(), children.end(),
                           [&](const CKFormula& child) { return child.Holds(net, marking); });
    default: return false; // not a state predicate
    }
}
