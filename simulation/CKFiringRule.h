// The token game's rule for one arc: when it keeps its transition from firing and whether it moves
// tokens. The firing step and the state-space analysis both ask these functions, so that the two
// can never disagree about which transitions are enabled.
//
// Values are taken in 64 bits: token counts and capacities from a damaged file may lie anywhere
// in the int range, and their difference must not overflow.
#pragma once

#include "model/CKConnector.h"

#include <cstdint>

namespace CKFiringRule {

// An input arc blocks when the place holds fewer tokens than its weight (normal and test arcs),
// or at least its weight (inhibitor arcs).
inline bool InputBlocks(int kind, int64_t held, int64_t weight)
{
    return kind == CKConnector::Inhibitor ? held >= weight : held < weight;
}

// An output arc blocks when the place has less room below its capacity than the arc's weight;
// an inhibitor arc out of a transition blocks while the place is over its capacity by at least
// the weight.
inline bool OutputBlocks(int kind, int64_t held, int64_t capacity, int64_t weight)
{
    const int64_t room = capacity - held;
    return kind == CKConnector::Inhibitor ? -room >= weight : room < weight;
}

// The token game plays only nets whose arcs all weigh at least 1: a weight of 0 or below (which
// only a damaged or hand-made file can hold) would let a transition create tokens from nothing.
inline bool WeightAllowed(int64_t weight)
{
    return weight >= 1;
}

// Only normal arcs take or give tokens; inhibitor and test arcs only look.
inline bool MovesTokens(int kind)
{
    return kind == CKConnector::Normal;
}

} // namespace CKFiringRule
