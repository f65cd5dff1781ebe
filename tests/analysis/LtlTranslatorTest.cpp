// The LTL to Büchi translation, read against the formulas' values on every short lasso word.
#include "AnalysisTestNet.h"

#include "analysis/engines/CKLtlLasso.h"
#include "analysis/engines/CKLtlTranslator.h"

#include <set>

namespace {

using Op = CKFormula::Op;

// An atom is true where its place holds a token. The numbers 0 and 1 used for p and q must match
// the order in which TwoPlaces adds P and Q.
CKFormula Atom(int place) { return CKFormula::MakeCompare({{place}, 0}, CKCompare::GreaterEqual, {{}, 1}); }
CKFormula Not(CKFormula a) { return CKFormula::Unary(Op::Not, std::move(a)); }
CKFormula X(CKFormula a) { return CKFormula::Unary(Op::Next, std::move(a)); }
CKFormula F(CKFormula a) { return CKFormula::Unary(Op::Finally, std::move(a)); }
CKFormula G(CKFormula a) { return CKFormula::Unary(Op::Globally, std::move(a)); }
CKFormula U(CKFormula a, CKFormula b) { return CKFormula::Nary(Op::Until, {std::move(a), std::move(b)}); }
CKFormula And(CKFormula a, CKFormula b) { return CKFormula::Nary(Op::And, {std::move(a), std::move(b)}); }
CKFormula Or(CKFormula a, CKFormula b) { return CKFormula::Nary(Op::Or, {std::move(a), std::move(b)}); }

const CKFormula p = Atom(0);
const CKFormula q = Atom(1);

// A lasso word over the two atoms: one marking of places P and Q (0 or 1 token) a position.
struct Word {
    std::vector<std::vector<int64_t>> markings;
    // The position that follows the last one. It must lie between 0 and the last index, since
    // CKLtlLasso::Holds gives no value otherwise.
    int loopStart;
};

// Every lasso of one to four positions over the four valuations of p and q.
std::vector<Word> AllWords()
{
    // A length n gives 4^n markings with n loop starts each: 4 + 32 + 192 + 1024 = 1252 words.
    std::vector<Word> words;
    for (int length = 1; length <= 4; ++length) {
        // Each position takes two bits of the code, the lower for P and the higher for Q. With
        // length 2, code 6 (binary 0110) gives {0, 1} and then {1, 0}.
        for (int code = 0; code < (1 << (2 * length)); ++code) {
            Word word;
            for (int i = 0; i < length; ++i)
                word.markings.push_back({(code >> (2 * i)) & 1, (code >> (2 * i + 1)) & 1});
            for (int loop = 0; loop < length; ++loop) {
                word.loopStart = loop;
                words.push_back(word);
            }
        }
    }
    return words;
}

// Whether the automaton has an accepting run on the word: in the product of the automaton with
// the lasso's positions, some reachable component has an inner step and inner steps of every
// acceptance set. Small enough to decide with plain reachability between all pairs.
bool Accepts(const CKBuchiAutomaton& automaton, const CKAnalysisNet& net, const Word& word)
{
    if (automaton.Empty())
        return false;
    const int positions = int(word.markings.size());
    // The pair of position `at` and state s has the number at * StateCount() + s.
    const int n = positions * automaton.StateCount();
    struct Edge {
        int from, to;
        // One bit for each acceptance set that the step belongs to.
        uint64_t sets;
    };
    std::vector<Edge> edges;
    for (int at = 0; at < positions; ++at) {
        // A step reads the marking of the position it leaves, so one valuation serves the steps
        // out of all states there.
        const uint64_t valuation = automaton.Valuation(net, word.markings[size_t(at)].data());
        // With three positions and loopStart 1 the positions run 0, 1, 2, 1, 2 and so on.
        const int next = at + 1 < positions ? at + 1 : word.loopStart;
        for (int s = 0; s < automaton.StateCount(); ++s)
            for (const auto& t : automaton.states[size_t(s)])
                if (t.Allows(valuation))
                    edges.push_back({at * automaton.StateCount() + s, next * automaton.StateCount() + t.target,
                                     t.accepting});
    }
    std::vector<std::vector<char>> reach(size_t(n), std::vector<char>(size_t(n), 0));
    // Each node reaches itself, so the start counts as reachable and a node with a step to itself
    // forms a component.
    for (int v = 0; v < n; ++v)
        reach[size_t(v)][size_t(v)] = 1;
    // Passes over the edges repeat until one adds nothing. Entries only change from 0 to 1, so
    // this ends.
    for (bool changed = true; changed;) {
        changed = false;
        for (const Edge& e : edges)
            for (int v = 0; v < n; ++v)
                if (reach[size_t(v)][size_t(e.from)] && !reach[size_t(v)][size_t(e.to)])
                    reach[size_t(v)][size_t(e.to)] = changed = true;
    }
    // The run begins at position 0, where the number of a pair is just the state.
    const int start = automaton.initial;
    for (int v = 0; v < n; ++v) {
        if (!reach[size_t(start)][size_t(v)])
            continue;
        // Needed apart from the sets: a lone node without a step to itself has no infinite run,
        // yet with no acceptance sets the mask test alone would pass it.
        bool inner = false;
        uint64_t sets = 0;
        for (const Edge& e : edges) {
            // Two nodes share a component when each reaches the other. Nodes of one component
            // repeat the same test, which costs time but does not change the result.
            const auto same = [&](int u) { return reach[size_t(v)][size_t(u)] && reach[size_t(u)][size_t(v)]; };
            if (same(e.from) && same(e.to)) {
                inner = true;
                sets |= e.sets;
            }
        }
        // The sets may come from different steps, because a run can go round the component and
        // take all its inner steps again and again.
        if (inner && (sets & automaton.AllSets()) == automaton.AllSets())
            return true;
    }
    return false;
}

CKAnalysisNet TwoPlaces()
{
    // The net needs no transitions, as it only serves to evaluate atoms on markings written by
    // hand.
    AnalysisTestNet test;
    test.Place("P", 0);
    test.Place("Q", 0);
    return test.Net();
}

} // namespace

TEST(LtlTranslatorTest, LassoValuesOfTheOperators)
{
    const CKAnalysisNet net = TwoPlaces();
    // Positions as (P, Q) tokens; the loop goes back to loopStart.
    const std::vector<std::vector<int64_t>> pThenQ{{1, 0}, {1, 0}, {0, 1}};
    const std::vector<std::vector<int64_t>> alternate{{1, 0}, {0, 1}};
    struct Case {
        CKFormula formula;
        const std::vector<std::vector<int64_t>>* markings;
        int loopStart;
        bool expected;
    };
    // X X X p on pThenQ shows the effect of the loop: position 3 is index 1 with loopStart 1,
    // where p holds, but index 2 with loopStart 2, where only q does.
    const Case cases[] = {
        {U(p, q), &pThenQ, 2, true},      {G(p), &pThenQ, 0, false},     {F(G(q)), &pThenQ, 2, true},
        {F(G(q)), &pThenQ, 0, false},     {G(F(q)), &pThenQ, 0, true},   {X(X(q)), &pThenQ, 2, true},
        {X(X(X(p))), &pThenQ, 1, true},   {X(X(X(p))), &pThenQ, 2, false}, {G(Or(p, q)), &alternate, 0, true},
        {G(U(p, q)), &alternate, 0, true}, {G(U(p, q)), &pThenQ, 1, true}, {U(p, And(p, q)), &alternate, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CKLtlLasso::Holds(c.formula, net, *c.markings, c.loopStart), c.expected)
            << "case " << (&c - cases);
    // A quantifier has no value on a single word, and a loop start of 3 lies past the last of
    // three positions. Both must give an empty result, not false.
    EXPECT_FALSE(CKLtlLasso::Holds(CKFormula::Unary(Op::All, G(p)), net, pThenQ, 0).has_value());
    EXPECT_FALSE(CKLtlLasso::Holds(p, net, pThenQ, 3).has_value());
}

TEST(LtlTranslatorTest, AutomataAcceptExactlyTheWordsOfTheirFormula)
{
    const CKAnalysisNet net = TwoPlaces();
    // The list mixes in formulas that no word satisfies, such as X p and X not p, and ones that
    // hold on all words, such as G p or F not p, so both extremes of acceptance are tested.
    const CKFormula formulas[] = {
        p,
        Not(p),
        X(p),
        F(p),
        G(p),
        U(p, q),
        Not(U(p, q)),
        G(F(p)),
        F(G(p)),
        F(F(p)),
        G(G(p)),
        F(G(F(p))),
        G(F(G(p))),
        And(G(F(p)), G(F(q))),
        Or(F(G(p)), G(F(q))),
        G(Or(Not(p), F(q))),
        U(p, U(q, Not(p))),
        U(U(p, q), Not(p)),
        X(U(Not(q), And(p, X(q)))),
        G(X(Or(p, X(Not(p))))),
        F(And(p, X(Not(p)))),
        And(G(F(p)), F(G(Not(p)))),
        Or(G(p), F(Not(p))),
        U(F(p), G(q)),
        X(CKFormula::Constant(true)),
        U(CKFormula::Constant(false), p),
        And(X(p), X(Not(p))),
        G(U(p, X(q))),
        Not(G(Or(X(p), F(And(q, Not(p)))))),
        U(X(G(p)), F(q)),
    };
    const std::vector<Word> words = AllWords();
    for (const CKFormula& formula : formulas) {
        const auto automaton = CKLtlTranslator::Of(formula);
        const auto negation = CKLtlTranslator::Negation(formula);
        // Both results are dereferenced for each word below, so a failed translation has to stop
        // the test here.
        ASSERT_TRUE(automaton && negation);
        int wrong = 0;
        for (const Word& word : words) {
            // The value exists because these formulas have no quantifier and AllWords keeps
            // loopStart in range.
            const bool holds = *CKLtlLasso::Holds(formula, net, word.markings, word.loopStart);
            // Exactly one of the two automata must accept a word. Checking both catches an
            // automaton that accepts too much as well as one that accepts too little, and a single
            // word can add two to the count.
            wrong += Accepts(*automaton, net, word) != holds;
            wrong += Accepts(*negation, net, word) == holds;
        }
        EXPECT_EQ(wrong, 0) << "formula " << (&formula - formulas);
    }
}

TEST(LtlTranslatorTest, SimplifiesBeforeAndAfterTheTableau)
{
    // Valid and unsatisfiable formulas leave an empty automaton for their negation.
    const CKFormula valid[] = {X(CKFormula::Constant(true)), Or(G(p), F(Not(p))), Or(X(p), X(Not(p))),
                               G(F(CKFormula::Constant(true)))};
    for (const CKFormula& formula : valid) {
        // The negation of X p or X not p asks for p and not p at the same next position, so the
        // contradiction has to be noticed for the automaton to become empty.
        const auto negation = CKLtlTranslator::Negation(formula);
        ASSERT_TRUE(negation);
        EXPECT_TRUE(negation->Empty()) << "formula " << (&formula - valid);
    }
    // Stacked F and G give the automaton of the single operator; equal atoms share one number.
    EXPECT_EQ(CKLtlTranslator::Of(F(F(p)))->StateCount(), CKLtlTranslator::Of(F(p))->StateCount());
    // F in front of G F p adds nothing: if p recurs for ever from some position on, it does so
    // from the start.
    EXPECT_EQ(CKLtlTranslator::Of(F(G(F(p))))->StateCount(), CKLtlTranslator::Of(G(F(p)))->StateCount());
    // The negation is F G not p, for which two states are enough: one that waits and one that
    // stays while p is false.
    EXPECT_LE(CKLtlTranslator::Negation(G(F(p)))->StateCount(), 2);
    // p occurs twice and q once, which makes two atoms, not three.
    EXPECT_EQ(CKLtlTranslator::Of(U(p, And(q, Not(p))))->atoms.size(), 2u);
    // Quantifiers are not part of a path formula.
    EXPECT_FALSE(CKLtlTranslator::Of(F(CKFormula::Unary(Op::Exists, F(p)))));
}
