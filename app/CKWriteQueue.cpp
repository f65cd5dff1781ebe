/*
 * Passes jobs to a single worker through a deque under a mutex, with one condition variable for
 * both new work and idleness.
 */
#include "app/CKWriteQueue.h"

#include <utility>

// m_thread is declared last, so the members Run uses exist before the worker starts.
CKWriteQueue::CKWriteQueue() : m_thread([this] { Run(); }) {}

CKWriteQueue::~CKWriteQueue()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void CKWriteQueue::Post(std::function<void()> job)
{
    {
        const std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_changed.notify_all();
}

void CKWriteQueue::WaitUntilIdle()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_jobs.empty() && !m_busy; });
}

void CKWriteQueue::Run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return !m_jobs.empty() || m_stopping; });
        if (m_jobs.empty())
            return; // stopping with nothing left
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        m_busy = true;
        // The mutex is free while the job runs, so Post does not wait for it; m_busy keeps
        // WaitUntilIdle from taking the empty deque for idle.
        lock.unlock();
        job();
        lock.lock();
        m_busy = false;
        m_changed.notify_all();
    }
}
