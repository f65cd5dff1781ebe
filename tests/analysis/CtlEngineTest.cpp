// The CTL engine: every operator, nesting and the reading at deadlocks on small nets with known
// answers, by both the on-the-fly checker and the fixpoint labelling, and the two compared on
// random nets.
#include "AnalysisTestNet.h"

#include "analysis/engines/CKCtlEngine.h"
#include "analysis/engines/CKCtlGlobalChecker.h"
#include "analysis/engines/CKCtlLocalChecker.h"
#include "analysis/engines/CKCtlTree.h"
#include "analysis/formula/CKFormula.h"

#include <random>

namespace {

using Op = CKFormula::Op;
using F = CKFormula;
using Method = CKCtlEngine::Method;

// Each side of a comparison is a list of places, whose tokens are added up, and a constant: this
// reads tokens(place) + 0 >= 1. Places are numbered from 0 in the order the test adds them, so
// adding one earlier in a net shifts every index used here.
F Marked(int place)
{
    return F::MakeCompare({{place}, 0}, CKCompare::GreaterEqual, {{}, 1});
}
// CTL allows a temporal operator only directly under its own quantifier. Building both nodes
// together keeps every formula made by these helpers inside what the engine accepts.
F Path(Op quantifier, Op temporal, F child)
{
    return F::Unary(quantifier, F::Unary(temporal, std::move(child)));
}
F EX(F f) { return Path(Op::Exists, Op::Next, std::move(f)); }
F AX(F f) { return Path(Op::All, Op::Next, std::move(f)); }
F EF(F f) { return Path(Op::Exists, Op::Finally, std::move(f)); }
F AF(F f) { return Path(Op::All, Op::Finally, std::move(f)); }
F EG(F f) { return Path(Op::Exists, Op::Globally, std::move(f)); }
F AG(F f) { return Path(Op::All, Op::Globally, std::move(f)); }
// Until has two operands and their order matters: the first must hold until the second does.
F EU(F a, F b) { return F::Unary(Op::Exists, F::Nary(Op::Until, {std::move(a), std::move(b)})); }
F AU(F a, F b) { return F::Unary(Op::All, F::Nary(Op::Until, {std::move(a), std::move(b)})); }
F Not(F f) { return F::Unary(Op::Not, std::move(f)); }
F And(F a, F b) { return F::Nary(Op::And, {std::move(a), std::move(b)}); }
F Or(F a, F b) { return F::Nary(Op::Or, {std::move(a), std::move(b)}); }
// Makes one node with three children, while nesting the two-operand form gives a tree, so both
// shapes reach the engine.
F Or(F a, F b, F c) { return F::Nary(Op::Or, {std::move(a), std::move(b), std::move(c)}); }

// One token on P0 goes either to P1 and on to P2, a deadlock, or to P3, where T4 loops for ever.
class BranchNet {
public:
    // The places get the indices 0 to 3, matching their names. T4 takes the token from P3 and puts
    // it back, so that marking is its own successor; the net has just four markings, one per
    // place. The analysis net is built last, once all arcs exist.
    BranchNet()
    {
        auto* p0 = m_test.Place("P0", 1);
        auto* p1 = m_test.Place("P1", 0);
        auto* p2 = m_test.Place("P2", 0);
        auto* p3 = m_test.Place("P3", 0);
        m_test.Fire("T1", {p0}, {p1});
        m_test.Fire("T2", {p1}, {p2});
        m_test.Fire("T3", {p0}, {p3});
        m_test.Fire("T4", {p3}, {p3});
        m_net = m_test.Net();
    }
    AnalysisTestNet m_test;
    CKAnalysisNet m_net;
};

// The expected value is the one at the initial marking, with the token on P0.
struct Case {
    const char* name;
    F formula;
    bool expected;
};

// Expected answers worked out by hand. For example, AX p1 fails because T3 leads to P3 instead,
// and AF p2 fails because the path through P3 loops without ever reaching P2. EG (p0 or p1 or p2)
// holds along P0, P1, P2: the path ends in the deadlock, and a path that cannot go on counts as
// complete.
std::vector<Case> BranchCases()
{
    const F p0 = Marked(0), p1 = Marked(1), p2 = Marked(2), p3 = Marked(3), dead = F::MakeDeadlock();
    return {
        {"EX p1", EX(p1), true},
        {"EX p2", EX(p2), false},
        {"AX p1", AX(p1), false},
        {"AX (p1 or p3)", AX(Or(p1, p3)), true},
        {"EF p2", EF(p2), true},
        {"EF (p1 and p3)", EF(And(p1, p3)), false},
        {"AF p2", AF(p2), false},
        {"AF (p2 or p3)", AF(Or(p2, p3)), true},
        {"EG (p0 or p1 or p2), ending in the deadlock", EG(Or(p0, p1, p2)), true},
        {"EG (p0 or p3), looping", EG(Or(p0, p3)), true},
        {"EG (p0 or p1)", EG(Or(p0, p1)), false},
        {"AG not p2", AG(Not(p2)), false},
        {"AG (p0 or p1 or p2 or p3)", AG(Or(Or(p0, p1), p2, p3)), true},
        {"E[p0 U p1]", EU(p0, p1), true},
        {"E[p0 U p2]", EU(p0, p2), false},
        {"A[p0 U (p1 or p3)]", AU(p0, Or(p1, p3)), true},
        {"A[(p0 or p1) U p2]", AU(Or(p0, p1), p2), false},
        {"A[(p0 or p1 or p3) U p2], the loop never reaches p2", AU(Or(p0, p1, p3), p2), false},
        {"not EF p2", Not(EF(p2)), false},
        // At the deadlock P2: no successor, and the maximal path ends there.
        {"EF (deadlock and AX false)", EF(And(dead, AX(F::Constant(false)))), true},
        {"EF (deadlock and EX true)", EF(And(dead, EX(F::Constant(true)))), false},
        {"EF (deadlock and EG p2)", EF(And(dead, EG(p2))), true},
        {"EF (deadlock and EG p1)", EF(And(dead, EG(p1))), false},
        {"EF (deadlock and AF p2)", EF(And(dead, AF(p2))), true},
        {"EF (deadlock and A[p2 U p1])", EF(And(dead, AU(p2, p1))), false},
        {"EF (deadlock and E[p2 U p2])", EF(And(dead, EU(p2, p2))), true},
        {"AG (p2 -> AG p2)", AG(Or(Not(p2), AG(p2))), true},
        // Nesting.
        {"AG EF p3", AG(EF(p3)), false},
        {"EF AG p3", EF(AG(p3)), true},
        {"EF EG p3", EF(EG(p3)), true},
        {"AG (p1 -> AX p2)", AG(Or(Not(p1), AX(p2))), true},
        {"AF AG (p2 or p3)", AF(AG(Or(p2, p3))), true},
        {"AG AF p3", AG(AF(p3)), false},
        {"E[not p2 U AG p3]", EU(Not(p2), AG(p3)), true},
        {"A[EX true U deadlock]", AU(EX(F::Constant(true)), dead), false},
        {"EX AX p2", EX(AX(p2)), true},
        {"AX EX p2", AX(EX(p2)), false},
        {"state predicate p0", p0, true},
        // Conjunctions and disjunctions at the top, answered part by part.
        {"EF p2 and AF p2", And(EF(p2), AF(p2)), false},
        {"AF p2 or EF AG p3", Or(AF(p2), EF(AG(p3))), true},
        {"EX p1 and AX (p1 or p3) and p0", F::Nary(Op::And, {EX(p1), AX(Or(p1, p3)), p0}), true},
    };
}

} // namespace

TEST(CtlEngineTest, OperatorsNestingAndDeadlocksOnBothMethods)
{
    BranchNet branch;
    for (Method method : {Method::Local, Method::Global, Method::Automatic}) {
        for (const Case& c : BranchCases()) {
            // A new graph for each check, so that no method profits from states an earlier one
            // explored.
            CKStateGraph graph(branch.m_net, UINT64_MAX);
            const CKVerdict verdict = CKCtlEngine::Check(c.formula, graph, CKBudget{}, method);
            // An unknown verdict is also "not True" and would pass every case that expects false,
            // so it has to be ruled out first.
            ASSERT_TRUE(verdict.Known()) << c.name;
            EXPECT_EQ(verdict.value == CKVerdict::Value::True, c.expected)
                << c.name << " by method " << int(method);
        }
    }
}

TEST(CtlEngineTest, WitnessesOfReachabilityReplayToTheStateFound)
{
    AnalysisTestNet test;
    test.TwoPlaceCycles(3);
    const CKAnalysisNet net = test.Net();
    // Each cycle adds its a place and then its b place, so the odd indices 1, 3 and 5 are the b
    // places.
    const F allOnB = And(Marked(1), And(Marked(3), Marked(5)));
    for (Method method : {Method::Local, Method::Global}) {
        // Three ways to ask for the same marking: a true EF gives a witness, a false AG a
        // counterexample, and the negated AG must hand on the counterexample of its operand.
        for (const F& formula : {EF(allOnB), AG(Not(allOnB)), Not(AG(Not(allOnB)))}) {
            CKStateGraph graph(net, UINT64_MAX);
            const CKVerdict verdict = CKCtlEngine::Check(formula, graph, CKBudget{}, method);
            ASSERT_TRUE(verdict.Known());
            ASSERT_TRUE(verdict.hasTrace);
            std::vector<int64_t> marking = net.m_initial;
            // The trace is a list of transition indices from the initial marking. Each must be
            // enabled where it is fired, or the trace is no real run of the net.
            for (int t : verdict.trace) {
                ASSERT_TRUE(net.Enabled(t, marking.data()));
                // Source and target are the same buffer, so the marking is updated in place.
                net.Fire(t, marking.data(), marking.data());
            }
            EXPECT_TRUE(allOnB.Holds(net, marking.data()));
            // Each of the three tokens needs one firing to reach its b place, so three is the
            // least possible and a longer trace fails.
            EXPECT_EQ(verdict.trace.size(), 3u);
        }
    }
    // No witness where the answer has none.
    CKStateGraph graph(net, UINT64_MAX);
    // Each cycle keeps its token on one of its two places, so this AG holds and there is no path
    // to show.
    EXPECT_FALSE(CKCtlEngine::Check(AG(Or(Marked(0), Marked(1))), graph, CKBudget{}).hasTrace);
}

TEST(CtlEngineTest, OnTheFlyStopsEarlyAndGivesUpAtTheBudget)
{
    // 2^16 markings; the first successor already answers EF and AG.
    AnalysisTestNet test;
    test.TwoPlaceCycles(16);
    const CKAnalysisNet net = test.Net();
    {
        // Both checks share this graph, so the count below covers their work together: fewer than
        // 100 of 65 536 markings.
        CKStateGraph graph(net, UINT64_MAX);
        EXPECT_EQ(CKCtlEngine::Check(EF(Marked(1)), graph, CKBudget{}, Method::Local).value,
                  CKVerdict::Value::True);
        EXPECT_EQ(CKCtlEngine::Check(AG(Marked(0)), graph, CKBudget{}, Method::Local).value,
                  CKVerdict::Value::False);
        EXPECT_LT(graph.StateCount(), 100);
    }
    // AG of an invariant must see every state: a small byte budget or a past deadline ends
    // in Unknown, never in an answer.
    const F invariant = AG(F::MakeCompare({{0, 1}, 0}, CKCompare::Equal, {{}, 1}));
    {
        // 256 KiB spread over 65 536 markings leaves 4 bytes for each, too little to store them
        // all.
        CKStateGraph graph(net, 256 * 1024);
        EXPECT_FALSE(CKCtlEngine::Check(invariant, graph, CKBudget{}).Known());
    }
    {
        CKStateGraph graph(net, UINT64_MAX);
        EXPECT_FALSE(CKCtlEngine::Check(invariant, graph, CKBudget::For(0)).Known());
    }
    // Without limits the same formula is proved, and the exact state count shows that no marking
    // was skipped.
    CKStateGraph graph(net, UINT64_MAX);
    const CKVerdict verdict = CKCtlEngine::Check(invariant, graph, CKBudget{});
    EXPECT_EQ(verdict.value, CKVerdict::Value::True);
    EXPECT_EQ(graph.StateCount(), 1 << 16);
}

TEST(CtlEngineTest, APartThatDecidesIsNotKeptWaitingBehindOneThatCannotEnd)
{
    // P grows without end, so AG (P >= 0) never finishes; the other part decides in a few steps.
    AnalysisTestNet test;
    // The capacity of two billion is out of reach within the budgets below, so the state space
    // behaves as if it were infinite.
    auto* p = test.Place("P", 0, 2000000000);
    test.Fire("Grow", {}, {p});
    const CKAnalysisNet net = test.Net();
    const F endless = AG(F::MakeCompare({{0}, 0}, CKCompare::GreaterEqual, {{}, 0}));
    // True after three firings, when P holds 3 tokens; the same marking makes the bound of 2 in
    // the next formula false.
    const F reachable = EF(F::MakeCompare({{0}, 0}, CKCompare::GreaterEqual, {{}, 3}));
    const F bounded = AG(F::MakeCompare({{0}, 0}, CKCompare::LessEqual, {{}, 2}));
    // One true part settles a disjunction and one false part a conjunction. The endless part
    // stands first, so working strictly from left to right would use up the budget before reaching
    // the part that decides.
    for (const auto& [formula, expected] : {std::pair{Or(endless, reachable), CKVerdict::Value::True},
                                            std::pair{And(endless, bounded), CKVerdict::Value::False}}) {
        CKStateGraph graph(net, uint64_t(1) << 30);
        EXPECT_EQ(CKCtlEngine::Check(formula, graph, CKBudget::For(0.2)).value, expected);
    }
    CKStateGraph graph(net, uint64_t(1) << 30);
    // Here the part that finishes is true, which does not settle a conjunction; the endless part
    // stays open, and so must the whole answer.
    EXPECT_FALSE(CKCtlEngine::Check(And(endless, reachable), graph, CKBudget::For(0.2)).Known());
}

TEST(CtlEngineTest, RefusesFormulasOutsideCtl)
{
    BranchNet branch;
    CKStateGraph graph(branch.m_net, UINT64_MAX);
    // A G F p (LTL, not CTL) and a bound.
    const F ltl = F::Unary(Op::All, F::Unary(Op::Globally, F::Unary(Op::Finally, Marked(3))));
    // A refusal shows as an unknown verdict, so a caller cannot mistake it for false.
    EXPECT_FALSE(CKCtlEngine::Check(ltl, graph, CKBudget{}).Known());
    EXPECT_FALSE(CKCtlEngine::Check(F::MakeBound({0}), graph, CKBudget{}).Known());
}

TEST(CtlEngineTest, DeepNestingNeedsNoDeepRecursionOverStates)
{
    // A chain of 20 001 states, and a formula nearly 2 000 levels deep.
    AnalysisTestNet test;
    // Each firing moves one token from P to Q, giving a single path of 20 000 steps that ends in a
    // deadlock when P is empty.
    auto* p = test.Place("P", 20000, 1000000);
    auto* q = test.Place("Q", 0, 1000000);
    test.Fire("T", {p}, {q});
    const CKAnalysisNet net = test.Net();
    F formula = F::MakeDeadlock();
    // Even levels add a negation, one node, and odd levels an EF, two nodes: 650 + 2 * 650 = 1950
    // levels above the deadlock leaf.
    for (int level = 0; level < 1300; ++level)
        formula = level % 2 ? EF(formula) : Not(formula);
    ASSERT_GT(formula.Depth(), 1900);
    // Up the chain of states: not deadlock, EF of it (all but the deadlock), not that (the
    // deadlock only), EF of it (everywhere), then false twice and true twice, and so on.
    for (Method method : {Method::Local, Method::Global}) {
        CKStateGraph graph(net, UINT64_MAX);
        const CKVerdict verdict = CKCtlEngine::Check(formula, graph, CKBudget{}, method);
        ASSERT_TRUE(verdict.Known());
        // At the initial marking levels 4 to 7 are false, false, true, true, and this repeats
        // every four levels. The last level, 1299 = 4 + 4 * 323 + 3, falls on the second true.
        EXPECT_EQ(verdict.value, CKVerdict::Value::True);
    }
    CKStateGraph graph(net, UINT64_MAX);
    // The only deadlock lies at the end of the path, so the search must follow all 20 000 steps
    // before it can answer; one recursive call per state would go as deep.
    EXPECT_EQ(CKCtlEngine::Check(AF(F::MakeDeadlock()), graph, CKBudget{}, Method::Local).value,
              CKVerdict::Value::True);
}

namespace {

// A random formula over token counts, fireability and deadlock, of the given depth.
F RandomFormula(std::mt19937& random, int places, int transitions, int depth)
{
    // Gives 0 to n - 1, so n must be positive.
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    // Depth 0 forces a leaf, which ends the recursion; above it, one draw in five ends the branch
    // early, so the formulas vary in shape.
    if (depth == 0 || pick(5) == 0) {
        // Draws 2 and 3 both reach the default, so about half the leaves compare tokens. The
        // constant is 0, 1 or 2, and with 0 the comparison is true everywhere.
        switch (pick(4)) {
        case 0: return F::MakeDeadlock();
        case 1: return F::MakeFireable({pick(transitions)});
        default: return F::MakeCompare({{pick(places)}, 0}, CKCompare::GreaterEqual, {{}, pick(3)});
        }
    }
    const Op temporal[] = {Op::Next, Op::Finally, Op::Globally, Op::Until};
    switch (pick(4)) {
    case 0: return Not(RandomFormula(random, places, transitions, depth - 1));
    case 1:
        return F::Nary(pick(2) ? Op::And : Op::Or, {RandomFormula(random, places, transitions, depth - 1),
                                                   RandomFormula(random, places, transitions, depth - 1)});
    // Two of the four draws land here, so about half of the inner nodes are temporal. Quantifier
    // and operator are added together and use up one level of the given depth.
    default: {
        const Op op = temporal[pick(4)];
        std::vector<F> operands{RandomFormula(random, places, transitions, depth - 1)};
        // Only Until takes a second operand; the others go through the same call with a list of
        // one.
        if (op == Op::Until)
            operands.push_back(RandomFormula(random, places, transitions, depth - 1));
        return F::Unary(pick(2) ? Op::All : Op::Exists, F::Nary(op, std::move(operands)));
    }
    }
}

} // namespace

TEST(CtlEngineTest, OnTheFlyAgreesWithFixpointsOnRandomNets)
{
    // The fixed seed repeats the same nets and formulas on each run, so a reported round and
    // formula can be found again.
    std::mt19937 random(29);
    constexpr int kPlaces = 5, kTransitions = 5;
    for (int round = 0; round < 150; ++round) {
        AnalysisTestNet test;
        std::vector<CKPosition*> places;
        // With five places of capacity 4 there are at most 5^5 = 3125 markings, few enough to
        // explore completely for every formula.
        for (int p = 0; p < kPlaces; ++p)
            places.push_back(test.Place(QStringLiteral("P%1").arg(p), int(random() % 4), 4));
        for (int t = 0; t < kTransitions; ++t) {
            CKTransition* transition = test.Transition(QStringLiteral("T%1").arg(t));
            for (CKPosition* place : places) {
                // Each direction is drawn separately, so a transition may both take from and give
                // to a place, or have no inputs at all.
                if (random() % 3 == 0)
                    test.Arc(place, transition);
                if (random() % 3 == 0)
                    test.Arc(transition, place);
            }
        }
        const CKAnalysisNet net = test.Net();
        for (int f = 0; f < 10; ++f) {
            const F formula = RandomFormula(random, kPlaces, kTransitions, 5);
            // The result is empty for a formula outside CTL, so this also checks that the
            // generator stays within it.
            const std::optional<CKCtlTree> tree = CKCtlTree::From(formula);
            ASSERT_TRUE(tree);
            CKStateGraph graph(net, UINT64_MAX);
            CKCtlGlobalChecker global(*tree, graph, CKBudget{});
            // The fixpoints are computed over the whole graph, so exploration has to finish before
            // the labelling; afterwards the answer can be read at any state.
            ASSERT_TRUE(global.Explore(CKCtlEngine::kGlobalStates));
            ASSERT_NE(global.Check(), CKTri::Unknown);
            // One local checker asked at every state in turn, so that later answers build on
            // what earlier searches settled.
            CKCtlLocalChecker local(*tree, graph, CKBudget{});
            // Both checkers use the same graph, so a state number means the same marking to each.
            for (int s = graph.StateCount() - 1; s >= 0; --s) {
                const CKTri value = local.Evaluate(tree->Root(), s);
                // Unknown would otherwise pass for false in the comparison below.
                ASSERT_NE(value, CKTri::Unknown);
                ASSERT_EQ(value == CKTri::True, global.RootHolds(s)) << "round " << round << " formula " << f
                                                                    << " state " << s;
            }
        }
    }
}
