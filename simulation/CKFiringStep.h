// One step of the token game on a CKNetSnapshot: enabling, conflict resolution, consumption,
// production, timers, time, the limit and deadlock checks, and the step's log.
//
// The step is plain synchronous code: it owns its snapshot, step count and time and sends
// nothing anywhere. A caller that animates the tokens between consumption and production calls
// Begin and Finish apart; Run does both. The engine publishes what a step did (tokens into the
// objects, counters, log) and sends the notifications.
//
// Counts and times are 64-bit: a step count or time loaded from a file may lie just below the
// 32-bit limit, and a long run goes past it. Values kept in net objects (remaining times,
// counters) stay 32-bit and saturate instead of wrapping.
#pragma once

#include "simulation/CKNetSnapshot.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <vector>

class CKConnector;
class CKRandom;

class CKFiringStep {
public:
    // Timing kinds of a transition.
    enum TimingKind { Immediate = 0, Delay = 1, Exponential = 2, EqualDistribution = 3 };
    // The run settings a step reads.
    struct Settings {
        int64_t sampleTime = 1;
        int64_t timeLimit = 1000;
        int64_t stepLimit = 1000;
    };

    explicit CKFiringStep(CKRandom& random) : m_random(random) {}
    CKFiringStep(const CKFiringStep&) = delete;
    CKFiringStep& operator=(const CKFiringStep&) = delete;

    CKNetSnapshot& Net() { return m_net; }
    const CKNetSnapshot& Net() const { return m_net; }

    void SetClock(int64_t stepCount, int64_t time);
    int64_t StepCount() const { return m_stepCount; }
    int64_t Time() const { return m_time; }

    // The first half of a step: counts it, starts the log (interactive steps), decides which
    // transitions are enabled, resolves conflicts and takes the tokens. An interactive step
    // collects the arcs of the firing transitions for the token animation.
    void Begin(bool fast);
    // The second half: gives the tokens and sets new remaining times, lets time pass when no
    // token moved, and checks the limits and the deadlock.
    void Finish(bool fast, const Settings& settings);
    void Run(bool fast, const Settings& settings)
    {
        Begin(fast);
        Finish(fast, settings);
    }

    // Lets only this transition (snapshot index) fire in the next step: every other enabled
    // transition drops out after the enabling, as if it had lost a conflict, so the step keeps
    // its rules, time and log. May be called from another thread before the step is ordered.
    void KeepOnlyInNextStep(int transition) { m_keepOnly = transition; }

    // A limit or a deadlock was met by the last step: the run must end.
    bool Done() const { return m_done; }
    // The log of the last interactive step (the step line, enabling, conflicts, tokens, errors).
    const QString& Log() const { return m_log; }
    // The error lines of the last step, fast or interactive, in order; each ends with "\r\n".
    const std::vector<QString>& ErrorLines() const { return m_errorLines; }
    // Arcs of the transitions that fired in the last interactive step.
    const std::vector<CKConnector*>& FiringInputArcs() const { return m_firingInputArcs; }
    const std::vector<CKConnector*>& FiringOutputArcs() const { return m_firingOutputArcs; }
    void ClearFiringArcs();
    // Room for the firing arcs of the largest step, so that steps do not allocate.
    void ReserveFiringArcs(size_t arcs);

private:
    void Enable(bool fast);
    void DropAllBut(int transition);
    template <bool Logging>
    void EnableAll();
    void RestartDelay(int t);
    void ResolveConflicts(bool fast);
    void NextRound();
    // Resolves the conflict at one site; answers how many of its competing arcs are still
    // enabled afterwards.
    int ResolveSite(const CKNetSnapshot::Site& site, bool fast);
    void DropOverclaimed(bool fast);
    void Consume(bool fast);
    void Produce(bool fast);
    void ConsumeAndProduce();
    void NewRemainingTime(int t);
    void WaitStep(int64_t sampleTime);
    void Check(bool fast, const Settings& settings);
    int DrawSurvivor(int n);
    void ReportError(const QString& line, bool fast);

    CKRandom& m_random;
    CKNetSnapshot m_net;
    int64_t m_stepCount = 0;
    int64_t m_time = 0;
    // Step-local: some token count changed; nothing can happen; the run must end.
    bool m_moved = false;
    bool m_dead = true;
    bool m_done = false;
    QString m_log;
    std::vector<QString> m_errorLines;
    // The one transition the next step may fire, or -1 for the usual step.
    std::atomic<int> m_keepOnly{-1};
    std::vector<CKConnector*> m_firingInputArcs;
    std::vector<CKConnector*> m_firingOutputArcs;
    // The conflict round each site was last looked at in, so that a place many candidates share
    // is walked once a step.
    std::vector<uint32_t> m_siteRound;
    uint32_t m_round = 0;
};
