// The net's incidence matrix and its minimal semi-positive invariants, by the Farkas algorithm.
//
// A P-invariant weights the places so that no firing changes the weighted token sum; a
// T-invariant counts firings of the transitions that together leave every marking unchanged.
// Only normal arcs move tokens, so only they enter the matrix. The number of minimal invariants
// can grow exponentially with the net: caps on the rows the algorithm keeps, on the memory they
// take and on its time end the search with the invariants found so far, marked incomplete.
// Products that would overflow 64 bits are dropped, which also marks the result incomplete.
//
// The matrix and the rows under work are sparse: a net's incidence matrix has about as many
// entries as the net has arcs, while a dense one would take places times transitions. Every row
// the search builds is counted against the memory cap before it is kept, and the search never
// runs out of memory: past the cap it stops with what it has.
#pragma once

#include "analysis/CKAnalysisNet.h"
#include "analysis/CKSparseMatrix.h"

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
        // the rows of the matrix as given (which take room in proportion to its entries).
        size_t maxBytes = size_t(32) << 20;
    };

    struct Result {
        std::vector<Invariant> invariants;
        bool complete = true;
        // The most the search held at once beyond what the cap leaves out, as it counts memory
        // against maxBytes: never more than that.
        size_t peakBytes = 0;
    };

    // Incidence matrix, row per place, column per transition: tokens the transition's firing
    // adds to the place (negative when it takes them). Built from the arcs.
    static CKSparseMatrix Incidence(const CKAnalysisNet& net);
    // The same with a row per transition and a column per place.
    static CKSparseMatrix TransitionIncidence(const CKAnalysisNet& net);

    // Minimal semi-positive solutions y of y * matrix = 0, y indexing the rows.
    static Result Solve(const CKSparseMatrix& matrix, const Limits& limits);

    static Result PlaceInvariants(const CKAnalysisNet& net, const Limits& limits);
    static Result TransitionInvariants(const CKAnalysisNet& net, const Limits& limits);

    // For each of `count` indexes, whether some invariant of the result gives it a weight: the
    // places P-invariants keep bounded, which the coverability search need not compare.
    static std::vector<bool> Covered(const Result& result, int count);

    // The memory the invariants of a result take, as the caps count it.
    static size_t Bytes(const Result& result);
};
