// Makes a formula smaller and more regular before any search, without changing its meaning.
//
// - Constants fold (true and p is p, EF true is true, p U false is false), nested and/or
//   flatten, duplicate operands go, and an operand beside its negation decides the whole.
// - Negations move inwards to the atoms: through and/or, through comparisons (which flip), and
//   through a quantifier over F or G with its dual (not AG p is EF not p). These dualities
//   hold whatever a path that ends in a deadlock means. X and U have none that does (at a
//   deadlock there is no next state), so not EX p and not E (p U q) keep their negation.
// - A comparison is brought to one form: places it has on both sides cancel, the places
//   stand on the left (sorted), a constant on the right, < and > become <= and >= (P < 3 is
//   P <= 2). Comparisons the caller's per-place bounds decide become true or false: with P
//   at most 5, P <= 5 is true; with every count at least 0, P1 + P2 >= 0 is true.
#pragma once

#include "analysis/formula/CKFormula.h"

#include <cstdint>
#include <limits>
#include <vector>

class CKFormulaSimplifier {
public:
    // What every reachable marking is known to satisfy, per place: at least lower[p] and at
    // most upper[p] tokens. An empty vector, an entry past its end or the entry NoLower
    // (Unbounded) means nothing is known for that side.
    struct Bounds {
        std::vector<int64_t> lower;
        std::vector<int64_t> upper;
    };
    static constexpr int64_t NoLower = std::numeric_limits<int64_t>::min();
    static constexpr int64_t Unbounded = std::numeric_limits<int64_t>::max();

    // The simplified formula. A formula nested deeper than CKFormula::MaxDepth comes back as it is.
    static CKFormula Simplify(const CKFormula& formula, const Bounds* bounds = nullptr);
};
