// Checks a firing sequence before it is shown: it is fired from the initial marking with the
// token game's rule (each transition must be enabled where it fires), and the marking it ends in
// must be the one the answer claims.
#pragma once

#include "analysis/CKAnalysisNet.h"
#include "analysis/formula/CKFormula.h"

#include <cstdint>
#include <optional>
#include <vector>

class CKWitness {
public:
    // The marking the sequence ends in; empty when some transition is not enabled where it fires
    // (or is no transition of the net).
    static std::optional<std::vector<int64_t>> Replay(const CKAnalysisNet& net, const std::vector<int>& trace);
    // The sequence fires and ends in a marking that satisfies the state predicate.
    static bool Reaches(const CKAnalysisNet& net, const std::vector<int>& trace, const CKFormula& predicate);
    // The sequence fires and ends in a marking where the places sum to the value.
    static bool ReachesSum(const CKAnalysisNet& net, const std::vector<int>& trace, const std::vector<int>& places,
                           int64_t value);
};
