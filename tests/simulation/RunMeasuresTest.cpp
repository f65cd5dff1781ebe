// The measures the engine records during a run: extremes, means weighted by steps or by simulated
// time, firings and throughput, in interactive and fast steps, and anew after a reset.
#include "TestNet.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class RunMeasuresTest : public ::testing::Test {
protected:
    void Begin()
    {
        m_sim = std::make_unique<CKSimulation>(&m_net);
        m_sim->Seed(1);
        m_sim->Start();
    }
    void Steps(int count, bool fast)
    {
        for (int i = 0; i < count; ++i) {
            bool done = false;
            m_sim->Step(fast, done);
        }
    }
    void TearDown() override
    {
        if (m_sim)
            m_sim->Stop();
    }

    TestNet m_net;
    std::unique_ptr<CKSimulation> m_sim;
};

// P (2 tokens) -> T -> Q: two firings, then a deadlock in step 3; no time passes, so the mean
// weighs the marking after each step alike: P holds 1, 0, 0 and Q holds 1, 2, 2.
TEST_F(RunMeasuresTest, UntimedRunWeighsEveryStepAlike)
{
    CKPosition* p = m_net.Place("P", 2);
    CKTransition* t = m_net.Transition("T");
    CKPosition* q = m_net.Place("Q", 0);
    m_net.Arc(p, t);
    m_net.Arc(t, q);
    Begin();
    Steps(3, false);

    const CKRunMeasures::Values values = m_sim->GetMeasures();
    EXPECT_EQ(values.steps, 3);
    EXPECT_EQ(values.time, 0);
    EXPECT_EQ(values.finalTokens, (std::vector<int>{0, 2}));
    EXPECT_EQ(values.minTokens, (std::vector<int>{0, 0}));
    EXPECT_EQ(values.maxTokens, (std::vector<int>{2, 2}));
    EXPECT_DOUBLE_EQ(values.meanTokens[0], 1.0 / 3);
    EXPECT_DOUBLE_EQ(values.meanTokens[1], 5.0 / 3);
    EXPECT_EQ(values.firings, (std::vector<int64_t>{2}));
    EXPECT_TRUE(std::isnan(values.Throughput(0)));
}

// A delay-5 transition feeding Q fires in steps 1, 7 and 13, which take no time; the waiting
// steps between and after them take 1 ms each.
TEST_F(RunMeasuresTest, TimedRunWeighsCountsByTheTimeTheyWereHeld)
{
    CKTransition* t = m_net.Transition("T", CKFiringStep::Delay, 5);
    CKPosition* q = m_net.Place("Q", 0);
    m_net.Arc(t, q);
    Begin();
    Steps(12, false);
    Steps(1, true);
    bool done = false;
    m_sim->SetStepLimit(13);
    m_sim->Step(true, done); // step 14 passes the limit and ends the fast run

    const CKRunMeasures::Values values = m_sim->GetMeasures();
    EXPECT_EQ(values.steps, 14);
    EXPECT_EQ(values.time, 11);
    EXPECT_EQ(values.finalTokens, std::vector<int>{3});
    // 1 token for 5 ms, 2 for 5 ms, 3 for the last 1 ms.
    EXPECT_DOUBLE_EQ(values.meanTokens[0], 18.0 / 11);
    EXPECT_EQ(values.firings, std::vector<int64_t>{3});
    EXPECT_DOUBLE_EQ(values.Throughput(0), 3.0 / 11);
    (void)q;
}

TEST_F(RunMeasuresTest, ResetStartsTheMeasuresAgainFromTheInitialMarking)
{
    CKPosition* p = m_net.Place("P", 3);
    CKTransition* t = m_net.Transition("T");
    m_net.Arc(p, t);
    Begin();
    Steps(2, true);
    const uint64_t first = m_sim->GetMeasures().generation;
    m_sim->ResetNet();
    Steps(1, false);

    const CKRunMeasures::Values values = m_sim->GetMeasures();
    EXPECT_NE(values.generation, first);
    EXPECT_EQ(values.steps, 1);
    EXPECT_EQ(values.maxTokens, std::vector<int>{3});
    EXPECT_EQ(values.finalTokens, std::vector<int>{2});
    EXPECT_EQ(values.firings, std::vector<int64_t>{1});
}

TEST_F(RunMeasuresTest, SwitchedOffRecordingMeasuresNothing)
{
    CKPosition* p = m_net.Place("P", 3);
    CKTransition* t = m_net.Transition("T");
    m_net.Arc(p, t);
    m_sim = std::make_unique<CKSimulation>(&m_net);
    m_sim->SetMeasuring(false);
    m_sim->Start();
    Steps(2, false);
    EXPECT_EQ(m_sim->GetMeasures().steps, 0);
    EXPECT_EQ(p->m_tokens, 1);
}

} // namespace

namespace {

// Sixty-four transitions each move one token from their own A to their own B in step 1: with
// that many firing at once the recorder compares every place instead of looking around each.
TEST_F(RunMeasuresTest, ManyFiringsAtOnceAreMeasuredLikeFew)
{
    constexpr int kPairs = 64;
    for (int i = 0; i < kPairs; ++i) {
        CKPosition* a = m_net.Place(QStringLiteral("A%1").arg(i), 1);
        CKTransition* t = m_net.Transition(QStringLiteral("T%1").arg(i));
        CKPosition* b = m_net.Place(QStringLiteral("B%1").arg(i), 0);
        m_net.Arc(a, t);
        m_net.Arc(t, b);
    }
    Begin();
    Steps(2, false);

    const CKRunMeasures::Values values = m_sim->GetMeasures();
    EXPECT_EQ(values.steps, 2);
    for (int i = 0; i < kPairs; ++i) {
        EXPECT_EQ(values.firings[size_t(i)], 1);
        EXPECT_EQ(values.finalTokens[size_t(2 * i)], 0);
        EXPECT_EQ(values.maxTokens[size_t(2 * i)], 1);
        EXPECT_EQ(values.meanTokens[size_t(2 * i)], 0.0);
        EXPECT_EQ(values.minTokens[size_t(2 * i + 1)], 0);
        EXPECT_EQ(values.meanTokens[size_t(2 * i + 1)], 1.0);
    }
}

} // namespace
