// Whether the net is bounded: a Karp-Miller coverability search. Whenever a marking covers one
// of its ancestors and holds more tokens somewhere, the firings between the two may be repeated,
// raising those places on every round.
//
// The token game caps every place at its capacity, and inhibitor arcs stop a firing once a
// place holds enough, so a repetition goes on only as long as every firing in it still finds
// room below the capacities and below its inhibitor arcs. The largest capacity, 2147483647, is
// the one nets without capacities get (PNML import): it stands for no limit. A place is reported
// unbounded only when a repetition raises it and nothing but that largest capacity would ever
// stop it. A repetition that a real capacity or an inhibitor arc ends, however long, proves
// nothing: the search goes on through it as through any marking, so a net held by its
// capacities is never called unbounded (a search too large to finish leaves the answer open).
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
