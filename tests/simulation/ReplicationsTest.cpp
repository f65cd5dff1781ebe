// Replications: independent seeded runs summarised in run order, with Student's t intervals.
#include "TestNet.h"

#include <gtest/gtest.h>

#include "simulation/CKReplications.h"
#include "simulation/CKSampleStatistics.h"

#include <cmath>
#include <cstring>

namespace {

// Stricter than ==, which calls 0.0 and -0.0 equal, and it lets identical NaNs match.
bool SameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(SampleStatistics, MeanDeviationAndStudentInterval)
{
    CKSampleStatistics s;
    // The NaN is skipped: five values go in, four count, and the mean is 10 / 4 = 2.5. The squared
    // deviations sum to 5, and 5 / 3 under the root gives 1.2909944, so the divisor is n - 1.
    for (double x : {1.0, 2.0, 3.0, 4.0, std::nan("")})
        s.Add(x);
    EXPECT_EQ(s.Count(), 4);
    EXPECT_DOUBLE_EQ(s.Mean(), 2.5);
    EXPECT_NEAR(s.StdDev(), 1.2909944, 1e-7);
    EXPECT_EQ(s.Min(), 1.0);
    EXPECT_EQ(s.Max(), 4.0);
    // t(0.975, 3) = 3.182446; half width 3.182446 * 1.2909944 / 2.
    const auto [low, high] = s.Ci95();
    EXPECT_NEAR(low, 2.5 - 2.0542, 1e-4);
    EXPECT_NEAR(high, 2.5 + 2.0542, 1e-4);

    CKSampleStatistics one;
    // With one value n - 1 is 0, so deviation and interval are undefined and come back as NaN, not
    // as 0.
    one.Add(7);
    EXPECT_TRUE(std::isnan(one.StdDev()));
    EXPECT_TRUE(std::isnan(one.Ci95().first));
    EXPECT_TRUE(std::isnan(CKSampleStatistics().Mean()));
}

TEST(SampleStatistics, StudentQuantilesFromTinyToLargeSamples)
{
    // Pairs of degrees of freedom and quantile. A sample of n values has n - 1 of them, and for a
    // very large sample the quantile nears the normal distribution's 1.96.
    const std::pair<int, double> table[] = {{1, 12.7062}, {2, 4.3027}, {5, 2.5706}, {30, 2.0423}, {1000000, 1.9600}};
    for (const auto& [df, t] : table)
        EXPECT_NEAR(CKSampleStatistics::StudentT975(df), t, 1e-4) << df;
}

class ReplicationsTest : public ::testing::Test {
protected:
    // A fair two-way conflict that the net keeps playing: P's one token goes to A or to B and
    // comes back, so after K steps A's firings are binomial (K, 1/2).
    void FairConflict()
    {
        CKPosition* p = m_net.Place("P", 1);
        CKTransition* a = m_net.Transition("A");
        CKTransition* b = m_net.Transition("B");
        // Both transitions give the token straight back, so the net never deadlocks and a run
        // always uses up its steps.
        m_net.Arc(p, a);
        m_net.Arc(a, p);
        m_net.Arc(p, b);
        m_net.Arc(b, p);
    }

    TestNet m_net;
};

TEST_F(ReplicationsTest, ResultDoesNotDependOnTheNumberOfThreads)
{
    FairConflict();
    CKReplications::Settings settings;
    settings.runs = 37;
    settings.steps = 600; // longer than the recorder's byte counts hold
    settings.seed = 9;
    // Each call prepares a fresh object from the same net and changes nothing in the settings but
    // the thread count, so a difference in the results can come from the threads alone.
    auto run = [&](int threads) {
        CKReplications replications;
        EXPECT_TRUE(replications.Prepare(m_net.GetObjectList()));
        settings.threads = threads;
        return replications.Run(settings);
    };
    const CKReplications::Result one = run(1);
    const CKReplications::Result three = run(3);
    ASSERT_EQ(one.completed, 37);
    ASSERT_EQ(three.completed, 37);
    for (size_t t = 0; t < 2; ++t) {
        // Bits are compared without a tolerance because floating-point sums depend on the order of
        // adding. Summarising runs as they finish, instead of in run order, could change the last
        // digits from one thread count to another.
        const CKSampleStatistics& a = one.transitions[t].firings;
        const CKSampleStatistics& b = three.transitions[t].firings;
        EXPECT_TRUE(SameBits(a.Mean(), b.Mean()));
        EXPECT_TRUE(SameBits(a.StdDev(), b.StdDev()));
        EXPECT_TRUE(SameBits(a.Ci95().first, b.Ci95().first));
    }
    // Every step fires exactly one of the two, and both sides win in some runs.
    EXPECT_DOUBLE_EQ(one.transitions[0].firings.Mean() + one.transitions[1].firings.Mean(), 600.0);
    // A deviation of 0 would mean that all 37 runs took the same number of A firings, as they
    // would if each run reused the seed unchanged.
    EXPECT_GT(one.transitions[0].firings.StdDev(), 0.0);
}

TEST_F(ReplicationsTest, RunsStartFromTheInitialMarkingAndEndAtADeadlock)
{
    CKPosition* p = m_net.Place("P", 2);
    CKTransition* t = m_net.Transition("T");
    CKPosition* q = m_net.Place("Q", 0);
    m_net.Arc(p, t);
    m_net.Arc(t, q);
    // The objects hold a marking from an earlier run; every replication starts from the initial one.
    p->m_tokens = 0;
    // This is the marking a finished run would leave. Starting from it, T could not fire at all
    // and the firings below would be 0.
    q->m_tokens = 2;
    CKReplications replications;
    ASSERT_TRUE(replications.Prepare(m_net.GetObjectList()));
    std::vector<int> seen;
    CKReplications::Settings settings;
    settings.runs = 4;
    settings.steps = 100;
    // The callback gets the runs in ascending order, and returning true lets the replications go
    // on.
    const CKReplications::Result result = replications.Run(settings, [&](int run, const CKRunMeasures::Values& values) {
        seen.push_back(run);
        // Two steps move the two tokens. The third finds nothing to fire, ends the run and is
        // counted as well, far below the limit of 100.
        EXPECT_EQ(values.steps, 3);
        return true;
    });
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_FALSE(result.cancelled);
    EXPECT_EQ(result.places[1].name, "Q");
    EXPECT_EQ(result.places[1].finalTokens.Mean(), 2.0);
    // All four runs end with 2 tokens, so the deviation is 0 and the interval shrinks to a point.
    EXPECT_EQ(result.places[1].finalTokens.Ci95(), std::make_pair(2.0, 2.0));
    EXPECT_EQ(result.places[0].maxTokens.Mean(), 2.0);
    EXPECT_EQ(result.transitions[0].firings.Mean(), 2.0);
    // A rate over zero time has no value, so these runs add no sample instead of a 0 that would
    // distort the mean.
    EXPECT_EQ(result.transitions[0].throughput.Count(), 0); // no time passed
    EXPECT_EQ(q->m_tokens, 2);                               // the objects are not touched
}

TEST_F(ReplicationsTest, TimeLimitEndsEachRun)
{
    // Without arcs T is never short of tokens, so the net cannot deadlock before the time limit is
    // reached.
    m_net.Transition("T", CKFiringStep::Delay, 5);
    CKReplications replications;
    ASSERT_TRUE(replications.Prepare(m_net.GetObjectList()));
    CKReplications::Settings settings;
    settings.runs = 2;
    // Set high enough that the time limit has to be what ends the run, which the last check
    // confirms.
    settings.steps = 1000;
    settings.timeLimit = 20;
    const CKReplications::Result result = replications.Run(settings);
    // The run ends with the first step past the limit.
    EXPECT_EQ(result.time.Mean(), 21.0);
    EXPECT_LT(result.steps.Mean(), 1000.0);
}

TEST_F(ReplicationsTest, StoppingEarlyKeepsTheRunsTakenInOrder)
{
    FairConflict();
    CKReplications replications;
    ASSERT_TRUE(replications.Prepare(m_net.GetObjectList()));
    CKReplications::Settings settings;
    settings.runs = 1000;
    settings.steps = 100;
    settings.threads = 2;
    int progress = 0;
    // Run 4 is the first to answer false, and it still counts: runs 0 to 4 make 5 completed. With
    // two threads a later run may already be under way, but it must not enter the summary.
    const CKReplications::Result stopped = replications.Run(
        settings, [](int run, const CKRunMeasures::Values&) { return run < 4; },
        [&](int done, int total) {
            EXPECT_EQ(total, 1000);
            progress = done;
        });
    EXPECT_EQ(stopped.completed, 5);
    EXPECT_EQ(progress, 5);
    EXPECT_TRUE(stopped.cancelled);
    EXPECT_EQ(stopped.transitions[0].firings.Count(), 5);

    CKReplications cancelled;
    ASSERT_TRUE(cancelled.Prepare(m_net.GetObjectList()));
    // A cancel given before Run stays in force: Run does not clear it and completes nothing.
    cancelled.Cancel();
    EXPECT_EQ(cancelled.Run(settings).completed, 0);
}

TEST_F(ReplicationsTest, RefusedNetGivesTheTokenGamesErrorLine)
{
    CKPosition* p = m_net.Place("P", 1);
    CKTransition* t = m_net.Transition("T");
    // Prepare refuses the weight 0 and writes the reason, with both end names and a line break, to
    // the optional error string.
    m_net.Arc(p, t, 0);
    CKReplications replications;
    QString error;
    EXPECT_FALSE(replications.Prepare(m_net.GetObjectList(), &error));
    EXPECT_EQ(error, "Error: Arc from P to T has weight 0, the least allowed is 1\r\n");
}

} // namespace
