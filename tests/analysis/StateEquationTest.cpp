// The state equation as a linear program: targets it refutes or allows, bounds of sums of
// places, and calls from several threads at once.
#include "AnalysisTestNet.h"

#include "analysis/CKStateEquation.h"

#include <climits>
#include <functional>
#include <thread>

namespace {

using Constraint = CKStateEquation::Constraint;
using Answer = CKStateEquation::Answer;

// A token going round a and b; "go" also puts a token into C (of the given capacity).
void CycleFeeding(AnalysisTestNet& n, int capacity)
{
    auto* a = n.Place("a", 1);
    auto* b = n.Place("b", 0);
    n.Fire("go", {a}, {b, n.Place("C", 0, capacity)});
    n.Fire("back", {b}, {a});
}

// T takes two tokens from A (holding one) and gives two to B: half a firing would reach B = 1.
void HalfAFiring(AnalysisTestNet& n)
{
    auto* t = n.Transition("T");
    n.Arc(n.Place("A", 1), t, 2);
    n.Arc(t, n.Place("B", 0), 2);
}

const int a = 0, b = 1, c = 2;

} // namespace

TEST(StateEquation, RefutesAndAllowsTargets)
{
    const struct {
        const char* name;
        std::function<void(AnalysisTestNet&)> build;
        std::vector<Constraint> conjunction;
        Answer answer;
        bool integer; // decided over integer firing counts
    } cases[] = {
        // a + b = 1 on every marking of the equation.
        {"two tokens on the cycle", [](AnalysisTestNet& n) { CycleFeeding(n, 5); },
         {{{{a, 1}, {b, 1}}, Constraint::GreaterEqual, 2}}, Answer::Infeasible, false},
        {"the token in b", [](AnalysisTestNet& n) { CycleFeeding(n, 5); }, {{{{b, 1}}, Constraint::Equal, 1}},
         Answer::Feasible, true},
        {"an empty cycle", [](AnalysisTestNet& n) { CycleFeeding(n, 5); },
         {{{{a, 1}}, Constraint::LessEqual, 0}, {{{b, 1}}, Constraint::LessEqual, 0}}, Answer::Infeasible, false},
        // The capacity of 5 is a row of its own.
        {"past the capacity", [](AnalysisTestNet& n) { CycleFeeding(n, 5); }, {{{{c, 1}}, Constraint::GreaterEqual, 6}},
         Answer::Infeasible, false},
        {"a counter far out", [](AnalysisTestNet& n) { CycleFeeding(n, INT_MAX); },
         {{{{c, 1}, {a, -3}}, Constraint::GreaterEqual, 1'000'000}}, Answer::Feasible, true},
        // Over the reals half a firing reaches B = 1; whole firings cannot.
        {"half a firing", HalfAFiring, {{{{1, 1}}, Constraint::GreaterEqual, 1}}, Answer::Infeasible, true},
        // A place no transition changes keeps its count.
        {"an untouched place", [](AnalysisTestNet& n) { CycleFeeding(n, 5); n.Place("D", 3); },
         {{{{3, 1}}, Constraint::Equal, 3}, {{{3, 2}, {b, 1}}, Constraint::GreaterEqual, 8}}, Answer::Infeasible,
         false},
        {"no constraint at all", [](AnalysisTestNet& n) { n.Place("D", 3); }, {}, Answer::Feasible, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AnalysisTestNet n;
        c.build(n);
        const CKStateEquation equation(n.Net());
        const CKStateEquation::Verdict verdict = equation.CheckDetailed(c.conjunction, 5.0);
        EXPECT_EQ(verdict.answer, c.answer);
        EXPECT_EQ(verdict.integer, c.integer);
        EXPECT_EQ(equation.Check(c.conjunction, 5.0), c.answer);
    }
}

TEST(StateEquation, BoundsSumsOfPlaces)
{
    const std::optional<int64_t> none;
    const struct {
        const char* name;
        std::function<void(AnalysisTestNet&)> build;
        std::vector<int> places;
        std::optional<int64_t> bound;
        std::optional<int64_t> invariantBound;
    } cases[] = {
        {"a place of the cycle", [](AnalysisTestNet& n) { CycleFeeding(n, 5); }, {a}, 1, 1},
        {"the whole cycle", [](AnalysisTestNet& n) { CycleFeeding(n, 5); }, {a, b}, 1, 1},
        {"a place counted twice", [](AnalysisTestNet& n) { CycleFeeding(n, 5); }, {a, a}, 2, 2},
        // No invariant holds C; its capacity does.
        {"a place held by its capacity", [](AnalysisTestNet& n) { CycleFeeding(n, 5); }, {c, b}, 6, none},
        {"a counter", [](AnalysisTestNet& n) { CycleFeeding(n, INT_MAX); }, {c}, none, none},
        // Two tokens in A weighed 2 against B's 1: 2A + B = 4, so B <= 4 and A <= 2.
        {"weighted invariant",
         [](AnalysisTestNet& n) {
             auto* t = n.Transition("T");
             n.Arc(n.Place("A", 2), t, 1);
             n.Arc(t, n.Place("B", 0), 2);
         },
         {1}, 4, 4},
        {"a place above its capacity keeps its tokens", [](AnalysisTestNet& n) { n.Place("D", 7, 3); }, {0}, 7, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AnalysisTestNet n;
        c.build(n);
        const CKAnalysisNet net = n.Net();
        const CKStateEquation equation(net);
        EXPECT_EQ(equation.UpperBound(c.places, 5.0), c.bound);
        const CKInvariants::Result invariants = CKInvariants::PlaceInvariants(net, {});
        EXPECT_EQ(equation.InvariantBound(invariants.invariants, c.places), c.invariantBound);
    }
}

// One equation asked from several threads at once gives every thread the same answers.
TEST(StateEquation, AnswersFromSeveralThreads)
{
    AnalysisTestNet n;
    n.TwoPlaceCycles(30);
    const CKStateEquation equation(n.Net());
    std::vector<Answer> answers(8);
    std::vector<std::optional<int64_t>> bounds(8);
    std::vector<std::thread> threads;
    for (size_t k = 0; k < answers.size(); ++k)
        threads.emplace_back([&, k] {
            for (int round = 0; round < 20; ++round) {
                answers[k] = equation.Check({{{{0, 1}, {1, 1}}, Constraint::GreaterEqual, 2}}, 5.0);
                bounds[k] = equation.UpperBound({0, 1, 2, 3}, 5.0);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    for (size_t k = 0; k < answers.size(); ++k) {
        EXPECT_EQ(answers[k], Answer::Infeasible);
        EXPECT_EQ(bounds[k], 2);
    }
}
