// A fixed set of worker threads that run one body on every worker at a time and wait for all of
// them: started once for a whole search and reused for every phase of it, so that a search of
// many small steps does not pay for starting threads over and over.
//
// The calling thread takes part as worker 0. An exception thrown by a body on any worker is
// caught there and thrown again on the calling thread once all workers have finished.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

class CKWorkerPool {
public:
    // A pool of `threads` workers in all, the calling thread included; threads - 1 are started.
    explicit CKWorkerPool(int threads);
    ~CKWorkerPool();
    CKWorkerPool(const CKWorkerPool&) = delete;
    CKWorkerPool& operator=(const CKWorkerPool&) = delete;

    int Threads() const { return m_threads; }

    // Runs body(k) for k in [0, count) with count clamped to [1, Threads()], k = 0 on the calling
    // thread, and returns when every one has finished.
    template <class Body>
    void Run(Body&& body, int count = 0)
    {
        if (count <= 0 || count > m_threads)
            count = m_threads;
        if (count == 1) {
            body(0);
            return;
        }
        using Plain = std::remove_reference_t<Body>;
        Dispatch([](void* context, int k) { (*static_cast<Plain*>(context))(k); }, &body, count);
    }

private:
    void Dispatch(void (*call)(void*, int), void* context, int count);
    void Work(int k);

    const int m_threads;
    std::vector<std::thread> m_workers;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    // Everything below is guarded by m_mutex. The generation moves on once per task; a worker
    // runs the task when the generation moves past the one it saw.
    uint64_t m_generation = 0;
    int m_pending = 0; // workers still running the task, the calling thread not counted
    bool m_stop = false;
    void (*m_call)(void*, int) = nullptr;
    void* m_context = nullptr;
    int m_count = 0;
    std::exception_ptr m_error; // guarded by m_mutex
};
