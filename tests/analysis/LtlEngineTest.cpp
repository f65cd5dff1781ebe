// The LTL engine on small nets with known answers: lassos, deadlocks and budgets.
#include "AnalysisTestNet.h"

#include "analysis/engines/CKLtlEngine.h"

namespace {

using Op = CKFormula::Op;
using Value = CKVerdict::Value;

// The first brace of each operand lists the places whose tokens are summed, the second is a
// constant, so Tokens(1, GreaterEqual, 1) reads "m(1) + 0 >= 0 + 1".
CKFormula Tokens(int place, CKCompare compare, int64_t value)
{
    return CKFormula::MakeCompare({{place}, 0}, compare, {{}, value});
}
// Places are numbered in the order of the Place calls, so in the branch test 0 is P0, 1 is Pa and
// 2 is Pb.
CKFormula Marked(int place) { return Tokens(place, CKCompare::GreaterEqual, 1); }
CKFormula Not(CKFormula a) { return CKFormula::Unary(Op::Not, std::move(a)); }
CKFormula X(CKFormula a) { return CKFormula::Unary(Op::Next, std::move(a)); }
CKFormula F(CKFormula a) { return CKFormula::Unary(Op::Finally, std::move(a)); }
CKFormula G(CKFormula a) { return CKFormula::Unary(Op::Globally, std::move(a)); }
CKFormula U(CKFormula a, CKFormula b) { return CKFormula::Nary(Op::Until, {std::move(a), std::move(b)}); }
CKFormula Or(CKFormula a, CKFormula b) { return CKFormula::Nary(Op::Or, {std::move(a), std::move(b)}); }
// The engine expects this quantifier around the path formula: without it the last check of the
// budget test gets Unknown, although the search there has no limit.
CKFormula A(CKFormula a) { return CKFormula::Unary(Op::All, std::move(a)); }

struct Case {
    CKFormula formula;
    Value expected;
};

// Fires the verdict's trace from the initial marking and checks its shape: a loop returns to
// the marking where it starts, a finite trace ends in a deadlock.
void ExpectLassoOnNet(const CKAnalysisNet& net, const CKVerdict& verdict)
{
    // A failed ASSERT leaves only this helper, so the caller still goes on to its next case.
    ASSERT_TRUE(verdict.hasTrace);
    // markings[i] is the marking before trace[i] fires, so the list ends one longer than the
    // trace.
    std::vector<std::vector<int64_t>> markings{net.m_initial};
    for (int t : verdict.trace) {
        ASSERT_TRUE(net.Enabled(t, markings.back().data()));
        // Fire writes the successor into a buffer of the caller, which needs one entry for each
        // place before the call.
        std::vector<int64_t> next(markings.back().size());
        net.Fire(t, markings.back().data(), next.data());
        markings.push_back(next);
    }
    if (verdict.loopStart >= 0) {
        // The loop must hold at least one step. With loopStart equal to the trace length, the
        // comparison below would match the last marking with itself and prove nothing. On the
        // two-place cycle, the trace t0, t1 with loopStart 0 compares markings[0] and markings[2],
        // both {1, 0}.
        ASSERT_LT(size_t(verdict.loopStart), verdict.trace.size());
        EXPECT_EQ(markings[size_t(verdict.loopStart)], markings.back());
    } else {
        for (int t = 0; t < net.TransitionCount(); ++t)
            EXPECT_FALSE(net.Enabled(t, markings.back().data()));
    }
}

void ExpectAnswers(const CKAnalysisNet& net, const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        // A fresh graph for each case keeps an answer from depending on what an earlier case
        // explored.
        CKStateGraph graph(net, UINT64_MAX);
        const CKVerdict verdict = CKLtlEngine::Check(c.formula, graph, CKBudget{});
        EXPECT_EQ(verdict.value, c.expected) << "case " << (&c - cases.data());
        // A formula under A is false when one path breaks it, and the trace is that path. The
        // other verdicts have no such path to replay.
        if (verdict.value == Value::False)
            ExpectLassoOnNet(net, verdict);
    }
}

} // namespace

TEST(LtlEngineTest, AnswersOnACycle)
{
    // One token going round P0 -> t0 -> P1 -> t1 -> P0.
    AnalysisTestNet test;
    auto* p0 = test.Place("P0", 1);
    auto* p1 = test.Place("P1", 0);
    test.Fire("t0", {p0}, {p1});
    test.Fire("t1", {p1}, {p0});
    const CKAnalysisNet net = test.Net();
    // The only path alternates {1, 0} and {0, 1}. X X Marked(1) looks at position 2, where the
    // token is back in P0, so it is False.
    ExpectAnswers(net, {
                           {A(G(F(Marked(1)))), Value::True},
                           {A(F(G(Marked(0)))), Value::False},
                           {A(X(Marked(1))), Value::True},
                           {A(X(X(Marked(1)))), Value::False},
                           {A(U(Marked(0), Marked(1))), Value::True},
                           {A(G(Not(CKFormula::MakeDeadlock()))), Value::True},
                           {A(G(U(Marked(0), Marked(1)))), Value::True},
                           {A(F(G(CKFormula::MakeFireable({0})))), Value::False},
                           {A(X(CKFormula::Constant(false))), Value::False},
                       });
}

TEST(LtlEngineTest, ADeadlockRepeatsForever)
{
    // P0 -> t -> P1, then nothing can fire: the path ends in the marking with P1 marked, which
    // the formulas read as repeating forever.
    AnalysisTestNet test;
    auto* p0 = test.Place("P0", 1);
    auto* p1 = test.Place("P1", 0);
    test.Fire("t", {p0}, {p1});
    const CKAnalysisNet net = test.Net();
    // The path reads {1, 0}, {0, 1}, {0, 1} and so on. X X X Marked(1) therefore has a value at
    // position 3, though only one transition ever fires.
    ExpectAnswers(net, {
                           {A(F(G(Marked(1)))), Value::True},
                           {A(X(X(X(Marked(1))))), Value::True},
                           {A(G(F(CKFormula::MakeDeadlock()))), Value::True},
                           {A(G(Marked(0))), Value::False},
                           {A(X(G(Not(CKFormula::MakeFireable({0}))))), Value::True},
                           {A(U(Marked(0), G(Marked(1)))), Value::True},
                           {A(G(X(Marked(0)))), Value::False},
                           {A(CKFormula::Constant(false)), Value::False},
                       });
}

TEST(LtlEngineTest, FindsTheLassoOfOneBranch)
{
    // From P0 a choice: `a` goes round through Pa and back, `b` moves the token to Pb for good.
    AnalysisTestNet test;
    auto* p0 = test.Place("P0", 1);
    auto* pa = test.Place("Pa", 0);
    auto* pb = test.Place("Pb", 0);
    test.Fire("a", {p0}, {pa});
    test.Fire("back", {pa}, {p0});
    test.Fire("b", {p0}, {pb});
    const CKAnalysisNet net = test.Net();
    // The False cases need different branches: going round a and back for ever refutes F
    // Marked(2), while taking b refutes G F Marked(0). The last case fails on the round trip,
    // because Until requires its right side to come true at some point.
    ExpectAnswers(net, {
                           {A(F(Marked(2))), Value::False},
                           {A(G(Not(Marked(2)))), Value::False},
                           {A(G(F(Marked(0)))), Value::False},
                           {A(F(G(Not(Marked(1))))), Value::False},
                           {A(G(Or(Marked(0), Or(Marked(1), Marked(2))))), Value::True},
                           {A(G(U(Not(Marked(2)), G(Marked(2))))), Value::False},
                       });
}

TEST(LtlEngineTest, RunsOutOfBudgetWithoutAnAnswer)
{
    // 2^12 markings: G (a0 + b0 = 1) holds, but only a search of them all shows it.
    AnalysisTestNet test;
    test.TwoPlaceCycles(12);
    const CKAnalysisNet net = test.Net();
    // Places 0 and 1 are the two ends of the first cycle, which share one token.
    const CKFormula invariant =
        A(G(CKFormula::MakeCompare({{0, 1}, 0}, CKCompare::Equal, {{}, 1})));
    {
        CKStateGraph graph(net, UINT64_MAX);
        EXPECT_EQ(CKLtlEngine::Check(invariant, graph, CKBudget{}).value, Value::True);
    }
    {
        // Here the graph's own limit runs out: 64 KiB over 4096 markings would leave 16 bytes for
        // each.
        CKStateGraph graph(net, 64 * 1024);
        EXPECT_EQ(CKLtlEngine::Check(invariant, graph, CKBudget{}).value, Value::Unknown);
    }
    {
        // A budget of zero seconds must give Unknown, not a verdict from a partial search.
        CKStateGraph graph(net, UINT64_MAX);
        EXPECT_EQ(CKLtlEngine::Check(invariant, graph, CKBudget::For(0)).value, Value::Unknown);
    }
    {
        // The graph is unlimited this time and the memory limit comes from the budget, so both
        // places where a limit can be set are covered.
        CKStateGraph graph(net, UINT64_MAX);
        EXPECT_EQ(CKLtlEngine::Check(invariant, graph, CKBudget::For(60, 64 * 1024)).value, Value::Unknown);
    }
    // Not an LTL formula.
    CKStateGraph graph(net, UINT64_MAX);
    EXPECT_EQ(CKLtlEngine::Check(G(Marked(0)), graph, CKBudget{}).value, Value::Unknown);
}
