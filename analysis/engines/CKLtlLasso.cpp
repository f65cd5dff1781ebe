/*
 * Reads a path formula on a lasso by recursion over the formula, where each step returns one truth
 * value per position. Holds checks the shape of the lasso first, because Evaluator indexes by
 * loopStart unchecked, and then takes the value at position 0 as that of the path. Subformulas
 * that are state predicates go whole to CKFormula::Holds. An operator with no case raises a flag
 * that does not stop the recursion; Holds turns it into an empty optional at the end.
 */
#include "analysis/engines/CKLtlLasso.h"

namespace {

using Op = CKFormula::Op;
using Values = std::vector<char>;

// Keeps references to the net and the markings, so both must outlive it.
class Evaluator {
public:
    Evaluator(const CKAnalysisNet& net, const std::vector<std::vector<int64_t>>& markings, int loopStart)
        : m_net(net), m_markings(markings), m_size(markings.size()), m_loopStart(size_t(loopStart))
    {
    }

    bool failed = false;

    Values Evaluate(const CKFormula& formula)
    {
        Values values(m_size, 0);
        if (formula.IsStatePredicate()) {
            for (size_t i = 0; i < m_size; ++i)
                values[i] = formula.Holds(m_net, m_markings[i].data());
            return values;
        }
        switch (formula.op) {
        case Op::Not: {
            values = Evaluate(formula.children.front());
            for (char& value : values)
                value = !value;
            return values;
        }
        case Op::And:
        case Op::Or: {
            const bool isAnd = formula.op == Op::And;
            values.assign(m_size, isAnd);
            for (const CKFormula& child : formula.children) {
                const Values kid = Evaluate(child);
                for (size_t i = 0; i < m_size; ++i)
                    values[i] = isAnd ? values[i] && kid[i] : values[i] || kid[i];
            }
            return values;
        }
        case Op::Next: {
            const Values kid = Evaluate(formula.children.front());
            for (size_t i = 0; i < m_size; ++i)
                values[i] = kid[Successor(i)];
            return values;
        }
        case Op::Finally: return Until(Values(m_size, 1), Evaluate(formula.children.front()));
        case Op::Until: return Until(Evaluate(formula.children[0]), Evaluate(formula.children[1]));
        case Op::Globally: return Globally(Evaluate(formula.children.front()));
        default: failed = true; return values;
        }
    }

private:
    // The last position goes back to loopStart: with 4 markings and loopStart 2 the path reads 0,
    // 1, 2, 3, 2, 3 and so on.
    size_t Successor(size_t i) const { return i + 1 < m_size ? i + 1 : m_loopStart; }

    // Least fixpoint of v = b or (a and next v).
    Values Until(const Values& a, const Values& b) const
    {
        Values values(m_size, 0);
        for (bool changed = true; changed;) {
            changed = false;
            // Going backwards carries a value along the whole prefix in one sweep; only the step
            // from the last position to loopStart has to wait for another sweep.
            for (size_t i = m_size; i-- > 0;) {
                const char value = b[i] || (a[i] && values[Successor(i)]);
                changed = changed || value != values[i];
                values[i] = value;
            }
        }
        return values;
    }
    // Greatest fixpoint of v = a and next v.
    Values Globally(const Values& a) const
    {
        // Starting from all false would be stable at once and give false even where a holds on the
        // whole loop.
        Values values(m_size, 1);
        for (bool changed = true; changed;) {
            changed = false;
            for (size_t i = m_size; i-- > 0;) {
                const char value = a[i] && values[Successor(i)];
                changed = changed || value != values[i];
                values[i] = value;
            }
        }
        return values;
    }

    const CKAnalysisNet& m_net;
    const std::vector<std::vector<int64_t>>& m_markings;
    size_t m_size;
    size_t m_loopStart;
};

} // namespace

std::optional<bool> CKLtlLasso::Holds(const CKFormula& path, const CKAnalysisNet& net,
                                      const std::vector<std::vector<int64_t>>& markings, int loopStart)
{
    if (markings.empty() || loopStart < 0 || size_t(loopStart) >= markings.size())
        return std::nullopt;
    Evaluator evaluator(net, markings, loopStart);
    const Values values = evaluator.Evaluate(path);
    if (evaluator.failed)
        return std::nullopt;
    return values.front() != 0;
}
