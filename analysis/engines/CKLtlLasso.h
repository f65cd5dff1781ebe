// The value of an LTL path formula on one lasso of markings: positions 0 .. n-1, after which the
// path goes on at position loopStart and repeats the loop forever. The LTL engine reads its
// counterexamples with it before it reports them, so that a fault of the automaton or of the
// product search cannot become a wrong answer.
//
// The value of each subformula is computed at every position, innermost first; Until and
// Globally are the least and greatest fixpoints of their one-step unfoldings, found by sweeping
// the positions backwards until nothing changes (a few sweeps on a lasso).
#pragma once

#include "analysis/formula/CKFormula.h"

#include <cstdint>
#include <optional>
#include <vector>

class CKLtlLasso {
public:
    // Empty optional when the formula holds a quantifier or a bound (not a path formula), or the
    // lasso is malformed (no positions, loopStart out of range).
    static std::optional<bool> Holds(const CKFormula& path, const CKAnalysisNet& net,
                                     const std::vector<std::vector<int64_t>>& markings, int loopStart);
};
