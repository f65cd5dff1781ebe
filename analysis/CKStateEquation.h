// The state equation of a net as a linear program: every reachable marking is M = M0 + C x for
// a vector x >= 0 of firing counts (C the incidence matrix of the normal arcs), with M >= 0 and
// every count within its place's capacity. Markings that no such x gives are unreachable, so an
// infeasible program proves that no reachable marking meets a set of constraints, and the
// program's maximum bounds a sum of token counts. The program is an over-approximation: it
// ignores the order of firings, inhibitor and test arcs (which move no tokens) and whether a
// transition ever finds the tokens it needs.
//
// GLPK solves the programs, silently and within a time limit. Each call builds and frees its own
// program, so one object may be asked from several threads at once (GLPK keeps its state per
// thread; a GLPK built without that is called by one thread at a time).
#pragma once

#include "analysis/CKAnalysisNet.h"
#include "analysis/CKInvariants.h"
#include "analysis/CKSparseMatrix.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

class CKStateEquation {
public:
    explicit CKStateEquation(const CKAnalysisNet& net);

    // One linear constraint over the marking: sum coeff[i] * M(place[i])  (<=|>=|==)  bound.
    struct Constraint {
        std::vector<std::pair<int, int64_t>> terms;
        enum Sense { LessEqual, GreaterEqual, Equal } sense = LessEqual;
        int64_t bound = 0;
    };
    enum class Answer { Infeasible, Feasible, Unknown };

    // Whether some marking M = M0 + C x with x >= 0 and M >= 0 meets every constraint.
    // Infeasible proves that no reachable marking meets them. The program is solved over the
    // reals, then, when the net is small enough for that to be cheap, over integer firing counts.
    Answer Check(const std::vector<Constraint>& conjunction, double timeLimitSeconds) const;

    // Check's answer, and whether it was decided over integer firing counts (an integer
    // Infeasible is stronger than a real one; a real Feasible may still be integer-infeasible).
    struct Verdict {
        Answer answer = Answer::Unknown;
        bool integer = false;
    };
    Verdict CheckDetailed(const std::vector<Constraint>& conjunction, double timeLimitSeconds) const;

    // An upper bound of sum M(p) over the places (with repeats) over all markings of the state
    // equation: floor of the program's maximum, or nullopt when unbounded/unknown.
    std::optional<int64_t> UpperBound(const std::vector<int>& places, double timeLimitSeconds) const;

    // A cheaper bound of the same sum from semi-positive P-invariants (y * M = y * M0 on every
    // reachable marking): the least over the invariants that weigh every place of the sum;
    // nullopt when none does.
    std::optional<int64_t> InvariantBound(const std::vector<CKInvariants::Invariant>& invariants,
                                          const std::vector<int>& places) const;

    // The most transitions for which Check also solves the integer program.
    static constexpr int kIntegerTransitions = 500;

private:
    struct Program;

    // The most tokens place p can ever hold: its capacity, or its initial count when that is
    // higher (a place above its capacity only refuses further tokens); nullopt for the largest
    // capacity, which never limits a run.
    std::optional<int64_t> Ceiling(int p) const;

    CKSparseMatrix m_incidence; // row per place, column per transition
    std::vector<int64_t> m_initial;
    std::vector<int64_t> m_capacity;
};
