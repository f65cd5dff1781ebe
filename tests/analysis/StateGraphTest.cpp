// The on-demand reachability graph and the state predicates the property engines share.
#include "AnalysisTestNet.h"

#include "analysis/engines/CKStateGraph.h"
#include "analysis/formula/CKFormula.h"

namespace {

// Expands every state breadth first and returns the count.
int ExpandAll(CKStateGraph& graph)
{
    // The count is read again on every turn because expanding a state can append new ones; the
    // loop ends once no state is left unexpanded.
    for (int s = 0; s < graph.StateCount(); ++s)
        graph.Successors(s);
    return graph.StateCount();
}

} // namespace

TEST(StateGraphTest, ExpandsOnDemandAndFindsShortestPaths)
{
    AnalysisTestNet test;
    // Each cycle keeps one token on one of its two places, so three cycles have 2^3 = 8 markings.
    test.TwoPlaceCycles(3);
    const CKAnalysisNet net = test.Net();
    CKStateGraph graph(net, UINT64_MAX);
    EXPECT_EQ(graph.StateCount(), 1);
    EXPECT_EQ(graph.Successors(0).size(), 3u);
    EXPECT_EQ(ExpandAll(graph), 8);
    EXPECT_FALSE(graph.Overflowed());
    // The marking with every token on b is three firings away.
    for (int s = 0; s < graph.StateCount(); ++s) {
        std::vector<int64_t> marking;
        graph.Marking64(s, marking);
        if (marking == std::vector<int64_t>{0, 1, 0, 1, 0, 1}) {
            // The three moves could come in any order; expanding breadth first from state 0 finds
            // the one in rising transition order first.
            EXPECT_EQ(graph.PathTo(s), (std::vector<int>{0, 2, 4}));
        }
    }
}

TEST(StateGraphTest, OverflowsAtItsByteBudget)
{
    AnalysisTestNet test;
    test.TwoPlaceCycles(12);
    const CKAnalysisNet net = test.Net();
    // Twelve cycles have 2^12 = 4096 markings, more than 64 KiB holds here, so expansion ends with
    // some of them missing.
    CKStateGraph graph(net, 64 * 1024);
    ExpandAll(graph);
    EXPECT_TRUE(graph.Overflowed());
    EXPECT_LT(graph.StateCount(), 4096);
}

TEST(StateGraphTest, StatePredicatesAndShapes)
{
    AnalysisTestNet test;
    auto* p = test.Place("P", 2);
    auto* q = test.Place("Q", 0);
    test.Fire("T", {p}, {q});
    const CKAnalysisNet net = test.Net();
    // Two firings of T lead from the first marking to the second, where P is empty and nothing can
    // fire.
    const std::vector<int64_t> initial{2, 0}, dead{0, 2};
    using Op = CKFormula::Op;
    // P + Q = 2 holds on both markings, since T only moves tokens.
    const CKFormula sumIsTwo = CKFormula::MakeCompare({{0, 1}, 0}, CKCompare::Equal, {{}, 2});
    const CKFormula fireable = CKFormula::MakeFireable({0});
    EXPECT_TRUE(sumIsTwo.Holds(net, initial.data()));
    EXPECT_TRUE(fireable.Holds(net, initial.data()));
    EXPECT_FALSE(fireable.Holds(net, dead.data()));
    EXPECT_TRUE(CKFormula::MakeDeadlock().Holds(net, dead.data()));
    EXPECT_TRUE(CKFormula::Nary(Op::And, {sumIsTwo, CKFormula::Unary(Op::Not, fireable)}).Holds(net, dead.data()));

    const auto ef = CKFormula::Unary(Op::Exists, CKFormula::Unary(Op::Finally, fireable));
    // A path quantifier stands before each temporal operator, which makes this CTL.
    const auto agef = CKFormula::Unary(Op::All, CKFormula::Unary(Op::Globally, ef));
    // Finally has no quantifier of its own; the single leading All makes this LTL.
    const auto gf = CKFormula::Unary(Op::All, CKFormula::Unary(Op::Globally, CKFormula::Unary(Op::Finally, fireable)));
    // Globally without its own quantifier rules out CTL, and the Exists inside ef rules out LTL.
    const auto mixed = CKFormula::Unary(Op::All, CKFormula::Unary(Op::Finally, CKFormula::Unary(Op::Globally, ef)));
    EXPECT_EQ(fireable.Classify(), CKFormula::Kind::StatePredicate);
    EXPECT_EQ(ef.Classify(), CKFormula::Kind::Reachability);
    EXPECT_EQ(agef.Classify(), CKFormula::Kind::Ctl);
    EXPECT_EQ(gf.Classify(), CKFormula::Kind::Ltl);
    EXPECT_EQ(mixed.Classify(), CKFormula::Kind::Other);
    EXPECT_EQ(CKFormula::MakeBound({0, 1}).Classify(), CKFormula::Kind::Bound);
    // All, Globally, Exists, Finally and the fireable leaf make five levels.
    EXPECT_EQ(agef.Depth(), 5);
}
