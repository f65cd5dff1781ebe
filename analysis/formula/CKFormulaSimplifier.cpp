#include "analysis/formula/CKFormulaSimplifier.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <unordered_map>
#include <utility>

namespace {

using Op = CKFormula::Op;
using Bounds = CKFormulaSimplifier::Bounds;
// Wide enough that sums of many 64-bit counts cannot overflow.
using Wide = __int128;

CKCompare Negated(CKCompare compare)
{
    switch (compare) {
    case CKCompare::Less:
        return CKCompare::GreaterEqual;
    case CKCompare::LessEqual:
        return CKCompare::Greater;
    case CKCompare::Equal:
        return CKCompare::NotEqual;
    case CKCompare::NotEqual:
        return CKCompare::Equal;
    case CKCompare::GreaterEqual:
        return CKCompare::Less;
    case CKCompare::Greater:
        return CKCompare::LessEqual;
    }
    return compare;
}

// The comparison with its sides swapped: a < b is b > a.
CKCompare Mirrored(CKCompare compare)
{
    switch (compare) {
    case CKCompare::Less:
        return CKCompare::Greater;
    case CKCompare::LessEqual:
        return CKCompare::GreaterEqual;
    case CKCompare::GreaterEqual:
        return CKCompare::LessEqual;
    case CKCompare::Greater:
        return CKCompare::Less;
    default:
        return compare;
    }
}

bool IsConstant(const CKFormula& formula)
{
    return formula.op == Op::True || formula.op == Op::False;
}

// No temporal operator outside a quantifier: the formula has one value in each state, so a
// quantifier above it changes nothing.
bool IsStateFormula(const CKFormula& formula)
{
    if (formula.IsTemporal())
        return false;
    if (formula.IsQuantifier())
        return true;
    return std::all_of(formula.children.begin(), formula.children.end(), IsStateFormula);
}

// A hash of the top levels of a formula, to find duplicate operands without comparing every
// pair; deeper levels are left to operator==, which equal hashes still go through.
size_t ShallowHash(const CKFormula& formula, int levels = 3)
{
    size_t hash = std::hash<int>()(int(formula.op)) * 31 + std::hash<int>()(int(formula.compare));
    const auto mix = [&hash](int64_t value) { hash = hash * 1000003 ^ std::hash<int64_t>()(value); };
    for (int place : formula.lhs.places)
        mix(place);
    mix(formula.lhs.constant);
    for (int place : formula.rhs.places)
        mix(place);
    mix(formula.rhs.constant);
    for (int transition : formula.transitions)
        mix(transition);
    if (levels > 1)
        for (const CKFormula& child : formula.children)
            mix(int64_t(ShallowHash(child, levels - 1)));
    return hash;
}

class Simplifier {
public:
    explicit Simplifier(const Bounds* bounds) : m_bounds(bounds) {}

    // The formula, negated when `negate`, simplified.
    CKFormula Run(const CKFormula& formula, bool negate);

private:
    // The cases of Run.
    [[gnu::noinline]] CKFormula Fireable(const CKFormula& formula, bool negate);
    [[gnu::noinline]] CKFormula Junction(const CKFormula& formula, bool negate);
    [[gnu::noinline]] CKFormula Temporal(const CKFormula& formula, bool negate);
    [[gnu::noinline]] CKFormula Quantified(const CKFormula& formula, bool negate);
    static CKFormula Negate(CKFormula formula);
    // The negation of a simplified formula, itself simplified: folding may have left an atom
    // or an F where an X or U stood, and the negation then goes inwards too.
    CKFormula NegateSimplified(CKFormula formula);
    CKFormula Comparison(CKIntExpr lhs, CKCompare compare, CKIntExpr rhs) const;
    // The value the bounds give the comparison, if they decide it.
    std::optional<bool> Decide(const CKIntExpr& lhs, CKCompare compare, const CKIntExpr& rhs) const;
    std::optional<Wide> Lowest(const std::vector<int>& places) const;
    std::optional<Wide> Highest(const std::vector<int>& places) const;
    static CKFormula Junction(Op op, std::vector<CKFormula> operands);
    // A quantifier over a simplified path formula.
    static CKFormula Quantify(Op quantifier, CKFormula path);
    // A temporal operator over simplified operands.
    static CKFormula Temporal(Op op, std::vector<CKFormula> operands);

    const Bounds* m_bounds;
};

CKFormula Simplifier::Run(const CKFormula& formula, bool negate)
{
    // Only dispatch here: Run recurses once a level, and the cases' locals live in frames of
    // their own (kept out of line), so the deepest formulas fit the stack in every build.
    switch (formula.op) {
    case Op::True:
    case Op::False:
        return CKFormula::Constant((formula.op == Op::True) != negate);
    case Op::Not:
        return Run(formula.children.front(), !negate);
    case Op::Compare:
        return Comparison(formula.lhs, negate ? Negated(formula.compare) : formula.compare, formula.rhs);
    case Op::Fireable:
        return Fireable(formula, negate);
    case Op::And:
    case Op::Or:
        return Junction(formula, negate);
    case Op::Finally:
    case Op::Globally:
    case Op::Next:
    case Op::Until:
        return Temporal(formula, negate);
    case Op::All:
    case Op::Exists:
        return Quantified(formula, negate);
    case Op::Deadlock:
    case Op::Bound:
    default:
        return negate ? Negate(formula) : formula;
    }
}

CKFormula Simplifier::Fireable(const CKFormula& formula, bool negate)
{
    std::vector<int> transitions = formula.transitions;
    std::sort(transitions.begin(), transitions.end());
    transitions.erase(std::unique(transitions.begin(), transitions.end()), transitions.end());
    if (transitions.empty())
        return CKFormula::Constant(negate);
    CKFormula fireable = CKFormula::MakeFireable(std::move(transitions));
    return negate ? Negate(std::move(fireable)) : fireable;
}

CKFormula Simplifier::Junction(const CKFormula& formula, bool negate)
{
    // De Morgan: a negated and is an or of the negated operands.
    const Op op = (formula.op == Op::And) != negate ? Op::And : Op::Or;
    std::vector<CKFormula> operands;
    operands.reserve(formula.children.size());
    for (const CKFormula& child : formula.children)
        operands.push_back(Run(child, negate));
    return Junction(op, std::move(operands));
}

CKFormula Simplifier::Temporal(const CKFormula& formula, bool negate)
{
    std::vector<CKFormula> operands;
    if (formula.op == Op::Finally || formula.op == Op::Globally) {
        // On any path, not F p is G not p: the operator turns into its dual over the negation.
        const Op dual = formula.op == Op::Finally ? Op::Globally : Op::Finally;
        operands.push_back(Run(formula.children.front(), negate));
        return Temporal(negate ? dual : formula.op, std::move(operands));
    }
    for (const CKFormula& child : formula.children)
        operands.push_back(Run(child, false));
    CKFormula temporal = Temporal(formula.op, std::move(operands));
    return negate ? NegateSimplified(std::move(temporal)) : temporal;
}

CKFormula Simplifier::Quantified(const CKFormula& formula, bool negate)
{
    const CKFormula& path = formula.children.front();
    // Not A φ is E not φ; the negation goes into φ only where it passes F or G, so that a CTL
    // formula stays one (E not X p is no CTL formula).
    const bool through = negate && (path.op == Op::Finally || path.op == Op::Globally);
    const Op quantifier = through ? (formula.op == Op::All ? Op::Exists : Op::All) : formula.op;
    CKFormula quantified = Quantify(quantifier, Run(path, through));
    return negate && !through ? NegateSimplified(std::move(quantified)) : quantified;
}

CKFormula Simplifier::Negate(CKFormula formula)
{
    if (IsConstant(formula))
        return CKFormula::Constant(formula.op == Op::False);
    if (formula.op == Op::Not)
        return std::move(formula.children.front());
    return CKFormula::Unary(Op::Not, std::move(formula));
}

CKFormula Simplifier::NegateSimplified(CKFormula formula)
{
    // Where Run would stop the negation anyway (X, U, a quantifier over them or over a whole
    // path formula), it stays on top; anywhere else Run moves it inwards.
    const CKFormula& path = formula.IsQuantifier() ? formula.children.front() : formula;
    const bool stays = formula.op == Op::Next || formula.op == Op::Until ||
                       (formula.IsQuantifier() && path.op != Op::Finally && path.op != Op::Globally);
    if (stays)
        return Negate(std::move(formula));
    return Run(formula, true);
}

CKFormula Simplifier::Comparison(CKIntExpr lhs, CKCompare compare, CKIntExpr rhs) const
{
    // Places on both sides count the same on each: they cancel.
    std::sort(lhs.places.begin(), lhs.places.end());
    std::sort(rhs.places.begin(), rhs.places.end());
    std::vector<int> left;
    std::vector<int> right;
    std::set_difference(lhs.places.begin(), lhs.places.end(), rhs.places.begin(), rhs.places.end(),
                        std::back_inserter(left));
    std::set_difference(rhs.places.begin(), rhs.places.end(), lhs.places.begin(), lhs.places.end(),
                        std::back_inserter(right));
    lhs.places = std::move(left);
    rhs.places = std::move(right);
    if (lhs.places.empty() && !rhs.places.empty()) {
        std::swap(lhs, rhs);
        compare = Mirrored(compare);
    }
    // The constant to the right; integers make a strict comparison one step wider.
    int64_t constant = 0;
    if (!__builtin_sub_overflow(rhs.constant, lhs.constant, &constant) && !lhs.places.empty()) {
        lhs.constant = 0;
        rhs.constant = constant;
        if (compare == CKCompare::Less && !__builtin_sub_overflow(rhs.constant, 1, &rhs.constant))
            compare = CKCompare::LessEqual;
        else if (compare == CKCompare::Greater && !__builtin_add_overflow(rhs.constant, 1, &rhs.constant))
            compare = CKCompare::GreaterEqual;
        else
            rhs.constant = constant;
    }
    if (const std::optional<bool> value = Decide(lhs, compare, rhs))
        return CKFormula::Constant(*value);
    return CKFormula::MakeCompare(std::move(lhs), compare, std::move(rhs));
}

std::optional<Wide> Simplifier::Lowest(const std::vector<int>& places) const
{
    Wide sum = 0;
    for (int place : places) {
        if (!m_bounds || size_t(place) >= m_bounds->lower.size() ||
            m_bounds->lower[size_t(place)] == CKFormulaSimplifier::NoLower)
            return std::nullopt;
        sum += m_bounds->lower[size_t(place)];
    }
    return sum;
}

std::optional<Wide> Simplifier::Highest(const std::vector<int>& places) const
{
    Wide sum = 0;
    for (int place : places) {
        if (!m_bounds || size_t(place) >= m_bounds->upper.size() ||
            m_bounds->upper[size_t(place)] == CKFormulaSimplifier::Unbounded)
            return std::nullopt;
        sum += m_bounds->upper[size_t(place)];
    }
    return sum;
}

std::optional<bool> Simplifier::Decide(const CKIntExpr& lhs, CKCompare compare, const CKIntExpr& rhs) const
{
    // The range of lhs - rhs over the markings the bounds allow.
    const Wide offset = Wide(lhs.constant) - Wide(rhs.constant);
    const std::optional<Wide> lowLeft = Lowest(lhs.places);
    const std::optional<Wide> highLeft = Highest(lhs.places);
    const std::optional<Wide> lowRight = Lowest(rhs.places);
    const std::optional<Wide> highRight = Highest(rhs.places);
    std::optional<Wide> low;
    std::optional<Wide> high;
    if (lowLeft && highRight)
        low = *lowLeft - *highRight + offset;
    if (highLeft && lowRight)
        high = *highLeft - *lowRight + offset;
    const auto always = [&](auto test) { return low && high && test(*low) && test(*high); };
    // Ranges are intervals: a test true at both ends of a one-sided test holds throughout.
    switch (compare) {
    case CKCompare::LessEqual:
        if (high && *high <= 0)
            return true;
        if (low && *low > 0)
            return false;
        break;
    case CKCompare::Less:
        if (high && *high < 0)
            return true;
        if (low && *low >= 0)
            return false;
        break;
    case CKCompare::GreaterEqual:
        if (low && *low >= 0)
            return true;
        if (high && *high < 0)
            return false;
        break;
    case CKCompare::Greater:
        if (low && *low > 0)
            return true;
        if (high && *high <= 0)
            return false;
        break;
    case CKCompare::Equal:
    case CKCompare::NotEqual: {
        const bool equal = always([](Wide v) { return v == 0; });
        const bool apart = (low && *low > 0) || (high && *high < 0);
        if (equal || apart)
            return equal == (compare == CKCompare::Equal);
        break;
    }
    }
    return std::nullopt;
}

CKFormula Simplifier::Junction(Op op, std::vector<CKFormula> operands)
{
    const Op absorbing = op == Op::And ? Op::False : Op::True;
    const Op neutral = op == Op::And ? Op::True : Op::False;
    // Flatten: the operands of an operand of the same kind join this one's.
    std::vector<CKFormula> flat;
    for (CKFormula& operand : operands) {
        if (operand.op == op)
            for (CKFormula& inner : operand.children)
                flat.push_back(std::move(inner));
        else
            flat.push_back(std::move(operand));
    }
    std::vector<CKFormula> kept;
    std::unordered_multimap<size_t, size_t> seen;
    const auto contains = [&](const CKFormula& formula) {
        const auto [begin, end] = seen.equal_range(ShallowHash(formula));
        return std::any_of(begin, end, [&](const auto& entry) { return kept[entry.second] == formula; });
    };
    for (CKFormula& operand : flat) {
        if (operand.op == absorbing)
            return CKFormula::Constant(absorbing == Op::True);
        if (operand.op == neutral || contains(operand))
            continue;
        seen.emplace(ShallowHash(operand), kept.size());
        kept.push_back(std::move(operand));
    }
    // p beside not p decides the whole; a comparison's negation is its flipped comparison.
    for (const CKFormula& operand : kept) {
        CKFormula opposite;
        if (operand.op == Op::Not)
            opposite = operand.children.front();
        else if (operand.op == Op::Compare)
            opposite = Simplifier(nullptr).Comparison(operand.lhs, Negated(operand.compare), operand.rhs);
        else
            opposite = CKFormula::Unary(Op::Not, operand);
        if (contains(opposite))
            return CKFormula::Constant(absorbing == Op::True);
    }
    if (kept.empty())
        return CKFormula::Constant(neutral == Op::True);
    if (kept.size() == 1)
        return std::move(kept.front());
    return CKFormula::Nary(op, std::move(kept));
}

CKFormula Simplifier::Temporal(Op op, std::vector<CKFormula> operands)
{
    if (op == Op::Finally || op == Op::Globally) {
        CKFormula& operand = operands.front();
        // F true holds at the first state and F false nowhere; likewise G. F F p is F p.
        if (IsConstant(operand) || operand.op == op)
            return std::move(operand);
    }
    if (op == Op::Until) {
        CKFormula& before = operands[0];
        CKFormula& reach = operands[1];
        // p U q holds once q does, with p until then: q true (or the same as p) settles it at
        // the first state, q false never, p false leaves q at the first state, p true is F q.
        if (IsConstant(reach) || reach == before || before.op == Op::False)
            return std::move(reach);
        if (before.op == Op::True) {
            std::vector<CKFormula> operand;
            operand.push_back(std::move(reach));
            return Temporal(Op::Finally, std::move(operand));
        }
    }
    return CKFormula::Nary(op, std::move(operands));
}

CKFormula Simplifier::Quantify(Op quantifier, CKFormula path)
{
    // Every state has at least one maximal path, so a quantifier over a state formula (true,
    // false, an atom) gives that formula.
    if (IsStateFormula(path))
        return path;
    // EF EF p is EF p, AG AG p is AG p.
    const Op inner = quantifier == Op::Exists ? Op::Finally : Op::Globally;
    if (path.op == inner) {
        const CKFormula& below = path.children.front();
        if (below.op == quantifier && below.children.front().op == inner)
            return std::move(path.children.front());
    }
    return CKFormula::Unary(quantifier, std::move(path));
}

} // namespace

CKFormula CKFormulaSimplifier::Simplify(const CKFormula& formula, const Bounds* bounds)
{
    if (formula.DeeperThan(CKFormula::MaxDepth))
        return formula;
    return Simplifier(bounds).Run(formula, false);
}
