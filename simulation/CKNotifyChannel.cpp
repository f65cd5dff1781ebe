// Queued calls to the interface thread with a closable wait.
#include "simulation/CKNotifyChannel.h"

#include <QCoreApplication>
#include <QThread>

CKNotifyChannel::CKNotifyChannel() = default;

bool CKNotifyChannel::OnInterfaceThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

bool CKNotifyChannel::Call(const std::function<void()>& call)
{
    if (OnInterfaceThread()) {
        call();
        return true;
    }
    std::unique_lock lock(m_mutex);
    if (!m_open)
        return false;
    const uint64_t generation = m_generation;
    const uint64_t ticket = ++m_posted;
    QMetaObject::invokeMethod(
        &m_context,
        [this, call, generation, ticket]() {
            {
                std::lock_guard guard(m_mutex);
                if (!m_open || generation != m_generation)
                    return;
            }
            call();
            {
                std::lock_guard guard(m_mutex);
                if (ticket > m_handled)
                    m_handled = ticket;
            }
            m_condition.notify_all();
        },
        Qt::QueuedConnection);
    m_condition.wait(lock, [&]() { return !m_open || generation != m_generation || m_handled >= ticket; });
    return m_handled >= ticket && generation == m_generation;
}

void CKNotifyChannel::Post(const std::function<void()>& call)
{
    if (OnInterfaceThread()) {
        call();
        return;
    }
    uint64_t generation;
    {
        std::lock_guard lock(m_mutex);
        if (!m_open)
            return;
        generation = m_generation;
    }
    QMetaObject::invokeMethod(
        &m_context,
        [this, call, generation]() {
            {
                std::lock_guard guard(m_mutex);
                if (!m_open || generation != m_generation)
                    return;
            }
            call();
        },
        Qt::QueuedConnection);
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
    }
    m_condition.notify_all();
}
