// Answers an LTL formula (All over a path formula) on a net: builds the Büchi automaton of the
// formula's negation (CKLtlTranslator) and searches its product with the reachability graph for
// an accepting lasso, on the fly, so that the graph is built only as far as the search goes.
//
// Paths are maximal; a path that ends in a deadlock is read as staying in the deadlock forever
// (the deadlock marking repeats), which is how the model checking contest reads X, G, F and U at
// the end of such a path.
//
// The emptiness check is Couvreur's SCC-based algorithm for generalised Büchi automata ("On-the-fly
// verification of linear temporal logic", FM 1999), with explicit stacks: a component whose
// transitions meet every acceptance set holds an accepting lasso. Such a lasso is a
// counterexample: the answer is false, with the firing sequence (prefix and loop; for a lasso
// that ends in a deadlock, the path to it), replayed on the net and read against the formula
// before it is returned. No accepting lasso in the whole product: true. A budget that runs out,
// or a graph that overflows, gives an unknown answer.
#pragma once

#include "analysis/engines/CKBudget.h"
#include "analysis/engines/CKStateGraph.h"
#include "analysis/engines/CKVerdict.h"
#include "analysis/formula/CKFormula.h"

class CKLtlEngine {
public:
    static CKVerdict Check(const CKFormula& formula, CKStateGraph& graph, const CKBudget& budget);
};
