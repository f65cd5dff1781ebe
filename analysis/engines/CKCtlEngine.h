// The CTL engine: answers a CTL formula (or a state predicate, or a reachability formula) at
// the initial marking.
//
// It evaluates on the fly (CKCtlLocalChecker) so that EF p stops at the first p-state and AG p at
// the first counterexample, and labels the whole graph by fixpoints (CKCtlGlobalChecker) when a
// formula nests temporal operators and the whole graph is small: nested operators may then
// search the same states many times over, which the labelling never does.
//
// A conjunction or disjunction at the top is answered part by part, each part with a share of
// the time first, so that a part that decides the whole early is not kept waiting behind one
// that needs the whole graph.
//
// An answer that has a witness - EF true, AG false, at the top of the formula - carries the
// firing sequence to the state found, replayed on the net before it is returned. A budget that
// runs out, or a graph that overflows, gives Unknown.
#pragma once

#include "analysis/engines/CKBudget.h"
#include "analysis/engines/CKStateGraph.h"
#include "analysis/engines/CKVerdict.h"

#include <vector>

class CKFormula;

class CKCtlEngine {
public:
    enum class Method { Automatic, Local, Global };

    static CKVerdict Check(const CKFormula& formula, CKStateGraph& graph, const CKBudget& budget,
                           Method method = Method::Automatic);

    // Nested formulas are labelled on the whole graph when it has at most this many states.
    static constexpr int kGlobalStates = 200000;

private:
    static CKVerdict CheckParts(const CKFormula& formula, CKStateGraph& graph, const CKBudget& budget, Method method);
    static CKVerdict CheckWhole(const CKFormula& formula, CKStateGraph& graph, const CKBudget& budget, Method method);
    // The answer of a conjunction or disjunction, with the techniques of its parts.
    static CKVerdict Joined(bool value, const std::vector<CKVerdict>& parts);
};
