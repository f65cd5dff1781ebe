// The worker thread of a switched-on simulation and its run modes: idle, single step, run (a
// pause of the run period before every step) and run fast (steps back to back).
//
// The worker meets the interface thread through four auto-reset events (stop, command, animation
// done, worker exited) and the mode word; it performs the steps through the engine's callbacks.
#pragma once

#include "platform/CKEvent.h"
#include "platform/RelaxedAtomic.h"

#include <functional>
#include <memory>
#include <thread>

class CKRunControl {
public:
    struct Callbacks {
        // Performs one step; false when a stop request ended it (the worker then ends).
        std::function<bool(bool fast, bool& done)> step;
        // A fast run begins, and a fast run was left for another mode (not by its end).
        std::function<void()> fastRunStarted;
        std::function<void()> fastRunLeft;
    };

    // mode and period are the engine's fields; the interface thread writes them, the worker
    // reads them and sets the mode back to idle.
    CKRunControl(RelaxedAtomic<int>& mode, const RelaxedAtomic<int>& period, Callbacks callbacks);
    ~CKRunControl();
    CKRunControl(const CKRunControl&) = delete;
    CKRunControl& operator=(const CKRunControl&) = delete;

    // Creates the events and starts the worker, idle. False, with no events left, when the
    // thread could not be created.
    bool Launch();
    // Signals the stop event, waits up to timeoutMs for the worker to say it exited, then joins
    // it and closes the events. The caller must make sure that nothing the worker may be
    // waiting for depends on the calling thread.
    void End(int timeoutMs);
    bool IsLaunched() const { return m_worker.joinable(); }

    // Sets the mode and wakes the worker, which takes the then current mode.
    void Command(int mode);
    // Waits until the token animation is done or a stop is requested; true for the first.
    bool WaitForAnimation();
    // Lets a step waiting in WaitForAnimation continue.
    void AnimationDone();

    // Called by the worker with the length of every pause of run mode, just before it waits.
    // For tests, which check the run's rhythm without measuring time.
    void SetPauseHook(std::function<void(int)> hook) { m_pauseHook = std::move(hook); }

    std::thread m_worker;
    std::thread::id m_workerId; // default (no thread) while off
    std::unique_ptr<CKEvent> m_stopEvent;
    std::unique_ptr<CKEvent> m_commandEvent;
    std::unique_ptr<CKEvent> m_animationDoneEvent;
    std::unique_ptr<CKEvent> m_workerExitedEvent;

private:
    void WorkerLoop();
    // Modes 2 and 3; false when the worker must end.
    bool RunLoop();
    bool RunFastLoop();
    void CloseEvents();

    RelaxedAtomic<int>& m_mode;
    const RelaxedAtomic<int>& m_period;
    Callbacks m_callbacks;
    std::function<void(int)> m_pauseHook;
};
