// Switching the simulation on: snapshot, conflict analysis, start report; and ResetNet.
#include "TestNet.h"

#include <gtest/gtest.h>

#include "simulation/CKNetCheck.h"

#include <algorithm>
#include <functional>
#include <limits>

namespace {

TEST(SimulationStart, ReportListsLoadSettingsAndCandidates)
{
    TestNet net;
    CKPosition* p = net.Place("P", 1);
    CKTransition* a = net.Transition("A");
    CKTransition* b = net.Transition("B");
    net.Transition("Lonely");
    net.Arc(p, a);
    net.Arc(p, b, 1, CKConnector::Inhibitor); // kinds play no part in the analysis
    CKSimulation sim(&net);
    sim.SetTimeLimit(500);
    sim.Start();
    // Only the time limit was set, so the 1 ms sample time and the 1000 steps are defaults. P has
    // arcs to both A and B, which makes these two the candidates; Lonely has no arcs, so it counts
    // among the three transitions but is not listed.
    const QString report = "Petri Net Simulation V0.92\r\n"
                           "===========================\r\n"
                           "Load: 1 Position(s), 3 Transition(s)\n\n"
                           "Sample Time: 1 ms\r\n"
                           "Limits: 500 ms or 1000 step(s)\r\n"
                           "Warning: 2 potentially Conflicts found\r\n"
                           "Transition: A\r\n"
                           "Transition: B\r\n";
    EXPECT_EQ(sim.GetLog(), report);
    EXPECT_EQ(net.m_tab.m_texts, QStringList{report});
    EXPECT_EQ(net.m_tab.m_activations, 1);
    EXPECT_TRUE(sim.IsRunning());
    // The listener receives code 0 when the simulation goes on and code 1 when it goes off. The
    // second Start below must therefore leave this list as it is.
    EXPECT_EQ(net.m_listener.m_codes, std::vector<int>{0});
    ASSERT_FALSE(net.m_updates.empty());
    EXPECT_EQ(net.m_updates.back().hint, 0);
    EXPECT_EQ(sim.ConflictCandidates(), (std::vector<CKTransition*>{a, b}));
    EXPECT_TRUE(a->IsChanged());

    sim.Start(); // already on: nothing happens
    EXPECT_EQ(net.m_listener.m_codes, std::vector<int>{0});
    EXPECT_EQ(net.m_tab.m_texts.size(), 1);
    sim.Stop();
    EXPECT_EQ(net.m_listener.m_codes, (std::vector<int>{0, 1}));
    EXPECT_FALSE(sim.IsRunning());
}

TEST(SimulationStart, EmptyNetWithoutTabStartsWithoutWarning)
{
    TestNet net;
    // With no tab to show the report, the text must still be kept for GetLog.
    net.m_hasTab = false;
    CKSimulation sim(&net);
    sim.Start();
    // With no candidates the report ends after the limits: there is no warning line with a count
    // of 0.
    EXPECT_EQ(sim.GetLog(), "Petri Net Simulation V0.92\r\n===========================\r\n"
                         "Load: 0 Position(s), 0 Transition(s)\n\nSample Time: 1 ms\r\n"
                         "Limits: 1000 ms or 1000 step(s)\r\n");
    sim.Stop();
}

TEST(SimulationStart, ConflictCandidates)
{
    // Each case builds its own net and returns the one transition that is looked up among the
    // candidates after Start; other transitions, such as U, are not checked.
    struct Case {
        const char* name;
        std::function<CKTransition*(TestNet&)> build;
        bool candidate;
    };
    const Case cases[] = {
        {"output place with two input arcs",
         [](TestNet& n) {
             // Sharing an output place is enough: T and U both produce into P, though neither has
             // an input place.
             CKTransition* t = n.Transition("T");
             CKPosition* p = n.Place("P", 0);
             n.Arc(t, p);
             n.Arc(n.Transition("U"), p);
             return t;
         },
         true},
        {"two private input places and a private output place",
         [](TestNet& n) {
             CKTransition* t = n.Transition("T");
             n.Arc(n.Place("A", 0), t);
             n.Arc(n.Place("B", 0), t);
             n.Arc(t, n.Place("C", 0));
             return t;
         },
         false},
        {"second output arc of the input place has no target",
         [](TestNet& n) {
             // The arc that leads nowhere still counts among P's output arcs, so T is a candidate
             // with no rival transition in the net.
             CKTransition* t = n.Transition("T");
             CKPosition* p = n.Place("P", 0);
             n.Arc(p, t);
             n.Arc(p, nullptr);
             return t;
         },
         true},
        {"arc without source",
         [](TestNet& n) {
             // Two arcs enter T, but neither comes from a place, so there is no input place to
             // share. P receives only T's arc.
             CKTransition* t = n.Transition("T");
             CKPosition* p = n.Place("P", 0);
             n.Arc(nullptr, t);
             n.Arc(nullptr, t);
             n.Arc(t, p);
             return t;
         },
         false},
        {"test arc beside a normal arc",
         [](TestNet& n) {
             // The test arc counts like a normal one, so P has two output arcs, to T and to U.
             CKTransition* t = n.Transition("T");
             CKPosition* p = n.Place("P", 0);
             n.Arc(p, t, 1, CKConnector::Test);
             n.Arc(p, n.Transition("U"));
             return t;
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestNet net;
        CKTransition* t = c.build(net);
        CKSimulation sim(&net);
        sim.Start();
        const bool found = std::find(sim.ConflictCandidates().begin(), sim.ConflictCandidates().end(), t) !=
                           sim.ConflictCandidates().end();
        EXPECT_EQ(found, c.candidate);
        sim.Stop();
    }
}

TEST(SimulationStart, StartClearsFlagsAndResetNetRestoresTheMarking)
{
    TestNet net;
    CKPosition* p = net.Place("P", 3);
    CKPosition* q = net.Place("Q", 0);
    CKTransition* t = net.Transition("T");
    net.Arc(p, t);
    net.Arc(t, q);
    // Set by hand, so that the check after Start shows the flag being cleared and not merely never
    // set.
    t->m_enabled = true;
    CKSimulation sim(&net);
    sim.Start();
    EXPECT_FALSE(t->m_enabled);
    bool done = false;
    sim.Step(false, done);
    sim.Step(false, done);
    EXPECT_EQ(p->m_tokens, 1);
    EXPECT_EQ(sim.StepCount(), 2);

    // Drops the updates of Start and the two steps, so the size check below counts only what
    // ResetNet sends.
    net.m_updates.clear();
    // The reset happens while the simulation is on. It restores the marking taken at Start, 3 and
    // 0, and needs no Stop or new Start before the next step.
    sim.ResetNet();
    EXPECT_EQ(p->m_tokens, 3);
    EXPECT_EQ(q->m_tokens, 0);
    EXPECT_EQ(q->m_counter, 0);
    EXPECT_EQ(t->m_counter, 0);
    EXPECT_FALSE(t->m_enabled);
    EXPECT_EQ(sim.StepCount(), 0);
    EXPECT_EQ(sim.Time(), 0);
    ASSERT_EQ(net.m_updates.size(), 1u);
    EXPECT_EQ(net.m_updates[0].hint, 2);
    // Only the members changed: the arcs' area need not be covered beyond the members' bounds.
    Rect expected;
    // The first bounds replace the empty rectangle instead of being united with it, so the result
    // doesn't depend on how Union treats an empty one.
    for (CKDrawObject* member : std::initializer_list<CKDrawObject*>{p, q, t}) {
        Rect bounds;
        member->GetBounds(bounds, true);
        expected = expected.IsEmpty() ? bounds : expected.Union(bounds);
    }
    EXPECT_EQ(net.m_updates[0].rect, expected);

    // The next step starts from the restored marking.
    sim.Step(false, done);
    // One token is taken from the restored 3. A step working from the marking before the reset, 1,
    // would leave 0.
    EXPECT_EQ(p->m_tokens, 2);
    sim.Stop();
}

TEST(SimulationStart, ArcWeightsBelowOneAreRefusedWithOneLineNamingTheArc)
{
    for (int weight : {0, -1, std::numeric_limits<int>::min()}) {
        SCOPED_TRACE(weight);
        TestNet net;
        CKPosition* p = net.Place("P", 1);
        CKTransition* t = net.Transition("T");
        net.Arc(p, t);
        CKConnector* bad = net.Arc(t, p, weight);
        bad->m_name = "A7";
        // Its weight of -3 stays in the net throughout, so the last Start below succeeds only
        // because this arc is skipped.
        net.Arc(nullptr, t, -3); // an arc with a missing end takes no part and is not checked
        CKSimulation sim(&net);
        sim.Start();
        const QString line = QStringLiteral("Error: Arc A7 from T to P has weight %1, the least allowed is 1\r\n").arg(weight);
        EXPECT_FALSE(sim.IsRunning());
        EXPECT_EQ(net.m_tab.m_texts, QStringList{line});
        EXPECT_EQ(net.m_tab.m_activations, 1);
        // A refused start is not announced: the listener gets neither the code for on nor the one
        // for off.
        EXPECT_TRUE(net.m_listener.m_codes.empty());
        EXPECT_EQ(CKNetCheck::ArcWeightError(net.m_objects), line);

        // Stepping without switching on does nothing either.
        bool done = false;
        // Step reports the end through both its result and done, so a caller looping until either
        // is set finishes at once instead of spinning on a net that never started.
        EXPECT_TRUE(sim.Step(true, done));
        EXPECT_TRUE(done);
        EXPECT_EQ(sim.StepCount(), 0);
        EXPECT_EQ(p->m_tokens, 1);

        // 1 is the smallest weight accepted. The same simulation object can then be started, so a
        // refusal leaves nothing behind that blocks a later try.
        bad->m_weight = 1;
        EXPECT_TRUE(CKNetCheck::ArcWeightError(net.m_objects).isEmpty());
        sim.Start();
        EXPECT_TRUE(sim.IsRunning());
        sim.Stop();
    }
}

// The net is not empty, but its only object is an arc without ends. With no place or transition
// there are no bounds to redraw, so no update is sent, not even one with an empty rectangle.
TEST(SimulationStart, ResetNetOfANetWithoutMembersRedrawsNothing)
{
    TestNet net;
    net.Arc(nullptr, nullptr);
    CKSimulation sim(&net);
    sim.ResetNet();
    EXPECT_TRUE(net.m_updates.empty());
}

TEST(Random, DrawsCoverTheRangeAndSeedsRepeat)
{
    CKRandom a(12345);
    CKRandom b(12345);
    // Both extremes start at the opposite end of the range, so the first draw already replaces
    // them.
    int low = 32767;
    int high = 0;
    double sum = 0;
    for (int i = 0; i < 200000; ++i) {
        const int r = a.Next();
        // An assertion rather than an expectation: the first difference ends the test instead of
        // reporting up to 200000 failures.
        ASSERT_EQ(r, b.Next());
        low = std::min(low, r);
        high = std::max(high, r);
        sum += r;
    }
    // Each end value is expected about 200000 / 32768, or 6 times, so a correct generator could
    // rarely miss one. The fixed seed makes the outcome repeatable; another seed or fewer draws
    // may need this checked again.
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 32767);
    // The mean of 0 to 32767 is 16383.5. The average of 200000 even draws has a standard deviation
    // of about 21, so 150 leaves wide room for chance.
    EXPECT_NEAR(sum / 200000, 16383.5, 150);
}

TEST(Random, NeighbouringSeedsGiveUnrelatedSequences)
{
    // Two clock seconds apart: the first draws must not agree, nor follow each other.
    for (uint64_t seed : {uint64_t(0), uint64_t(1700000000)}) {
        CKRandom a(seed);
        CKRandom b(seed + 1);
        int equal = 0;
        int sameHalf = 0;
        for (int i = 0; i < 1000; ++i) {
            const int x = a.Next();
            const int y = b.Next();
            equal += x == y;
            // 16384 splits the 32768 values into equal halves. This catches sequences that move
            // together without being equal, which the count above would miss.
            sameHalf += (x < 16384) == (y < 16384);
        }
        // Unrelated sequences agree in about 1000 / 32768 draws, or 0.03, so even 5 matches point
        // to a link. The same half is expected 500 times with a standard deviation of about 16;
        // counts from 420 to 580 pass, and too few would show sequences running opposite to each
        // other.
        EXPECT_LT(equal, 5);
        EXPECT_NEAR(sameHalf, 500, 80);
    }
}

} // namespace
