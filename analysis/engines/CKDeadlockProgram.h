// Whether the state equation allows a deadlock: a marking M = M0 + C x (x >= 0) in which every
// transition is disabled, each by one of its arcs. Which arc blocks is a choice per transition,
// written as binary variables (one per distinct blocking condition, shared by the transitions
// it blocks), so that the program stays as large as the net instead of growing with the
// product of the choices. A condition "M(p) < w" needs an upper bound of M(p) for its switch;
// a transition with such a condition on a place without a known bound is left free (as if it
// could always be disabled), which only widens the program. An infeasible program proves that
// no reachable marking is a deadlock.
//
// GLPK solves the program, silently and within a time limit, on the calling thread's own
// GLPK state.
#pragma once

#include "analysis/CKAnalysisNet.h"

#include <cstdint>
#include <optional>
#include <vector>

class CKDeadlockProgram {
public:
    // ceilings: per place, a bound no reachable marking exceeds, where one is known.
    CKDeadlockProgram(const CKAnalysisNet& net, std::vector<std::optional<int64_t>> ceilings);

    // Infeasible: no deadlock is reachable. Unknown covers "feasible" and "out of time".
    enum class Answer { Infeasible, Unknown };
    Answer Check(double seconds) const;

private:
    const CKAnalysisNet& m_net;
    std::vector<std::optional<int64_t>> m_ceilings;
};
