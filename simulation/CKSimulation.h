// The token game of one document, as the document and the views see it: switching the
// simulation on and off, the commands, the notifications, the status text and the run settings
// stored with the document.
//
// The work is done by its parts: CKFiringStep performs a step on a flat copy of the net
// (CKNetSnapshot), CKRunControl runs the worker thread and its modes, CKTokenAnimation moves the
// tokens along the arcs. This class ties them together: it publishes what a step did into the
// net objects and its own fields, and carries the worker's notifications to the interface thread.
//
// The engine reaches its document only through CKSimulationHost. Values that the worker changes
// while the interface thread reads them (mode, time, step count, settings) are RelaxedAtomic.
// The net objects, whose shared fields are atomic, receive the snapshot's state after every
// interactive step and when a run or the simulation ends; painting therefore never races with a
// step.
#pragma once

#include "model/CKPropertyValue.h"
#include "platform/CommandState.h"
#include "platform/Geometry.h"
#include "platform/RelaxedAtomic.h"
#include "simulation/CKFiringStep.h"
#include "simulation/CKNetSnapshot.h"
#include "simulation/CKNotifyChannel.h"
#include "simulation/CKRandom.h"
#include "simulation/CKRunControl.h"
#include "simulation/CKRunMeasures.h"
#include "simulation/CKSimulationSettings.h"
#include "simulation/CKStepHistory.h"
#include "simulation/CKTokenAnimation.h"
#include "simulation/SimulationIds.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class CArchive;
class CKConnector;
class CKPosition;
class CKSimulationHost;
class CKSimulationNotifier;
class CKTransition;

class CKSimulation {
public:
    using enum SimulationIds::Command;
    using enum SimulationIds::NotifyCode;
    using enum SimulationIds::Mode;

    // Points inside a step where a test may look or act, as if the interface thread did
    // something just then.
    enum class StepPoint {
        Consumed, // the tokens have been taken, before the animation
        Finished, // the step is complete, before it is published
    };

    static constexpr int StopTimeout = 10000;      // ms
    static constexpr int AnimationMinPeriod = 500; // ms; shorter periods do not animate
    static constexpr int FastStatusInterval = 50;  // ms between status updates of a fast run

    explicit CKSimulation(CKSimulationHost* document);
    virtual ~CKSimulation();
    CKSimulation(const CKSimulation&) = delete;
    CKSimulation& operator=(const CKSimulation&) = delete;

    // Switches the simulation on: snapshot, conflict analysis, start report, worker. A net with
    // an arc weight the firing rule does not allow is refused: the simulation stays off and the
    // output tab shows the one error line naming the arc.
    void Start();
    // Switches it off: ends the worker (waiting at most StopTimeout ms) and tells the listeners.
    void Stop();
    bool IsRunning() const { return m_running; }
    // Puts the net back to its initial marking and zeroes time and step count. A step still
    // finishing when the reset comes is dropped as a whole: its tokens, time and step count.
    void ResetNet();

    // One step of the token game on the snapshot. Returns false only when a stop request ended
    // the wait for the token animation; done tells the caller that a limit or a deadlock was met
    // (also when the net was refused and nothing was done).
    bool Step(bool fast, bool& done);

    // Fires this transition alone as one interactive step, while the simulation is on and idle
    // and its arcs allow it: the step keeps every rule, its time and its log, and the other
    // enabled transitions wait. False when refused.
    bool FireTransition(CKTransition* transition);

    // Goes back to the marking, time and step count from before the last single step or fired
    // transition, while the simulation is on and idle; false when there is none to go back to.
    bool StepBack();
    bool CanStepBack() const;
    // The steps of the current token game (interface thread).
    const CKStepHistory& History() const { return m_history; }

    // Commands 801..809 (800 is the document's); true when the id is one of them. The limits
    // take the value their edit sent; without one (type None) they stay.
    bool OnCommand(int id, const CKPropertyValue& value = CKPropertyValue());
    CommandState GetCommandState(int id) const;
    // Handles a notification on the interface thread.
    void OnNotify(int code);
    // "ONLINE S:%d T:%d ms" or "OFFLINE S:%d T:%d ms".
    QString StatusText() const;

    // Appends the step limit (808) and the time limit (809) and sends the status notification.
    void AppendProperties(PropertyList& values);
    // The 28-byte simulation block of the document file. Time and step count are stored as
    // 32-bit values, saturated when a run went past that range.
    void Serialize(CArchive& ar);

    // The run settings stored with the document; each may change at any time: the worker takes
    // the period at its next pause and the next animation, the limits at its next step.
    const CKSimulationSettings& Settings() const { return m_settings; }
    void SetSettings(const CKSimulationSettings& settings) { m_settings = settings; }
    // The run period (speed slider).
    int Period() const { return m_settings.period; }
    void SetPeriod(int period) { m_settings.period = period; }
    void SetSampleTime(int sampleTime) { m_settings.sampleTime = sampleTime; }
    void SetTimeLimit(int limit) { m_settings.timeLimit = limit; }
    void SetStepLimit(int limit) { m_settings.stepLimit = limit; }

    // The run mode (SimulationIds::Mode), the simulated time and the step count; safe to read
    // on any thread. Time and step count belong to the worker while the simulation is on, so
    // they are set only while off; false when refused.
    int Mode() const { return m_mode; }
    int64_t Time() const { return m_time; }
    int64_t StepCount() const { return m_stepCount; }
    bool SetTime(int64_t time);
    bool SetStepCount(int64_t steps);

    // What switching on took from the net (interface thread): the places and transitions in
    // the net's order, and the transitions that may compete for a place.
    const std::vector<CKPosition*>& Positions() const { return m_positions; }
    const std::vector<CKTransition*>& Transitions() const { return m_transitions; }
    const std::vector<CKTransition*>& ConflictCandidates() const { return m_conflictCandidates; }
    // The token animation's phase (CKTokenAnimation::State*), its number of frames and the frame
    // shown, and the arcs its tokens move along (interface thread).
    int AnimationState() const { return m_animationState; }
    int AnimationSteps() const { return m_animationSteps; }
    int AnimationCounter() const { return m_animationCounter; }
    const std::vector<CKConnector*>& FiringInputArcs() const { return m_firingInputArcs; }
    const std::vector<CKConnector*>& FiringOutputArcs() const { return m_firingOutputArcs; }

    // Arcs whose tokens travel in the current animation state (interface thread only); empty
    // when no token moves.
    const std::vector<CKConnector*>& MovingTokenArcs() const;

    // The main window that receives the notifications; taken from CKSimulationNotifier at
    // construction, replaceable for tests.
    void SetNotifier(CKSimulationNotifier* notifier) { m_mainWindow = notifier; }
    CKSimulationNotifier* GetNotifier() const { return m_mainWindow; }

    // Seeds the random generator that resolves conflicts and draws delays, to repeat a run.
    void Seed(uint64_t seed) { m_random.Seed(seed); }

    // The measures of the run since the simulation was switched on or the net reset, as handed
    // over after the last interactive step, the last status update of a fast run shown in a
    // window, or the end of a fast run. Safe to call on any thread.
    CKRunMeasures::Values GetMeasures() const;
    // Whether steps are measured (on unless switched off); changed only while off.
    void SetMeasuring(bool on) { m_measuring = on; }

    // A copy of the log that is safe to take while the worker may be writing the log.
    QString GetLog() const;
    // Error lines of the last step (each also shown alone by a fast step); empty when none.
    QString GetErrorLines() const;

    // For tests: called on the stepping thread at the points of every step, and with the
    // length of every pause of run mode before the worker waits.
    void SetStepHook(std::function<void(StepPoint)> hook) { m_stepHook = std::move(hook); }
    void SetPauseHook(std::function<void(int)> hook) { m_run.SetPauseHook(std::move(hook)); }
    // For tests of views and tools: marks the simulation on or off without a snapshot or worker.
    void SetRunningForTests(bool running) { m_running = running; }
    // Puts the token animation into a phase with tokens travelling along the given input arcs, for
    // tests and benchmarks that paint frames without a worker.
    void SetAnimationForTests(int state, std::vector<CKConnector*> inputArcs)
    {
        m_animationState = state;
        m_firingInputArcs = std::move(inputArcs);
    }
    const CKTokenAnimation& Animation() const { return m_animation; }
    const CKRunControl& RunControl() const { return m_run; }
    CKRunControl& RunControl() { return m_run; }

    // Number of simulations whose token animation is in progress, and whether the shared
    // animation timer exists (interface thread only).
    static int AnimatedSimulationCount() { return CKTokenAnimation::AnimatedCount(); }
    static bool AnimationTimerActive() { return CKTokenAnimation::TimerActive(); }

private:
    // Fields, in the order of the engine's data model.
    bool m_running = false;
    CKSimulationHost* m_document;
    RelaxedAtomic<int> m_mode = ModeIdle;
    RelaxedAtomic<int64_t> m_time = 0;
    RelaxedAtomic<int64_t> m_stepCount = 0;
    RelaxedAtomic<int> m_animationState = CKTokenAnimation::StateNone;
    int m_animationSteps = 0;
    int m_animationCounter = 0;
    CKSimulationSettings m_settings;
    QString m_log;
    std::vector<CKPosition*> m_positions;
    std::vector<CKTransition*> m_transitions;
    std::vector<CKTransition*> m_conflictCandidates;
    // The arcs the token animation moves along (interface thread); the step hands its firing
    // arcs over when the animation starts.
    std::vector<CKConnector*> m_firingInputArcs;
    std::vector<CKConnector*> m_firingOutputArcs;
    CKSimulationNotifier* m_mainWindow = nullptr;

    // What Publish hands over besides the step count and time.
    enum PublishParts { PublishClock = 0, PublishMarking = 1, PublishLog = 2 };

    // Checks the net, builds the snapshot and takes the marking, time and step count; false,
    // with the error line as the log, when the net is refused.
    bool Prepare();
    // Stop without telling the document: ends the animation and the worker.
    void EndWorker();
    // The step's worker-side callbacks.
    void FastRunStarted();
    void FastRunLeft();
    // Takes the marking of a reset that came in since the last step.
    void TakePendingReset();
    // Hands the step's results over to the fields and objects the interface thread reads;
    // false, handing nothing, when a reset came in since the step began.
    bool Publish(int parts);
    void CallHook(StepPoint point);
    void PublishMeasures();

    // Sends a notification to the main window and waits until the interface thread handled it,
    // unless the simulation is being stopped. Without a main window nothing is sent.
    void Notify(int code);
    void SendFastStatus();
    bool AnimationWanted() const;
    static int IntOr(const CKPropertyValue& value, int current);
    void Redraw();
    void UpdateArea(const Rect& rect);

    // Saves the state before a single step for stepping back (interface thread, worker idle).
    void SaveBeforeStep();
    // Records the step just shown in the history: the transitions whose enabled flag survived
    // fired in it.
    void RecordStep();

    CKStepHistory m_history;
    CKRandom m_random;
    CKFiringStep m_step;
    CKTokenAnimation m_animation;
    CKRunControl m_run;
    std::unique_ptr<CKNotifyChannel> m_channel;
    // Whether the snapshot holds the current net (built by Start, dropped by Stop).
    bool m_built = false;
    mutable std::mutex m_logMutex;
    QString m_errorLines;
    // Held while the step's results are published and while the net is reset, so that a reset
    // and a step finishing at the same moment never mix.
    std::mutex m_publishMutex;
    std::atomic<bool> m_resetPending{false};
    CKNetSnapshot::Marking m_resetMarking;
    std::atomic<bool> m_fastStatusPending{false};
    std::chrono::steady_clock::time_point m_lastFastStatus;
    std::function<void(StepPoint)> m_stepHook;
    // Recorded by the stepping thread; the copy handed over is read under its own lock.
    bool m_measuring = true;
    CKRunMeasures m_measures;
    mutable std::mutex m_measuresMutex;
    CKRunMeasures::Values m_publishedMeasures;
};
