// Simplification: the rules on a table of formulas, and on random nets that simplified and
// original formulas agree in every reachable state, for CTL under either reading of paths that
// end in a deadlock.
#include "AnalysisTestNet.h"
#include "analysis/engines/CKStateGraph.h"
#include "analysis/formula/CKFormulaNames.h"
#include "analysis/formula/CKFormulaSimplifier.h"
#include "analysis/formula/CKFormulaText.h"

#include <gtest/gtest.h>
#include <random>

namespace {

using Op = CKFormula::Op;
using Bounds = CKFormulaSimplifier::Bounds;

// Printing goes by position: P1 to P3 are place indices 0 to 2, the order in which RandomNet
// creates its places, so a printed formula matches the markings it is checked on.
const CKFormulaNames& Names()
{
    static const CKFormulaNames names({QStringLiteral("P1"), QStringLiteral("P2"), QStringLiteral("P3")},
                                      {QStringLiteral("T1"), QStringLiteral("T2")});
    return names;
}

// A random net of three places and four transitions whose counts stay small (capacity 3).
struct RandomNet {
    // Builds the net, explores it and then measures its bounds, in that order, since the bounds
    // come from the markings found.
    explicit RandomNet(std::mt19937& random)
    {
        std::uniform_int_distribution<int> tokens(0, 2);
        std::uniform_int_distribution<int> weight(1, 2);
        std::uniform_int_distribution<int> place(0, 2);
        // Of the six values 0 makes an inhibitor arc, 1 a test arc and 2 to 5 a normal one, so two
        // thirds of the input arcs are normal on average.
        std::uniform_int_distribution<int> kind(0, 5);
        CKPosition* places[3];
        for (int p = 0; p < 3; ++p)
            places[p] = test.Place(QStringLiteral("P%1").arg(p + 1), tokens(random), 3);
        for (int t = 0; t < 4; ++t) {
            CKTransition* transition = test.Transition(QStringLiteral("T%1").arg(t + 1));
            for (int a = 0, inputs = std::uniform_int_distribution<int>(1, 2)(random); a < inputs; ++a) {
                const int k = kind(random);
                test.Arc(places[place(random)], transition, weight(random),
                         k == 0   ? CKConnector::Inhibitor
                         : k == 1 ? CKConnector::Test
                                  : CKConnector::Normal);
            }
            for (int a = 0, outputs = std::uniform_int_distribution<int>(0, 2)(random); a < outputs; ++a)
                test.Arc(transition, places[place(random)], weight(random));
        }
        net = test.Net();
        CKStateGraph graph(net, UINT64_MAX);
        // State numbers of the graph become the shared index of markings and successors;
        // CtlChecker relies on both lists having one entry per state in the same order.
        for (int s = 0; s < graph.StateCount(); ++s) {
            std::vector<int64_t> marking;
            graph.Marking64(s, marking);
            markings.push_back(marking);
            std::vector<int> next;
            for (const CKStateGraph::Edge& edge : graph.Successors(s))
                next.push_back(edge.target);
            successors.push_back(next);
        }
        // Starting from the opposite extremes lets the first marking set both ends. Counts 1, 0
        // and 2 for a place end as lower 0 and upper 2.
        exact.lower.assign(3, INT64_MAX);
        exact.upper.assign(3, INT64_MIN);
        for (const std::vector<int64_t>& marking : markings)
            for (int p = 0; p < 3; ++p) {
                exact.lower[p] = std::min(exact.lower[p], marking[p]);
                exact.upper[p] = std::max(exact.upper[p], marking[p]);
            }
        // Looser bounds that still hold: wider, or unknown.
        loose = exact;
        std::uniform_int_distribution<int> widen(0, 3);
        for (int p = 0; p < 3; ++p) {
            // One draw loosens both ends: 0 keeps the lower end and drops the upper, 3 drops the
            // lower and adds 3 to the upper, and 1 or 2 widen both. Exact bounds 0 to 2 become -1
            // to 3 with a draw of 1.
            const int w = widen(random);
            loose.lower[p] = w == 3 ? CKFormulaSimplifier::NoLower : loose.lower[p] - w;
            loose.upper[p] = w == 0 ? CKFormulaSimplifier::Unbounded : loose.upper[p] + w;
        }
    }

    AnalysisTestNet test;
    CKAnalysisNet net;
    std::vector<std::vector<int64_t>> markings;
    std::vector<std::vector<int>> successors;
    // Least and greatest count of each place over the reachable markings. A rewrite that uses them
    // is valid only in those markings, which are the ones the tests evaluate.
    Bounds exact;
    Bounds loose;
};

// Random formulas over the three places and four transitions.
class FormulaMaker {
public:
    // Holds a reference, so the generator must outlive the maker. Nets and formulas draw from the
    // same sequence: an added draw changes all that follow.
    explicit FormulaMaker(std::mt19937& random) : m_random(random) {}

    // Each nested call lowers depth by one, and at depth 0 only the leaf cases 0 to 5 can be
    // drawn, so the recursion ends. Three of those six picks give a comparison.
    CKFormula Predicate(int depth)
    {
        const int pick = Uniform(0, depth > 0 ? 9 : 5);
        switch (pick) {
        case 0:
            return CKFormula::Constant(Uniform(0, 1) == 1);
        case 1:
            return CKFormula::MakeDeadlock();
        case 2:
            return CKFormula::MakeFireable(Places(0, 2, 3));
        case 3:
        case 4:
        case 5: {
            const CKCompare compare = CKCompare(Uniform(0, 5));
            return CKFormula::MakeCompare(Sum(), compare, Sum());
        }
        case 6:
            return CKFormula::Unary(Op::Not, Predicate(depth - 1));
        default: {
            std::vector<CKFormula> operands;
            for (int i = Uniform(2, 3); i > 0; --i)
                operands.push_back(Predicate(depth - 1));
            // Repeated and opposite operands, for the rules that look for them.
            if (Uniform(0, 3) == 0)
                operands.push_back(operands.front());
            // When the repeat above was added, back() is the copy of the first operand, so a list
            // can become x, y, x, not x and hold both a duplicate and a contradiction.
            if (Uniform(0, 3) == 0)
                operands.push_back(CKFormula::Unary(Op::Not, operands.back()));
            return CKFormula::Nary(pick % 2 ? Op::And : Op::Or, std::move(operands));
        }
        }
    }

    // A CTL formula: each temporal operator directly under a quantifier.
    CKFormula Ctl(int depth)
    {
        if (depth == 0)
            return Predicate(1);
        // Values 3 to 9 lead to a quantifier; with its temporal operator it nests two levels but
        // uses up one step of depth.
        const int pick = Uniform(0, 9);
        if (pick == 0)
            return CKFormula::Unary(Op::Not, Ctl(depth - 1));
        if (pick == 1)
            return CKFormula::Nary(Uniform(0, 1) ? Op::And : Op::Or, {Ctl(depth - 1), Ctl(depth - 1)});
        if (pick == 2)
            return Predicate(2);
        const Op quantifier = Uniform(0, 1) ? Op::All : Op::Exists;
        const Op temporal = std::array{Op::Next, Op::Finally, Op::Globally, Op::Until}[Uniform(0, 3)];
        CKFormula path = temporal == Op::Until ? CKFormula::Nary(Op::Until, {Ctl(depth - 1), Ctl(depth - 1)})
                                               : CKFormula::Unary(temporal, Ctl(depth - 1));
        return CKFormula::Unary(quantifier, std::move(path));
    }

private:
    int Uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }
    // Draws with replacement, so the list may be empty, unsorted or name an index twice.
    // MakeFireable gets its transition indices from here as well.
    std::vector<int> Places(int fewest, int most, int count)
    {
        std::vector<int> chosen;
        for (int i = Uniform(fewest, most); i > 0; --i)
            chosen.push_back(Uniform(0, count - 1));
        return chosen;
    }
    CKIntExpr Sum() { return CKIntExpr{Places(0, 2, 3), Uniform(-1, 3)}; }

    std::mt19937& m_random;
};

// Evaluates CTL in every state of an explored graph. A path ends at a deadlock (so X p fails
// there), or, with loopDeadlocks, a deadlock repeats itself forever.
class CtlChecker {
public:
    // The successor lists are copied so that self-loops can be added without changing the net,
    // which an ending and a looping checker share. With looping, a deadlock in state 4 turns {}
    // into {4}. The net itself is held by reference and must outlive the checker.
    CtlChecker(const RandomNet& net, bool loopDeadlocks) : m_net(net), m_successors(net.successors)
    {
        if (loopDeadlocks)
            for (size_t s = 0; s < m_successors.size(); ++s)
                if (m_successors[s].empty())
                    m_successors[s] = {int(s)};
    }

    std::vector<bool> Eval(const CKFormula& formula) const
    {
        const size_t n = m_successors.size();
        std::vector<bool> value(n);
        // Whole state predicates go to Holds, which judges them from the net and the marking, not
        // from m_successors. A deadlock given a self-loop therefore still satisfies the deadlock
        // predicate; only the paths through it differ.
        if (formula.IsStatePredicate()) {
            for (size_t s = 0; s < n; ++s)
                value[s] = formula.Holds(m_net.net, m_net.markings[s].data());
            return value;
        }
        switch (formula.op) {
        case Op::Not:
            value = Eval(formula.children.front());
            value.flip();
            return value;
        case Op::And:
        case Op::Or: {
            value.assign(n, formula.op == Op::And);
            for (const CKFormula& child : formula.children) {
                const std::vector<bool> operand = Eval(child);
                for (size_t s = 0; s < n; ++s)
                    value[s] = formula.op == Op::And ? value[s] && operand[s] : value[s] || operand[s];
            }
            return value;
        }
        case Op::All:
        case Op::Exists:
            return Path(formula.op == Op::All, formula.children.front());
        default:
            ADD_FAILURE() << "not a CTL formula";
            return value;
        }
    }

private:
    std::vector<bool> Path(bool all, const CKFormula& path) const
    {
        const size_t n = m_successors.size();
        // Some (every) successor is in z; every requires one to exist.
        const auto next = [&](const std::vector<bool>& z, size_t s) {
            const std::vector<int>& out = m_successors[s];
            // all_of is true on an empty list, so without the emptiness test AX p would hold at a
            // deadlock. any_of is already false there.
            if (all)
                return !out.empty() && std::all_of(out.begin(), out.end(), [&](int t) { return bool(z[t]); });
            return std::any_of(out.begin(), out.end(), [&](int t) { return bool(z[t]); });
        };
        // Sweeps all states until a pass changes nothing, updating in place. It ends because the
        // steps are monotone: from all false values only turn true, from all true only false. For
        // the chain 0 -> 1 -> 2 with the goal in state 2, F marks 2, then 1, then 0, and a fourth
        // pass finds no change.
        const auto fixpoint = [&](std::vector<bool> z, auto step) {
            for (bool changed = true; changed;) {
                changed = false;
                for (size_t s = 0; s < n; ++s) {
                    const bool v = step(z, s);
                    changed |= v != z[s];
                    z[s] = v;
                }
            }
            return z;
        };
        const std::vector<bool> p = Eval(path.children.front());
        switch (path.op) {
        case Op::Next: {
            std::vector<bool> value(n);
            for (size_t s = 0; s < n; ++s)
                value[s] = next(p, s);
            return value;
        }
        case Op::Finally:
            // The least fixpoint, from all false: a cycle that never meets p stays false, as does
            // a deadlock where p fails.
            return fixpoint(std::vector<bool>(n, false),
                            [&](const auto& z, size_t s) { return p[s] || next(z, s); });
        case Op::Globally:
            // G: p here and, on the path, G further on; a path may end at a deadlock.
            return fixpoint(std::vector<bool>(n, true), [&](const auto& z, size_t s) {
                const std::vector<int>& out = m_successors[s];
                // The emptiness test matters for EG, as any_of is false on an empty list. Starting
                // from all true keeps a cycle of p states true, which a start from false would
                // never reach.
                const bool further =
                    out.empty() ||
                    (all ? std::all_of(out.begin(), out.end(), [&](int t) { return bool(z[t]); })
                         : std::any_of(out.begin(), out.end(), [&](int t) { return bool(z[t]); }));
                return p[s] && further;
            });
        case Op::Until: {
            const std::vector<bool> q = Eval(path.children[1]);
            // Starting from false demands that q is really reached: p holding forever round a
            // cycle is not enough. q alone suffices, even at a deadlock.
            return fixpoint(std::vector<bool>(n, false),
                            [&](const auto& z, size_t s) { return q[s] || (p[s] && next(z, s)); });
        }
        default:
            ADD_FAILURE() << "a quantifier without a temporal operator";
            return std::vector<bool>(n);
        }
    }

    const RandomNet& m_net;
    std::vector<std::vector<int>> m_successors;
};

std::string Text(const CKFormula& formula)
{
    return CKFormulaText::Print(formula, Names()).toStdString();
}

} // namespace

TEST(FormulaSimplifierTest, AppliesEachRule)
{
    // P1 holds 0 to 5 tokens, P2 at least 0, P3 none.
    const Bounds bounds{{0, 0, 0}, {5, CKFormulaSimplifier::Unbounded, 0}};
    // Integer counts let strict and negated comparisons become <= or >=: not (P1 <= 3) is P1 >= 4.
    // Constants gather on one side, 5 - 2 = 3. With bounds, P1 <= P2 + 5 always holds, as 5 <= 0 +
    // 5, and is dropped, while P2 <= 1000 stays because P2 has no upper bound.
    const struct {
        const char* formula;
        const char* simplified;
        bool withBounds;
    } cases[] = {
        {"not not (P1 <= 3)", "P1 <= 3", false},
        {"not (P1 <= 3 and fireable(T1))", "P1 >= 4 or not fireable(T1)", false},
        {"P1 < 3 or 3 <= P2", "P1 <= 2 or P2 >= 3", false},
        {"P1 + 2 <= P2 + 5 and P1 + P2 <= P1 + 3", "P1 <= P2 + 3 and P2 <= 3", false},
        {"P1 <= P1 and 2 + 3 > 4", "true", false},
        {"true and P1 >= 1 and (P2 >= 1 and P1 >= 1)", "P1 >= 1 and P2 >= 1", false},
        {"P1 >= 1 or false or P1 >= 1", "P1 >= 1", false},
        {"P1 >= 1 and not (P1 >= 1)", "false", false},
        {"fireable(T1) or not fireable(T1)", "true", false},
        {"fireable(T2, T1, T1) and not fireable()", "fireable(T1, T2)", false},
        {"not AG (P1 <= 3)", "EF (P1 >= 4)", false},
        {"not EF deadlock", "AG not deadlock", false},
        {"not EG fireable(T1) and not AF fireable(T2)", "AF not fireable(T1) and EG not fireable(T2)", false},
        // X and U have no dual that holds at a deadlock.
        {"not EX (P1 >= 1) or not AX P1 >= 1", "not EX (P1 >= 1) or not AX (P1 >= 1)", false},
        {"not E (P1 >= 1 U P2 >= 1)", "not E (P1 >= 1 U P2 >= 1)", false},
        {"EX true and AX not false", "EX true and AX true", false},
        {"EF true or AG false", "true", false},
        {"AF false or EG false or E (P1 >= 1 U false)", "false", false},
        {"EF EF deadlock and AG AG deadlock", "EF deadlock and AG deadlock", false},
        {"E (true U deadlock) and A (false U fireable(T1)) and E (deadlock U deadlock)",
         "EF deadlock and fireable(T1) and deadlock", false},
        {"not A (false U P1 >= 1) and not A (true U P2 >= 1)", "P1 <= 0 and EG (P2 <= 0)", false},
        {"A (not G (P1 >= 1) and F F deadlock)", "A (F (P1 <= 0) and F deadlock)", false},
        {"A not X deadlock", "A not X deadlock", false},
        {"AG (P1 >= 1 or not (P2 >= 1 and P1 >= 1))", "true", false},
        {"bound(P1, P2)", "bound(P1, P2)", false},
        {"P1 <= 5 and P1 + P2 >= 0", "true", true},
        {"P1 >= 6 or P3 >= 1 or EF (P3 > 0)", "false", true},
        {"P2 <= 1000 and P1 <= P2 + 5", "P2 <= 1000", true},
        {"P1 = P3 and P3 = 0", "P1 = P3", true},
        {"AG (P1 + P3 <= 5 and fireable(T1))", "AG fireable(T1)", true},
    };
    for (const auto& c : cases) {
        QString error;
        const std::optional<CKFormula> formula =
            CKFormulaText::Parse(QString::fromUtf8(c.formula), Names(), &error);
        ASSERT_TRUE(formula) << c.formula << ": " << error.toStdString();
        EXPECT_EQ(Text(CKFormulaSimplifier::Simplify(*formula, c.withBounds ? &bounds : nullptr)),
                  c.simplified)
            << c.formula;
    }
}

TEST(FormulaSimplifierTest, KeepsTheMeaningOfStatePredicates)
{
    // A fixed seed makes a failure repeatable. The rounds give 150 * 20 = 3000 formulas, each
    // simplified without bounds, with exact ones and with loose ones.
    std::mt19937 random(29);
    FormulaMaker maker(random);
    for (int round = 0; round < 150; ++round) {
        const RandomNet net(random);
        for (int f = 0; f < 20; ++f) {
            const CKFormula formula = maker.Predicate(4);
            // The cast gives the list one element type; a bare nullptr beside two Bounds pointers
            // would not compile in a braced range.
            for (const Bounds* bounds : {static_cast<const Bounds*>(nullptr), &net.exact, &net.loose}) {
                const CKFormula simple = CKFormulaSimplifier::Simplify(formula, bounds);
                ASSERT_TRUE(simple.IsStatePredicate());
                // Only reachable markings are compared: with an upper bound of 2, P1 <= 2 may
                // become true although it fails at 3.
                for (const std::vector<int64_t>& marking : net.markings)
                    ASSERT_EQ(simple.Holds(net.net, marking.data()), formula.Holds(net.net, marking.data()))
                        << Text(formula) << " became " << Text(simple);
            }
        }
    }
}

TEST(FormulaSimplifierTest, KeepsTheMeaningOfCtlWhateverADeadlockMeans)
{
    std::mt19937 random(2029);
    FormulaMaker maker(random);
    for (int round = 0; round < 100; ++round) {
        const RandomNet net(random);
        const CtlChecker ending(net, false);
        // Simplify is not told which reading applies, so one result has to agree with the original
        // under both.
        const CtlChecker looping(net, true);
        for (int f = 0; f < 20; ++f) {
            const CKFormula formula = maker.Ctl(3);
            const CKFormula simple = CKFormulaSimplifier::Simplify(formula, &net.exact);
            // Simplifying may remove temporal operators, hence the narrower kinds are accepted
            // too.
            const CKFormula::Kind kind = simple.Classify();
            ASSERT_TRUE(kind == CKFormula::Kind::Ctl || kind == CKFormula::Kind::Reachability ||
                        kind == CKFormula::Kind::StatePredicate)
                << Text(simple);
            // What comes out is already in the one form: simplifying again changes nothing.
            ASSERT_TRUE(CKFormulaSimplifier::Simplify(simple, &net.exact) == simple) << Text(simple);
            // The compared vectors cover all reachable states, so agreement in the initial state
            // alone does not pass.
            for (const CtlChecker* checker : {&ending, &looping})
                ASSERT_EQ(checker->Eval(simple), checker->Eval(formula))
                    << Text(formula) << " became " << Text(simple);
        }
    }
}

TEST(FormulaSimplifierTest, HandlesTheDeepestFormulas)
{
    // Negations, or and EF in turn, to the limit.
    CKFormula deep = CKFormula::MakeCompare(CKIntExpr{{0}, 0}, CKCompare::Less, CKIntExpr{{}, 1});
    // depth counts the leaf as 1. Or and Not add one level, EF two, and the condition leaves room
    // for the larger step, so the loop stops at the limit or one level short of it.
    for (int depth = 1, i = 0; depth + 2 <= CKFormula::MaxDepth; ++i) {
        if (i % 3 == 0)
            deep = CKFormula::Nary(Op::Or, {std::move(deep), CKFormula::MakeDeadlock()});
        else if (i % 3 == 1)
            deep = CKFormula::Unary(Op::Not, std::move(deep));
        else
            deep = CKFormula::Unary(Op::Exists, CKFormula::Unary(Op::Finally, std::move(deep)));
        depth += i % 3 == 2 ? 2 : 1;
    }
    ASSERT_FALSE(deep.DeeperThan(CKFormula::MaxDepth));
    const CKFormula simple = CKFormulaSimplifier::Simplify(deep);
    EXPECT_NE(simple.Depth(), 1);
    EXPECT_FALSE(simple.DeeperThan(CKFormula::MaxDepth));
    // Deeper than the limit: returned as it is.
    for (int i = 0; i < 3; ++i)
        deep = CKFormula::Unary(Op::Not, std::move(deep));
    // Three more negations exceed the limit from either stopping point. Within the limit a double
    // negation is removed, so equality shows that nothing was rewritten.
    EXPECT_TRUE(CKFormulaSimplifier::Simplify(deep) == deep);
}
