/*
 * Turns a state predicate into linear constraints and asks the state equation to refute them.
 * Widening walks the formula and pushes negation down to the atoms, and Unreachable then checks
 * the resulting conjunctions one by one. Each simplification on the way may admit more markings
 * but must not lose one that satisfies the predicate, or a refutation would prove nothing. An
 * empty disjunction stands for "false", and an empty conjunction for "true".
 */
#include "analysis/engines/CKLinearGoals.h"

#include "model/CKConnector.h"

#include <algorithm>
#include <climits>
#include <map>

namespace {

using Op = CKFormula::Op;
using Constraint = CKStateEquation::Constraint;
using Conjunction = CKLinearGoals::Conjunction;
using Disjunction = CKLinearGoals::Disjunction;

Disjunction Always() { return {Conjunction{}}; }

Constraint One(int place, Constraint::Sense sense, int64_t bound)
{
    return Constraint{{{place, 1}}, sense, bound};
}

// A capacity below the largest one limits a place; the largest never does.
bool Limits(int64_t capacity) { return capacity < INT_MAX; }

// What transition t needs to fire, as one conjunction.
Conjunction Enabled(const CKAnalysisNet& net, int t)
{
    Conjunction needs;
    for (int i = net.m_inputBegin[size_t(t)]; i < net.m_inputBegin[size_t(t) + 1]; ++i) {
        const CKAnalysisNet::Arc& arc = net.m_inputs[size_t(i)];
        // An inhibitor arc of weight 3 needs at most 2 tokens on its place, an ordinary or test
        // arc of weight 3 at least 3.
        if (arc.kind == CKConnector::Inhibitor)
            needs.push_back(One(arc.place, Constraint::LessEqual, arc.weight - 1));
        else
            needs.push_back(One(arc.place, Constraint::GreaterEqual, arc.weight));
    }
    for (int i = net.m_outputBegin[size_t(t)]; i < net.m_outputBegin[size_t(t) + 1]; ++i) {
        const CKAnalysisNet::Arc& arc = net.m_outputs[size_t(i)];
        const int64_t capacity = net.m_capacity[size_t(arc.place)];
        // An unlimited place adds no constraint here and so also gives Blocking no way to disable
        // the transition.
        if (!Limits(capacity))
            continue;
        // Room for the tokens, or (an inhibitor arc out) not over the capacity by the weight.
        const int64_t most = arc.kind == CKConnector::Inhibitor ? capacity + arc.weight - 1 : capacity - arc.weight;
        // With capacity 10 and weight 3, an ordinary arc needs M(p) <= 7 and an inhibitor arc out
        // M(p) <= 12.
        needs.push_back(One(arc.place, Constraint::LessEqual, most));
    }
    return needs;
}

// Transition t disabled: one of its arcs blocks, one conjunction of one constraint per arc.
Disjunction Disabled(const CKAnalysisNet& net, int t)
{
    // A transition without needs gets the empty disjunction: no marking disables it.
    Disjunction blocks;
    for (Constraint& blocked : CKLinearGoals::Blocking(net, t))
        blocks.push_back({std::move(blocked)});
    return blocks;
}

// lhs - rhs compared with zero, as terms and a bound on the right.
Disjunction Compare(const CKFormula& atom, bool negated)
{
    // Repeated places add up and places on both sides cancel: p + p + q <= q + 3 becomes 2p <= 3.
    std::map<int, int64_t> weights;
    for (int p : atom.lhs.places)
        ++weights[p];
    for (int p : atom.rhs.places)
        --weights[p];
    Constraint base;
    for (const auto& [p, w] : weights)
        if (w != 0)
            base.terms.emplace_back(p, w);
    const int64_t bound = atom.rhs.constant - atom.lhs.constant;
    auto with = [&](Constraint::Sense sense, int64_t value) {
        Constraint c = base;
        c.sense = sense;
        c.bound = value;
        return Conjunction{c};
    };
    CKCompare compare = atom.compare;
    if (negated) {
        switch (compare) {
        case CKCompare::Less: compare = CKCompare::GreaterEqual; break;
        case CKCompare::LessEqual: compare = CKCompare::Greater; break;
        case CKCompare::Equal: compare = CKCompare::NotEqual; break;
        case CKCompare::NotEqual: compare = CKCompare::Equal; break;
        case CKCompare::GreaterEqual: compare = CKCompare::Less; break;
        case CKCompare::Greater: compare = CKCompare::LessEqual; break;
        }
    }
    // Token counts are whole numbers, so a strict comparison moves the bound by one: a sum < 5
    // becomes <= 4. "Not equal" has a gap in the middle and needs two conjunctions, <= 4 or >= 6
    // for a bound of 5.
    switch (compare) {
    case CKCompare::Less: return {with(Constraint::LessEqual, bound - 1)};
    case CKCompare::LessEqual: return {with(Constraint::LessEqual, bound)};
    case CKCompare::Equal: return {with(Constraint::Equal, bound)};
    case CKCompare::NotEqual: return {with(Constraint::LessEqual, bound - 1), with(Constraint::GreaterEqual, bound + 1)};
    case CKCompare::GreaterEqual: return {with(Constraint::GreaterEqual, bound)};
    case CKCompare::Greater: return {with(Constraint::GreaterEqual, bound + 1)};
    }
    return Always();
}

// Builds the disjunction by recursion over the formula, with a flag that says whether the
// subformula is negated. A finished result must never be complemented: it may be too wide, and the
// complement of a set that is too wide is too narrow.
class Widening {
public:
    // A limit of at least 1 lets a single conjunction through; with 0 even that would be widened
    // to "true".
    Widening(const CKAnalysisNet& net, size_t most) : m_net(net), m_most(std::max<size_t>(most, 1)) {}

    Disjunction Of(const CKFormula& f, bool negated) const
    {
        switch (f.op) {
        case Op::True: return negated ? Disjunction{} : Always();
        case Op::False: return negated ? Always() : Disjunction{};
        case Op::Compare: return Compare(f, negated);
        case Op::Not: return Of(f.children.front(), !negated);
        case Op::And:
        case Op::Or: {
            std::vector<Disjunction> parts;
            for (const CKFormula& child : f.children)
                parts.push_back(Of(child, negated));
            // De Morgan: a negated "and" needs some negated child, a negated "or" needs them all.
            // Without children, All gives "true" and Any gives "false".
            return (f.op == Op::And) != negated ? All(std::move(parts)) : Any(std::move(parts));
        }
        case Op::Fireable: return negated ? NoneFires(f.transitions) : SomeFires(f.transitions);
        case Op::Deadlock: {
            std::vector<int> every(size_t(m_net.TransitionCount()));
            for (int t = 0; t < m_net.TransitionCount(); ++t)
                every[size_t(t)] = t;
            return negated ? SomeFires(every) : NoneFires(every);
        }
        // Operators not handled above become "true" whether negated or not, since the flag cannot
        // narrow what is unknown.
        default: return Always();
        }
    }

private:
    Disjunction SomeFires(const std::vector<int>& transitions) const
    {
        std::vector<Disjunction> parts;
        for (int t : transitions)
            parts.push_back({Enabled(m_net, t)});
        return Any(std::move(parts));
    }
    Disjunction NoneFires(const std::vector<int>& transitions) const
    {
        std::vector<Disjunction> parts;
        for (int t : transitions)
            parts.push_back(Disabled(m_net, t));
        return All(std::move(parts));
    }

    // Every part: the products of their conjunctions, smallest parts first; a part that would
    // take the product past the limit is left out, which only widens the result.
    Disjunction All(std::vector<Disjunction> parts) const
    {
        // Small parts first lets more of them fit under the limit, and empty parts, which make the
        // whole "false", come before any product is built.
        std::stable_sort(parts.begin(), parts.end(),
                         [](const Disjunction& a, const Disjunction& b) { return a.size() < b.size(); });
        Disjunction product = Always();
        for (const Disjunction& part : parts) {
            if (part.empty())
                return {};
            // With a limit of 64 and parts of 2, 5, 6 and 7 conjunctions, the product grows to 2,
            // 10 and 60, and the last part is left out because 420 is too many.
            if (product.size() * part.size() > m_most)
                continue;
            Disjunction next;
            for (const Conjunction& left : product)
                for (const Conjunction& right : part) {
                    Conjunction both = left;
                    both.insert(both.end(), right.begin(), right.end());
                    next.push_back(std::move(both));
                }
            product = std::move(next);
        }
        return product;
    }

    // Some part: their conjunctions together, or "true" when they are too many.
    Disjunction Any(std::vector<Disjunction> parts) const
    {
        Disjunction all;
        for (Disjunction& part : parts) {
            for (Conjunction& conjunction : part) {
                if (conjunction.empty())
                    return Always();
                all.push_back(std::move(conjunction));
            }
            // Dropping a part, as All does, would lose markings here, so the whole result has to
            // become "true".
            if (all.size() > m_most)
                return Always();
        }
        return all;
    }

    const CKAnalysisNet& m_net;
    size_t m_most;
};

} // namespace

CKLinearGoals::Disjunction CKLinearGoals::Of(const CKAnalysisNet& net, const CKFormula& predicate,
                                            size_t maxConjunctions)
{
    // Tested before the recursion starts, so that a very deep formula cannot exhaust the stack.
    if (predicate.DeeperThan(CKFormula::MaxDepth))
        return Always();
    return Widening(net, maxConjunctions).Of(predicate, false);
}

std::vector<Constraint> CKLinearGoals::Blocking(const CKAnalysisNet& net, int t)
{
    std::vector<Constraint> blocks;
    for (const Constraint& need : Enabled(net, t)) {
        Constraint blocked = need;
        // Each need is turned into its opposite over whole numbers: M(p) <= 7 becomes M(p) >= 8,
        // and M(p) >= 3 becomes M(p) <= 2. This relies on Enabled producing no Equal constraints.
        blocked.sense = need.sense == Constraint::LessEqual ? Constraint::GreaterEqual : Constraint::LessEqual;
        blocked.bound = need.sense == Constraint::LessEqual ? need.bound + 1 : need.bound - 1;
        blocks.push_back(std::move(blocked));
    }
    return blocks;
}

bool CKLinearGoals::Applies(const CKAnalysisNet& net)
{
    for (int p = 0; p < net.PlaceCount(); ++p)
        if (net.LowestTokens(p) < 0)
            return false;
    return true;
}

// False means "not proved", not that a marking was found. An empty disjunction skips the loop and
// counts as proved.
bool CKLinearGoals::Unreachable(const CKStateEquation& equation, const CKAnalysisNet& net, const CKFormula& predicate,
                                CKBudget::Clock::time_point deadline, size_t maxConjunctions)
{
    if (!Applies(net))
        return false;
    const Disjunction disjunction = Of(net, predicate, maxConjunctions);
    for (size_t k = 0; k < disjunction.size(); ++k) {
        // An empty conjunction excludes no marking, so there is nothing to refute.
        if (disjunction[k].empty())
            return false;
        const double left = std::chrono::duration<double>(deadline - CKBudget::Clock::now()).count();
        if (left <= 0)
            return false;
        // Time a conjunction leaves unused passes to the later ones: with 10 seconds for four, the
        // first gets 2.5, and if it takes 1 the next gets 9 / 3 = 3.
        const double share = left / double(disjunction.size() - k);
        // One conjunction that is not refuted is enough to give up, since the predicate might hold
        // through it.
        if (equation.Check(disjunction[k], share) != CKStateEquation::Answer::Infeasible)
            return false;
    }
    return true;
}
