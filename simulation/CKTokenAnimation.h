// The token animation of one simulation: tokens travel along the input arcs of the transitions
// that fire, then along their output arcs, driven by one 50 ms timer shared by every animating
// simulation. Runs entirely on the interface thread; the worker waits until it is done.
//
// The state, the step counters and the two arc lists are fields of the engine, which the views
// read while painting; the animation is bound to them and drives them.
#pragma once

#include "platform/Geometry.h"
#include "platform/RelaxedAtomic.h"

#include <functional>
#include <vector>

class CKConnector;
class CKSimulationHost;

class CKTokenAnimation {
public:
    // Animation states.
    enum State { StateNone = 0, StateInputs = 1, StateSwitch = 2, StateOutputs = 3, StateFinish = 4 };
    static constexpr int TimerPeriod = 50;     // ms
    static constexpr int PeriodPerStep = 100;  // ms of the run period per advance

    // finished is called when the tokens have arrived (state 4), after the views were asked to
    // redraw; the engine lets its waiting step continue there.
    // The fields the animation drives.
    struct Fields {
        RelaxedAtomic<int>& state;
        int& steps;   // advances per arc in the current state
        int& counter; // advances made so far
        std::vector<CKConnector*>& inputArcs;
        std::vector<CKConnector*>& outputArcs;
    };

    CKTokenAnimation(CKSimulationHost* host, Fields fields, const RelaxedAtomic<int>& period,
                     std::function<void()> finished);
    ~CKTokenAnimation();
    CKTokenAnimation(const CKTokenAnimation&) = delete;
    CKTokenAnimation& operator=(const CKTokenAnimation&) = delete;

    // Performs the action of the current state and moves to the next (state 0 starts the
    // animation, the timer's ticks the others).
    void Tick();
    // Leaves the registry without finishing (the simulation is stopped) and returns to state 0.
    void Cancel();

    // Number of animations in progress, and whether the shared timer exists.
    static int AnimatedCount();
    static bool TimerActive();

private:
    void AddToRegistry();
    void RemoveFromRegistry();
    void StartArcs(const std::vector<CKConnector*>& arcs, Rect& area);
    void AdvanceArcs(const std::vector<CKConnector*>& arcs, Rect& area);
    void UpdateArea(const Rect& area);
    static void TimerProc();

    CKSimulationHost* m_host;
    RelaxedAtomic<int>& m_state;
    int& m_animationSteps;
    int& m_animationCounter;
    std::vector<CKConnector*>& m_inputArcs;
    std::vector<CKConnector*>& m_outputArcs;
    const RelaxedAtomic<int>& m_period;
    std::function<void()> m_finished;
};
