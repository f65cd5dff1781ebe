// The net's incidence matrix and its minimal semi-positive invariants, by the Farkas algorithm.
//
// A P-invariant weights the places so that no firing changes the weighted token sum; a
// T-invariant counts firings of the transitions that together leave every marking unchanged.
// Only normal arcs move tokens, so only they enter the matrix. The number of minimal invariants
// can grow exponentially with the net: caps on the rows the algorithm keeps, on the memory they
// take and on its time end the search with the invariants found so far, marked incomplete.
// Products that would overflow 64 bits are dropped, which also marks the result incomplete.
#pragma once

#include "analysis/CKAnalysisNet.h"

#include <atomic>
#include <cstdint>
#include <vector>

class CKInvariants {
public:
    // One invariant: indexes (places or transitions) with positive weights, by ascending index.
    using Invariant = std::vector<std::pair<int, int64_t>>;

    struct Limits {
        size_t maxRows = 20000;
        int64_t maxMilliseconds = 5000;
        const std::atomic<bool>* cancel = nullptr;
        // The memory the rows under work and the invariants found may take together, beyond
        // the rows of the matrix as given.
        size_t maxBytes = size_t(32) << 20;
    };

    struct Result {
        std::vector<Invariant> invariants;
        bool complete = true;
    };

    // Incidence matrix, row per place, column per transition: tokens the transition's firing
    // adds to the place (negative when it takes them).
    static std::vector<std::vector<int64_t>> Incidence(const CKAnalysisNet& net);

    // Minimal semi-positive solutions y of y * matrix = 0, y indexing the rows.
    static Result Solve(const std::vector<std::vector<int64_t>>& matrix, size_t columns, const Limits& limits);

    static Result PlaceInvariants(const CKAnalysisNet& net, const Limits& limits);
    static Result TransitionInvariants(const CKAnalysisNet& net, const Limits& limits);

    // For each of `count` indexes, whether some invariant of the result gives it a weight: the
    // places P-invariants keep bounded, which the coverability search need not compare.
    static std::vector<bool> Covered(const Result& result, int count);
};
