// The property engines behind "verify": reachability with and without stubborn sets, bounds,
// the one-answer examinations, witnesses, limits and threads.
#include "AnalysisTestNet.h"

#include "analysis/engines/CKGoalSearch.h"
#include "analysis/engines/CKVerifier.h"
#include "analysis/engines/CKWitness.h"

#include <chrono>
#include <limits>
#include <random>

namespace {

using Op = CKFormula::Op;
using Value = CKVerdict::Value;

// Both sides of a comparison are a sum of places plus a constant, so the place stands on the left
// with constant 0 and the count is an empty sum on the right.
CKFormula AtLeast(int place, int64_t count)
{
    return CKFormula::MakeCompare(CKIntExpr{{place}, 0}, CKCompare::GreaterEqual, CKIntExpr{{}, count});
}

// A place listed twice is counted twice. The places are indexes in the order in which the net's
// places were created.
CKFormula Sum(std::vector<int> places, CKCompare compare, int64_t count)
{
    return CKFormula::MakeCompare(CKIntExpr{std::move(places), 0}, compare, CKIntExpr{{}, count});
}

// EF p is built as two nested unary nodes, Exists over Finally, and AG p likewise as All over
// Globally. The verifier therefore receives the path quantifier and the temporal operator as
// separate nodes.
CKFormula EF(CKFormula p) { return CKFormula::Unary(Op::Exists, CKFormula::Unary(Op::Finally, std::move(p))); }
CKFormula AG(CKFormula p) { return CKFormula::Unary(Op::All, CKFormula::Unary(Op::Globally, std::move(p))); }
CKFormula Not(CKFormula p) { return CKFormula::Unary(Op::Not, std::move(p)); }
CKFormula And(CKFormula a, CKFormula b) { return CKFormula::Nary(Op::And, {std::move(a), std::move(b)}); }
CKFormula Or(CKFormula a, CKFormula b) { return CKFormula::Nary(Op::Or, {std::move(a), std::move(b)}); }

// A producer and consumer around a buffer of capacity 3 (places free, buffer; transitions put,
// take), and a one-shot switch (on -> off by flip) that, once off, lets "stop" empty the free
// slots.
struct Buffer {
    AnalysisTestNet test;
    CKAnalysisNet net;
    // These values are used as place indexes in formulas, so they must follow the order of the
    // Place calls in the constructor. Inserting a place in the middle there shifts every later
    // index.
    enum { Free, Full, On, Off, Gone };
    // Transition indexes, in the order of the Fire calls. Formulas with fireable and the witness
    // sequences both use them.
    enum { Put, Take, Flip, Stop };
    // Two sums never change: free + full + gone = 3 and on + off = 1. The expected answers of the
    // tests rest on them. Stop takes the token of off and puts it back, so once flip has fired it
    // can repeat until free is empty.
    Buffer()
    {
        auto* free = test.Place("free", 3);
        auto* full = test.Place("full", 0);
        auto* on = test.Place("on", 1);
        auto* off = test.Place("off", 0);
        auto* gone = test.Place("gone", 0);
        test.Fire("put", {free}, {full});
        test.Fire("take", {full}, {free});
        test.Fire("flip", {on}, {off});
        test.Fire("stop", {off, free}, {off, gone});
        net = test.Net();
    }
};

// Runs all formulas in one call and returns the verdicts in the order of the formulas, which is
// how callers match them by index. The time limit covers the whole batch, and memory is capped at
// 256 MiB.
std::vector<CKVerdict> Check(const CKAnalysisNet& net, std::vector<CKFormula> formulas, int threads = 1,
                             double seconds = 30)
{
    std::vector<CKProperty> properties;
    // Each formula is moved out of the by-value vector, so the properties own them and the
    // caller's copies stay usable for a second run.
    for (size_t i = 0; i < formulas.size(); ++i)
        properties.push_back({"F" + std::to_string(i), std::move(formulas[i])});
    CKVerifier::Options options;
    options.seconds = seconds;
    options.threads = threads;
    options.maxBytes = uint64_t(256) << 20;
    return CKVerifier::CheckProperties(net, properties, options);
}

} // namespace

// Covers EF, AG, their negations and a plain state formula on the buffer net, whose state space is
// small enough to search completely. The same cases run on one and on four threads and must agree
// with the same table.
TEST(VerifierTest, AnswersReachabilityOperators)
{
    Buffer b;
    const CKFormula fireable = CKFormula::MakeFireable({Buffer::Stop});
    struct Case {
        const char* what;
        CKFormula formula;
        Value expected;
    };
    // Some answers traced: three puts give full = 3, while full = 4 would break the sum of 3.
    // Flip, then stop, leaves free + full = 2. Flip and three stops leave only off = 1 and gone =
    // 3, where nothing can fire. Stop needs off, which excludes on. Gone >= 2 with full >= 2 would
    // need four tokens. After two puts full is 2 but free + gone is 1. The last case has no
    // temporal operator, so it is judged at the initial marking.
    const std::vector<Case> cases = {
        {"EF full = 3", EF(Sum({Buffer::Full}, CKCompare::Equal, 3)), Value::True},
        {"EF full >= 4", EF(AtLeast(Buffer::Full, 4)), Value::False},
        {"AG free + full + gone = 3", AG(Sum({Buffer::Free, Buffer::Full, Buffer::Gone}, CKCompare::Equal, 3)),
         Value::True},
        {"AG free + full = 3", AG(Sum({Buffer::Free, Buffer::Full}, CKCompare::Equal, 3)), Value::False},
        {"EF deadlock (all tokens gone)", EF(CKFormula::MakeDeadlock()), Value::True},
        {"EF fireable(stop) and on", EF(And(fireable, AtLeast(Buffer::On, 1))), Value::False},
        {"EF fireable(stop)", EF(fireable), Value::True},
        {"EF gone = 3", EF(AtLeast(Buffer::Gone, 3)), Value::True},
        {"AG not (gone >= 2 and full >= 2)", AG(Not(And(AtLeast(Buffer::Gone, 2), AtLeast(Buffer::Full, 2)))),
         Value::True},
        {"not EF full >= 4", Not(EF(AtLeast(Buffer::Full, 4))), Value::True},
        {"not AG on >= 1", Not(AG(AtLeast(Buffer::On, 1))), Value::True},
        {"EF (on and gone) or full > 3", EF(Or(And(AtLeast(Buffer::On, 1), AtLeast(Buffer::Gone, 1)),
                                              Sum({Buffer::Full}, CKCompare::Greater, 3))),
         Value::False},
        {"AG not fireable(take) or full >= 1", AG(Or(Not(CKFormula::MakeFireable({Buffer::Take})), AtLeast(Buffer::Full, 1))),
         Value::True},
        {"AG full <= free + gone", AG(CKFormula::MakeCompare(CKIntExpr{{Buffer::Full}, 0}, CKCompare::LessEqual,
                                                              CKIntExpr{{Buffer::Free, Buffer::Gone}, 0})),
         Value::False},
        {"initial: free = 3", Sum({Buffer::Free}, CKCompare::Equal, 3), Value::True},
    };
    std::vector<CKFormula> formulas;
    for (const Case& c : cases)
        formulas.push_back(c.formula);
    for (int threads : {1, 4}) {
        const std::vector<CKVerdict> verdicts = Check(b.net, formulas, threads);
        for (size_t i = 0; i < cases.size(); ++i) {
            EXPECT_EQ(verdicts[i].value, cases[i].expected) << cases[i].what << " on " << threads << " thread(s)";
            // Every answer shown by a marking carries a firing sequence that reaches it.
            if (verdicts[i].hasTrace) {
                EXPECT_TRUE(CKWitness::Replay(b.net, verdicts[i].trace)) << cases[i].what;
            }
        }
    }
}

// A bound is the largest value a sum of places takes in a reachable marking. Here the verdict is a
// number instead of true or false, and it must come with a firing sequence.
TEST(VerifierTest, BoundsComeWithTheirWitness)
{
    Buffer b;
    const std::vector<CKVerdict> verdicts =
        Check(b.net, {CKFormula::MakeBound({Buffer::Full}), CKFormula::MakeBound({Buffer::Full, Buffer::Gone}),
                      CKFormula::MakeBound({Buffer::On, Buffer::Off}), CKFormula::MakeBound({Buffer::Full, Buffer::Full})});
    // Full reaches 3 by three puts, and adding gone cannot exceed the conserved 3 tokens. On + off
    // stays at 1. Full listed twice counts double, so 2 * 3 = 6.
    const std::vector<int64_t> expected = {3, 3, 1, 6};
    for (size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(verdicts[i].value, Value::Number) << i;
        EXPECT_EQ(verdicts[i].number, expected[i]) << i;
        ASSERT_TRUE(verdicts[i].hasTrace);
    }
    // Unlike Replay, this also checks the end of the sequence: full must hold exactly the tokens
    // the verdict claims.
    EXPECT_TRUE(CKWitness::ReachesSum(b.net, verdicts[0].trace, {Buffer::Full}, 3));
}

// The other tests trust these checks to confirm witnesses, so the checks themselves must be able
// to fail. Initially full is empty, so take cannot fire, and the net has just transitions 0 to 3.
TEST(VerifierTest, WitnessReplayRejectsWrongSequences)
{
    Buffer b;
    const CKFormula full3 = Sum({Buffer::Full}, CKCompare::Equal, 3);
    EXPECT_TRUE(CKWitness::Reaches(b.net, {Buffer::Put, Buffer::Put, Buffer::Put}, full3));
    EXPECT_FALSE(CKWitness::Reaches(b.net, {Buffer::Put, Buffer::Put}, full3)); // ends elsewhere
    EXPECT_FALSE(CKWitness::Replay(b.net, {Buffer::Take}));                     // not enabled
    EXPECT_FALSE(CKWitness::Replay(b.net, {7}));                                // no such transition
}

// Two nets give contrasting answers. The buffer starts with three tokens in free, so it is not
// one-safe; each of its transitions can fire at least once, yet after the deadlock none can fire
// again, so it is quasi-live but not live. Each of its places changes its count at some point, so
// none is stable.
TEST(VerifierTest, AnswersTheOneAnswerExaminations)
{
    Buffer b;
    AnalysisTestNet cycles;
    cycles.TwoPlaceCycles(3);
    const CKAnalysisNet live = cycles.Net();
    using E = CKVerifier::Examination;
    struct Case {
        const CKAnalysisNet* net;
        E examination;
        Value expected;
    };
    // The buffer dies once stop has taken every token.
    const std::vector<Case> cases = {
        {&b.net, E::ReachabilityDeadlock, Value::True}, {&b.net, E::OneSafe, Value::False},
        {&b.net, E::QuasiLiveness, Value::True},         {&b.net, E::StableMarking, Value::False},
        {&b.net, E::Liveness, Value::False},             {&live, E::ReachabilityDeadlock, Value::False},
        {&live, E::OneSafe, Value::True},                {&live, E::QuasiLiveness, Value::True},
        {&live, E::StableMarking, Value::False},         {&live, E::Liveness, Value::True},
    };
    CKVerifier::Options options;
    options.seconds = 30;
    options.maxBytes = uint64_t(256) << 20;
    for (const Case& c : cases)
        EXPECT_EQ(CKVerifier::CheckNet(*c.net, c.examination, options).value, c.expected)
            << CKVerifier::NameOf(c.examination);
}

// The net is small enough to check by hand. From (a, b, stable) = (2, 0, 1) two moves lead through
// (1, 1, 1) to (0, 2, 1), where a is empty and nothing can fire.
TEST(VerifierTest, DeadlockComesWithItsSequence)
{
    AnalysisTestNet test;
    auto* a = test.Place("a", 2);
    auto* b = test.Place("b", 0);
    test.Fire("move", {a}, {b});
    // No arc touches this place, so its count never changes, which is what makes StableMarking
    // true below.
    test.Place("stable", 1);
    const CKAnalysisNet net = test.Net();
    CKVerifier::Options options;
    options.seconds = 10;
    const CKVerdict deadlock = CKVerifier::CheckNet(net, CKVerifier::Examination::ReachabilityDeadlock, options);
    ASSERT_EQ(deadlock.value, Value::True);
    // Move is transition 0, and each firing shifts one token, so the one path to the deadlock is
    // move twice.
    EXPECT_EQ(deadlock.trace, (std::vector<int>{0, 0}));
    EXPECT_EQ(CKVerifier::CheckNet(net, CKVerifier::Examination::StableMarking, options).value, Value::True);
    const CKVerifier::StateSpace space = CKVerifier::CountStates(net, options);
    ASSERT_TRUE(space.known);
    // Three markings joined by two firings. The most tokens in one place is 2, in a at the start
    // or in b at the end; a marking holds 3 in total because the stable token counts too.
    EXPECT_EQ(space.states, 3u);
    EXPECT_EQ(space.transitions, 2u);
    EXPECT_EQ(space.maxTokensInPlace, 2);
    EXPECT_EQ(space.maxTokensPerMarking, 3);
}

// A limit of half a second on a huge net must leave open what is not settled while still giving
// the answers that were found. Unknown is then the right verdict, not a guessed true or false.
TEST(VerifierTest, TimeLimitLeavesUnprovenFormulasUnknown)
{
    AnalysisTestNet test;
    test.TwoPlaceCycles(40); // 2^40 markings: no search completes
    const CKAnalysisNet net = test.Net();
    std::vector<int> seconds; // places b_i
    for (int i = 0; i < 40; ++i)
        seconds.push_back(2 * i + 1);
    const auto start = std::chrono::steady_clock::now();
    // The first formula fails in a single marking, the one where all 40 cycles are turned and the
    // sum is 40. The second asks for the first places of cycles 0 to 3 to be empty together.
    const std::vector<CKVerdict> verdicts =
        Check(net, {AG(Sum(seconds, CKCompare::LessEqual, 39)), EF(Sum({0, 2, 4, 6}, CKCompare::Equal, 0)),
                    CKFormula::MakeBound(seconds)},
              2, 0.5);
    // The margin over the 0.5 second limit leaves room for threads to notice the deadline and for
    // slow machines, while a search that ignores the limit would still be caught.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5.0);
    EXPECT_FALSE(verdicts[0].Known());
    // The witness of the second is four firings away and found all the same.
    EXPECT_EQ(verdicts[1].value, Value::True);
    // The bound's largest sum (every cycle turned) is where a climbing walk goes, and the
    // invariants' ceiling closes it there.
    ASSERT_EQ(verdicts[2].value, Value::Number);
    EXPECT_EQ(verdicts[2].number, 40);
}

namespace {

// A random predicate over a few places and transitions.
CKFormula RandomPredicate(std::mt19937& random, int places, int transitions, int depth)
{
    // At depth 0 only the four leaf cases can be drawn, which ends the recursion. With depth left,
    // 4 to 6 add not, and, or.
    const int pick = int(random() % (depth > 0 ? 7 : 4));
    switch (pick) {
    case 0: return CKFormula::MakeDeadlock();
    case 1: return CKFormula::MakeFireable({int(random() % transitions)});
    // Two picks share this case, so comparisons come up twice as often as each other leaf.
    case 2:
    case 3: {
        // One or two places are summed, and the same place may be drawn twice and then counts
        // double. The constant is 0 to 3, close to the small counts the random nets hold, so both
        // outcomes of a comparison stay likely.
        std::vector<int> sum{int(random() % places)};
        if (random() % 2)
            sum.push_back(int(random() % places));
        const CKCompare compares[] = {CKCompare::Less, CKCompare::LessEqual, CKCompare::Equal,
                                      CKCompare::NotEqual, CKCompare::GreaterEqual, CKCompare::Greater};
        return Sum(sum, compares[random() % 6], int64_t(random() % 4));
    }
    case 4: return Not(RandomPredicate(random, places, transitions, depth - 1));
    case 5:
        return And(RandomPredicate(random, places, transitions, depth - 1),
                   RandomPredicate(random, places, transitions, depth - 1));
    default:
        return Or(RandomPredicate(random, places, transitions, depth - 1),
                  RandomPredicate(random, places, transitions, depth - 1));
    }
}

} // namespace

// Stubborn sets keep every goal reachable: on random small nets (with capacities, inhibitor and
// test arcs) the reduced search finds a goal exactly when the full one does.
TEST(VerifierTest, StubbornSetsKeepGoalsReachable)
{
    // The fixed seed repeats the same nets and goals on every run of a build, so a round number in
    // a failure message is enough to find the case again. Adding or removing a draw changes all
    // later rounds.
    std::mt19937 random(29);
    int reducedSmaller = 0;
    int compared = 0;
    for (int round = 0; round < 300; ++round) {
        AnalysisTestNet test;
        const int places = 2 + int(random() % 4);
        const int transitions = 2 + int(random() % 5);
        std::vector<CKPosition*> p;
        for (int i = 0; i < places; ++i)
            p.push_back(test.Place(QStringLiteral("p%1").arg(i), int(random() % 3), random() % 8 ? 3 : std::numeric_limits<int>::max()));
        for (int i = 0; i < transitions; ++i) {
            CKTransition* t = test.Transition(QStringLiteral("t%1").arg(i));
            const int arcs = 1 + int(random() % 3);
            // Arcs are drawn independently, so a transition may be joined to the same place more
            // than once, or have no input at all.
            for (int k = 0; k < arcs; ++k) {
                CKPosition* place = p[random() % p.size()];
                // One arc in six is an inhibitor, and one in six of the rest is a test arc. The
                // kind is used only for arcs from a place to a transition; for the other direction
                // it is drawn and dropped.
                const int kind = random() % 6 == 0 ? CKConnector::Inhibitor
                                 : random() % 6 == 0 ? CKConnector::Test
                                                     : CKConnector::Normal;
                if (random() % 2)
                    test.Arc(place, t, 1 + int(random() % 2), kind);
                else
                    test.Arc(t, place, 1 + int(random() % 2));
            }
        }
        const CKAnalysisNet net = test.Net();
        std::vector<CKFormula> goals;
        for (int k = 0; k < 3; ++k)
            goals.push_back(RandomPredicate(random, places, transitions, 2));
        // Each search records its findings in its own goal set, so the two need separate sets.
        // Goals are added in the same order, which lets index k mean the same goal in both.
        CKSearchGoals full(net), reduced(net);
        for (const CKFormula& goal : goals) {
            full.AddPredicate(goal);
            reduced.AddPredicate(goal);
        }
        const CKBudget budget = CKBudget::For(5, uint64_t(1) << 20);
        CKGoalSearch::Stats fullStats, reducedStats;
        // The flag before the statistics turns stubborn sets on: false explores every firing, true
        // the reduced graph.
        const bool fullComplete =
            CKGoalSearch::Explore(net, full, budget, false, &fullStats) == CKGoalSearch::End::Complete;
        const bool reducedComplete =
            CKGoalSearch::Explore(net, reduced, budget, true, &reducedStats) == CKGoalSearch::End::Complete;
        // Nets whose counts run away fill the bytes: only what a search proves is compared.
        for (int k = 0; k < 3; ++k) {
            // A goal found is proof even if the search stopped early, but a goal not found means
            // something only after a complete search. So a miss by the reduced search is an error
            // only if that search was complete, and the same holds the other way round below.
            if (full.At(k).found) {
                EXPECT_TRUE(reduced.At(k).found || !reducedComplete) << "round " << round << " goal " << k;
            }
            if (reduced.At(k).found) {
                EXPECT_TRUE(full.At(k).found || !fullComplete) << "round " << round << " goal " << k;
                // The sequence found in the reduced graph must also fire in the full net and end
                // in a marking that satisfies the goal.
                EXPECT_TRUE(CKWitness::Reaches(net, reduced.At(k).trace, goals[size_t(k)]));
            }
        }
        // Bounds survive the reduction too.
        CKSearchGoals fullBound(net), reducedBound(net);
        // The first and last place, which differ since there are at least two places. The best
        // value of an unfinished search may still rise, so the results are compared only when both
        // are complete.
        fullBound.AddBound({0, places - 1});
        reducedBound.AddBound({0, places - 1});
        if (CKGoalSearch::Explore(net, fullBound, budget, false) == CKGoalSearch::End::Complete &&
            CKGoalSearch::Explore(net, reducedBound, budget, true) == CKGoalSearch::End::Complete) {
            EXPECT_EQ(fullBound.At(0).best, reducedBound.At(0).best) << "round " << round;
        }
        // The conditions add 0 or 1. A net counts as reduced only when both searches finished,
        // since the state count of a stopped search says nothing about the size of its graph.
        reducedSmaller += fullComplete && reducedComplete && reducedStats.states < fullStats.states;
        compared += fullComplete && reducedComplete;
    }
    // Most nets are compared, and the reduction does reduce on some of them.
    EXPECT_GT(compared, 150);
    // Without these two checks the test could pass while comparing almost nothing, or with a
    // reduction that never leaves out a state.
    EXPECT_GT(reducedSmaller, 0);
}

// Forty cycles that each pass a shared token through (2^40 markings), optionally with a transition that
// needs both places of the first cycle at once.
CKAnalysisNet HubCycles(AnalysisTestNet& test, bool withNever)
{
    CKPosition* hub = test.Place("hub", 1);
    std::vector<CKPosition*> first;
    for (int i = 0; i < 40; ++i) {
        CKPosition* a = test.Place(QStringLiteral("a%1").arg(i), 1);
        CKPosition* b = test.Place(QStringLiteral("b%1").arg(i), 0);
        test.Fire(QStringLiteral("go%1").arg(i), {a, hub}, {b, hub});
        test.Fire(QStringLiteral("back%1").arg(i), {b, hub}, {a, hub});
        if (i == 0)
            first = {a, b};
    }
    // Never returns what it takes, so it would not disturb a + b = 1, and that sum is why it can
    // never fire. It is added last and leaves the other transition indexes as they are.
    if (withNever)
        test.Fire("never", {first[0], first[1]}, {first[0], first[1]});
    return test.Net();
}

// Answers there, alone or as parts of a combination (stubborn sets may still see the end of a
// goal's reduced graph; the state equation's own part is tested with CKLinearGoals).
TEST(VerifierTest, StateEquationAnswersWhatNoSearchCan)
{
    AnalysisTestNet test;
    const CKAnalysisNet cycles = HubCycles(test, false);
    const int a = 1, b = 2; // the first cycle's places
    struct Case {
        const char* what;
        CKFormula formula;
        Value expected;
    };
    const CKFormula both = And(AtLeast(a, 1), AtLeast(b, 1));
    // The combined cases mix a part shown by a firing, such as go0 for b >= 1, with a part that
    // needs a proof over all markings. The answer is known only when the parts that decide it are.
    const std::vector<Case> cases = {
        {"AG a + b = 1", AG(Sum({a, b}, CKCompare::Equal, 1)), Value::True},
        {"EF a + b >= 2", EF(Sum({a, b}, CKCompare::GreaterEqual, 2)), Value::False},
        {"EF a and b", EF(both), Value::False},
        {"not AG not (a and b)", Not(AG(Not(both))), Value::False},
        {"AG a != b", AG(CKFormula::MakeCompare(CKIntExpr{{a}, 0}, CKCompare::NotEqual, CKIntExpr{{b}, 0})), Value::True},
        {"EF b >= 1 and not EF a and b", And(EF(AtLeast(b, 1)), Not(EF(both))), Value::True},
        {"AG a + b = 1 or EF a and b", Or(AG(Sum({a, b}, CKCompare::Equal, 1)), EF(both)), Value::True},
        {"EF deadlock", EF(CKFormula::MakeDeadlock()), Value::False},
    };
    std::vector<CKFormula> formulas;
    for (const Case& c : cases)
        formulas.push_back(c.formula);
    // Added after the cases, so it has no entry in the table and its verdict is read with back().
    formulas.push_back(CKFormula::MakeBound({a, b, b}));
    const std::vector<CKVerdict> verdicts = Check(cycles, formulas, 2, 4);
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(verdicts[i].value, cases[i].expected) << cases[i].what;
    // b alone reaches 1 and the state equation caps a + 2b at 2: the bound is 2, at b = 1.
    ASSERT_EQ(verdicts.back().value, Value::Number);
    EXPECT_EQ(verdicts.back().number, 2);
    EXPECT_TRUE(CKWitness::ReachesSum(cycles, verdicts.back().trace, {a, b, b}, 2));

    // The one-answer examinations: no deadlock; with "never" (which needs a and b at once) a
    // transition that cannot fire, so neither quasi-live nor live.
    AnalysisTestNet withNever;
    const CKAnalysisNet dead = HubCycles(withNever, true);
    CKVerifier::Options options;
    options.seconds = 4;
    options.maxBytes = uint64_t(256) << 20;
    using E = CKVerifier::Examination;
    const std::tuple<const CKAnalysisNet*, E, Value> examinations[] = {
        {&cycles, E::ReachabilityDeadlock, Value::False},
        {&dead, E::QuasiLiveness, Value::False},
        {&dead, E::Liveness, Value::False},
    };
    for (const auto& [net, examination, expected] : examinations) {
        const CKVerdict verdict = CKVerifier::CheckNet(*net, examination, options);
        EXPECT_EQ(verdict.value, expected) << CKVerifier::NameOf(examination);
    }
}

// Climbing and guided walks meet a largest sum and a goal that lie hundreds of firings deep among
// forty cycles, and their sequences replay there; a bound formula closes at the invariants'
// ceiling.
TEST(VerifierTest, WalksReachDeepBoundsAndGoals)
{
    AnalysisTestNet test;
    CKPosition* pile = test.Place("pile", 500, std::numeric_limits<int>::max());
    CKPosition* box = test.Place("box", 0, std::numeric_limits<int>::max());
    test.Fire("load", {pile}, {box});
    test.Fire("unload", {box}, {pile});
    // Added after pile and box so that these keep indexes 0 and 1; the formulas below refer to box
    // as 1.
    test.TwoPlaceCycles(40);
    const CKAnalysisNet net = test.Net();
    CKSearchGoals goals(net);
    goals.AddBound({1}, 500);
    // The walk is called directly here, without the verifier, so that a failure points at the
    // climb itself. The trace is checked by replay as well as by its recorded best value.
    CKGoalSearch::Climb(net, goals, CKBudget::For(10, uint64_t(64) << 20), 7);
    ASSERT_TRUE(goals.At(0).hasTrace);
    EXPECT_EQ(goals.At(0).best, 500);
    EXPECT_TRUE(CKWitness::ReachesSum(net, goals.At(0).trace, {1}, 500));

    // No ceiling is passed this time, so the verifier has to find for itself that 500 cannot be
    // exceeded before it may answer with a number.
    const std::vector<CKVerdict> verdicts = Check(net, {CKFormula::MakeBound({1})}, 1, 10);
    ASSERT_EQ(verdicts[0].value, Value::Number);
    EXPECT_EQ(verdicts[0].number, 500);

    // A guided walk fires what the goal needs (load, 500 times) rather than the cycles.
    CKSearchGoals deep(net);
    const CKFormula full = AtLeast(1, 500);
    deep.AddPredicate(full);
    CKGoalSearch::Guide(net, deep, CKBudget::For(10, uint64_t(64) << 20), 7);
    ASSERT_TRUE(deep.At(0).found);
    EXPECT_TRUE(CKWitness::Reaches(net, deep.At(0).trace, full));
}
