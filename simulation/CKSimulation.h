// The token game of one document: switching its simulation on and off, the firing step with its
// timing rules and log, the worker thread with its run modes, the token animation, the status
// text and the run settings stored with the document.
//
// The engine reaches its document only through CKSimulationHost. Values that the worker changes
// while the interface thread reads them (mode, time, step count, settings) are RelaxedAtomic.
// Steps work on a flat copy of the net (CKNetSnapshot) that is written back into the objects,
// whose shared fields are atomic, after every interactive step, at least every 50 ms of a fast
// run and when a run or the simulation ends; painting therefore never races with a step.
#pragma once

#include "platform/CKEvent.h"
#include "platform/CommandState.h"
#include "platform/Geometry.h"
#include "platform/RelaxedAtomic.h"
#include "model/CKPropertyValue.h"
#include "simulation/CKNetSnapshot.h"
#include "simulation/CKNotifyChannel.h"
#include "simulation/CKRandom.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class CArchive;
class CKConnector;
class CKPosition;
class CKSimulationHost;
class CKSimulationNotifier;
class CKTransition;

class CKSimulation : public CKRandom {
public:
    // Notification codes.
    enum NotifyCode { SIM_NOTIFY_REDRAW = 0, SIM_NOTIFY_ANIMATE = 1, SIM_NOTIFY_LOG = 2, SIM_NOTIFY_STATUS = 3 };
    // Run modes.
    enum Mode { ModeIdle = 0, ModeStep = 1, ModeRun = 2, ModeRunFast = 3 };
    // Command identifiers of the simulation's ribbon elements.
    enum Command {
        ID_SIM_SPEED = 800,
        ID_SIM_NONE = 801,
        ID_SIM_RESET = 802,
        ID_SIM_ONOFF = 803,
        ID_SIM_PAUSE = 804,
        ID_SIM_STEP = 805,
        ID_SIM_RUN = 806,
        ID_SIM_RUNFAST = 807,
        ID_SIM_STEPLIMIT = 808,
        ID_SIM_TIMELIMIT = 809,
    };
    static constexpr int AnimationTimerPeriod = 50;   // ms
    static constexpr int StopTimeout = 10000;         // ms
    static constexpr int AnimationMinPeriod = 500;    // ms; shorter periods do not animate
    static constexpr int FastStatusInterval = 50;     // ms between status updates of a fast run

    explicit CKSimulation(CKSimulationHost* document);
    virtual ~CKSimulation();
    CKSimulation(const CKSimulation&) = delete;
    CKSimulation& operator=(const CKSimulation&) = delete;

    // Switches the simulation on: snapshot, conflict analysis, start report, worker.
    void Start();
    // Switches it off: ends the worker (waiting at most StopTimeout ms) and tells the listeners.
    void Stop();
    bool IsRunning() const { return m_running; }
    // Puts the net back to its initial marking and zeroes time and step count.
    void ResetNet();

    // One step of the token game on the snapshot. Returns false only when a stop request ended
    // the wait for the token animation; done tells the caller that a limit or a deadlock was met.
    bool Step(bool fast, bool& done);

    // Commands 801..809 (800 is the document's); true when the id is one of them.
    bool OnCommand(int id);
    CommandState GetCommandState(int id) const;
    // Handles a notification on the interface thread.
    void OnNotify(int code);
    // "ONLINE S:%d T:%d ms" or "OFFLINE S:%d T:%d ms".
    QString StatusText() const;

    // Appends the step limit (808) and the time limit (809) and sends the status notification.
    void AppendProperties(PropertyList& values);
    // The 28-byte simulation block of the document file.
    void Serialize(CArchive& ar);

    // The main window that receives the notifications; taken from CKSimulationNotifier at
    // construction, replaceable for tests.
    void SetNotifier(CKSimulationNotifier* notifier) { m_mainWindow = notifier; }
    CKSimulationNotifier* GetNotifier() const { return m_mainWindow; }

    // A copy of m_log that is safe to take while the worker may be writing the log.
    QString GetLog() const;
    // Error lines of the last step (each also shown alone by a fast step); empty when none.
    const QString& GetErrorLines() const { return m_errorLines; }

    // Number of simulations whose token animation is in progress, and whether the shared
    // animation timer exists (interface thread only).
    static int AnimatedSimulationCount();
    static bool AnimationTimerActive();

    // Fields, in the order of the engine's data model.
    bool m_running = false;
    CKSimulationHost* m_document;
    RelaxedAtomic<int> m_mode = 0;
    RelaxedAtomic<int> m_period = 1000;
    RelaxedAtomic<int> m_time = 0;
    RelaxedAtomic<int> m_sampleTime = 1;
    RelaxedAtomic<int> m_stepCount = 0;
    std::thread m_worker;
    std::thread::id m_workerId;  // default (no thread) while off
    RelaxedAtomic<int> m_animationState = 0;
    int m_animationSteps = 0;
    int m_animationCounter = 0;
    RelaxedAtomic<int> m_timeLimit = 1000;
    RelaxedAtomic<int> m_stepLimit = 1000;
    QString m_log;
    std::vector<CKPosition*> m_positions;
    std::vector<CKTransition*> m_transitions;
    std::vector<CKTransition*> m_conflictCandidates;
    std::vector<CKConnector*> m_firingInputArcs;
    std::vector<CKConnector*> m_firingOutputArcs;
    std::unique_ptr<CKEvent> m_stopEvent;
    std::unique_ptr<CKEvent> m_commandEvent;
    std::unique_ptr<CKEvent> m_animationDoneEvent;
    std::unique_ptr<CKEvent> m_workerExitedEvent;
    CKSimulationNotifier* m_mainWindow = nullptr;

private:
    static void WorkerMain(CKSimulation* simulation);
    // Stop without telling the document: ends the animation and the worker, closes the events.
    void EndWorker();
    void WorkerLoop();
    // Modes 2 and 3; false when the worker must end.
    bool RunLoop();
    bool RunFastLoop();

    // The parts of a step, in order.
    void Enable(bool fast);
    void ResolveConflicts(bool fast);
    void ResolveSite(const CKNetSnapshot::Site& site, bool fast);
    void DropOverclaimed(bool fast);
    void Consume(bool fast, bool& moved, bool& dead);
    bool Animate();
    void Produce(bool fast, bool& moved, bool& dead);
    void ConsumeAndProduce(bool& moved, bool& dead);
    void NewRemainingTime(int t);
    void WaitStep(bool moved, bool& dead);
    void Check(bool fast, bool dead, bool& done);
    int DrawSurvivor(int n);
    void ReportError(const QString& line, bool fast);
    void AppendLog(const QString& line);
    void SendFastStatus();

    // Brings the snapshot up to date after ResetNet, and copies it into the net objects.
    void ReloadIfReset();
    void FlushNet();

    // Sends a notification to the main window and waits until the interface thread handled it,
    // unless the simulation is being stopped. Without a main window nothing is sent.
    void Notify(int code);
    bool AnimationPossible() const;
    int ReadRibbonInt(int id, int current) const;
    void Redraw();
    void UpdateArea(const Rect& rect);

    void AddToRegistry();
    void RemoveFromRegistry();
    void AnimationTick();
    void StartArcs(const std::vector<CKConnector*>& arcs, Rect& area);
    void AdvanceArcs(const std::vector<CKConnector*>& arcs, Rect& area);
    static void AnimationTimerProc();

    CKNetSnapshot m_net;
    bool m_built = false;
    std::unique_ptr<CKNotifyChannel> m_channel;
    mutable std::mutex m_logMutex;
    // Held while the net objects are written from the snapshot or reset.
    std::mutex m_flushMutex;
    std::atomic<bool> m_reloadPending{false};
    std::atomic<bool> m_fastStatusPending{false};
    std::chrono::steady_clock::time_point m_lastFastStatus;
    QString m_errorLines;
};
