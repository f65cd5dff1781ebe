// Run control: the worker and its modes, commands, notifications, the token animation, settings.
#include "TestNet.h"

#include "platform/CArchive.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

namespace {

// A net that can fire for ever: one token circling through P and T.
struct LoopNet : TestNet {
    LoopNet()
    {
        place = Place("P", 1);
        transition = Transition("T");
        input = Arc(place, transition);
        output = Arc(transition, place);
    }
    CKPosition* place;
    CKTransition* transition;
    CKConnector* input;
    CKConnector* output;
};

TEST(RunControl, StatusTextAfterOnAndOff)
{
    LoopNet net;
    TestNotifier notifier;
    CKSimulation sim(&net);
    sim.SetNotifier(&notifier);
    EXPECT_EQ(sim.StatusText(), "OFFLINE S:0 T:0 ms");
    sim.OnCommand(CKSimulation::ID_SIM_ONOFF);
    EXPECT_EQ(notifier.m_status, "ONLINE S:0 T:0 ms");
    bool done = false;
    sim.Step(true, done);
    sim.Step(true, done);
    sim.OnCommand(CKSimulation::ID_SIM_ONOFF);
    EXPECT_EQ(notifier.m_status, "OFFLINE S:2 T:0 ms");
}

TEST(RunControl, CommandStatesFollowTheModeAndTheSwitch)
{
    LoopNet net;
    CKSimulation sim(&net);
    auto state = [&sim](int id) { return sim.GetCommandState(id); };
    EXPECT_EQ(state(803), (CommandState{true, false, false}));
    for (int id : {804, 805, 806, 807})
        EXPECT_FALSE(state(id).enabled) << id;
    EXPECT_TRUE(state(808).enabled);
    EXPECT_TRUE(state(809).enabled);
    EXPECT_TRUE(state(802).enabled);

    sim.Start();
    EXPECT_TRUE(state(803).checked);
    EXPECT_TRUE(state(804).checked); // idle
    EXPECT_FALSE(state(808).enabled);
    sim.m_period = 60000;
    sim.OnCommand(806); // run, with a long pause before the first step
    EXPECT_TRUE(state(806).checked);
    EXPECT_FALSE(state(804).checked);
    EXPECT_FALSE(state(802).enabled);
    EXPECT_FALSE(sim.OnCommand(800));
    EXPECT_FALSE(sim.OnCommand(810));
    sim.Stop();
    EXPECT_TRUE(state(804).checked); // a stopped simulation is idle again
    EXPECT_EQ(sim.m_stepCount, 0);   // the stop ended the pause before the first step

    sim.OnCommand(806); // ignored while off
    EXPECT_EQ(sim.m_mode, 0);
}

TEST(RunControl, LimitsComeFromTheRibbon)
{
    LoopNet net;
    CKSimulation sim(&net);
    sim.OnCommand(808); // no main window: unchanged
    EXPECT_EQ(sim.m_stepLimit, 1000);
    TestNotifier notifier;
    notifier.m_ribbon[808] = "25";
    notifier.m_ribbon[809] = "abc";
    sim.SetNotifier(&notifier);
    sim.OnCommand(808);
    sim.OnCommand(809);
    EXPECT_EQ(sim.m_stepLimit, 25);
    EXPECT_EQ(sim.m_timeLimit, 0);
    EXPECT_EQ(notifier.Count(CKSimulation::SIM_NOTIFY_STATUS), 2);

    PropertyList values;
    sim.AppendProperties(values);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0].m_id, 808);
    EXPECT_EQ(values[0].AsInt(), 25);
    EXPECT_EQ(values[1].m_id, 809);
    EXPECT_EQ(values[1].AsInt(), 0);
    EXPECT_EQ(notifier.Count(CKSimulation::SIM_NOTIFY_STATUS), 3);
}

TEST(RunControl, SerializeStoresTheSevenValues)
{
    LoopNet net;
    CKSimulation sim(&net);
    sim.m_period = 250;
    sim.m_time = 7;
    sim.m_sampleTime = 3;
    sim.m_timeLimit = 900;
    sim.m_stepLimit = 40;
    sim.m_stepCount = 12;
    CArchive out(CArchive::store);
    sim.Serialize(out);
    const QByteArray expected = QByteArray::fromHex("01000000" "fa000000" "07000000" "03000000"
                                                    "84030000" "28000000" "0c000000");
    EXPECT_EQ(out.Data(), expected);

    QByteArray bytes = expected;
    bytes[0] = 9; // the marker's value is ignored
    CArchive in(CArchive::load, bytes);
    CKSimulation loaded(&net);
    loaded.Serialize(in);
    EXPECT_EQ(loaded.m_period, 250);
    EXPECT_EQ(loaded.m_time, 7);
    EXPECT_EQ(loaded.m_sampleTime, 3);
    EXPECT_EQ(loaded.m_timeLimit, 900);
    EXPECT_EQ(loaded.m_stepLimit, 40);
    EXPECT_EQ(loaded.m_stepCount, 12);

    CArchive truncated(CArchive::load, expected.left(20));
    EXPECT_THROW(loaded.Serialize(truncated), CArchiveException);
}

TEST(RunControl, RunsFirstStepComesOnePeriodLater)
{
    LoopNet net;
    TestNotifier notifier;
    CKSimulation sim(&net);
    sim.SetNotifier(&notifier);
    sim.m_period = 300;
    sim.Start();
    QElapsedTimer clock;
    clock.start();
    sim.OnCommand(CKSimulation::ID_SIM_RUN);
    ASSERT_TRUE(ProcessUntil([&] { return sim.m_stepCount >= 1; }));
    EXPECT_GE(clock.elapsed(), 300);
    sim.Stop();
}

TEST(RunControl, PauseAndStepWhileRunningLeaveTheWorkerIdle)
{
    LoopNet net;
    TestNotifier notifier;
    CKSimulation sim(&net);
    sim.SetNotifier(&notifier);
    sim.m_period = 20;
    sim.Start();
    sim.OnCommand(CKSimulation::ID_SIM_RUN);
    ASSERT_TRUE(ProcessUntil([&] { return sim.m_stepCount >= 2; }));
    sim.OnCommand(CKSimulation::ID_SIM_PAUSE);
    EXPECT_EQ(sim.m_mode, 0);
    // The pause under way still ends with one step; the log then shows the last step.
    const int paused = sim.m_stepCount;
    ASSERT_TRUE(ProcessUntil([&] { return net.m_tab.m_texts.size() >= 2 && net.m_tab.m_texts.back() == sim.GetLog(); }));
    EXPECT_LE(sim.m_stepCount, paused + 1);

    sim.OnCommand(CKSimulation::ID_SIM_RUN);
    ASSERT_TRUE(ProcessUntil([&] { return sim.m_stepCount >= paused + 3; }));
    sim.OnCommand(CKSimulation::ID_SIM_STEP);
    EXPECT_EQ(sim.m_mode, 1);
    ASSERT_TRUE(ProcessUntil([&] { return sim.m_mode == 0; }));
    sim.OnCommand(CKSimulation::ID_SIM_STEP); // a single step from idle
    ASSERT_TRUE(ProcessUntil([&] { return sim.m_mode == 0; }));
    sim.Stop();
    EXPECT_EQ(net.place->m_tokens, 1);
}

TEST(RunControl, LeavingRunFastRedrawsOnceAndKeepsTheLog)
{
    LoopNet net;
    TestNotifier notifier;
    CKSimulation sim(&net);
    sim.SetNotifier(&notifier);
    sim.m_stepLimit = 1 << 30;
    sim.Start();
    const int shown = net.m_tab.m_texts.size();
    sim.OnCommand(CKSimulation::ID_SIM_RUNFAST);
    ASSERT_TRUE(ProcessUntil([&] { return sim.m_stepCount > 1000; }));
    EXPECT_EQ(notifier.Count(CKSimulation::SIM_NOTIFY_REDRAW), 0);
    sim.OnCommand(CKSimulation::ID_SIM_PAUSE);
    ASSERT_TRUE(ProcessUntil([&] { return notifier.Count(CKSimulation::SIM_NOTIFY_REDRAW) == 1; }));
    // The exact final status follows the redraw.
    ASSERT_TRUE(ProcessUntil([&] { return notifier.m_status == sim.StatusText(); }));
    EXPECT_EQ(net.m_tab.m_texts.size(), shown);
    EXPECT_EQ(notifier.Count(CKSimulation::SIM_NOTIFY_LOG), 0);
    EXPECT_EQ(net.transition->m_counter, sim.m_stepCount); // the marking was handed to the net
    sim.Stop();
}

TEST(RunControl, FastRunEndsAtTheStepLimitWithItsErrorLine)
{
    LoopNet net;
    TestNotifier notifier;
    CKSimulation sim(&net);
    sim.SetNotifier(&notifier);
    sim.m_stepLimit = 5000;
    sim.Start();
    sim.OnCommand(CKSimulation::ID_SIM_RUNFAST);
    ASSERT_TRUE(ProcessUntil([&] { return sim.m_mode == 0 && notifier.m_status == "ONLINE S:5001 T:0 ms"; }));
    EXPECT_EQ(net.m_tab.m_texts.back(), "Error: Step limit reached: 0 ms, Step: 5001\r\n");
    EXPECT_EQ(net.transition->m_counter, 5001);
    sim.Stop();
}

TEST(RunControl, StopNeverWaitsForTheBlockedInterfaceThread)
{
    // The worker sends synchronous notifications while this thread, the interface thread, does
    // not handle events but stops the simulation.
    LoopNet net;
    TestNotifier notifier;
    CKSimulation sim(&net);
    sim.SetNotifier(&notifier);
    sim.m_period = 0;
    for (int i = 0; i < 20; ++i) {
        sim.Start();
        sim.OnCommand(CKSimulation::ID_SIM_RUN);
        QThread::msleep(i % 3);
        QElapsedTimer clock;
        clock.start();
        sim.Stop();
        EXPECT_LT(clock.elapsed(), CKSimulation::StopTimeout);
        EXPECT_FALSE(sim.IsRunning());
    }
    QCoreApplication::processEvents(); // calls queued before the stops are dropped
}

TEST(RunControl, TokenAnimationRunsOnOneSharedTimer)
{
    LoopNet first;
    LoopNet second;
    TestNotifier notifier;
    CKSimulation a(&first);
    CKSimulation b(&second);
    for (CKSimulation* sim : {&a, &b}) {
        sim->SetNotifier(&notifier);
        sim->m_period = 500;
        sim->Start();
        sim->OnCommand(CKSimulation::ID_SIM_STEP);
    }
    ASSERT_TRUE(ProcessUntil([&] { return CKSimulation::AnimatedSimulationCount() == 2; }));
    EXPECT_TRUE(CKSimulation::AnimationTimerActive());
    EXPECT_EQ(notifier.Count(CKSimulation::SIM_NOTIFY_ANIMATE), 2);
    ASSERT_TRUE(ProcessUntil([&] { return a.m_mode == 0 && b.m_mode == 0; }));
    EXPECT_FALSE(CKSimulation::AnimationTimerActive());
    EXPECT_EQ(CKSimulation::AnimatedSimulationCount(), 0);
    EXPECT_TRUE(a.m_firingInputArcs.empty());
    EXPECT_EQ(first.place->m_tokens, 1); // production followed the animation
    EXPECT_EQ(first.transition->m_counter, 1);
    a.Stop();
    b.Stop();
}

TEST(RunControl, AnimationStatesMoveTheTokensAlongTheArcs)
{
    LoopNet net;
    net.input->m_points = {Point(0, 0), Point(100, 0)};
    CKSimulation sim(&net);
    sim.m_period = 500;
    sim.m_firingInputArcs = {net.input};
    sim.m_firingOutputArcs = {net.output};
    sim.OnNotify(CKSimulation::SIM_NOTIFY_ANIMATE);
    EXPECT_EQ(sim.m_animationState, 1);
    EXPECT_EQ(sim.m_animationSteps, 5);
    EXPECT_EQ(net.m_updates.back().rect, Rect(-5, -5, 10, 10));
    // The shared timer drives the rest: 5 advances, the switch, 5 advances, the finish.
    std::vector<int> states;
    ASSERT_TRUE(ProcessUntil([&] {
        if (states.empty() || states.back() != sim.m_animationState)
            states.push_back(sim.m_animationState);
        return sim.m_animationState == 0;
    }));
    EXPECT_EQ(states, (std::vector<int>{1, 2, 3, 4, 0}));
    EXPECT_EQ(net.input->GetTokenPosition(), Point(100, 0));
    EXPECT_TRUE(sim.m_firingInputArcs.empty());
    EXPECT_EQ(net.m_updates.back().hint, 0);
    EXPECT_FALSE(CKSimulation::AnimationTimerActive());
}

TEST(RunControl, ShortPeriodsDoNotAnimate)
{
    LoopNet net;
    TestNotifier notifier;
    CKSimulation sim(&net);
    sim.SetNotifier(&notifier);
    sim.m_period = 499;
    sim.Start();
    sim.OnCommand(CKSimulation::ID_SIM_STEP);
    ASSERT_TRUE(ProcessUntil([&] { return sim.m_mode == 0 && sim.m_stepCount == 1; }));
    ASSERT_TRUE(ProcessUntil([&] { return notifier.Count(CKSimulation::SIM_NOTIFY_LOG) == 1; }));
    EXPECT_EQ(notifier.Count(CKSimulation::SIM_NOTIFY_ANIMATE), 0);
    EXPECT_FALSE(CKSimulation::AnimationTimerActive());
    sim.Stop();
}

TEST(RunControl, StopDuringTheAnimationLeavesTheStepHalfDone)
{
    LoopNet net;
    TestNotifier notifier;
    CKSimulation sim(&net);
    sim.SetNotifier(&notifier);
    sim.m_period = 3000;
    sim.Start();
    sim.OnCommand(CKSimulation::ID_SIM_STEP);
    ASSERT_TRUE(ProcessUntil([&] { return sim.m_animationState != 0; }));
    sim.Stop();
    EXPECT_EQ(sim.m_animationState, 0);
    EXPECT_FALSE(CKSimulation::AnimationTimerActive());
    EXPECT_EQ(net.place->m_tokens, 0); // consumed, never produced
    EXPECT_EQ(sim.m_mode, 0);
}

} // namespace
