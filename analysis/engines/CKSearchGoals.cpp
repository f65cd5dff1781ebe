/*
 * Keeps a list of open questions, predicates and place sums, that a search answers as it meets
 * markings. Visit tests a marking against the open entries, records the state that gave an answer,
 * and closes entries that are settled. For a marking where questions remain, Seed or SeedOne puts
 * into a CKStubbornSets transitions, one of which must fire before an open question can advance.
 * Visit has to see a marking before it is seeded, because UpSet relies on an open predicate being
 * false there. Transition lists that depend only on the net are computed once and cached.
 */
#include "analysis/engines/CKSearchGoals.h"

#include "analysis/engines/CKStubbornSets.h"

#include <algorithm>
#include <map>

// The returned index stays valid, since entries are closed but not removed.
int CKSearchGoals::AddPredicate(CKFormula goal)
{
    Entry entry;
    entry.goal = std::move(goal);
    m_entries.push_back(std::move(entry));
    ++m_open;
    return Count() - 1;
}

int CKSearchGoals::AddBound(std::vector<int> places, std::optional<int64_t> ceiling)
{
    Entry entry;
    entry.isBound = true;
    entry.places = std::move(places);
    entry.ceiling = ceiling;
    m_entries.push_back(std::move(entry));
    ++m_open;
    return Count() - 1;
}

// Closing twice is harmless: the flag guards m_open, so Done() counts an entry once. A pending
// state survives closing, so TakeTraces can still give the entry its trace.
void CKSearchGoals::Close(int i)
{
    Entry& entry = m_entries[size_t(i)];
    if (entry.open) {
        entry.open = false;
        --m_open;
    }
}

bool CKSearchGoals::Visit(const int64_t* marking, int64_t state)
{
    bool changed = false;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        Entry& entry = m_entries[i];
        if (!entry.open)
            continue;
        if (entry.isBound) {
            int64_t sum = 0;
            for (int p : entry.places)
                sum += marking[p];
            // best starts at the smallest int64, so the first marking shown counts as larger even
            // when its sum is 0. Equal sums keep the earlier state. With ceiling 5 and sums 2, 4,
            // 4, 5, the entry is updated at 2, 4 and 5, and the last closes it.
            if (sum > entry.best) {
                entry.best = sum;
                entry.pendingState = state;
                changed = true;
                if (entry.ceiling && sum >= *entry.ceiling)
                    Close(int(i));
            }
        } else if (entry.goal.Holds(m_net, marking)) {
            entry.found = true;
            entry.pendingState = state;
            changed = true;
            Close(int(i));
        }
    }
    return changed;
}

// Adds nothing for a bound or a closed entry.
void CKSearchGoals::SeedOne(int i, const int64_t* marking, const std::vector<char>& enabled, CKStubbornSets& sets)
{
    const Entry& entry = m_entries[size_t(i)];
    if (entry.open && !entry.isBound)
        UpSet(entry.goal, false, marking, enabled, sets);
}

void CKSearchGoals::Seed(const int64_t* marking, const std::vector<char>& enabled, CKStubbornSets& sets)
{
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const Entry& entry = m_entries[i];
        if (!entry.open)
            continue;
        if (!entry.isBound) {
            UpSet(entry.goal, false, marking, enabled, sets);
            continue;
        }
        // A larger sum needs a transition that raises it.
        auto it = m_boundRaisers.find(int(i));
        if (it == m_boundRaisers.end()) {
            // Changes are summed per transition before the sign is tested. A transition moving one
            // token between two places of the sum has slope -1 + 1 = 0 and is no raiser; a place
            // listed twice counts twice.
            std::map<int, int64_t> slope;
            for (int p : entry.places)
                for (const auto& [t, delta] : sets.Changes(p))
                    slope[t] += delta;
            std::vector<int> raisers;
            for (const auto& [t, delta] : slope)
                if (delta > 0)
                    raisers.push_back(t);
            // The list does not depend on the marking, so it is kept for the entry's lifetime.
            // This needs each call to pass sets built for the same net.
            it = m_boundRaisers.emplace(int(i), std::move(raisers)).first;
        }
        sets.AddAll(it->second);
    }
}

// The cache key is the address of the formula node, so the node must not move while this object is
// used; entries in a deque keep their addresses when more are appended.
const CKSearchGoals::Slopes& CKSearchGoals::SlopesOf(const CKFormula& compare, CKStubbornSets& sets)
{
    auto it = m_slopes.find(&compare);
    if (it != m_slopes.end())
        return it->second;
    std::map<int, int64_t> slope;
    for (int p : compare.lhs.places)
        for (const auto& [t, delta] : sets.Changes(p))
            slope[t] += delta;
    // The right side counts with the opposite sign. A transition taking 1 from a left place and
    // giving 1 to a right place gets -1 - 1 = -2, and so lowers the difference.
    for (int p : compare.rhs.places)
        for (const auto& [t, delta] : sets.Changes(p))
            slope[t] -= delta;
    Slopes slopes;
    for (const auto& [t, delta] : slope) {
        if (delta > 0)
            slopes.raise.push_back(t);
        else if (delta < 0)
            slopes.lower.push_back(t);
    }
    return m_slopes.emplace(&compare, std::move(slopes)).first->second;
}

namespace {

// The exact complement of each comparison: the negation of "at most 3" is "greater than 3".
CKCompare Negated(CKCompare compare)
{
    switch (compare) {
    case CKCompare::Less: return CKCompare::GreaterEqual;
    case CKCompare::LessEqual: return CKCompare::Greater;
    case CKCompare::Equal: return CKCompare::NotEqual;
    case CKCompare::NotEqual: return CKCompare::Equal;
    case CKCompare::GreaterEqual: return CKCompare::Less;
    case CKCompare::Greater: return CKCompare::LessEqual;
    }
    return compare;
}

} // namespace

// The goal (negated when `negated`) is false in the marking; adds transitions one of which fires
// on every path to a marking where it is true.
void CKSearchGoals::UpSet(const CKFormula& goal, bool negated, const int64_t* marking,
                          const std::vector<char>& enabled, CKStubbornSets& sets)
{
    using Op = CKFormula::Op;
    switch (goal.op) {
    case Op::True:
    case Op::False: return; // never true where false now
    case Op::Deadlock:
        if (!negated) {
            // Some transition is enabled; a deadlock needs it disabled.
            for (size_t t = 0; t < enabled.size(); ++t)
                if (enabled[t]) {
                    // One enabled transition is enough, since a deadlock cannot come before that
                    // very transition is disabled. The lowest-numbered one is taken.
                    sets.AddDisablersOf(int(t));
                    return;
                }
        }
        return; // no transition is enabled: nothing follows anyway
    case Op::Fireable:
        // The goal is false, so every listed transition is disabled and any of them might be the
        // first to become enabled; all need their lifters. Negated, one enabled transition
        // suffices, as it has to be disabled in any case.
        if (!negated) {
            for (int t : goal.transitions)
                sets.AddLiftersOf(t, marking);
        } else {
            for (int t : goal.transitions)
                if (enabled[size_t(t)]) {
                    sets.AddDisablersOf(t);
                    return;
                }
        }
        return;
    case Op::Compare: {
        const CKCompare compare = negated ? Negated(goal.compare) : goal.compare;
        // Negation changes only the comparison, not the two sides, so both polarities share the
        // slopes cached for this node.
        const Slopes& slopes = SlopesOf(goal, sets);
        const int64_t difference = goal.lhs.Value(marking) - goal.rhs.Value(marking);
        switch (compare) {
        case CKCompare::Less:
        case CKCompare::LessEqual: sets.AddAll(slopes.lower); return;
        case CKCompare::Greater:
        case CKCompare::GreaterEqual: sets.AddAll(slopes.raise); return;
        // Equality is false here, so the difference is not 0. With 5 on the left and 2 on the
        // right it is 3, and reaching 0 takes at least one lowering transition.
        case CKCompare::Equal: sets.AddAll(difference > 0 ? slopes.lower : slopes.raise); return;
        // The sides are equal now, so a move in either direction makes the goal true.
        case CKCompare::NotEqual:
            sets.AddAll(slopes.lower);
            sets.AddAll(slopes.raise);
            return;
        }
        return;
    }
    case Op::Not: UpSet(goal.children.front(), !negated, marking, enabled, sets); return;
    case Op::And:
    case Op::Or: {
        // A conjunction (in the goal's polarity) is false through one false part, which must
        // become true; a disjunction is false in every part, one of which must become true.
        const bool conjunction = (goal.op == Op::And) != negated;
        // Example: for a negated Or with a true and b false, conjunction is true and a is the part
        // that fails, so only the negated a is followed and b is not looked at.
        for (const CKFormula& child : goal.children) {
            const bool childTrue = child.Holds(m_net, marking) != negated;
            if (conjunction && !childTrue) {
                UpSet(child, negated, marking, enabled, sets);
                return;
            }
            if (!conjunction)
                UpSet(child, negated, marking, enabled, sets);
        }
        return;
    }
    default: return;
    }
}
