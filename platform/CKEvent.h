// An auto-reset event: Set wakes one wait, which consumes the signal.
//
// The simulation's worker waits for one of two events at a time (stop or command, stop or
// animation done), so every event shares one process-wide mutex and condition variable, which
// lets WaitAny watch several events without polling. Events are signalled rarely (commands,
// animation ends, stop requests), so the shared wake-up costs nothing that matters; TryWait
// looks at the signal without locking when it is clear, for the run-fast loop.
#pragma once

#include <atomic>
#include <initializer_list>

class CKEvent {
public:
    static constexpr int Infinite = -1;
    static constexpr int TimedOut = -1;

    CKEvent() = default;
    CKEvent(const CKEvent&) = delete;
    CKEvent& operator=(const CKEvent&) = delete;

    void Set();
    void Reset();
    // Consumes the signal if it is set; never waits.
    bool TryWait();
    // Waits up to timeoutMs (Infinite: no limit); true when the signal was consumed.
    bool Wait(int timeoutMs = Infinite);
    // Waits until one of the events is signalled and consumes that one signal (the first in
    // list order when several are). Returns its position in the list, or TimedOut.
    static int WaitAny(std::initializer_list<CKEvent*> events, int timeoutMs = Infinite);

private:
    std::atomic<bool> m_signalled{false};
};
