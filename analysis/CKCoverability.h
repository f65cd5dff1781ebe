// Whether the net is bounded: a Karp-Miller coverability search. Whenever a marking covers one
// of its ancestors and holds more tokens somewhere, the firings between the two may be repeated,
// raising those places on every round.
//
// The token game caps every place at its capacity (the largest one, 2147483647, included), and
// inhibitor arcs stop a firing once a place holds enough, so a repetition goes on only as long as
// every firing in it still finds room below the capacities and below its inhibitor arcs. The
// search works out exactly how many rounds that is: the counts only grow from round to round, so
// each such condition allows a number of rounds found by one division. A place is reported
// unbounded only when the rounds give more distinct markings than `markingsBeyond` (a state
// search held to that many markings could never finish); "unbounded" thus means that repeating
// firings raises the place until only its capacity stops it, past that many markings. A shorter
// repetition is no proof of anything, and the search goes on through it as through any marking,
// so a net held by small capacities is explored to the end and found bounded.
//
// Places held by a semi-positive P-invariant keep their weighted sum on every firing, so they
// are bounded, and a marking can only cover an ancestor that holds exactly its tokens on all of
// them: when the invariants hold every place the net is bounded without a search, and otherwise
// a new marking is compared only with the ancestors that agree with it on the held places.
#pragma once

#include "analysis/CKAnalysisNet.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

class CKCoverability {
public:
    struct Limits {
        uint64_t maxNodes = 200000;
        int64_t maxMilliseconds = 5000;
        // Bytes the visited markings may take; 0 for no limit beyond the nodes.
        uint64_t maxMemory = 0;
        // A place is unbounded when a repetition raising it gives more markings than this (the
        // state search's usual limit).
        uint64_t markingsBeyond = 10'000'000;
        const std::atomic<bool>* cancel = nullptr;
    };

    struct Result {
        std::optional<bool> bounded; // empty when a limit or a cancel ended the search
        int unboundedPlace = -1;     // a place found unbounded, or -1
        uint64_t nodes = 0;
    };

    // covered: per place, whether some semi-positive P-invariant holds it (empty: none known).
    static Result Check(const CKAnalysisNet& net, const Limits& limits, const std::vector<bool>& covered = {});
    static Result Check(const CKAnalysisNet& net, uint64_t maxNodes, const std::atomic<bool>* cancel = nullptr);
};
