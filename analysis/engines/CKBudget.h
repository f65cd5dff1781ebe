// The limits of one engine run: a deadline, a number of bytes and a cancel flag. Engines ask
// Exhausted() now and then (every few thousand states) and give up with an unknown answer.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

struct CKBudget {
    using Clock = std::chrono::steady_clock;

    Clock::time_point deadline = Clock::time_point::max();
    uint64_t maxBytes = UINT64_MAX;
    const std::atomic<bool>* cancel = nullptr;

    static CKBudget For(double seconds, uint64_t maxBytes = UINT64_MAX)
    {
        CKBudget budget;
        budget.deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(seconds));
        budget.maxBytes = maxBytes;
        return budget;
    }
    bool TimeUp() const
    {
        return Clock::now() >= deadline || (cancel && cancel->load(std::memory_order_relaxed));
    }
    bool OverMemory(uint64_t bytes) const { return bytes > maxBytes; }
    double SecondsLeft() const
    {
        return std::chrono::duration<double>(deadline - Clock::now()).count();
    }
};
