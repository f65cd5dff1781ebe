// The firing step: enabling, conflicts, firing, timers, time, the checks and the log.
#include "TestNet.h"

#include <gtest/gtest.h>

#include "simulation/CKFiringStep.h"
#include "simulation/CKRandom.h"

#include <algorithm>
#include <limits>
#include <set>
#include <tuple>

namespace {

// A started simulation whose steps the test performs itself, on its own thread.
class StepTest : public ::testing::Test {
protected:
    void Begin(uint64_t seed = 1)
    {
        m_sim = std::make_unique<CKSimulation>(&m_net);
        m_sim->Seed(seed);
        m_sim->Start();
    }
    QString StepLog(bool* doneOut = nullptr)
    {
        bool done = false;
        EXPECT_TRUE(m_sim->Step(false, done));
        if (doneOut)
            *doneOut = done;
        return m_sim->GetLog();
    }
    void TearDown() override
    {
        if (m_sim)
            m_sim->Stop();
    }

    TestNet m_net;
    std::unique_ptr<CKSimulation> m_sim;
};

TEST_F(StepTest, SimpleFiringLogsEveryLineInOrder)
{
    CKPosition* p1 = m_net.Place("P1", 1);
    CKPosition* p2 = m_net.Place("P2", 0);
    CKTransition* t = m_net.Transition("T1");
    m_net.Arc(p1, t, 1);
    m_net.Arc(t, p2, 2);
    Begin();
    bool done = true;
    EXPECT_EQ(StepLog(&done), "Step: 1 / Time: 0 =====>\r\n"
                              "Enable: T1\r\n"
                              "Position: P1 decrement 1 token(s)\r\n"
                              "Position: P2 increment 2 token(s)\r\n");
    EXPECT_FALSE(done);
    EXPECT_EQ(p1->m_tokens, 0);
    EXPECT_EQ(p2->m_tokens, 2);
    EXPECT_EQ(p2->m_counter, 2);
    EXPECT_EQ(t->m_counter, 1);
    EXPECT_TRUE(t->m_enabled);
    EXPECT_EQ(m_sim->Time(), 0); // tokens moved: no time passes

    EXPECT_EQ(StepLog(&done), "Step: 2 / Time: 0 =====>\r\n"
                              "Error: Deadlock at Time: 0 ms, Step: 2\r\n");
    EXPECT_TRUE(done);
    EXPECT_FALSE(t->m_enabled);
}

TEST_F(StepTest, BranchConflictLetsExactlyOneFireWithOneOrTwoTokens)
{
    for (int tokens : {1, 2}) {
        for (uint64_t seed = 0; seed < 8; ++seed) {
            SCOPED_TRACE(testing::Message() << "tokens " << tokens << " seed " << seed);
            TestNet net;
            CKPosition* p = net.Place("P", tokens);
            CKTransition* a = net.Transition("A");
            CKTransition* b = net.Transition("B");
            net.Arc(p, a);
            net.Arc(p, b);
            CKSimulation sim(&net);
            sim.Seed(seed);
            sim.Start();
            bool done = false;
            sim.Step(false, done);
            sim.Stop();
            EXPECT_EQ(a->m_counter + b->m_counter, 1);
            EXPECT_EQ(p->m_tokens, tokens - 1);
            const QString loser = a->m_counter ? "B" : "A";
            EXPECT_EQ(sim.GetLog(), "Step: 1 / Time: 0 =====>\r\n"
                                 "Enable: A\r\nEnable: B\r\n"
                                 "Warning: branch conflict !\r\nTransition: A\r\nTransition: B\r\n"
                                 "Disable Transition: " + loser + "\r\n"
                                 "Position: P decrement 1 token(s)\r\n");
        }
    }
}

TEST_F(StepTest, BothSidesOfAConflictWinOverManySeeds)
{
    CKPosition* p = m_net.Place("P", 1000);
    CKTransition* a = m_net.Transition("A");
    CKTransition* b = m_net.Transition("B");
    m_net.Arc(p, a);
    m_net.Arc(p, b);
    Begin(42);
    for (int i = 0; i < 200; ++i) {
        bool done = false;
        m_sim->Step(true, done);
    }
    m_sim->Stop();
    EXPECT_EQ(a->m_counter + b->m_counter, 200);
    EXPECT_GT(a->m_counter, 60);
    EXPECT_GT(b->m_counter, 60);
}

TEST_F(StepTest, TestArcReaderIsNoCompetitorButLosesWithTheLosingConsumer)
{
    CKPosition* p = m_net.Place("P", 5);
    CKTransition* reader = m_net.Transition("R");
    CKTransition* consumer = m_net.Transition("C");
    m_net.Arc(p, reader, 1, CKConnector::Test);
    m_net.Arc(p, consumer);
    Begin();
    QString log = StepLog();
    EXPECT_FALSE(log.contains("conflict"));
    EXPECT_EQ(reader->m_counter, 0); // a test arc takes nothing
    EXPECT_TRUE(reader->m_enabled);
    EXPECT_EQ(p->m_tokens, 4);
    m_sim->Stop();

    // With a second consumer the branch conflict disables the reader along with the loser.
    CKTransition* second = m_net.Transition("D");
    m_net.Arc(p, second);
    Begin();
    log = StepLog();
    EXPECT_TRUE(log.contains("Warning: branch conflict !\r\nTransition: C\r\nTransition: D\r\n"));
    EXPECT_TRUE(log.contains("Disable Transition: R\r\n"));
    EXPECT_FALSE(reader->m_enabled);
    EXPECT_EQ(consumer->m_enabled + second->m_enabled, 1);
}

TEST_F(StepTest, InhibitorAndCapacityBlock)
{
    struct Case {
        const char* name;
        int inputTokens;
        int inputKind;
        int outputTokens;
        int capacity;
        int outputWeight;
        bool fires;
    };
    const Case cases[] = {
        {"inhibitor with a token", 1, CKConnector::Inhibitor, 0, 10, 1, false},
        {"inhibitor on an empty place", 0, CKConnector::Inhibitor, 0, 10, 1, true},
        {"normal arc short of tokens", 0, CKConnector::Normal, 0, 10, 1, false},
        {"output weight 2 into 2 of 3", 1, CKConnector::Normal, 2, 3, 2, false},
        {"output weight 1 into 2 of 3", 1, CKConnector::Normal, 2, 3, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestNet net;
        CKPosition* in = net.Place("In", c.inputTokens);
        CKPosition* out = net.Place("Out", c.outputTokens, c.capacity);
        CKTransition* t = net.Transition("T");
        net.Arc(in, t, 1, c.inputKind);
        net.Arc(t, out, c.outputWeight);
        CKSimulation sim(&net);
        sim.Start();
        bool done = false;
        sim.Step(false, done);
        sim.Stop();
        EXPECT_EQ(t->m_counter > 0 || out->m_tokens != c.outputTokens, c.fires);
        EXPECT_EQ(sim.GetLog().contains("Enable: T"), c.fires);
    }
}

TEST_F(StepTest, DelayTimerLivesSevenSteps)
{
    for (bool withOutput : {false, true}) {
        SCOPED_TRACE(withOutput ? "with output place" : "without arcs");
        TestNet net;
        CKTransition* t = net.Transition("D", 1, 5);
        if (withOutput)
            net.Arc(t, net.Place("P", 0));
        CKSimulation sim(&net);
        sim.Start();
        QStringList lines;
        std::vector<int> times;
        for (int i = 0; i < 7; ++i) {
            bool done = false;
            sim.Step(false, done);
            lines.push_back(sim.GetLog().section("\r\n", 1, 1));
            times.push_back(sim.Time());
        }
        sim.Stop();
        EXPECT_EQ(lines, QStringList({"Enable: D", "Start Timer: D", "Start Timer: D", "Start Timer: D",
                                      "Start Timer: D", "Start Timer: D", "Enable: D"}));
        if (withOutput)
            EXPECT_EQ(times, std::vector<int>({0, 1, 2, 3, 4, 5, 5}));
        else
            EXPECT_EQ(times, std::vector<int>({1, 2, 3, 4, 5, 6, 7}));
    }
}

TEST_F(StepTest, DelayRestartsWhenItsArcsStopAllowingIt)
{
    // D counts down from 5 until Feed, firing after 2 steps, puts a token on D's inhibitor place.
    CKPosition* inhibit = m_net.Place("I", 0);
    CKTransition* d = m_net.Transition("D", 1, 5);
    CKTransition* feed = m_net.Transition("Feed", 1, 2);
    m_net.Arc(inhibit, d, 1, CKConnector::Inhibitor);
    m_net.Arc(feed, inhibit);
    d->m_remaining = 5;
    feed->m_remaining = 2;
    Begin();
    StepLog(); // both timing: 5 -> 4, 2 -> 1
    StepLog(); // 4 -> 3, 1 -> 0
    EXPECT_EQ(d->m_remaining, 3);
    StepLog(); // Feed fires: I gets a token; D keeps timing (enabling came first)
    EXPECT_TRUE(d->m_timerRunning);
    StepLog(); // D is blocked now: its timing stops and it restarts from its full delay
    EXPECT_FALSE(d->m_timerRunning);
    EXPECT_EQ(d->m_remaining, 5);
}

TEST_F(StepTest, EqualDistributionStaysWithinItsBounds)
{
    CKTransition* t = m_net.Transition("E", 3, 10, 20);
    Begin(7);
    std::set<int> seen;
    for (int i = 0; i < 3000; ++i) {
        t->m_remaining = 0;
        m_sim->ResetNet(); // the next step takes the remaining time set above
        StepLog();
        seen.insert(t->m_remaining);
    }
    EXPECT_EQ(*seen.begin(), 10);
    EXPECT_EQ(*seen.rbegin(), 19);
    EXPECT_EQ(seen.size(), 10u);
}

TEST_F(StepTest, ExponentialDelayStaysInItsRange)
{
    CKTransition* t = m_net.Transition("X", 2, 1000);
    Begin(3);
    int low = 1 << 30;
    int high = 0;
    for (int i = 0; i < 500; ++i) {
        t->m_remaining = 0;
        m_sim->ResetNet();
        StepLog();
        low = std::min<int>(low, t->m_remaining);
        high = std::max<int>(high, t->m_remaining);
    }
    // (1 - ln x) * 1000 for x in [0.5, 1.5]: from 594 to 1693.
    EXPECT_GE(low, 594);
    EXPECT_LE(high, 1693);
    EXPECT_LT(low, 700);
    EXPECT_GT(high, 1500);
}

TEST_F(StepTest, EmptyNetDeadlocksAtTheFirstStep)
{
    Begin();
    bool done = false;
    EXPECT_EQ(StepLog(&done), "Step: 1 / Time: 0 =====>\r\nError: Deadlock at Time: 0 ms, Step: 1\r\n");
    EXPECT_TRUE(done);
    EXPECT_EQ(m_sim->StepCount(), 1);
}

TEST_F(StepTest, StepLimitIsReportedAtStep1001)
{
    CKPosition* p = m_net.Place("P", 1);
    CKTransition* t = m_net.Transition("T");
    m_net.Arc(p, t);
    m_net.Arc(t, p);
    Begin();
    bool done = false;
    for (int i = 0; i < 1000 && !done; ++i)
        m_sim->Step(true, done);
    EXPECT_FALSE(done);
    EXPECT_TRUE(m_sim->GetErrorLines().isEmpty());
    EXPECT_EQ(StepLog(&done), "Step: 1001 / Time: 0 =====>\r\nEnable: T\r\n"
                              "Position: P decrement 1 token(s)\r\nPosition: P increment 1 token(s)\r\n"
                              "Error: Step limit reached: 0 ms, Step: 1001\r\n");
    EXPECT_TRUE(done);
    EXPECT_EQ(t->m_counter, 1001);
}

TEST_F(StepTest, TransitionWithoutArcsFiresAndLetsTimeAdvance)
{
    m_net.Transition("Free");
    m_net.m_objects.push_back(new CKConnector(Point(0, 0))); // an arc with no ends is ignored
    Begin();
    bool done = false;
    EXPECT_EQ(StepLog(&done), "Step: 1 / Time: 0 =====>\r\nEnable: Free\r\n");
    EXPECT_EQ(m_sim->Time(), 1);
    m_sim->SetTimeLimit(2);
    StepLog();
    EXPECT_EQ(StepLog(&done), "Step: 3 / Time: 2 =====>\r\nEnable: Free\r\nError: Time limit reached: 3 ms, Step: 3\r\n");
    EXPECT_TRUE(done);
}

TEST_F(StepTest, FastStepShowsOnlyItsErrorLines)
{
    Begin();
    const QString before = m_sim->GetLog();
    bool done = false;
    m_sim->SetStepLimit(0);
    m_sim->Step(true, done);
    EXPECT_TRUE(done);
    EXPECT_EQ(m_sim->GetErrorLines(), "Error: Step limit reached: 0 ms, Step: 1\r\nError: Deadlock at Time: 0 ms, Step: 1\r\n");
    // Each error line replaces the log on its own.
    EXPECT_EQ(m_sim->GetLog(), "Error: Deadlock at Time: 0 ms, Step: 1\r\n");
    EXPECT_NE(before, m_sim->GetLog());
}

// Runs one step on a fresh net for each of 64 seeds. The build function makes the net and returns
// the checks on the step's outcome, which answer whether the two rival survivors both won their
// own conflicts. The result is how many seeds got there.
template <typename Build> int SeededSurvivorRuns(Build build)
{
    int bothWon = 0;
    for (uint64_t seed = 0; seed < 64; ++seed) {
        SCOPED_TRACE(seed);
        TestNet net;
        const auto check = build(net);
        CKSimulation sim(&net);
        sim.Seed(seed);
        sim.Start();
        bool done = false;
        sim.Step(false, done);
        sim.Stop();
        if (check(sim.GetLog()))
            ++bothWon;
    }
    return bothWon;
}

// Places P1 -> {T1, T3}, P2 -> {T2, T4}, P3 -> {T3, T4}, one token each. When T3 and T4 win
// at P1 and P2 they are not looked at again at P3; only one of them may take P3's token.
TEST_F(StepTest, SurvivorsOfSeparateConflictsNeverOverdrawASharedPlace)
{
    const int bothWon = SeededSurvivorRuns([](TestNet& net) {
        CKPosition* p1 = net.Place("P1", 1);
        CKPosition* p2 = net.Place("P2", 1);
        CKPosition* p3 = net.Place("P3", 1);
        CKTransition* t1 = net.Transition("T1");
        CKTransition* t2 = net.Transition("T2");
        CKTransition* t3 = net.Transition("T3");
        CKTransition* t4 = net.Transition("T4");
        net.Arc(p1, t1);
        net.Arc(p1, t3);
        net.Arc(p2, t2);
        net.Arc(p2, t4);
        net.Arc(p3, t3);
        net.Arc(p3, t4);
        return [=](const QString& log) {
            EXPECT_GE(p3->m_tokens, 0);
            EXPECT_FALSE(t3->m_enabled && t4->m_enabled);
            if (!log.contains("Disable Transition: T1") || !log.contains("Disable Transition: T2"))
                return false;
            // T3 and T4 both survived their conflicts; T4 comes later and is dropped, its line
            // closing the conflict blocks.
            EXPECT_TRUE(t3->m_enabled);
            EXPECT_EQ(p3->m_tokens, 0);
            EXPECT_TRUE(log.contains("Disable Transition: T4\r\nPosition: P1 decrement"));
            return true;
        };
    });
    EXPECT_GT(bothWon, 0);
}

// The same with room: X and Y are looked at first, and their conflicts at A and B settle T1 and
// T2, which then both fill Out (capacity 1) unless the later one is dropped.
TEST_F(StepTest, SurvivorsNeverOverfillASharedPlace)
{
    const int bothWon = SeededSurvivorRuns([](TestNet& net) {
        CKPosition* a = net.Place("A", 1);
        CKPosition* b = net.Place("B", 1);
        CKPosition* out = net.Place("Out", 0, 1);
        CKTransition* x = net.Transition("X");
        CKTransition* y = net.Transition("Y");
        CKTransition* t1 = net.Transition("T1");
        CKTransition* t2 = net.Transition("T2");
        net.Arc(a, x);
        net.Arc(a, t1);
        net.Arc(b, y);
        net.Arc(b, t2);
        net.Arc(t1, out);
        net.Arc(t2, out);
        return [=](const QString& log) {
            EXPECT_LE(out->m_tokens, 1);
            if (!log.contains("Disable Transition: X") || !log.contains("Disable Transition: Y"))
                return false;
            EXPECT_EQ(t1->m_counter, 1);
            EXPECT_EQ(t2->m_counter, 0);
            return true;
        };
    });
    EXPECT_GT(bothWon, 0);
}

TEST_F(StepTest, TwoArcsFromOnePlaceCannotTakeMoreThanItHolds)
{
    CKPosition* p = m_net.Place("P", 1);
    CKTransition* t = m_net.Transition("T");
    m_net.Arc(p, t);
    m_net.Arc(p, t);
    Begin();
    const QString log = StepLog();
    EXPECT_EQ(p->m_tokens, 1);
    EXPECT_TRUE(log.endsWith("Disable Transition: T\r\nError: Deadlock at Time: 0 ms, Step: 1\r\n"));
}

// The step on its own: a snapshot of the net, no engine, no thread, no objects written.
TEST(FiringStep, RunsOnASnapshotAlone)
{
    TestNet net;
    CKPosition* p = net.Place("P", 2);
    CKPosition* q = net.Place("Q", 0, 1);
    CKTransition* t = net.Transition("T");
    net.Arc(p, t);
    CKConnector* out = net.Arc(t, q);
    CKRandom random(1);
    CKFiringStep step(random);
    std::vector<CKPosition*> places;
    std::vector<CKTransition*> transitions;
    std::vector<CKTransition*> candidates;
    step.Net().Build(net.m_objects, places, transitions, candidates);
    step.Net().Reload();
    step.SetClock(41, 7);
    const CKFiringStep::Settings settings{1, 1000, 1000};

    step.Begin(false);
    EXPECT_EQ(step.FiringOutputArcs(), std::vector<CKConnector*>{out});
    step.Finish(false, settings);
    EXPECT_EQ(step.Log(), "Step: 42 / Time: 7 =====>\r\nEnable: T\r\n"
                          "Position: P decrement 1 token(s)\r\nPosition: Q increment 1 token(s)\r\n");
    EXPECT_FALSE(step.Done());
    EXPECT_EQ(step.Net().m_tokens, (std::vector<int>{1, 1}));
    EXPECT_EQ(p->m_tokens, 2); // the objects are the engine's to write

    step.Run(true, settings); // Q is full: nothing fires, no timer runs
    EXPECT_TRUE(step.Done());
    ASSERT_EQ(step.ErrorLines().size(), 1u);
    EXPECT_EQ(step.ErrorLines()[0], "Error: Deadlock at Time: 7 ms, Step: 43\r\n");
    EXPECT_EQ(step.StepCount(), 43);
}

// Values from a damaged file at the ends of the int range: no step overflows, counters and
// remaining times stay at the end of the range, and time and step count go past it.
TEST_F(StepTest, ExtremeValuesSaturateInsteadOfOverflowing)
{
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    CKPosition* full = m_net.Place("Full", kMax - 1, kMax);
    full->m_counter = kMax;
    CKTransition* fill = m_net.Transition("Fill");
    m_net.Arc(fill, full, 1); // fills the last room of Full
    CKTransition* timer = m_net.Transition("Timer", CKFiringStep::Delay, kMax);
    timer->m_remaining = 5;
    CKTransition* equal = m_net.Transition("Equal", CKFiringStep::EqualDistribution, kMin, kMin);
    equal->m_counter = kMax;
    m_net.Arc(m_net.Place("Gate", 1), equal);
    Begin();
    m_sim->SetSampleTime(kMin);

    StepLog(); // Fill and Equal fire; Timer is timing
    EXPECT_EQ(full->m_tokens, kMax);
    EXPECT_EQ(full->m_counter, kMax); // saturated
    EXPECT_EQ(equal->m_counter, kMax);
    EXPECT_EQ(equal->m_remaining, kMin); // the bound less 1, saturated
    EXPECT_EQ(m_sim->Time(), 0);

    StepLog(); // nothing moves: time passes by the sample time
    EXPECT_EQ(timer->m_remaining, kMax); // 5 - kMin saturated
    EXPECT_EQ(m_sim->Time(), kMin);
    EXPECT_EQ(m_sim->StatusText(), "ONLINE S:2 T:-2147483648 ms");

    m_sim->SetSampleTime(kMax);
    for (int i = 0; i < 3; ++i)
        StepLog();
    EXPECT_EQ(m_sim->Time(), int64_t(kMin) + 3 * int64_t(kMax));
    EXPECT_GT(m_sim->Time(), kMax);
    EXPECT_TRUE(m_sim->GetLog().endsWith(QStringLiteral("Error: Time limit reached: %1 ms, Step: 5\r\n")
                                             .arg(int64_t(kMin) + 3 * int64_t(kMax))));
}

// A fast step has its own firing loop; it saturates as the interactive step does, including a
// transition whose weights together exceed the int range.
TEST_F(StepTest, FastStepsSaturateAsInteractiveOnes)
{
    constexpr int kMax = std::numeric_limits<int>::max();
    CKPosition* full = m_net.Place("Full", kMax - 1, kMax);
    full->m_counter = kMax - 1;
    CKTransition* fill = m_net.Transition("Fill");
    fill->m_counter = kMax;
    m_net.Arc(fill, full, 1);
    CKPosition* first = m_net.Place("First", kMax, kMax);
    CKPosition* second = m_net.Place("Second", kMax, kMax);
    CKTransition* heavy = m_net.Transition("Heavy");
    heavy->m_counter = -5;
    m_net.Arc(first, heavy, kMax);
    m_net.Arc(second, heavy, kMax);
    Begin();
    bool done = false;
    EXPECT_TRUE(m_sim->Step(true, done));
    m_sim->Stop(); // hands the marking of the fast run to the objects
    EXPECT_EQ(full->m_tokens, kMax);
    EXPECT_EQ(full->m_counter, kMax);
    EXPECT_EQ(fill->m_counter, kMax); // took nothing
    EXPECT_EQ(first->m_tokens, 0);
    EXPECT_EQ(second->m_tokens, 0);
    EXPECT_EQ(heavy->m_counter, kMax); // -5 + 2 * kMax, saturated
}

} // namespace

// The survivors a fixed seed picks, step after step, on a net with branch and meet conflicts, a
// test-arc reader, an inhibitor-guarded consumer and a transition taking two arcs from one place
// (which the claims check drops when the place holds one token).
// The sequences below are what the engine has always drawn: a change to how conflicts are found
// or walked must leave every run and every statistic of a seeded run as it was.
TEST_F(StepTest, ASeedPicksTheSameSurvivorsStepAfterStep)
{
    CKPosition* p = m_net.Place("P", 2);
    CKPosition* q = m_net.Place("Q", 1, 1);
    CKPosition* r = m_net.Place("R", 1, 3);
    std::vector<CKTransition*> all;
    for (const char* name : {"A", "B", "C", "D", "E", "F", "G"})
        all.push_back(m_net.Transition(name));
    auto [a, b, c, d, e, f, g] = std::tuple(all[0], all[1], all[2], all[3], all[4], all[5], all[6]);
    m_net.Arc(p, a);
    m_net.Arc(a, p);
    m_net.Arc(p, b);
    m_net.Arc(b, q);
    m_net.Arc(p, c, 1, CKConnector::Test);
    m_net.Arc(c, r);
    m_net.Arc(q, d);
    m_net.Arc(d, p);
    m_net.Arc(q, e);
    m_net.Arc(r, e, 1, CKConnector::Inhibitor);
    m_net.Arc(e, p);
    m_net.Arc(e, p);
    m_net.Arc(r, f);
    m_net.Arc(r, f);
    m_net.Arc(f, q);
    m_net.Arc(r, g);
    m_net.Arc(g, p);
    Begin(2024);
    QStringList fired;
    for (int i = 0; i < 16; ++i) {
        std::vector<int> before;
        for (CKTransition* t : all)
            before.push_back(t->m_counter);
        StepLog();
        QString names;
        for (size_t t = 0; t < all.size(); ++t)
            if (all[t]->m_counter != before[t])
                names += all[t]->m_name;
        // A test-arc reader takes nothing, so its firing shows in the marking only.
        fired << names + QStringLiteral("/%1%2%3").arg(p->m_tokens).arg(q->m_tokens).arg(r->m_tokens);
    }
    EXPECT_EQ(fired.join(' ').toStdString(),
              "A/212 G/312 A/313 A/313 G/412 A/413 D/503 F/511 G/611 G/711 D/802 F/810 E/1001 /1001 A/1001 /1001");
    bool done = false;
    for (int i = 0; i < 300; ++i)
        m_sim->Step(true, done);
    m_sim->Stop();
    QStringList counters;
    for (CKTransition* t : all)
        counters << QString::number(t->m_counter);
    EXPECT_EQ(counters.join(' ').toStdString(), "83 31 0 49 12 60 56");
}

// Transitions sharing one place share its sites: the snapshot holds each arc of the place once,
// not once per candidate, so it grows with the arcs and not with their square.
TEST(FiringStep, CandidatesAroundOnePlaceShareItsSites)
{
    constexpr int kTransitions = 2000;
    for (const bool back : {false, true}) {
        SCOPED_TRACE(back ? "arcs back into the place" : "arcs from the place only");
        TestNet net;
        CKPosition* p = net.Place("P", 1);
        for (int i = 0; i < kTransitions; ++i) {
            CKTransition* t = net.Transition(QStringLiteral("T%1").arg(i));
            net.Arc(p, t);
            if (back)
                net.Arc(t, p);
        }
        CKRandom random(1);
        CKFiringStep step(random);
        std::vector<CKPosition*> places;
        std::vector<CKTransition*> transitions;
        std::vector<CKTransition*> candidates;
        CKNetSnapshot& snapshot = step.Net();
        snapshot.Build(net.m_objects, places, transitions, candidates);
        const size_t sides = back ? 2 : 1;
        EXPECT_EQ(candidates.size(), size_t(kTransitions));
        EXPECT_EQ(snapshot.m_sites.size(), sides);
        EXPECT_EQ(snapshot.m_siteArcs.size(), sides * kTransitions);
        EXPECT_EQ(snapshot.m_candidateSites.size(), sides * kTransitions);

        // One step: exactly one transition takes the token.
        snapshot.Reload();
        step.Run(false, {});
        EXPECT_EQ(snapshot.m_tokens[0], back ? 1 : 0);
        EXPECT_EQ(std::count(snapshot.m_counter.begin(), snapshot.m_counter.end(), 1), 1);
    }
}
