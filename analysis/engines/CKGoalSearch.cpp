#include "analysis/engines/CKGoalSearch.h"

#include "analysis/engines/CKExplorer.h"
#include "analysis/engines/CKStubbornSets.h"

#include <memory>
#include <random>

namespace {

template <class Cell>
bool Attempt(const CKAnalysisNet& net, CKSearchGoals& goals, const CKBudget& budget, CKStubbornSets* sets,
             CKGoalSearch::End& end, CKGoalSearch::Stats* stats)
{
    if (!CKExplorer<Cell>::Fits(net))
        return false;
    CKExplorer<Cell> explorer(net, sets, budget.maxBytes);
    const auto result = explorer.Run(goals, budget);
    if (stats)
        stats->states = explorer.States();
    using E = typename CKExplorer<Cell>::End;
    switch (result) {
    case E::TooWide: return false;
    case E::Complete: end = CKGoalSearch::End::Complete; break;
    case E::GoalsDone: end = CKGoalSearch::End::GoalsDone; break;
    case E::TimeUp: end = CKGoalSearch::End::TimeUp; break;
    case E::OutOfMemory: end = CKGoalSearch::End::OutOfMemory; break;
    }
    return true;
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
        for (int depth = 0; depth <= maxDepth && !goals.Done(); ++depth) {
            if ((++steps & 1023) == 0 && budget.TimeUp())
                return;
            if (goals.Visit(marking.data(), 0))
                goals.TakeTraces([&trace](int64_t) { return trace; });
            enabled.clear();
            for (int t = 0; t < net.TransitionCount(); ++t)
                if (net.Enabled(t, marking.data()))
                    enabled.push_back(t);
            if (enabled.empty())
                break;
            const int t = enabled[size_t(random() % enabled.size())];
            net.Fire(t, marking.data(), marking.data());
            trace.push_back(t);
            // Counts far beyond any search's cells: start afresh rather than overflow.
            bool sane = true;
            for (int64_t count : marking)
                sane = sane && count < (int64_t(1) << 40) && count > -(int64_t(1) << 40);
            if (!sane)
                break;
        }
        if (budget.TimeUp())
            return;
    }
}
