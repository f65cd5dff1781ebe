// The token game driven from the sheet: firing one transition alone, why a transition cannot
// fire, the history of the steps and stepping back.
#include "TestNet.h"

#include "simulation/CKFireCheck.h"
#include "simulation/CKStepHistory.h"

#include <gtest/gtest.h>

namespace {

// P1 (one token) is contested by T1 and T2; P4 (one token) feeds T3 on its own.
struct ConflictNet : TestNet {
    ConflictNet()
    {
        p1 = Place("P1", 1);
        t1 = Transition("T1");
        t2 = Transition("T2");
        p2 = Place("P2", 0);
        p3 = Place("P3", 0);
        p4 = Place("P4", 1);
        t3 = Transition("T3");
        p5 = Place("P5", 0);
        Arc(p1, t1);
        Arc(p1, t2);
        Arc(t1, p2);
        Arc(t2, p3);
        Arc(p4, t3);
        Arc(t3, p5);
    }
    CKPosition *p1, *p2, *p3, *p4, *p5;
    CKTransition *t1, *t2, *t3;
};

class ClickFire : public ::testing::Test {
protected:
    // FireTransition answers false while the simulation is off, so the worker has to be started
    // before the test body.
    void SetUp() override
    {
        m_sim.SetNotifier(&m_notifier);
        // Animation begins at a period of 500, so at 100 a step finishes without waiting for the
        // animation timer.
        m_sim.SetPeriod(100); // no animation
        m_sim.Start();
        ASSERT_TRUE(m_sim.IsRunning());
    }
    void TearDown() override { m_sim.Stop(); }

    // Waits until the worker is idle again after its n-th interactive step.
    void AwaitSteps(int n)
    {
        // The log count is never reset, so n counts from the start of the test, not from the last
        // wait.
        ASSERT_TRUE(ProcessUntil([&] {
            return m_notifier.Count(CKSimulation::SIM_NOTIFY_LOG) >= n && m_sim.Mode() == CKSimulation::ModeIdle;
        }));
    }

    // The simulation keeps pointers to the net and the notifier. Declared last, it is destroyed
    // first, while both still exist.
    ConflictNet m_net;
    TestNotifier m_notifier;
    CKSimulation m_sim{&m_net};
};

TEST_F(ClickFire, FiresTheTransitionAloneAndStepsBack)
{
    // True means the request was accepted. The worker makes the step, so the marking may be read
    // after AwaitSteps.
    ASSERT_TRUE(m_sim.FireTransition(m_net.t2));
    AwaitSteps(1);
    // Only T2 fired: the conflict partner and the independent T3 waited.
    EXPECT_EQ(int(m_net.p1->m_tokens), 0);
    EXPECT_EQ(int(m_net.p3->m_tokens), 1);
    EXPECT_EQ(int(m_net.p2->m_tokens), 0);
    EXPECT_EQ(int(m_net.p4->m_tokens), 1);
    EXPECT_EQ(int(m_net.p5->m_tokens), 0);
    EXPECT_TRUE(m_sim.GetLog().startsWith(QLatin1String("Step: 1 / Time: 0 =====>")));
    ASSERT_EQ(m_sim.History().Entries().size(), 1u);
    EXPECT_EQ(m_sim.History().Entries().back().fired, QStringList{"T2"});

    ASSERT_TRUE(m_sim.CanStepBack());
    // StepBack has done its work when it returns: marking, step count and history are checked
    // without a wait.
    ASSERT_TRUE(m_sim.StepBack());
    EXPECT_EQ(int(m_net.p1->m_tokens), 1);
    EXPECT_EQ(int(m_net.p3->m_tokens), 0);
    EXPECT_EQ(m_sim.StepCount(), 0);
    EXPECT_TRUE(m_sim.History().Entries().empty());
    EXPECT_FALSE(m_sim.CanStepBack());

    // The worker continues from the restored marking.
    ASSERT_TRUE(m_sim.FireTransition(m_net.t3));
    // Two, although StepCount ends at 1: stepping back lowers the step count but not the number of
    // log notifications.
    AwaitSteps(2);
    EXPECT_EQ(int(m_net.p1->m_tokens), 1);
    EXPECT_EQ(int(m_net.p5->m_tokens), 1);
    EXPECT_EQ(m_sim.StepCount(), 1);
    EXPECT_EQ(m_sim.History().Entries().back().fired, QStringList{"T3"});
}

TEST_F(ClickFire, RefusesWhatCannotFireAndARunLeavesNothingToStepBackInto)
{
    ASSERT_TRUE(m_sim.FireTransition(m_net.t3));
    AwaitSteps(1);
    EXPECT_FALSE(m_sim.FireTransition(m_net.t3)); // P4 is empty now
    EXPECT_FALSE(m_sim.FireTransition(nullptr));

    // T3 was step 1, so a limit of 2 leaves the run little room. P1's token is also the last that
    // can move, so the run goes idle by itself.
    m_sim.SetStepLimit(2);
    m_sim.OnCommand(CKSimulation::ID_SIM_RUN);
    AwaitSteps(2);
    // The step fired by hand before the run can no longer be undone either.
    EXPECT_FALSE(m_sim.CanStepBack());
    m_sim.Stop();
    EXPECT_FALSE(m_sim.FireTransition(m_net.t1)); // off
}

TEST(FireCheck, SaysWhichArcBlocks)
{
    TestNet net;
    CKPosition* empty = net.Place("Empty", 0);
    // The third argument is the capacity: one token already fills this place, so T's output arc
    // has no room.
    CKPosition* full = net.Place("Full", 1, 1);
    CKPosition* guard = net.Place("Guard", 1);
    CKPosition* source = net.Place("Source", 3);
    CKTransition* t = net.Transition("T");
    net.Arc(empty, t, 2);
    net.Arc(t, full);
    net.Arc(guard, t, 1, CKConnector::Inhibitor);
    net.Arc(source, t);
    EXPECT_FALSE(CKFireCheck::ArcsAllow(*t));
    // Input and inhibitor reasons come before output ones, although the arc to Full was added
    // second. Source holds 3 and needs 1, so it gives no reason.
    EXPECT_EQ(CKFireCheck::BlockingReasons(*t),
              (QStringList{"Empty holds 0 tokens, the arc needs 2",
                           "Guard holds 1 tokens: the inhibitor arc allows fewer than 1",
                           "Full is full: 1 of 1 tokens, the arc adds 1"}));

    CKTransition* free = net.Transition("Free");
    // The boundary case: 3 tokens are just enough for weight 3.
    net.Arc(source, free, 3);
    net.Arc(nullptr, free); // a loose end never blocks
    EXPECT_TRUE(CKFireCheck::ArcsAllow(*free));
    EXPECT_TRUE(CKFireCheck::BlockingReasons(*free).isEmpty());
}

TEST(StepHistory, KeepsTheLatestStepsAndWritesCsv)
{
    CKStepHistory history;
    // Five records too many push out steps 1 to 5, so step 6 becomes the oldest.
    for (int i = 1; i <= int(CKStepHistory::MaxEntries) + 5; ++i)
        history.Record(i, 10 * i, {QStringLiteral("T1")});
    EXPECT_EQ(history.Entries().size(), CKStepHistory::MaxEntries);
    EXPECT_EQ(history.Entries().front().step, 6);

    history.Clear();
    history.Record(1, 0, {QStringLiteral("T1"), QStringLiteral("T,2")});
    history.Record(2, 5, {});
    // Fired names are joined by a space, and the comma in "T,2" makes the field quoted. A step
    // that fired nothing leaves its field empty, and the last row ends with a line break too.
    EXPECT_EQ(history.ToCsv(), QStringLiteral("step,time_ms,fired\r\n1,0,\"T1 T,2\"\r\n2,5,\r\n"));
}

} // namespace
