// Stubborn sets for reachability: at each marking, the transitions whose firing a search must
// follow so that every marking satisfying the looked-for predicates stays reachable in the
// reduced graph.
//
// The set starts from the predicates' up-sets (transitions one of which must fire on every path
// that makes a false predicate true) and is closed under two rules:
//  - an enabled member brings every transition it can disable, so that members commute with the
//    transitions left out;
//  - a disabled member brings the transitions that could lift one arc that blocks it now (its
//    scapegoat), so that no left-out transition can enable it.
// Any path to a goal then fires a member first-able at once, one step shorter, which is what
// keeps goals reachable; no cycle proviso is needed, because the up-sets are part of the set at
// every marking where a goal is still open.
#pragma once

#include "analysis/CKAnalysisNet.h"

#include <cstdint>
#include <utility>
#include <vector>

class CKStubbornSets {
public:
    // Counts a search may reach at most: capacities above this (plus the largest weight into
    // the place) never block and count as unlimited.
    static constexpr int64_t kCountLimit = int64_t(1) << 30;

    explicit CKStubbornSets(const CKAnalysisNet& net);

    // Starts a set for a new marking.
    void Begin();
    void Add(int t);
    void AddAll(const std::vector<int>& transitions);
    // Transitions that raise (or lower) the place's count when they fire.
    const std::vector<int>& Raisers(int place) const { return m_raisers[size_t(place)]; }
    const std::vector<int>& Lowerers(int place) const { return m_lowerers[size_t(place)]; }
    // Per place: the transitions that change its count, with the change.
    const std::vector<std::pair<int, int64_t>>& Changes(int place) const { return m_changes[size_t(place)]; }
    // The transitions whose firing may disable t in some marking.
    void AddDisablersOf(int t);
    // For t disabled in the marking: the transitions that could lift one arc that blocks t.
    void AddLiftersOf(int t, const int64_t* marking) { Scapegoat(t, marking); }
    // Closes the set in the marking and lists its enabled members, in increasing order.
    // enabled[t] tells whether t may fire in the marking.
    void Close(const int64_t* marking, const std::vector<char>& enabled, std::vector<int>& out);

private:
    void Disables(int t); // adds every transition t may disable
    void Scapegoat(int t, const int64_t* marking);
    bool Blocks(const CKAnalysisNet::Arc& arc, bool input, const int64_t* marking) const;

    const CKAnalysisNet& m_net;
    // Per transition: the places whose count its firing changes, with the change.
    std::vector<std::vector<std::pair<int, int64_t>>> m_change;
    std::vector<std::vector<std::pair<int, int64_t>>> m_changes;
    std::vector<std::vector<int>> m_raisers;
    std::vector<std::vector<int>> m_lowerers;
    // Per place: transitions a rise of its count may disable (inhibitor inputs, outputs into a
    // limited capacity), and those a fall may disable (normal and test inputs).
    std::vector<std::vector<int>> m_hurtByRise;
    std::vector<std::vector<int>> m_hurtByFall;
    std::vector<char> m_limited; // per place: its capacity may block
    std::vector<char> m_member;
    std::vector<int> m_members;
    size_t m_done = 0;
};
