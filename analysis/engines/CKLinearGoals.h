// A state predicate as linear constraints for the state equation: a disjunction of conjunctions
// that every marking satisfying the predicate also satisfies. When the state equation finds
// every conjunction infeasible, no reachable marking satisfies the predicate.
//
// The disjunction may say more markings than the predicate does, never fewer: a fireable
// transition needs the tokens of its input and test arcs and room below its places' capacities,
// a disabled one lacks one of them. Where the disjunction would grow past its limit, a
// conjunct is left out (which only widens it), and a disjunction that still grows too far
// becomes "true", which refutes nothing.
#pragma once

#include "analysis/CKAnalysisNet.h"
#include "analysis/CKStateEquation.h"
#include "analysis/engines/CKBudget.h"
#include "analysis/formula/CKFormula.h"

#include <cstddef>
#include <vector>

class CKLinearGoals {
public:
    using Conjunction = std::vector<CKStateEquation::Constraint>;
    using Disjunction = std::vector<Conjunction>;

    // The most conjunctions a predicate becomes.
    static constexpr size_t kMaxConjunctions = 64;

    // The predicate (a state predicate) widened to a disjunction of at most maxConjunctions
    // conjunctions; an empty disjunction for a predicate no marking satisfies.
    static Disjunction Of(const CKAnalysisNet& net, const CKFormula& predicate,
                          size_t maxConjunctions = kMaxConjunctions);

    // Whether the state equation proves that no reachable marking satisfies the predicate,
    // each conjunction in its share of the time to the deadline.
    static bool Unreachable(const CKStateEquation& equation, const CKAnalysisNet& net, const CKFormula& predicate,
                            CKBudget::Clock::time_point deadline, size_t maxConjunctions = kMaxConjunctions);

    // The ways transition t can be disabled, one constraint on one place each: an input or test
    // arc lacks its tokens, an inhibitor arc sees too many, an output finds no room.
    static std::vector<CKStateEquation::Constraint> Blocking(const CKAnalysisNet& net, int t);

    // Whether the state equation's argument holds for the net: every count stays at zero or
    // above (a place with two input arcs to one transition may fall below).
    static bool Applies(const CKAnalysisNet& net);
};
