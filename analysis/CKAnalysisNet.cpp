// Building the analysis net from the document's objects.
#include "analysis/CKAnalysisNet.h"

#include "model/CKConnector.h"
#include "model/CKPosition.h"
#include "model/CKTransition.h"
#include "simulation/CKNetCheck.h"

#include <algorithm>
#include <map>
#include <unordered_map>

bool CKAnalysisNet::Build(const std::list<CKDrawObject*>& objects, QString* error, Marking marking)
{
    *this = CKAnalysisNet();
    m_from = marking;
    // The token game's own check, so that both refuse the same nets with the same words.
    const QString refusal = CKNetCheck::ArcWeightError(objects);
    if (!refusal.isEmpty()) {
        if (error)
            *error = refusal.trimmed();
        return false;
    }
    std::unordered_map<const CKNetMember*, int> placeIndex;
    std::vector<const CKTransition*> transitions;
    for (CKDrawObject* object : objects) {
        if (object->IsKindOf(RUNTIME_CLASS(CKPosition))) {
            auto* place = static_cast<CKPosition*>(object);
            placeIndex.emplace(place, static_cast<int>(m_placeObjects.size()));
            m_placeObjects.push_back(place);
            m_placeNames.push_back(place->m_name);
            m_initial.push_back(marking == Marking::Initial ? place->m_initialTokens : int(place->m_tokens));
            m_capacity.push_back(place->m_capacity);
        } else if (object->IsKindOf(RUNTIME_CLASS(CKTransition))) {
            auto* transition = static_cast<CKTransition*>(object);
            transitions.push_back(transition);
            m_transitionObjects.push_back(transition);
            m_transitionNames.push_back(transition->m_name);
            if (transition->m_timingKind != 0)
                m_hasTimedTransitions = true;
        }
    }

    auto placeOf = [&placeIndex](const CKNetMember* member) {
        auto it = placeIndex.find(member);
        return it == placeIndex.end() ? -1 : it->second;
    };
    // Arcs with a missing end, or whose far end is not a place of the net, never take part in
    // the token game; the same arcs are left out here.
    auto collect = [&](const CKConnector* arc, const CKNetMember* far, std::vector<Arc>& into) {
        if (!arc || !arc->m_source || !arc->m_target)
            return;
        const int place = placeOf(far);
        if (place >= 0)
            into.push_back({place, arc->m_weight, arc->m_kind});
    };

    m_inputBegin.assign(1, 0);
    m_outputBegin.assign(1, 0);
    m_deltaBegin.assign(1, 0);
    const size_t places = m_initial.size();
    // Per place: how far one firing can push it below zero.
    std::vector<int64_t> undershoot(places, 0);
    for (const CKTransition* transition : transitions) {
        for (const CKConnector* arc : transition->m_inputArcs)
            collect(arc, arc ? arc->m_source : nullptr, m_inputs);
        for (const CKConnector* arc : transition->m_outputArcs)
            collect(arc, arc ? arc->m_target : nullptr, m_outputs);
        const size_t t = m_inputBegin.size() - 1;

        // Input arcs need at least their weight each, but take their sum.
        std::map<int, int64_t> inSum, inMax;
        for (int i = m_inputBegin[t]; i < static_cast<int>(m_inputs.size()); ++i) {
            const Arc& arc = m_inputs[i];
            if (arc.kind == CKConnector::Inhibitor)
                continue;
            inMax[arc.place] = std::max(inMax[arc.place], arc.weight);
            if (CKFiringRule::MovesTokens(arc.kind)) {
                m_deltas.push_back({arc.place, -arc.weight, arc.kind});
                inSum[arc.place] += arc.weight;
            }
        }
        for (int i = m_outputBegin[t]; i < static_cast<int>(m_outputs.size()); ++i) {
            const Arc& arc = m_outputs[i];
            if (!CKFiringRule::MovesTokens(arc.kind))
                continue;
            m_deltas.push_back({arc.place, arc.weight, arc.kind});
        }
        for (const auto& [place, sum] : inSum)
            undershoot[place] = std::min(undershoot[place], inMax[place] - sum);

        m_inputBegin.push_back(static_cast<int>(m_inputs.size()));
        m_outputBegin.push_back(static_cast<int>(m_outputs.size()));
        m_deltaBegin.push_back(static_cast<int>(m_deltas.size()));
    }

    m_lowest.resize(places);
    for (size_t p = 0; p < places; ++p)
        m_lowest[p] = std::min({int64_t(0), m_initial[p], undershoot[p]});
    return true;
}
