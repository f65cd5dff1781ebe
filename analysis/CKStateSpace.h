// Explicit, breadth-first exploration of every marking reachable from the initial one, firing
// one transition at a time, and what its reachability graph answers. Markings are packed into
// words, each place in as many bits as the counts reached need (CKMarkingLayout), and kept in a
// CKMarkingStore; the search itself is CKStateSearch, and the graph's liveness, reversibility and
// deadlock sequences come from CKGraphAnalysis.
//
// A limit on states or memory, or a cancel request, ends the search early; the result then says
// it is incomplete and answers only what the explored part proves.
#pragma once

#include "analysis/CKAnalysisNet.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class CKStateSpace {
public:
    struct Options {
        uint64_t maxStates = 10'000'000;
        // Bytes the search may use; 0 picks half of the machine's memory.
        uint64_t maxMemory = 0;
        // Worker threads; 0 uses every core.
        int threads = 0;
        // Deadlocks kept with their markings and firing sequences (all are counted).
        int maxDeadlocks = 20;
        // Set from another thread to stop the search; it then ends as incomplete.
        const std::atomic<bool>* cancel = nullptr;
        // Called on the searching thread now and then with the states and edges found so far.
        std::function<void(uint64_t states, uint64_t edges)> progress;
    };

    enum class Stop { None, StateLimit, MemoryLimit, Cancelled };

    struct Deadlock {
        std::vector<int64_t> marking;
        std::vector<int> trace; // transitions fired from the initial marking, a shortest sequence
    };

    struct Result {
        uint64_t states = 0;
        uint64_t edges = 0;
        bool complete = false;
        Stop stop = Stop::None;
        int placeBits = 0; // bits a count of a place that gains tokens took at the end
        uint64_t memoryBytes = 0; // peak estimate of the search's own data
        double searchSeconds = 0;    // exploring the markings
        double componentSeconds = 0; // the component analysis of the graph
        uint64_t deadlockCount = 0;
        std::vector<Deadlock> deadlocks; // the first ones found, nearest to the initial marking first
        std::vector<int64_t> maxTokensInPlace;
        int64_t maxTokensPerMarking = 0;
        std::vector<bool> fires; // per transition: fires in some explored marking
        // Read from the graph only when the search is complete.
        std::optional<bool> live;
        std::optional<bool> reversible;
        std::vector<bool> liveTransitions; // per transition, when complete
    };

    static Result Explore(const CKAnalysisNet& net, const Options& options);
};
