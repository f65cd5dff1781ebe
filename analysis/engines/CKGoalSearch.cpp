/*
 * Shows markings of a net to a CKSearchGoals by four strategies, which report through that object
 * and stop at the budget. Explore hands the work to CKExplorer, while Walk, Climb and Guide fire
 * one transition at a time and go back to the initial marking when a walk ends. A walk stores no
 * states, so it keeps its own firing sequence and hands that over as soon as Visit returns true.
 * The walks differ in how they pick the next transition: among the enabled ones, by the change to
 * one bound's sum, or from one predicate's stubborn set.
 */
#include "analysis/engines/CKGoalSearch.h"

#include "analysis/engines/CKExplorer.h"
#include "analysis/engines/CKStubbornSets.h"

#include <algorithm>
#include <memory>
#include <random>

namespace {

// Runs one search in cells of the given width. False means that a count did not fit, at the start
// or on the way, and leaves end untouched so that the caller can try wider cells.
template <class Cell>
bool Attempt(const CKAnalysisNet& net, CKSearchGoals& goals, const CKBudget& budget, CKStubbornSets* sets,
             CKGoalSearch::End& end, CKGoalSearch::Stats* stats)
{
    if (!CKExplorer<Cell>::Fits(net))
        return false;
    CKExplorer<Cell> explorer(net, sets, budget.maxBytes);
    const auto result = explorer.Run(goals, budget);
    // Set on each attempt that runs, so a wider search replaces the narrower one's number instead
    // of adding to it.
    if (stats)
        stats->states = explorer.States();
    using E = typename CKExplorer<Cell>::End;
    switch (result) {
    // What the goals found so far survives the restart, because Run has them take their traces
    // before the explorer and its state numbers go away.
    case E::TooWide: return false;
    case E::Complete: end = CKGoalSearch::End::Complete; break;
    case E::GoalsDone: end = CKGoalSearch::End::GoalsDone; break;
    case E::TimeUp: end = CKGoalSearch::End::TimeUp; break;
    case E::OutOfMemory: end = CKGoalSearch::End::OutOfMemory; break;
    }
    return true;
}

// Whether every count stays far inside any search's cells; a walk whose counts run beyond starts
// afresh rather than overflow.
bool WithinCells(const std::vector<int64_t>& marking)
{
    constexpr int64_t kFar = int64_t(1) << 40;
    return std::all_of(marking.begin(), marking.end(), [](int64_t count) { return count < kFar && count > -kFar; });
}

} // namespace

CKGoalSearch::End CKGoalSearch::Explore(const CKAnalysisNet& net, CKSearchGoals& goals, const CKBudget& budget,
                                        bool stubborn, Stats* stats)
{
    std::unique_ptr<CKStubbornSets> sets;
    if (stubborn)
        sets = std::make_unique<CKStubbornSets>(net);
    if (stats)
        stats->reduced = stubborn;
    End end = End::OutOfMemory;
    // The first attempt that returns true ends the chain. A place that starts with 300 tokens
    // skips the one-byte search in Fits, and one that grows from 255 to 256 ends it as TooWide;
    // both go on with two bytes. The unsigned widths also refuse a net whose counts may fall below
    // zero, which leaves it to int32_t.
    if (Attempt<uint8_t>(net, goals, budget, sets.get(), end, stats) ||
        Attempt<uint16_t>(net, goals, budget, sets.get(), end, stats) ||
        Attempt<int32_t>(net, goals, budget, sets.get(), end, stats))
        return end;
    // Counts beyond what four-byte cells hold: no answer from this search.
    return budget.TimeUp() ? End::TimeUp : End::OutOfMemory;
}

void CKGoalSearch::Walk(const CKAnalysisNet& net, CKSearchGoals& goals, const CKBudget& budget, uint64_t seed,
                        int maxDepth)
{
    std::mt19937_64 random(seed);
    std::vector<int64_t> marking;
    std::vector<int> trace;
    std::vector<int> enabled;
    uint64_t steps = 0;
    while (!goals.Done()) {
        marking = net.m_initial;
        trace.clear();
        // The depth is the number of firings before the visit, so with maxDepth 2 the goals see
        // the initial marking and the two after it.
        for (int depth = 0; depth <= maxDepth && !goals.Done(); ++depth) {
            // The step count runs on across walks, so that many short walks also reach the clock
            // check at each 1024th step.
            if ((++steps & 1023) == 0 && budget.TimeUp())
                return;
            // A walk has no state numbers: the 0 is a placeholder and the callback ignores its
            // argument. The trace must be taken now, before the next firing extends it.
            if (goals.Visit(marking.data(), 0))
                goals.TakeTraces([&trace](int64_t) { return trace; });
            enabled.clear();
            for (int t = 0; t < net.TransitionCount(); ++t)
                if (net.Enabled(t, marking.data()))
                    enabled.push_back(t);
            if (enabled.empty())
                break;
            // The plain remainder of the generator's output keeps a walk the same for a given seed
            // on any standard library, which a standard distribution would not promise.
            const int t = enabled[size_t(random() % enabled.size())];
            net.Fire(t, marking.data(), marking.data());
            trace.push_back(t);
            if (!WithinCells(marking))
                break;
        }
        if (budget.TimeUp())
            return;
    }
}

namespace {

// Per transition, how much its firing changes the sum of the places (a place may repeat).
std::vector<int64_t> SumChanges(const CKAnalysisNet& net, const std::vector<int>& places)
{
    // A place listed twice counts twice. For the places p, p, q, a transition that adds one token
    // to p and takes one from q changes the sum by 2 - 1 = 1.
    std::vector<int64_t> weight(size_t(net.PlaceCount()), 0);
    for (int p : places)
        ++weight[size_t(p)];
    std::vector<int64_t> change(size_t(net.TransitionCount()), 0);
    for (int t = 0; t < net.TransitionCount(); ++t)
        for (int i = net.m_deltaBegin[size_t(t)]; i < net.m_deltaBegin[size_t(t) + 1]; ++i)
            change[size_t(t)] += weight[size_t(net.m_deltas[size_t(i)].place)] * net.m_deltas[size_t(i)].weight;
    return change;
}

} // namespace

void CKGoalSearch::Climb(const CKAnalysisNet& net, CKSearchGoals& goals, const CKBudget& budget, uint64_t seed,
                         int maxDepth)
{
    std::mt19937_64 random(seed);
    std::vector<int64_t> marking;
    std::vector<int> trace;
    std::vector<int> raising, keeping, enabled;
    uint64_t steps = 0;
    for (int round = 0; !goals.Done(); ++round) {
        // Gathered anew each round, since a walk may close several bounds. With three still open,
        // rounds 0 to 3 take the first, second, third and first again.
        std::vector<int> open;
        for (int k = 0; k < goals.Count(); ++k)
            if (goals.At(k).isBound && goals.At(k).open)
                open.push_back(k);
        // Goals that are not bounds may still be open here; climbing has no sum to follow for
        // them.
        if (open.empty())
            return;
        const std::vector<int64_t> change = SumChanges(net, goals.At(open[size_t(round) % open.size()]).places);
        marking = net.m_initial;
        trace.clear();
        for (int depth = 0; depth <= maxDepth && !goals.Done(); ++depth) {
            if ((++steps & 1023) == 0 && budget.TimeUp())
                return;
            if (goals.Visit(marking.data(), 0))
                goals.TakeTraces([&trace](int64_t) { return trace; });
            raising.clear();
            keeping.clear();
            enabled.clear();
            for (int t = 0; t < net.TransitionCount(); ++t) {
                if (!net.Enabled(t, marking.data()))
                    continue;
                enabled.push_back(t);
                if (change[size_t(t)] > 0)
                    raising.push_back(t);
                else if (change[size_t(t)] == 0)
                    keeping.push_back(t);
            }
            if (enabled.empty())
                break;
            // A transition that lowers the sum is fired only when nothing enabled raises or keeps
            // it, which lets the walk leave a local peak instead of ending there.
            const std::vector<int>& from = !raising.empty() ? raising : !keeping.empty() ? keeping : enabled;
            const int t = from[size_t(random() % from.size())];
            net.Fire(t, marking.data(), marking.data());
            trace.push_back(t);
            if (!WithinCells(marking))
                break;
        }
        if (budget.TimeUp())
            return;
    }
}

void CKGoalSearch::Guide(const CKAnalysisNet& net, CKSearchGoals& goals, const CKBudget& budget, uint64_t seed,
                         int maxDepth)
{
    std::mt19937_64 random(seed);
    CKStubbornSets sets(net);
    std::vector<int64_t> marking;
    std::vector<int> trace;
    std::vector<char> enabled(size_t(net.TransitionCount()));
    std::vector<int> members;
    uint64_t steps = 0;
    for (int round = 0; !goals.Done(); ++round) {
        std::vector<int> open;
        for (int k = 0; k < goals.Count(); ++k)
            if (!goals.At(k).isBound && goals.At(k).open)
                open.push_back(k);
        if (open.empty())
            return;
        const int target = open[size_t(round) % open.size()];
        marking = net.m_initial;
        trace.clear();
        // Unlike Climb, the walk ends once its own target is closed, even if other goals remain,
        // because the stubborn sets steer towards that target alone.
        for (int depth = 0; depth <= maxDepth && goals.At(target).open; ++depth) {
            if ((++steps & 255) == 0 && budget.TimeUp())
                return;
            if (goals.Visit(marking.data(), 0))
                goals.TakeTraces([&trace](int64_t) { return trace; });
            if (!goals.At(target).open)
                break;
            for (int t = 0; t < net.TransitionCount(); ++t)
                enabled[size_t(t)] = net.Enabled(t, marking.data());
            // The one CKStubbornSets serves each step, so Begin has to come before the seeding,
            // and Close completes the set from those seeds for the current marking.
            sets.Begin();
            goals.SeedOne(target, marking.data(), enabled, sets);
            members.clear();
            sets.Close(marking.data(), enabled, members);
            if (members.empty())
                break;
            const int t = members[size_t(random() % members.size())];
            net.Fire(t, marking.data(), marking.data());
            trace.push_back(t);
            if (!WithinCells(marking))
                break;
        }
        if (budget.TimeUp())
            return;
    }
}
