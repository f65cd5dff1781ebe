// Turns an LTL path formula into a generalised Büchi automaton (CKBuchiAutomaton) that accepts
// exactly the infinite words on which the formula fails, i.e. an automaton of its negation.
//
// The atoms are the maximal state-predicate subformulas (a negation at their top becomes a
// negative literal), numbered in the order they are met; equal atoms share a number.
//
// The translation is the tableau of Couvreur ("On-the-fly verification of linear temporal
// logic", FM 1999), close to Gerth, Peled, Vardi and Wolper's ("Simple on-the-fly automatic
// verification of linear temporal logic", 1995) but with acceptance on transitions: a state is
// the set of formulas still owed; its transitions are the ways to meet them now (a conjunction
// of literals) and what is owed next. Every Until (and Finally) subformula gives one acceptance
// set: the transitions that do not put off its right side.
//
// Before the tableau the formula is brought into negation normal form and simplified by cheap
// rewriting (F F a = F a, G G a = G a, X true = true, F G F a = G F a, ...); after it, the
// automaton is reduced (CKBuchiAutomaton::Reduce).
#pragma once

#include "analysis/engines/CKBuchiAutomaton.h"

#include <optional>

class CKLtlTranslator {
public:
    // Limits beyond which the translation gives up (the engine then answers unknown).
    static constexpr int kMaxStates = 20000;

    // The automaton of the negation of `path` (the formula under the top-level All). Empty
    // optional when the formula is not an LTL path formula or exceeds the limits (more atoms or
    // Until subformulas than a word has bits, more than kMaxStates states).
    static std::optional<CKBuchiAutomaton> Negation(const CKFormula& path);
    // The automaton of `path` itself (for tests and for checks of both polarities).
    static std::optional<CKBuchiAutomaton> Of(const CKFormula& path);
};
