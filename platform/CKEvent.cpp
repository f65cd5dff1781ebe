// Auto-reset events on one shared mutex and condition variable.
#include "platform/CKEvent.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

std::mutex& EventMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::condition_variable& EventCondition()
{
    static std::condition_variable condition;
    return condition;
}

} // namespace

void CKEvent::Set()
{
    {
        // The lock keeps the store from falling between a waiter's check and its sleep, where the
        // wake-up would be lost.
        std::lock_guard lock(EventMutex());
        m_signalled.store(true, std::memory_order_relaxed);
    }
    // Waiters for different events share this condition, so waking just one could pick a thread
    // that waits for another event.
    EventCondition().notify_all();
}

void CKEvent::Reset()
{
    std::lock_guard lock(EventMutex());
    m_signalled.store(false, std::memory_order_relaxed);
}

bool CKEvent::TryWait()
{
    if (!m_signalled.load(std::memory_order_relaxed))
        return false;
    std::lock_guard lock(EventMutex());
    // Another thread may have consumed the signal since the unlocked look, so the exchange
    // decides.
    return m_signalled.exchange(false, std::memory_order_relaxed);
}

bool CKEvent::Wait(int timeoutMs)
{
    return WaitAny({this}, timeoutMs) == 0;
}

int CKEvent::WaitAny(std::initializer_list<CKEvent*> events, int timeoutMs)
{
    // With both events of a two-event list set, this returns 0 and leaves the second set for a
    // later wait.
    auto consume = [&events]() {
        int index = 0;
        for (CKEvent* event : events) {
            if (event->m_signalled.exchange(false, std::memory_order_relaxed))
                return index;
            ++index;
        }
        return int(TimedOut);
    };
    std::unique_lock lock(EventMutex());
    int found = TimedOut;
    auto ready = [&]() { return (found = consume()) != TimedOut; };
    if (timeoutMs < 0)
        EventCondition().wait(lock, ready);
    else
        EventCondition().wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
    return found;
}
