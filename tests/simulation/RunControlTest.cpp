// Run control: the worker and its modes, commands, notifications, the token animation, settings.
#include "TestNet.h"

#include "platform/CArchive.h"
#include "support/FakeRibbonValues.h"
#include "support/PropertyValues.h"

#include <gtest/gtest.h>

#include <limits>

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

// A simulation of the loop net, with a notifier it is given where a test needs one.
struct RunControlLoop : ::testing::Test {
    LoopNet net;
    TestNotifier notifier;
    CKSimulation sim{&net};
};

TEST_F(RunControlLoop, StatusTextAfterOnAndOff)
{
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

TEST_F(RunControlLoop, CommandStatesFollowTheModeAndTheSwitch)
{
    auto state = [this](int id) { return sim.GetCommandState(id); };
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
    sim.SetPeriod(60000);
    sim.OnCommand(806); // run, with a long pause before the first step
    EXPECT_TRUE(state(806).checked);
    EXPECT_FALSE(state(804).checked);
    EXPECT_FALSE(state(802).enabled);
    EXPECT_FALSE(sim.OnCommand(800));
    EXPECT_FALSE(sim.OnCommand(810));
    sim.Stop();
    EXPECT_TRUE(state(804).checked); // a stopped simulation is idle again
    EXPECT_EQ(sim.StepCount(), 0);   // the stop ended the pause before the first step

    sim.OnCommand(806); // ignored while off
    EXPECT_EQ(sim.Mode(), 0);
}

TEST_F(RunControlLoop, LimitsComeWithTheirCommands)
{
    sim.OnCommand(CKSimulation::ID_SIM_STEPLIMIT); // no value: unchanged
    EXPECT_EQ(sim.Settings().stepLimit, 1000);
    sim.SetNotifier(&notifier);
    sim.OnCommand(CKSimulation::ID_SIM_STEPLIMIT, TextValue(CKSimulation::ID_SIM_STEPLIMIT, "25"));
    sim.OnCommand(CKSimulation::ID_SIM_TIMELIMIT, TextValue(CKSimulation::ID_SIM_TIMELIMIT, "abc"));
    EXPECT_EQ(sim.Settings().stepLimit, 25);
    EXPECT_EQ(sim.Settings().timeLimit, 0);
    EXPECT_EQ(notifier.Count(CKSimulation::SIM_NOTIFY_STATUS), 2);

    PropertyList values;
    sim.AppendProperties(values);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0].m_id, CKSimulation::ID_SIM_STEPLIMIT);
    EXPECT_EQ(values[0].AsInt(), 25);
    EXPECT_EQ(values[1].m_id, CKSimulation::ID_SIM_TIMELIMIT);
    EXPECT_EQ(values[1].AsInt(), 0);
    EXPECT_EQ(notifier.Count(CKSimulation::SIM_NOTIFY_STATUS), 3);

    // The largest limit the edit takes.
    sim.OnCommand(CKSimulation::ID_SIM_STEPLIMIT,
                  TextValue(CKSimulation::ID_SIM_STEPLIMIT, "2147483647"));
    EXPECT_EQ(sim.Settings().stepLimit, std::numeric_limits<int>::max());
}

TEST_F(RunControlLoop, SerializeStoresTheSevenValues)
{
    sim.SetPeriod(250);
    sim.SetTime(7);
    sim.SetSampleTime(3);
    sim.SetTimeLimit(900);
    sim.SetStepLimit(40);
    sim.SetStepCount(12);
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
    EXPECT_EQ(loaded.Period(), 250);
    EXPECT_EQ(loaded.Time(), 7);
    EXPECT_EQ(loaded.Settings().sampleTime, 3);
    EXPECT_EQ(loaded.Settings().timeLimit, 900);
    EXPECT_EQ(loaded.Settings().stepLimit, 40);
    EXPECT_EQ(loaded.StepCount(), 12);

    CArchive truncated(CArchive::load, expected.left(20));
    EXPECT_THROW(loaded.Serialize(truncated), CArchiveException);

    // A run past the 32-bit range stores the largest values the file can hold.
    loaded.SetTime(int64_t(1) << 40);
    loaded.SetStepCount(-(int64_t(1) << 40));
    CArchive saturated(CArchive::store);
    loaded.Serialize(saturated);
    EXPECT_EQ(saturated.Data().mid(8, 4), QByteArray::fromHex("ffffff7f"));
    EXPECT_EQ(saturated.Data().mid(24, 4), QByteArray::fromHex("00000080"));
}

TEST_F(RunControlLoop, RunPausesOnePeriodBeforeEveryStep)
{
    sim.SetPeriod(300);
    // Each pause is recorded with the number of steps made before it.
    std::mutex mutex;
    std::vector<std::pair<int, int64_t>> pauses;
    sim.SetPauseHook([&](int ms) {
        std::lock_guard lock(mutex);
        pauses.emplace_back(ms, int64_t(sim.StepCount()));
        if (pauses.size() == 2)
            sim.SetPeriod(0); // the slider moved: the next pause is shorter
    });
    sim.Start();
    sim.OnCommand(CKSimulation::ID_SIM_RUN);
    ASSERT_TRUE(ProcessUntil([&] { return sim.StepCount() >= 3; }));
    sim.Stop();
    std::lock_guard lock(mutex);
    ASSERT_GE(pauses.size(), 3u);
    EXPECT_EQ(pauses[0], std::make_pair(300, int64_t(0)));
    EXPECT_EQ(pauses[1], std::make_pair(300, int64_t(1)));
    EXPECT_EQ(pauses[2], std::make_pair(0, int64_t(2)));
}

// The worker is held in the pause before its third run step while the test sends a command.
struct HeldRun {
    explicit HeldRun(CKSimulation& sim) : m_sim(sim)
    {
        sim.SetPeriod(0);
        sim.SetPauseHook([this](int) {
            if (++m_pauses == 3)
                m_gate.Hold();
        });
        sim.Start();
        sim.OnCommand(CKSimulation::ID_SIM_RUN);
    }
    ~HeldRun()
    {
        m_gate.Release();
        m_sim.Stop();
    }
    CKSimulation& m_sim;
    std::atomic<int> m_pauses{0};
    Gate m_gate;
};

TEST_F(RunControlLoop, PauseDuringARunEndsAfterTheStepUnderWay)
{
    sim.SetNotifier(&notifier);
    HeldRun run(sim);
    ASSERT_TRUE(ProcessUntil([&] { return run.m_gate.Arrived(); }));
    EXPECT_EQ(sim.StepCount(), 2);
    sim.OnCommand(CKSimulation::ID_SIM_PAUSE);
    EXPECT_EQ(sim.Mode(), 0);
    run.m_gate.Release();
    // The pause under way still ends with one step, whose log is shown; then the worker waits.
    ASSERT_TRUE(ProcessUntil([&] { return notifier.Count(CKSimulation::SIM_NOTIFY_LOG) == 3; }));
    EXPECT_EQ(sim.StepCount(), 3);
    EXPECT_EQ(net.m_tab.m_texts.back(), sim.GetLog());
    EXPECT_TRUE(sim.GetLog().startsWith("Step: 3 / Time: 0 =====>\r\n"));
    // A single step from idle is the next one.
    sim.OnCommand(CKSimulation::ID_SIM_STEP);
    ASSERT_TRUE(ProcessUntil([&] { return sim.Mode() == 0 && notifier.Count(CKSimulation::SIM_NOTIFY_LOG) == 4; }));
    EXPECT_EQ(sim.StepCount(), 4);
    EXPECT_EQ(run.m_pauses, 3);
}

TEST_F(RunControlLoop, StepDuringARunEndsTheRunAfterOneMoreStepOfEach)
{
    sim.SetNotifier(&notifier);
    HeldRun run(sim);
    ASSERT_TRUE(ProcessUntil([&] { return run.m_gate.Arrived(); }));
    sim.OnCommand(CKSimulation::ID_SIM_STEP);
    EXPECT_EQ(sim.Mode(), 1);
    sim.OnCommand(CKSimulation::ID_SIM_STEP); // a step while one is pending is ignored
    run.m_gate.Release();
    // The run step under way, then the single step; then the worker is idle.
    ASSERT_TRUE(ProcessUntil([&] { return sim.Mode() == 0 && notifier.Count(CKSimulation::SIM_NOTIFY_LOG) == 4; }));
    EXPECT_EQ(sim.StepCount(), 4);
    EXPECT_EQ(run.m_pauses, 3);
    EXPECT_EQ(net.place->m_tokens, 1);
}

TEST_F(RunControlLoop, LeavingRunFastRedrawsOnceAndKeepsTheLog)
{
    sim.SetNotifier(&notifier);
    sim.SetStepLimit(1 << 30);
    sim.Start();
    const int shown = net.m_tab.m_texts.size();
    sim.OnCommand(CKSimulation::ID_SIM_RUNFAST);
    ASSERT_TRUE(ProcessUntil([&] { return sim.StepCount() > 1000; }));
    EXPECT_EQ(notifier.Count(CKSimulation::SIM_NOTIFY_REDRAW), 0);
    sim.OnCommand(CKSimulation::ID_SIM_PAUSE);
    ASSERT_TRUE(ProcessUntil([&] { return notifier.Count(CKSimulation::SIM_NOTIFY_REDRAW) == 1; }));
    // The exact final status follows the redraw.
    ASSERT_TRUE(ProcessUntil([&] { return notifier.m_status == sim.StatusText(); }));
    EXPECT_EQ(net.m_tab.m_texts.size(), shown);
    EXPECT_EQ(notifier.Count(CKSimulation::SIM_NOTIFY_LOG), 0);
    EXPECT_EQ(net.transition->m_counter, sim.StepCount()); // the marking was handed to the net
    sim.Stop();
}

TEST_F(RunControlLoop, FastRunEndsAtTheStepLimitWithItsErrorLine)
{
    sim.SetNotifier(&notifier);
    sim.SetStepLimit(5000);
    sim.Start();
    sim.OnCommand(CKSimulation::ID_SIM_RUNFAST);
    ASSERT_TRUE(ProcessUntil([&] { return sim.Mode() == 0 && notifier.m_status == "ONLINE S:5001 T:0 ms"; }));
    EXPECT_EQ(net.m_tab.m_texts.back(), "Error: Step limit reached: 0 ms, Step: 5001\r\n");
    EXPECT_EQ(net.transition->m_counter, 5001);
    sim.Stop();
}

TEST_F(RunControlLoop, FastRunFromAStepCountNearTheIntLimitStopsAtItsLimit)
{
    // A file may carry a step count just below the 32-bit limit, and the step-limit edit allows
    // 2147483647 itself.
    sim.SetNotifier(&notifier);
    QByteArray block = QByteArray::fromHex("01000000" "e8030000" "00000000" "01000000" "e8030000" "ffffff7f"
                                           "f8ffff7f"); // step count 2147483640, limit 2147483647
    CArchive in(CArchive::load, block);
    sim.Serialize(in);
    sim.Start();
    sim.OnCommand(CKSimulation::ID_SIM_RUNFAST);
    ASSERT_TRUE(ProcessUntil([&] { return sim.Mode() == 0 && notifier.m_status == "ONLINE S:2147483648 T:0 ms"; }));
    EXPECT_EQ(net.m_tab.m_texts.back(), "Error: Step limit reached: 0 ms, Step: 2147483648\r\n");
    EXPECT_EQ(net.transition->m_counter, 8);
    sim.Stop();
    EXPECT_EQ(sim.StatusText(), "OFFLINE S:2147483648 T:0 ms");
}

TEST_F(RunControlLoop, StopNeverWaitsForTheBlockedInterfaceThread)
{
    // The worker finishes a step and sends its synchronous notifications while this thread, the
    // interface thread, handles no events but stops the simulation. A deadlock would hang here.
    sim.SetNotifier(&notifier);
    for (CKSimulation::StepPoint point : {CKSimulation::StepPoint::Consumed, CKSimulation::StepPoint::Finished}) {
        Gate gate;
        sim.SetStepHook([&](CKSimulation::StepPoint reached) {
            if (reached == point)
                gate.Hold();
        });
        sim.Start();
        sim.OnCommand(CKSimulation::ID_SIM_STEP);
        EXPECT_TRUE(WaitUntil([&] { return gate.Arrived(); }));
        gate.Release();
        sim.Stop();
        EXPECT_FALSE(sim.IsRunning());
        EXPECT_FALSE(sim.RunControl().IsLaunched());
        sim.SetStepHook({});
    }
    QCoreApplication::processEvents(); // calls queued before the stops are dropped
    EXPECT_EQ(notifier.Count(CKSimulation::SIM_NOTIFY_LOG), 0);
}

// Reset right after a pause, while the step under way is finishing: that step is dropped as a
// whole, so tokens, time and step count all show the reset net.
TEST(RunControl, ResetDuringAFinishingStepDropsTheWholeStep)
{
    struct Case {
        const char* name;
        bool timed; // a transition without arcs lets time pass; otherwise P -> T -> Q moves tokens
    };
    for (const Case& c : {Case{"tokens", false}, Case{"time", true}}) {
        SCOPED_TRACE(c.name);
        TestNet net;
        CKPosition* p = net.Place("P", 5);
        CKPosition* q = net.Place("Q", 0);
        if (c.timed) {
            net.Transition("Free");
        } else {
            CKTransition* t = net.Transition("T");
            net.Arc(p, t);
            net.Arc(t, q);
        }
        CKSimulation sim(&net);
        sim.SetPeriod(0);
        Gate gate;
        int finished = 0;
        sim.SetStepHook([&](CKSimulation::StepPoint point) {
            if (point == CKSimulation::StepPoint::Finished && ++finished == 3)
                gate.Hold();
        });
        sim.Start();
        sim.OnCommand(CKSimulation::ID_SIM_RUN);
        EXPECT_TRUE(ProcessUntil([&] { return gate.Arrived(); }));
        sim.OnCommand(CKSimulation::ID_SIM_PAUSE);
        sim.OnCommand(CKSimulation::ID_SIM_RESET);
        gate.Release();
        sim.Stop(); // waits for the worker, which publishes nothing of the dropped step
        EXPECT_EQ(p->m_tokens, 5);
        EXPECT_EQ(q->m_tokens, 0);
        EXPECT_EQ(sim.StepCount(), 0);
        EXPECT_EQ(sim.Time(), 0);
        EXPECT_EQ(sim.StatusText(), "OFFLINE S:0 T:0 ms");

        // The next run starts from the reset net.
        sim.SetStepHook({});
        sim.Start();
        bool done = false;
        sim.Step(false, done);
        EXPECT_TRUE(sim.GetLog().startsWith("Step: 1 / Time: 0 =====>\r\n"));
        EXPECT_EQ(sim.Time(), c.timed ? 1 : 0);
        EXPECT_EQ(p->m_tokens, c.timed ? 5 : 4);
        sim.Stop();
    }
}

TEST_F(RunControlLoop, AnimatedStepProducesAfterTheAnimation)
{
    sim.SetNotifier(&notifier);
    sim.SetPeriod(500);
    bool sawTokensTaken = false;
    notifier.m_onNotify = [&](int code, CKSimulation*) {
        if (code == CKSimulation::SIM_NOTIFY_ANIMATE) {
            sawTokensTaken = net.place->m_tokens == 0;
            EXPECT_EQ(sim.FiringInputArcs(), std::vector<CKConnector*>{net.input});
            EXPECT_EQ(sim.FiringOutputArcs(), std::vector<CKConnector*>{net.output});
            EXPECT_EQ(sim.MovingTokenArcs(), std::vector<CKConnector*>{net.input});
        }
    };
    sim.Start();
    sim.OnCommand(CKSimulation::ID_SIM_STEP);
    ASSERT_TRUE(ProcessUntil([&] { return sim.Mode() == 0; }));
    EXPECT_EQ(notifier.Count(CKSimulation::SIM_NOTIFY_ANIMATE), 1);
    EXPECT_TRUE(sawTokensTaken);
    EXPECT_EQ(net.place->m_tokens, 1); // production followed the animation
    EXPECT_EQ(net.transition->m_counter, 1);
    EXPECT_TRUE(sim.FiringInputArcs().empty());
    EXPECT_TRUE(sim.MovingTokenArcs().empty());
    EXPECT_FALSE(CKSimulation::AnimationTimerActive());
    sim.Stop();
}

// Two animations bound to fields of their own, as two simulations' would be.
struct AnimatedArcs {
    explicit AnimatedArcs(TestNet& net, int period = 500)
        : m_period(period),
          m_animation(&net, {m_state, m_steps, m_counter, m_inputs, m_outputs}, m_period, [this] { ++m_finished; })
    {
    }
    RelaxedAtomic<int> m_state = 0;
    int m_steps = 0;
    int m_counter = 0;
    RelaxedAtomic<int> m_period;
    std::vector<CKConnector*> m_inputs;
    std::vector<CKConnector*> m_outputs;
    int m_finished = 0;
    CKTokenAnimation m_animation;
};

TEST(RunControl, TokenAnimationsShareOneTimer)
{
    LoopNet first;
    LoopNet second;
    AnimatedArcs a(first);
    AnimatedArcs b(second, 800);
    a.m_inputs = {first.input};
    b.m_inputs = {second.input};
    a.m_animation.Tick();
    EXPECT_TRUE(CKTokenAnimation::TimerActive());
    b.m_animation.Tick();
    EXPECT_EQ(CKTokenAnimation::AnimatedCount(), 2);
    // The shorter one ends first; the timer stays for the other and goes with it.
    ASSERT_TRUE(ProcessUntil([&] { return a.m_finished == 1; }));
    EXPECT_EQ(b.m_finished, 0);
    EXPECT_EQ(CKTokenAnimation::AnimatedCount(), 1);
    EXPECT_TRUE(CKTokenAnimation::TimerActive());
    ASSERT_TRUE(ProcessUntil([&] { return b.m_finished == 1; }));
    EXPECT_FALSE(CKTokenAnimation::TimerActive());
    EXPECT_EQ(CKTokenAnimation::AnimatedCount(), 0);
}

TEST(RunControl, AnimationStatesMoveTheTokensAlongTheArcs)
{
    LoopNet net;
    net.input->m_points = {Point(0, 0), Point(100, 0)};
    AnimatedArcs arcs(net);
    arcs.m_inputs = {net.input};
    arcs.m_outputs = {net.output};
    // Ticked by hand: start, 5 advances and the switch, start of the outputs, 5 advances and
    // the arrival, the finish.
    arcs.m_animation.Tick();
    EXPECT_EQ(arcs.m_state, CKTokenAnimation::StateInputs);
    EXPECT_EQ(arcs.m_steps, 5);
    EXPECT_EQ(net.m_updates.back().rect, Rect(-5, -5, 10, 10));
    std::vector<int> states;
    for (int tick = 0; tick < 14; ++tick) {
        arcs.m_animation.Tick();
        states.push_back(arcs.m_state);
        if (tick == 4) {
            EXPECT_EQ(net.input->GetTokenPosition(), Point(100, 0));
        }
    }
    EXPECT_EQ(states, (std::vector<int>{1, 1, 1, 1, 1, 2, 3, 3, 3, 3, 3, 3, 4, 0}));
    EXPECT_EQ(arcs.m_finished, 1);
    EXPECT_TRUE(arcs.m_inputs.empty());
    EXPECT_TRUE(arcs.m_outputs.empty());
    EXPECT_EQ(net.m_updates.back().hint, 0);
    EXPECT_FALSE(CKTokenAnimation::TimerActive());
}

TEST_F(RunControlLoop, ShortPeriodsDoNotAnimate)
{
    sim.SetNotifier(&notifier);
    sim.SetPeriod(499);
    sim.Start();
    sim.OnCommand(CKSimulation::ID_SIM_STEP);
    ASSERT_TRUE(ProcessUntil([&] { return sim.Mode() == 0 && sim.StepCount() == 1; }));
    ASSERT_TRUE(ProcessUntil([&] { return notifier.Count(CKSimulation::SIM_NOTIFY_LOG) == 1; }));
    EXPECT_EQ(notifier.Count(CKSimulation::SIM_NOTIFY_ANIMATE), 0);
    EXPECT_FALSE(CKSimulation::AnimationTimerActive());
    sim.Stop();
}

TEST_F(RunControlLoop, StopDuringTheAnimationLeavesTheStepHalfDone)
{
    sim.SetNotifier(&notifier);
    sim.SetPeriod(3000);
    sim.Start();
    sim.OnCommand(CKSimulation::ID_SIM_STEP);
    ASSERT_TRUE(ProcessUntil([&] { return sim.AnimationState() != 0; }));
    sim.Stop();
    EXPECT_EQ(sim.AnimationState(), 0);
    EXPECT_FALSE(CKSimulation::AnimationTimerActive());
    EXPECT_EQ(net.place->m_tokens, 0); // consumed, never produced
    EXPECT_EQ(sim.Mode(), 0);
}

} // namespace
