// State predicates widened to linear constraints and refuted by the state equation.
#include "AnalysisTestNet.h"

#include "analysis/engines/CKLinearGoals.h"

#include <limits>

namespace {

using Op = CKFormula::Op;

CKFormula Count(int place, CKCompare compare, int64_t value)
{
    return CKFormula::MakeCompare(CKIntExpr{{place}, 0}, compare, CKIntExpr{{}, value});
}
CKFormula Not(CKFormula p) { return CKFormula::Unary(Op::Not, std::move(p)); }
CKFormula And(std::vector<CKFormula> p) { return CKFormula::Nary(Op::And, std::move(p)); }
CKFormula Or(std::vector<CKFormula> p) { return CKFormula::Nary(Op::Or, std::move(p)); }

} // namespace

// A cycle a <-> b with one token, a transition "both" that needs a and b at once, an inhibited
// transition "empty" that fires only while a is empty, and "fill" that puts tokens into c of
// capacity 2 while c has room.
TEST(LinearGoalsTest, RefutesExactlyWhatTheStateEquationExcludes)
{
    AnalysisTestNet test;
    auto* a = test.Place("a", 1);
    auto* b = test.Place("b", 0);
    auto* c = test.Place("c", 0, 2);
    test.Fire("go", {a}, {b});
    test.Fire("back", {b}, {a});
    test.Fire("both", {a, b}, {a, b});
    auto* empty = test.Transition("empty");
    test.Arc(a, empty, 1, CKConnector::Inhibitor);
    test.Arc(empty, c);
    auto* fill = test.Transition("fill");
    test.Arc(fill, c, 2);
    const CKAnalysisNet net = test.Net();
    enum { A, B, C };
    enum { Go, Back, Both, Empty, Fill };
    const CKStateEquation equation(net);
    struct Case {
        const char* what;
        CKFormula predicate;
        bool unreachable;
    };
    const Case cases[] = {
        {"a + b >= 2", CKFormula::MakeCompare(CKIntExpr{{A, B}, 0}, CKCompare::GreaterEqual, CKIntExpr{{}, 2}), true},
        {"a + b != 1", CKFormula::MakeCompare(CKIntExpr{{A, B}, 0}, CKCompare::NotEqual, CKIntExpr{{}, 1}), true},
        {"a > b", CKFormula::MakeCompare(CKIntExpr{{A}, 0}, CKCompare::Greater, CKIntExpr{{B}, 0}), false},
        {"fireable(both)", CKFormula::MakeFireable({Both}), true},
        {"fireable(both, go)", CKFormula::MakeFireable({Both, Go}), false},
        {"fireable(empty)", CKFormula::MakeFireable({Empty}), false},
        {"fireable(empty) and a >= 1", And({CKFormula::MakeFireable({Empty}), Count(A, CKCompare::GreaterEqual, 1)}), true},
        {"c >= 3", Count(C, CKCompare::GreaterEqual, 3), true},
        {"fireable(fill) and c >= 1", And({CKFormula::MakeFireable({Fill}), Count(C, CKCompare::GreaterEqual, 1)}), true},
        {"not fireable(go) and not fireable(back)", Not(Or({CKFormula::MakeFireable({Go}), CKFormula::MakeFireable({Back})})), true},
        {"not fireable(both)", Not(CKFormula::MakeFireable({Both})), false},
        // Every marking enables go or back: no deadlock.
        {"deadlock", CKFormula::MakeDeadlock(), true},
        {"not deadlock", Not(CKFormula::MakeDeadlock()), false},
        {"false", CKFormula::Constant(false), true},
        {"true", CKFormula::Constant(true), false},
    };
    for (const Case& item : cases)
        EXPECT_EQ(CKLinearGoals::Unreachable(equation, net, item.predicate, CKBudget::For(10).deadline), item.unreachable)
            << item.what;
}

// Past its limit a conjunction leaves parts out (wider, still refuting what the rest refutes)
// and a disjunction becomes "true".
TEST(LinearGoalsTest, StaysWithinItsLimitByWidening)
{
    AnalysisTestNet test;
    test.TwoPlaceCycles(8, std::numeric_limits<int>::max()); // a_i <-> b_i, one token each, no capacity
    const CKAnalysisNet net = test.Net();
    std::vector<CKFormula> someB, eachNonOne;
    for (int i = 0; i < 8; ++i) {
        someB.push_back(Count(2 * i + 1, CKCompare::GreaterEqual, 1));
        eachNonOne.push_back(CKFormula::MakeCompare(CKIntExpr{{2 * i, 2 * i + 1}, 0}, CKCompare::NotEqual, CKIntExpr{{}, 1}));
    }
    EXPECT_EQ(CKLinearGoals::Of(net, Or(someB), 4).size(), 1u);
    EXPECT_TRUE(CKLinearGoals::Of(net, Or(someB), 4).front().empty());
    // Eight != become 2^8 conjunctions in full; with 4 only two of them stay, and those still refute.
    const auto widened = CKLinearGoals::Of(net, And(eachNonOne), 4);
    EXPECT_EQ(widened.size(), 4u);
    EXPECT_TRUE(CKLinearGoals::Unreachable(CKStateEquation(net), net, And(eachNonOne), CKBudget::For(10).deadline, 4));
    // Deadlock: each transition has one input, one constraint each: one conjunction of all.
    EXPECT_EQ(CKLinearGoals::Of(net, CKFormula::MakeDeadlock(), 4).size(), 1u);
}
