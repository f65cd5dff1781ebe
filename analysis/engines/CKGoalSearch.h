// The explicit search for a CKSearchGoals: breadth first, with stubborn sets where asked, in the
// narrowest cells the counts fit (one byte a place, then two, then four: a count that outgrows
// its cells starts the search again, keeping what the narrower one found). A random walk is the
// second strategy: it can only find goals and larger sums, never prove their absence, but it
// reaches deep markings long before a breadth-first search does.
#pragma once

#include "analysis/CKAnalysisNet.h"
#include "analysis/engines/CKBudget.h"
#include "analysis/engines/CKSearchGoals.h"

#include <cstdint>

class CKGoalSearch {
public:
    enum class End { Complete, GoalsDone, TimeUp, OutOfMemory };

    struct Stats {
        uint64_t states = 0;
        bool reduced = false; // stubborn sets took part
    };

    // Complete: every reachable marking (of the reduced graph, which keeps every goal and every
    // larger sum reachable) was shown to the goals.
    static End Explore(const CKAnalysisNet& net, CKSearchGoals& goals, const CKBudget& budget, bool stubborn,
                       Stats* stats = nullptr);

    // Random walks from the initial marking, each up to maxDepth firings, until the goals are
    // done or the budget ends. The seed fixes the walks.
    static void Walk(const CKAnalysisNet& net, CKSearchGoals& goals, const CKBudget& budget, uint64_t seed,
                     int maxDepth = 100000);

    // Walks that climb: each takes one open bound in turn and fires, where it can, a transition
    // that raises its sum (else one that keeps it, else any), so that the largest sums, which
    // often lie many firings deep, are met early. Like Walk, it only finds.
    static void Climb(const CKAnalysisNet& net, CKSearchGoals& goals, const CKBudget& budget, uint64_t seed,
                      int maxDepth = 100000);

    // Walks in the stubborn-reduced graph of one open predicate at a time: each step fires a
    // member of the predicate's stubborn set, a transition some path to the predicate needs,
    // and a walk ends where the set has no enabled member (no goal is reachable from there).
    // Like Walk, it only finds.
    static void Guide(const CKAnalysisNet& net, CKSearchGoals& goals, const CKBudget& budget, uint64_t seed,
                      int maxDepth = 100000);
};
