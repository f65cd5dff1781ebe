// Carries calls from a simulation's worker over to the interface thread.
//
// A synchronous call waits until the interface thread ran it, but gives up at once when the
// channel is closed: Stop closes the channel before it waits for the worker, so a worker blocked
// in a notification never holds up Stop (which itself blocks the interface thread). Calls still
// queued when the channel closes are dropped unrun, also when the channel is destroyed.
#pragma once

#include "simulation/CKNotifyReceiver.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

class CKNotifyChannel {
public:
    CKNotifyChannel();

    // Whether the caller is on the interface thread (also true when no application exists).
    static bool OnInterfaceThread();

    // Runs the call on the interface thread and waits for it; runs it directly when already
    // there. False when the channel was closed before the call ran.
    bool Call(const std::function<void()>& call);
    // Queues the call for the interface thread without waiting.
    void Post(const std::function<void()>& call);

    // Accepts calls again (a new run); calls queued before are still dropped.
    void Open();
    // Drops every queued call and releases a waiting caller.
    void Close();

private:
    struct Pending {
        uint64_t generation;
        uint64_t ticket; // 0 for calls nobody waits for
        std::function<void()> call;
    };
    // Runs the queued calls of the current generation (interface thread).
    void Drain();
    void Queue(Pending pending);

    CKNotifyReceiver m_receiver;
    std::deque<Pending> m_queue;
    std::mutex m_mutex;
    std::condition_variable m_condition;
    uint64_t m_generation = 0;
    bool m_open = true;
    uint64_t m_posted = 0;
    uint64_t m_handled = 0;
};
