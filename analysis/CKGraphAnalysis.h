// What the reachability graph answers once the search is complete: shortest firing paths to
// chosen states (the deadlocks), and liveness and reversibility from the graph's strongly
// connected components. State 0 is the initial marking.
//
// The graph stores no transitions, so the analysis asks the caller which transitions are enabled
// in a state, and which fire anywhere at all.
#pragma once

#include "analysis/CKReachabilityGraph.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class CKWorkerPool;

class CKGraphAnalysis {
public:
    // Whether a transition is enabled in a state.
    using Enabled = std::function<bool(uint32_t state, int transition)>;

    struct Liveness {
        std::optional<bool> live;
        std::optional<bool> reversible;
        std::vector<bool> liveTransitions; // per transition
    };

    // Work runs on the pool's workers; a set cancel flag ends it early.
    CKGraphAnalysis(const CKReachabilityGraph& graph, CKWorkerPool& pool,
                    const std::atomic<bool>* cancel = nullptr);

    // The states whose rows hold no edge, in order; on a complete graph, the deadlocks.
    std::vector<uint32_t> DeadStates() const;

    // For each target, the states along a shortest path from state 0 to it, both ends included:
    // where several are shortest, the one through the lowest-numbered states found first. Empty
    // for a target state 0 does not reach.
    std::vector<std::vector<uint32_t>> ShortestPaths(const std::vector<uint32_t>& targets);

    // Liveness and reversibility of a complete graph. `fires` tells per transition whether it
    // fires anywhere. False when cancelled or when the graph has no states: then nothing is
    // answered.
    bool Components(int transitions, const std::vector<bool>& fires, const Enabled& enabled, Liveness& out);

    // The most room the analysis took at once beside the graph, in bytes.
    uint64_t ExtraBytes() const { return m_extraBytes; }

private:
    bool Cancelled() const { return m_cancel && m_cancel->load(std::memory_order_relaxed); }
    bool LeadsBack(std::vector<uint64_t>& leadsBack, uint32_t& reached);
    bool SweepOpen(std::vector<uint64_t>& leadsBack, uint32_t& reached);
    bool Backward(std::vector<uint64_t>& leadsBack, uint32_t& reached);
    template <class Index>
    bool BackwardOver(std::vector<uint64_t>& leadsBack, uint32_t& reached, uint64_t edges);
    bool Tarjan(int transitions, const Enabled& enabled, const std::vector<uint64_t>& skip, Liveness& out);
    void Taking(uint64_t bytes) { m_extraBytes = std::max(m_extraBytes, bytes); }

    const CKReachabilityGraph& m_graph;
    CKWorkerPool& m_pool;
    const std::atomic<bool>* m_cancel;
    int m_threads;
    uint64_t m_extraBytes = 0;
};
