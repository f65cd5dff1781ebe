// The answer of one engine to one formula, with the technique that found it and, where the
// answer has one, the firing sequence that shows it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CKVerdict {
    enum class Value { Unknown, True, False, Number };

    Value value = Value::Unknown;
    // The answer of a bound formula (Value::Number).
    int64_t number = 0;
    // Words naming how the answer was found, in the contest's spelling (EXPLICIT,
    // STATE_EQUATION, STRUCTURAL, STUBBORN_SETS, LTL_NFA, ...).
    std::vector<std::string> techniques;
    // Transitions fired from the initial marking to the witness or counterexample, when the
    // answer has one (EF true, AG false, a bound reached, an LTL or CTL counterexample).
    std::vector<int> trace;
    bool hasTrace = false;
    // For a lasso (an infinite path found by LTL): the loop repeats trace[loopStart..]; -1 when
    // the trace is finite (it ends in a deadlock or shows a state predicate).
    int loopStart = -1;

    bool Known() const { return value != Value::Unknown; }
    static CKVerdict Of(bool answer, std::string technique)
    {
        CKVerdict verdict;
        verdict.value = answer ? Value::True : Value::False;
        verdict.techniques.push_back(std::move(technique));
        return verdict;
    }
};
