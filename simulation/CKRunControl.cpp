// The worker's loop over the run modes.
#include "simulation/CKRunControl.h"

#include "simulation/SimulationIds.h"

#include <algorithm>
#include <system_error>

using namespace SimulationIds;

CKRunControl::CKRunControl(RelaxedAtomic<int>& mode, const RelaxedAtomic<int>& period, Callbacks callbacks)
    : m_mode(mode), m_period(period), m_callbacks(std::move(callbacks))
{
}

CKRunControl::~CKRunControl()
{
    // Destroying a std::thread that is still joinable terminates the program.
    if (IsLaunched())
        End(CKEvent::Infinite);
}

bool CKRunControl::Launch()
{
    if (IsLaunched())
        return true;
    // The events must exist before the thread starts, because the worker waits on them at once.
    m_stopEvent = std::make_unique<CKEvent>();
    m_commandEvent = std::make_unique<CKEvent>();
    m_animationDoneEvent = std::make_unique<CKEvent>();
    m_workerExitedEvent = std::make_unique<CKEvent>();
    try {
        m_worker = std::thread(&CKRunControl::WorkerLoop, this);
    } catch (const std::system_error&) {
        CloseEvents();
        return false;
    }
    m_workerId = m_worker.get_id();
    return true;
}

void CKRunControl::End(int timeoutMs)
{
    if (!IsLaunched())
        return;
    m_stopEvent->Set();
    m_workerExitedEvent->Wait(timeoutMs);
    // The worker uses this object until it returns, so it is joined even when it overran the
    // bound above; every wait in it ends on the stop event, so only a step still computing can
    // hold it up, and that step finishes on its own.
    m_worker.join();
    m_workerId = std::thread::id();
    // Only after the join, since the worker uses these events without checking for null.
    CloseEvents();
}

void CKRunControl::CloseEvents()
{
    m_stopEvent.reset();
    m_commandEvent.reset();
    m_animationDoneEvent.reset();
    m_workerExitedEvent.reset();
}

void CKRunControl::Command(int mode)
{
    // The mode is written before the event is set: a worker woken first could still read idle, use
    // up the auto-reset event and miss the command.
    m_mode = mode;
    if (m_commandEvent)
        m_commandEvent->Set();
}

bool CKRunControl::WaitForAnimation()
{
    if (!m_stopEvent || !m_animationDoneEvent)
        return false;
    // WaitAny gives the position in the list: 0 is the stop, 1 the finished animation.
    return CKEvent::WaitAny({m_stopEvent.get(), m_animationDoneEvent.get()}) == 1;
}

void CKRunControl::AnimationDone()
{
    if (m_animationDoneEvent)
        m_animationDoneEvent->Set();
}

void CKRunControl::WorkerLoop()
{
    for (;;) {
        if (CKEvent::WaitAny({m_stopEvent.get(), m_commandEvent.get()}) != 1)
            break;
        bool keepGoing = true;
        // The mode is read on waking, so of two commands given in quick succession only the later
        // may be seen. A command for idle falls to the default and the worker waits again.
        switch (m_mode) {
        case ModeStep: {
            bool done = false;
            keepGoing = m_callbacks.step(false, done);
            m_mode = ModeIdle;
            break;
        }
        case ModeRun:
            keepGoing = RunLoop();
            break;
        case ModeRunFast:
            keepGoing = RunFastLoop();
            break;
        default:
            break;
        }
        if (!keepGoing)
            break;
    }
    // Reached on each way out of the loop, so End's bounded wait is released before it joins.
    m_workerExitedEvent->Set();
}

bool CKRunControl::RunLoop()
{
    for (;;) {
        // A period from a damaged file may be negative; that means no pause, not an endless one.
        const int pause = std::max(0, int(m_period));
        if (m_pauseHook)
            m_pauseHook(pause);
        // The pause is itself the wait for a stop, so a stop cuts it short. The auto-reset event
        // is used up by this wait; returning false is what carries the stop on to WorkerLoop.
        if (m_stopEvent->Wait(pause)) {
            m_mode = ModeIdle;
            return false;
        }
        bool done = false;
        if (!m_callbacks.step(false, done)) {
            m_mode = ModeIdle;
            return false;
        }
        if (done) {
            m_mode = ModeIdle;
            return true;
        }
        // A new mode is noticed only after a step. With a period of 500 ms and a command 100 ms
        // into the pause, the other 400 ms and one more step still pass. The command's event is
        // then still set, so WorkerLoop wakes at once and takes up the new mode.
        if (m_mode != ModeRun)
            return true;
    }
}

bool CKRunControl::RunFastLoop()
{
    if (m_callbacks.fastRunStarted)
        m_callbacks.fastRunStarted();
    for (;;) {
        // Without a pause there is nothing to wait on, so the stop is polled before each step.
        if (m_stopEvent->TryWait()) {
            m_mode = ModeIdle;
            return false;
        }
        bool done = false;
        if (!m_callbacks.step(true, done)) {
            m_mode = ModeIdle;
            return false;
        }
        if (done) {
            m_mode = ModeIdle;
            return true;
        }
        if (m_mode != ModeRunFast) {
            // Runs only when another mode was commanded, not when the run was done or stopped.
            if (m_callbacks.fastRunLeft)
                m_callbacks.fastRunLeft();
            return true;
        }
    }
}
