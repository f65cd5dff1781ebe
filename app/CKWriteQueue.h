// One worker thread that runs file jobs in the order they were queued, so that the interface
// thread never waits for a disk. Built on the standard library's thread, mutex and condition
// variable, whose hand-over the thread sanitizer sees.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class CKWriteQueue {
public:
    CKWriteQueue();
    // Runs what is queued, then ends the worker.
    ~CKWriteQueue();
    CKWriteQueue(const CKWriteQueue&) = delete;
    CKWriteQueue& operator=(const CKWriteQueue&) = delete;

    void Post(std::function<void()> job);
    // Returns once every job posted so far has run.
    void WaitUntilIdle();

private:
    void Run();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_jobs;
    // Changed under the mutex; atomic as well, so that a look from either thread is always defined.
    std::atomic<bool> m_busy{false};
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
};
