// The workers wait for the next task on a condition variable; the task and its progress are
// kept under one mutex.
#include "analysis/CKWorkerPool.h"


// A count below 1 becomes 1, which starts no thread and leaves all work to the caller.
CKWorkerPool::CKWorkerPool(int threads) : m_threads(threads < 1 ? 1 : threads)
{
    m_workers.reserve(size_t(m_threads - 1));
    try {
        for (int k = 1; k < m_threads; ++k)
            m_workers.emplace_back([this, k] { Work(k); });
    } catch (...) {
        // Threads could not be started (no memory for a stack): the ones running stop again.
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        // The destructor does not run for an object whose constructor throws, and destroying a
        // thread that is still joinable would end the program, so the started ones are joined
        // here.
        m_wake.notify_all();
        for (std::thread& worker : m_workers)
            worker.join();
        throw;
    }
}

CKWorkerPool::~CKWorkerPool()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    for (std::thread& worker : m_workers)
        worker.join();
}

// Publishes one task under the mutex, runs share 0 itself and waits for the others. The fields
// hold a single task, so calls must not overlap.
void CKWorkerPool::Dispatch(void (*call)(void*, int), void* context, int count)
{
    {
        std::lock_guard lock(m_mutex);
        m_call = call;
        m_context = context;
        m_count = count;
        m_pending = count - 1;
        ++m_generation;
    }
    m_wake.notify_all();

    // An exception from the caller's own share is held back until the workers finish, because
    // context points to a body that may die when this frame unwinds. It takes precedence over a
    // worker's.
    std::exception_ptr own;
    try {
        call(context, 0);
    } catch (...) {
        own = std::current_exception();
    }
    std::exception_ptr error;
    {
        std::unique_lock lock(m_mutex);
        m_done.wait(lock, [this] { return m_pending == 0; });
        error = m_error;
        // Cleared so that the next task does not report this one's error.
        m_error = nullptr;
    }
    if (own)
        std::rethrow_exception(own);
    if (error)
        std::rethrow_exception(error);
}

void CKWorkerPool::Work(int k)
{
    uint64_t seen = 0;
    for (;;) {
        void (*call)(void*, int) = nullptr;
        void* context = nullptr;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [&] { return m_stop || m_generation != seen; });
            if (m_stop)
                return;
            seen = m_generation;
            // With 8 threads and a count of 3, m_pending is 2: workers 1 and 2 run, while 3 to 7
            // only note the generation and wait again, without touching m_pending.
            if (k >= m_count)
                continue;
            call = m_call;
            context = m_context;
        }
        std::exception_ptr error;
        try {
            call(context, k);
        } catch (...) {
            error = std::current_exception();
        }
        std::lock_guard lock(m_mutex);
        // Only the first error is kept; later ones from the same task are dropped.
        if (error && !m_error)
            m_error = error;
        if (--m_pending == 0)
            m_done.notify_all();
    }
}
