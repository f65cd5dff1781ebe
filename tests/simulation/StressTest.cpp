// Several documents started, run fast, paused, stepped, run and stopped many times at once,
// while this thread paints: reads the marking and flags the way the views do. Run under the
// ThreadSanitizer build, it shows the engine free of data races and deadlocks.
#include "TestNet.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// A ring of places and transitions with a branch, so that conflicts are resolved too.
struct RingNet : TestNet {
    explicit RingNet(int size)
    {
        std::vector<CKPosition*> places;
        for (int i = 0; i < size; ++i)
            places.push_back(Place(QStringLiteral("P%1").arg(i), i % 3, 3));
        for (int i = 0; i < size; ++i) {
            CKTransition* t = Transition(QStringLiteral("T%1").arg(i), i % 4, 3, 9);
            Arc(places[i], t);
            Arc(t, places[(i + 1) % size]);
        }
        CKTransition* branch = Transition("B");
        Arc(places[0], branch);
        Arc(branch, places[size / 2]);
    }
};

int Paint(const TestNet& net, const CKSimulation& sim)
{
    int sum = sim.AnimationState() + sim.StepCount() + sim.Time();
    for (CKDrawObject* object : net.m_objects) {
        if (auto* place = dynamic_cast<CKPosition*>(object))
            sum += place->m_tokens + place->IsChanged();
        else if (auto* transition = dynamic_cast<CKTransition*>(object))
            sum += transition->m_enabled + transition->m_timerRunning + transition->m_remaining;
    }
    return sum;
}

TEST(SimulationStress, ManyDocumentsSwitchModesWhileTheViewsPaint)
{
    constexpr int kDocuments = 4;
    TestNotifier notifier;
    std::vector<std::unique_ptr<RingNet>> nets;
    std::vector<std::unique_ptr<CKSimulation>> sims;
    for (int i = 0; i < kDocuments; ++i) {
        nets.push_back(std::make_unique<RingNet>(12 + i));
        sims.push_back(std::make_unique<CKSimulation>(nets.back().get()));
        sims.back()->SetNotifier(&notifier);
        sims.back()->Seed(i);
        sims.back()->SetPeriod(i == 0 ? 500 : 1); // the first one also animates
        sims.back()->SetStepLimit(1 << 30);
        sims.back()->SetTimeLimit(1 << 30);
    }
    // Painting after every notification, as a view would.
    notifier.m_onNotify = [&](int, CKSimulation* sim) {
        for (int i = 0; i < kDocuments; ++i)
            if (sims[i].get() == sim)
                Paint(*nets[i], *sim);
    };

    const int commands[] = {CKSimulation::ID_SIM_RUNFAST, CKSimulation::ID_SIM_PAUSE, CKSimulation::ID_SIM_STEP,
                            CKSimulation::ID_SIM_RUN,     CKSimulation::ID_SIM_RUNFAST, CKSimulation::ID_SIM_STEP,
                            CKSimulation::ID_SIM_PAUSE,   CKSimulation::ID_SIM_RESET};
    std::mt19937 random(5);
    long painted = 0;
    for (int round = 0; round < 60; ++round) {
        for (auto& sim : sims)
            sim->OnCommand(CKSimulation::ID_SIM_ONOFF);
        for (int command : commands) {
            for (int i = 0; i < kDocuments; ++i) {
                sims[i]->OnCommand(command);
                painted += Paint(*nets[i], *sims[i]);
            }
            const int events = int(random() % 20);
            for (int e = 0; e < events; ++e) {
                QCoreApplication::processEvents();
                for (int i = 0; i < kDocuments; ++i)
                    painted += Paint(*nets[i], *sims[i]);
            }
        }
        // Stop some while they are busy, others once idle.
        for (int i = 0; i < kDocuments; ++i) {
            if (i % 2)
                ProcessUntil([&] { return sims[i]->Mode() == 0; }, 2000);
            sims[i]->OnCommand(CKSimulation::ID_SIM_ONOFF);
            EXPECT_FALSE(sims[i]->IsRunning());
        }
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(CKSimulation::AnimationTimerActive());
    for (int i = 0; i < kDocuments; ++i) {
        for (CKDrawObject* object : nets[i]->m_objects)
            if (auto* place = dynamic_cast<CKPosition*>(object)) {
                EXPECT_GE(place->m_tokens, 0);
                EXPECT_LE(place->m_tokens, place->m_capacity);
            }
    }
    EXPECT_NE(painted, 0);
}

} // namespace
