// What one search looks for: markings that satisfy state predicates (the goals of EF and AG
// formulas, deadlocks, fireable transitions), and the largest values of sums of places. A search
// shows each new marking to Visit, asks Seed for the up-sets of the questions still open when it
// expands a marking with stubborn sets, and stops once Done().
//
// A goal found, or a larger sum, keeps the number of the state that showed it; the search turns
// these into firing sequences with TakeTraces before its states go away.
#pragma once

#include "analysis/CKAnalysisNet.h"
#include "analysis/formula/CKFormula.h"

#include <cstdint>
#include <deque>
#include <limits>
#include <optional>
#include <unordered_map>
#include <vector>

class CKStubbornSets;

class CKSearchGoals {
public:
    struct Entry {
        bool isBound = false;
        CKFormula goal;          // a predicate: found once a reachable marking satisfies it
        std::vector<int> places; // a bound: the sum of these places (a place may repeat)
        bool open = true;
        bool found = false;
        int64_t best = std::numeric_limits<int64_t>::min();
        // A bound known not to be exceeded; the entry closes once best reaches it.
        std::optional<int64_t> ceiling;
        int64_t pendingState = -1;
        std::vector<int> trace; // to the goal, or to the marking with the best sum
        bool hasTrace = false;
    };

    explicit CKSearchGoals(const CKAnalysisNet& net) : m_net(net) {}

    int AddPredicate(CKFormula goal);
    int AddBound(std::vector<int> places, std::optional<int64_t> ceiling = {});
    int Count() const { return int(m_entries.size()); }
    const Entry& At(int i) const { return m_entries[size_t(i)]; }
    // Closes an entry the caller no longer needs (answered elsewhere, or given up).
    void Close(int i);

    bool Done() const { return m_open == 0; }
    // Shows a reachable marking; true when some entry found its goal or a larger sum in it.
    bool Visit(const int64_t* marking, int64_t state);
    // Adds to the set the up-sets of every open entry in the marking, where none is satisfied.
    void Seed(const int64_t* marking, const std::vector<char>& enabled, CKStubbornSets& sets);
    // The same for entry i alone (a predicate).
    void SeedOne(int i, const int64_t* marking, const std::vector<char>& enabled, CKStubbornSets& sets);
    // Replaces every pending state by its firing sequence.
    template <class TraceOf> void TakeTraces(const TraceOf& traceOf)
    {
        for (Entry& entry : m_entries)
            if (entry.pendingState >= 0) {
                entry.trace = traceOf(entry.pendingState);
                entry.hasTrace = true;
                entry.pendingState = -1;
            }
    }

private:
    // Per comparison: the transitions that raise and lower its left side less its right side.
    struct Slopes {
        std::vector<int> raise;
        std::vector<int> lower;
    };
    const Slopes& SlopesOf(const CKFormula& compare, CKStubbornSets& sets);
    void UpSet(const CKFormula& goal, bool negated, const int64_t* marking, const std::vector<char>& enabled,
               CKStubbornSets& sets);

    const CKAnalysisNet& m_net;
    std::deque<Entry> m_entries; // addresses stay: the slopes are found by formula node
    std::unordered_map<const CKFormula*, Slopes> m_slopes;
    std::unordered_map<int, std::vector<int>> m_boundRaisers;
    int m_open = 0;
};
