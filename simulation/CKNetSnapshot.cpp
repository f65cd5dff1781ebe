// Building the step's arrays from the net objects, and copying state between the two.
#include "simulation/CKNetSnapshot.h"

#include "model/CKConnector.h"
#include "model/CKPosition.h"
#include "model/CKTransition.h"

#include <algorithm>
#include <unordered_map>

namespace {

// Guards the code that reads through m_source and m_target straight afterwards; a null arc counts
// as having no ends, so one test covers all three cases.
bool HasBothEnds(const CKConnector* arc)
{
    return arc && arc->m_source && arc->m_target;
}

} // namespace

// Works in three stages: it numbers the places and transitions in list order, flattens each
// transition's arcs into offset-indexed arrays, and then adds sites and claims for the transitions
// that share a place with other arcs. Token counts, counters, remaining times and flags are only
// sized and zeroed here, so Reload or TakeMarking has to follow before the arrays show the
// objects' state.
void CKNetSnapshot::Build(const std::list<CKDrawObject*>& objects, std::vector<CKPosition*>& positions,
                          std::vector<CKTransition*>& transitions, std::vector<CKTransition*>& candidates)
{
    size_t placeCount = 0;
    size_t transitionCount = 0;
    for (CKDrawObject* object : objects) {
        if (object->IsKindOf(RUNTIME_CLASS(CKPosition)))
            ++placeCount;
        else if (object->IsKindOf(RUNTIME_CLASS(CKTransition)))
            ++transitionCount;
    }
    positions.clear();
    transitions.clear();
    candidates.clear();
    positions.reserve(placeCount);
    transitions.reserve(transitionCount);
    candidates.reserve(transitionCount);

    // Keyed by the base class because an arc's ends are plain CKNetMember pointers. The mapped
    // value is the member's index in the pointer vectors, and every array below uses that same
    // index.
    std::unordered_map<const CKNetMember*, int> placeIndex;
    std::unordered_map<const CKNetMember*, int> transitionIndex;
    for (CKDrawObject* object : objects) {
        if (object->IsKindOf(RUNTIME_CLASS(CKPosition))) {
            auto* place = static_cast<CKPosition*>(object);
            placeIndex.emplace(place, static_cast<int>(positions.size()));
            positions.push_back(place);
        } else if (object->IsKindOf(RUNTIME_CLASS(CKTransition))) {
            auto* transition = static_cast<CKTransition*>(object);
            transitionIndex.emplace(transition, static_cast<int>(transitions.size()));
            transitions.push_back(transition);
        }
    }
    m_places = positions;
    m_transitions = transitions;
    m_placeNames.clear();
    m_placeNames.reserve(positions.size());
    for (const CKPosition* place : positions)
        m_placeNames.push_back(place->m_name);
    m_transitionNames.clear();
    m_transitionNames.reserve(transitions.size());
    for (const CKTransition* transition : transitions)
        m_transitionNames.push_back(transition->m_name);

    // Answers -1 for a member of another kind or one outside the object list; arcs leading to such
    // a member are left out of m_inputs and m_outputs.
    auto placeOf = [&placeIndex](const CKNetMember* member) {
        auto it = placeIndex.find(member);
        return it == placeIndex.end() ? -1 : it->second;
    };
    auto transitionOf = [&transitionIndex](const CKNetMember* member) {
        auto it = transitionIndex.find(member);
        return it == transitionIndex.end() ? -1 : it->second;
    };

    const size_t places = positions.size();
    m_tokens.assign(places, 0);
    m_capacity.assign(places, 0);
    // Capacities, like names, weights and timing parameters, are copied only here. A marking does
    // not carry them, so a later change in the objects reaches the arrays only through another
    // Build.
    for (size_t p = 0; p < places; ++p)
        m_capacity[p] = positions[p]->m_capacity;
    m_placeCounter.assign(places, 0);
    m_placeChanged.assign(places, 0);
    m_claimedTokens.assign(places, 0);
    m_claimedRoom.assign(places, 0);

    const size_t count = transitions.size();
    // Each offset array starts with a single 0 and gains one end offset per transition.
    // Transitions with 2, 0 and 3 usable inputs give 0, 2, 2, 5, so an empty range needs no
    // special case and entry t + 1 exists for the last transition too.
    m_inputBegin.assign(1, 0);
    m_outputBegin.assign(1, 0);
    m_inputs.clear();
    m_inputArcs.clear();
    m_outputs.clear();
    m_outputArcBegin.assign(1, 0);
    m_outputArcObjects.clear();
    m_timingKind.assign(count, 0);
    m_firstParam.assign(count, 0);
    m_secondParam.assign(count, 0);
    m_remaining.assign(count, 0);
    m_counter.assign(count, 0);
    m_enabled.assign(count, 0);
    m_timing.assign(count, 0);
    m_mark.assign(count, MarkNone);
    m_timed.clear();
    m_candidates.clear();
    m_siteBegin.assign(1, 0);
    m_candidateSites.clear();
    m_sites.clear();
    m_siteArcs.clear();
    m_claimBegin.assign(1, 0);
    m_claims.clear();

    // The site of each side of a place, made when the first candidate needs it.
    std::vector<int> branchSite(places, -1);
    std::vector<int> meetSite(places, -1);
    // Creates the site on first use and reuses its index afterwards, so a place shared by five
    // candidates has its arcs listed once. The index is still appended on each call: a candidate
    // with two arcs from the same shared place lists that site twice.
    auto addSite = [&](int place, bool meet) {
        // Taken by reference so that the new index is remembered in branchSite or meetSite for the
        // next candidate.
        int& site = (meet ? meetSite : branchSite)[place];
        if (site < 0) {
            const int begin = static_cast<int>(m_siteArcs.size());
            const CKPosition* p = positions[place];
            for (const CKConnector* other : meet ? p->m_inputArcs : p->m_outputArcs) {
                const CKNetMember* far = meet ? other->m_source : other->m_target;
                const int t = far ? transitionOf(far) : -1;
                // Arcs that cannot compete are recorded as well, which keeps the site's entries in
                // step with the place's own arc list.
                m_siteArcs.push_back({t, t >= 0 && HasBothEnds(other) && other->m_kind == CKConnector::Normal});
            }
            site = static_cast<int>(m_sites.size());
            m_sites.push_back({place, meet, begin, static_cast<int>(m_siteArcs.size())});
        }
        m_candidateSites.push_back(site);
    };

    for (size_t t = 0; t < count; ++t) {
        CKTransition* transition = transitions[t];
        m_timingKind[t] = transition->m_timingKind;
        m_firstParam[t] = transition->m_firstParam;
        m_secondParam[t] = transition->m_secondParam;
        if (transition->m_timingKind != 0)
            m_timed.push_back(static_cast<int>(t));

        bool candidate = false;
        for (CKConnector* arc : transition->m_inputArcs) {
            if (!HasBothEnds(arc))
                continue;
            // Counts the place's whole arc list, including arcs with a missing end, and does so
            // before the place is looked up. A transition can therefore become a candidate through
            // a place outside the snapshot and end up with an empty range of sites.
            if (arc->m_source->m_outputArcs.size() > 1)
                candidate = true;
            const int place = placeOf(arc->m_source);
            if (place >= 0) {
                m_inputs.push_back({place, arc->m_weight, arc->m_kind});
                m_inputArcs.push_back(arc);
            }
        }
        for (CKConnector* arc : transition->m_outputArcs) {
            if (!HasBothEnds(arc))
                continue;
            if (arc->m_target->m_inputArcs.size() > 1)
                candidate = true;
            const int place = placeOf(arc->m_target);
            if (place >= 0)
                m_outputs.push_back({place, arc->m_weight, arc->m_kind});
        }
        m_inputBegin.push_back(static_cast<int>(m_inputs.size()));
        m_outputBegin.push_back(static_cast<int>(m_outputs.size()));
        // Copies the unfiltered list, hence the separate offsets: with three output arcs, one of
        // them lacking an end, m_outputs grows by two at most but m_outputArcObjects by three.
        m_outputArcObjects.insert(m_outputArcObjects.end(), transition->m_outputArcs.begin(),
                                  transition->m_outputArcs.end());
        m_outputArcBegin.push_back(static_cast<int>(m_outputArcObjects.size()));
        // Site and claim offsets are numbered by candidate, not by transition. If only transitions
        // 0 and 2 are candidates, transition 2 is candidate 1; adding offsets for transition 1
        // would shift its ranges.
        if (!candidate)
            continue;

        transition->SetChanged(true);
        candidates.push_back(transition);
        m_candidates.push_back(static_cast<int>(t));
        // Reads the end offset t + 1, so it must come after the offsets of this transition were
        // pushed. Walking inputs before outputs puts branch sites ahead of meet sites.
        for (int i = m_inputBegin[t]; i < m_inputBegin[t + 1]; ++i) {
            const Arc& in = m_inputs[i];
            if (positions[in.place]->m_outputArcs.size() > 1) {
                addSite(in.place, false);
                // Arcs of other kinds still lead the candidate to the site, but claim no tokens.
                if (in.kind == CKConnector::Normal)
                    m_claims.push_back({in.place, in.weight, true});
            }
        }
        for (int i = m_outputBegin[t]; i < m_outputBegin[t + 1]; ++i) {
            const Arc& out = m_outputs[i];
            if (positions[out.place]->m_inputArcs.size() > 1) {
                addSite(out.place, true);
                if (out.kind == CKConnector::Normal)
                    m_claims.push_back({out.place, out.weight, false});
            }
        }
        m_siteBegin.push_back(static_cast<int>(m_candidateSites.size()));
        m_claimBegin.push_back(static_cast<int>(m_claims.size()));
    }
}

// Touches objects and arrays in one call, so the calling thread must be entitled to use both;
// otherwise the two halves are called separately.
void CKNetSnapshot::Reload()
{
    Marking marking;
    ReadMarking(marking);
    TakeMarking(marking);
}

// Resizes and overwrites every element, so a marking can be reused whatever it held before.
void CKNetSnapshot::ReadMarking(Marking& marking) const
{
    marking.tokens.resize(m_places.size());
    marking.placeCounter.resize(m_places.size());
    for (size_t p = 0; p < m_places.size(); ++p) {
        const CKPosition* place = m_places[p];
        marking.tokens[p] = place->m_tokens;
        marking.placeCounter[p] = place->m_counter;
    }
    marking.remaining.resize(m_transitions.size());
    marking.counter.resize(m_transitions.size());
    marking.enabled.resize(m_transitions.size());
    marking.timing.resize(m_transitions.size());
    for (size_t t = 0; t < m_transitions.size(); ++t) {
        const CKTransition* transition = m_transitions[t];
        marking.remaining[t] = transition->m_remaining;
        marking.counter[t] = transition->m_counter;
        marking.enabled[t] = transition->m_enabled;
        marking.timing[t] = transition->m_timerRunning;
    }
}

// Leaves the arrays as they are. They need the same marking through TakeMarking, or the next Flush
// writes their older state over the objects again.
void CKNetSnapshot::WriteMarking(const Marking& marking) const
{
    // A marking from a net with other counts is ignored as a whole, before any object is touched.
    // Two sizes suffice for a marking filled by ReadMarking, which sizes the place vectors alike
    // and the transition vectors alike.
    if (marking.tokens.size() != m_places.size() || marking.remaining.size() != m_transitions.size())
        return;
    for (size_t p = 0; p < m_places.size(); ++p) {
        CKPosition* place = m_places[p];
        place->m_tokens = marking.tokens[p];
        place->m_counter = marking.placeCounter[p];
        place->SetChanged(true);
    }
    for (size_t t = 0; t < m_transitions.size(); ++t) {
        CKTransition* transition = m_transitions[t];
        transition->m_remaining = marking.remaining[t];
        transition->m_counter = marking.counter[t];
        transition->m_enabled = marking.enabled[t] != 0;
        transition->m_timerRunning = marking.timing[t] != 0;
        transition->SetChanged(true);
    }
}

// Expects a marking read from the net of the current Build, since its vectors replace the arrays
// together with their sizes.
void CKNetSnapshot::TakeMarking(const Marking& marking)
{
    m_tokens = marking.tokens;
    m_placeCounter = marking.placeCounter;
    m_remaining = marking.remaining;
    m_counter = marking.counter;
    m_enabled = marking.enabled;
    m_timing = marking.timing;
    // Marks left from earlier steps describe the state just replaced; the next Flush would
    // otherwise pass them on to the objects.
    std::fill(m_placeChanged.begin(), m_placeChanged.end(), uint8_t(0));
    std::fill(m_mark.begin(), m_mark.end(), uint8_t(MarkNone));
}

// Values are written for every member, changed marks only where one is pending. Each mark is reset
// once handed on, so a second Flush without a step between leaves the objects' changed flags
// alone.
void CKNetSnapshot::Flush()
{
    for (size_t p = 0; p < m_places.size(); ++p) {
        CKPosition* place = m_places[p];
        place->m_tokens = m_tokens[p];
        place->m_counter = m_placeCounter[p];
        if (m_placeChanged[p]) {
            place->SetChanged(true);
            m_placeChanged[p] = 0;
        }
    }
    for (size_t t = 0; t < m_transitions.size(); ++t) {
        CKTransition* transition = m_transitions[t];
        transition->m_remaining = m_remaining[t];
        transition->m_counter = m_counter[t];
        transition->m_enabled = m_enabled[t] != 0;
        transition->m_timerRunning = m_timing[t] != 0;
        if (m_mark[t] != MarkNone) {
            // MarkSet raises the object's flag and MarkCleared lowers it, while MarkNone, skipped
            // above, keeps whatever the object has. A place's mark can only raise the flag.
            transition->SetChanged(m_mark[t] == MarkSet);
            m_mark[t] = MarkNone;
        }
    }
}
