// A generalised Büchi automaton with acceptance on transitions, over the valuations of a list of
// atoms (state predicates of a net). A transition is labelled by a conjunction of atom literals:
// it may be taken from a state of the net where every atom of `positive` holds and none of
// `negative` does. A run is accepting when, for every acceptance set, it takes transitions of
// that set infinitely often. With no acceptance sets every infinite run is accepting.
//
// The LTL engine builds one of these for the negation of a formula and looks for an accepting
// run in its product with the reachability graph.
#pragma once

#include "analysis/formula/CKFormula.h"

#include <cstdint>
#include <vector>

class CKBuchiAutomaton {
public:
    // Atoms and acceptance sets are bits of 64-bit words.
    static constexpr int kMaxAtoms = 64;
    static constexpr int kMaxAcceptanceSets = 64;

    struct Transition {
        uint64_t positive = 0;
        uint64_t negative = 0;
        uint64_t accepting = 0; // the acceptance sets this transition belongs to
        int target = 0;

        bool Allows(uint64_t valuation) const
        {
            return (valuation & positive) == positive && (valuation & negative) == 0;
        }
        bool operator==(const Transition&) const = default;
    };

    std::vector<CKFormula> atoms;
    // Outgoing transitions, one list a state.
    std::vector<std::vector<Transition>> states;
    int initial = 0;
    int acceptanceSets = 0;

    int StateCount() const { return static_cast<int>(states.size()); }
    uint64_t AllSets() const
    {
        return acceptanceSets >= 64 ? ~uint64_t(0) : (uint64_t(1) << acceptanceSets) - 1;
    }
    // No accepting run at all (the initial state was removed as useless).
    bool Empty() const { return states.empty(); }

    // Makes the automaton smaller without changing its language: drops transitions that another
    // one of the same state covers, removes states from which no accepting cycle is reachable,
    // and merges states that behave alike.
    void Reduce();

    // The valuation of the atoms in a marking (one count per place of the net).
    uint64_t Valuation(const CKAnalysisNet& net, const int64_t* marking) const;

private:
    void DropCoveredTransitions();
    void RemoveUselessStates();
    void MergeAlikeStates();
    // Keeps the states whose flag is set, renumbering them in order; transitions to a dropped
    // state are dropped.
    void Keep(const std::vector<bool>& keep);
};
