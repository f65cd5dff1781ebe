/*
 * Computes, for one marking at a time, a set of transitions closed under the stubborn-set rules.
 * The constructor derives per-place lists from the net: who raises or lowers a count, and who may
 * be disabled by a rise or a fall. For each marking the caller runs Begin, adds seed transitions,
 * and then calls Close, which works through m_members until nothing new is added. Which
 * transitions an enabled member brings depends on the net alone, while a disabled member's
 * scapegoat depends on the marking.
 */
#include "analysis/engines/CKStubbornSets.h"

#include "model/CKConnector.h"
#include "simulation/CKFiringRule.h"

#include <algorithm>
#include <map>

CKStubbornSets::CKStubbornSets(const CKAnalysisNet& net)
    : m_net(net), m_changes(size_t(net.PlaceCount())), m_raisers(size_t(net.PlaceCount())),
      m_lowerers(size_t(net.PlaceCount())), m_hurtByRise(size_t(net.PlaceCount())), m_hurtByFall(size_t(net.PlaceCount())),
      m_limited(size_t(net.PlaceCount()), 0), m_member(size_t(net.TransitionCount()), 0)
{
    const int places = net.PlaceCount();
    std::vector<int64_t> heaviest(size_t(places), 0);
    for (const CKAnalysisNet::Arc& arc : net.m_outputs)
        heaviest[size_t(arc.place)] = std::max(heaviest[size_t(arc.place)], arc.weight);
    // With heaviest weight 3, a capacity of kCountLimit + 3 is not limited: a count of at most
    // kCountLimit plus 3 still fits. One less and the place is limited.
    for (int p = 0; p < places; ++p)
        m_limited[size_t(p)] = net.m_capacity[size_t(p)] - kCountLimit < heaviest[size_t(p)];

    for (int t = 0; t < net.TransitionCount(); ++t) {
        // Net change per place: a place both taken from and given to may not change at all.
        std::map<int, int64_t> change;
        for (int i = net.m_deltaBegin[size_t(t)]; i < net.m_deltaBegin[size_t(t) + 1]; ++i)
            change[net.m_deltas[size_t(i)].place] += net.m_deltas[size_t(i)].weight;
        // One entry per transition, even if it changes nothing, so that m_change can be indexed by
        // t.
        m_change.emplace_back();
        for (const auto& [place, delta] : change) {
            if (delta > 0)
                m_raisers[size_t(place)].push_back(t);
            else if (delta < 0)
                m_lowerers[size_t(place)].push_back(t);
            if (delta != 0) {
                m_change.back().emplace_back(place, delta);
                m_changes[size_t(place)].emplace_back(t, delta);
            }
        }
        // Transitions are handled in increasing order, so a duplicate of t can only be the last
        // element and checking back() is enough.
        auto hurt = [&](std::vector<std::vector<int>>& lists, int place) {
            std::vector<int>& list = lists[size_t(place)];
            if (list.empty() || list.back() != t)
                list.push_back(t);
        };
        // Inputs are listed even when the firing leaves the place's count unchanged, because a
        // test or a take-and-return arc can still be disabled by others.
        for (int i = net.m_inputBegin[size_t(t)]; i < net.m_inputBegin[size_t(t) + 1]; ++i) {
            const CKAnalysisNet::Arc& arc = net.m_inputs[size_t(i)];
            hurt(arc.kind == CKConnector::Inhibitor ? m_hurtByRise : m_hurtByFall, arc.place);
        }
        for (int i = net.m_outputBegin[size_t(t)]; i < net.m_outputBegin[size_t(t) + 1]; ++i) {
            const CKAnalysisNet::Arc& arc = net.m_outputs[size_t(i)];
            if (m_limited[size_t(arc.place)])
                hurt(m_hurtByRise, arc.place);
        }
    }
}

// Resets only the flags of the previous members, so the cost follows the size of that set and not
// of the net.
void CKStubbornSets::Begin()
{
    for (int t : m_members)
        m_member[size_t(t)] = 0;
    m_members.clear();
    m_done = 0;
}

// The flag keeps m_members free of duplicates, which also lets the loop in Close come to an end.
void CKStubbornSets::Add(int t)
{
    if (!m_member[size_t(t)]) {
        m_member[size_t(t)] = 1;
        m_members.push_back(t);
    }
}

void CKStubbornSets::AddAll(const std::vector<int>& transitions)
{
    for (int t : transitions)
        Add(t);
}

// Looks at the net and not at the marking, so it may add more than could disable t now. t itself
// is among them when its own firing lowers one of its normal inputs.
void CKStubbornSets::AddDisablersOf(int t)
{
    for (int i = m_net.m_inputBegin[size_t(t)]; i < m_net.m_inputBegin[size_t(t) + 1]; ++i) {
        const CKAnalysisNet::Arc& arc = m_net.m_inputs[size_t(i)];
        AddAll(arc.kind == CKConnector::Inhibitor ? m_raisers[size_t(arc.place)] : m_lowerers[size_t(arc.place)]);
    }
    for (int i = m_net.m_outputBegin[size_t(t)]; i < m_net.m_outputBegin[size_t(t) + 1]; ++i) {
        const CKAnalysisNet::Arc& arc = m_net.m_outputs[size_t(i)];
        if (m_limited[size_t(arc.place)])
            AddAll(m_raisers[size_t(arc.place)]);
    }
}

void CKStubbornSets::Disables(int t)
{
    for (const auto& [place, delta] : m_change[size_t(t)]) {
        if (delta > 0)
            AddAll(m_hurtByRise[size_t(place)]);
        else if (delta < 0)
            AddAll(m_hurtByFall[size_t(place)]);
    }
}

bool CKStubbornSets::Blocks(const CKAnalysisNet::Arc& arc, bool input, const int64_t* marking) const
{
    const int64_t held = marking[arc.place];
    return input ? CKFiringRule::InputBlocks(arc.kind, held, arc.weight)
                 : CKFiringRule::OutputBlocks(arc.kind, held, m_net.m_capacity[size_t(arc.place)], arc.weight);
}

// One blocking arc suffices, since t stays disabled for as long as that arc blocks. If two arcs
// block with 3 and 1 possible lifters, the single one is added; on a tie the first arc wins.
// Nothing is added when no arc blocks, or when the chosen place has no transition that could lift
// it.
void CKStubbornSets::Scapegoat(int t, const int64_t* marking)
{
    // Of the arcs that block t, the one with the fewest transitions that could lift it.
    const std::vector<int>* best = nullptr;
    auto consider = [&](const std::vector<int>& lifters) {
        if (!best || lifters.size() < best->size())
            best = &lifters;
    };
    for (int i = m_net.m_inputBegin[size_t(t)]; i < m_net.m_inputBegin[size_t(t) + 1]; ++i) {
        const CKAnalysisNet::Arc& arc = m_net.m_inputs[size_t(i)];
        if (Blocks(arc, true, marking))
            consider(arc.kind == CKConnector::Inhibitor ? m_lowerers[size_t(arc.place)] : m_raisers[size_t(arc.place)]);
    }
    for (int i = m_net.m_outputBegin[size_t(t)]; i < m_net.m_outputBegin[size_t(t) + 1]; ++i) {
        const CKAnalysisNet::Arc& arc = m_net.m_outputs[size_t(i)];
        if (Blocks(arc, false, marking))
            consider(m_lowerers[size_t(arc.place)]);
    }
    if (best)
        AddAll(*best);
}

void CKStubbornSets::Close(const int64_t* marking, const std::vector<char>& enabled, std::vector<int>& out)
{
    // Runs by index because Disables and Scapegoat append to m_members meanwhile. m_done is kept,
    // so after more Add calls in the same marking a second Close handles only the new members; a
    // new marking needs Begin first.
    for (; m_done < m_members.size(); ++m_done) {
        const int t = m_members[m_done];
        if (enabled[size_t(t)])
            Disables(t);
        else
            Scapegoat(t, marking);
    }
    // Disabled members served only to bring in others and are left out, so the result is empty
    // when no member is enabled.
    out.clear();
    for (int t : m_members)
        if (enabled[size_t(t)])
            out.push_back(t);
    std::sort(out.begin(), out.end());
}
