// The workers wait for the next task briefly spinning, then asleep on a condition variable.
#include "analysis/CKWorkerPool.h"

namespace {

// Spins before sleeping: the phases of a search follow each other within microseconds, while a
// wake-up through the kernel costs several.
constexpr int kSpins = 256;

inline void Relax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

} // namespace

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
        m_generation.fetch_add(1, std::memory_order_release);
    }
    m_wake.notify_all();
    for (std::thread& worker : m_workers)
        worker.join();
}

void CKWorkerPool::Dispatch(void (*call)(void*, int), void* context, int count)
{
    m_call = call;
    m_context = context;
    m_count = count;
    m_pending.store(count - 1, std::memory_order_relaxed);
    {
        std::lock_guard lock(m_mutex);
        m_generation.fetch_add(1, std::memory_order_release);
    }
    m_wake.notify_all();

    std::exception_ptr own;
    try {
        call(context, 0);
    } catch (...) {
        own = std::current_exception();
    }
    for (int spin = 0; spin < kSpins && m_pending.load(std::memory_order_acquire) != 0; ++spin)
        Relax();
    std::exception_ptr error;
    {
        std::unique_lock lock(m_mutex);
        m_done.wait(lock, [this] { return m_pending.load(std::memory_order_acquire) == 0; });
        error = m_error;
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
        for (int spin = 0; spin < kSpins && m_generation.load(std::memory_order_acquire) == seen; ++spin)
            Relax();
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [&] { return m_stop || m_generation.load(std::memory_order_acquire) != seen; });
            if (m_stop)
                return;
            seen = m_generation.load(std::memory_order_acquire);
        }
        if (k >= m_count)
            continue;
        try {
            m_call(m_context, k);
        } catch (...) {
            std::lock_guard lock(m_mutex);
            if (!m_error)
                m_error = std::current_exception();
        }
        if (m_pending.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            std::lock_guard lock(m_mutex);
            m_done.notify_all();
        }
    }
}
