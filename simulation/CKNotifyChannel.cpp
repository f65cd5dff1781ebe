// Queued calls to the interface thread with a closable wait.
#include "simulation/CKNotifyChannel.h"

#include <QCoreApplication>
#include <QThread>

CKNotifyChannel::CKNotifyChannel() : m_receiver([this]() { Drain(); }) {}

bool CKNotifyChannel::OnInterfaceThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

void CKNotifyChannel::Queue(Pending pending)
{
    // Callers hold m_mutex here, since the interface thread's Drain takes from the same deque. One
    // Drain is requested per call; a Drain that finds the queue already emptied by an earlier one
    // just returns.
    m_queue.push_back(std::move(pending));
    QMetaObject::invokeMethod(&m_receiver, "Drain", Qt::QueuedConnection);
}

bool CKNotifyChannel::Call(const std::function<void()>& call)
{
    // Waiting here on the interface thread would block the thread that has to run Drain, so the
    // call runs directly, even while the channel is closed.
    if (OnInterfaceThread()) {
        call();
        return true;
    }
    std::unique_lock lock(m_mutex);
    if (!m_open)
        return false;
    const uint64_t generation = m_generation;
    const uint64_t ticket = ++m_posted;
    Queue({generation, ticket, call});
    // Two things end the wait: Drain raising m_handled to this ticket, or Close moving the
    // generation on, after which the ticket would not be reached because the queue was cleared.
    m_condition.wait(lock, [&]() { return generation != m_generation || m_handled >= ticket; });
    return generation == m_generation;
}

void CKNotifyChannel::Post(const std::function<void()>& call)
{
    if (OnInterfaceThread()) {
        call();
        return;
    }
    std::lock_guard lock(m_mutex);
    if (m_open)
        Queue({m_generation, 0, call});
}

void CKNotifyChannel::Drain()
{
    std::unique_lock lock(m_mutex);
    while (!m_queue.empty()) {
        // Moved out before the lock is released, because Close may clear the queue while the call
        // runs.
        Pending pending = std::move(m_queue.front());
        m_queue.pop_front();
        if (!m_open || pending.generation != m_generation)
            continue;
        // Run without the lock: the call may itself stop the simulation, which closes the channel.
        lock.unlock();
        pending.call();
        lock.lock();
        // Posted calls carry ticket 0 and so leave m_handled alone.
        if (pending.ticket > m_handled)
            m_handled = pending.ticket;
        m_condition.notify_all();
    }
}

void CKNotifyChannel::Open()
{
    std::lock_guard lock(m_mutex);
    ++m_generation;
    m_open = true;
}

void CKNotifyChannel::Close()
{
    {
        std::lock_guard lock(m_mutex);
        m_open = false;
        ++m_generation;
        m_queue.clear();
    }
    m_condition.notify_all();
}
