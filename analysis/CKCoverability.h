// Whether the net is bounded: a Karp-Miller coverability search. Whenever a marking covers one
// of its ancestors and holds more tokens somewhere, repeating the firings between the two can
// raise those places without limit; they are set to "many" (omega) and the search goes on.
//
// The token game caps every place at its capacity, so "unbounded" here means that repeating
// firings raises the place until only its capacity stops it: an omega place is taken to have
// room for every arc. Inhibitor arcs make the answer an approximation, as for any such search
// (a place that grows may later block the repetition itself).
#pragma once

#include "analysis/CKAnalysisNet.h"

#include <atomic>
#include <cstdint>
#include <optional>

class CKCoverability {
public:
    struct Result {
        std::optional<bool> bounded; // empty when the node limit or a cancel ended the search
        int unboundedPlace = -1;      // a place found unbounded, or -1
        uint64_t nodes = 0;
    };

    static Result Check(const CKAnalysisNet& net, uint64_t maxNodes, const std::atomic<bool>* cancel = nullptr);
};
