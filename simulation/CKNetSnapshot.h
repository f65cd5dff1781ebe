// The net as the firing step sees it: flat arrays built from the places, transitions and arcs
// when the simulation is switched on.
//
// The step reads and changes these arrays rather than the net objects, so that a fast step walks
// contiguous memory and allocates nothing, and so that the worker never reads an object the
// interface thread may be changing: everything a step logs or fires (names, weights, arc lists)
// is copied here by Build. Flush copies the state back into the objects, where painting, the
// redraw notification and saving read it. After the objects were reset, ReadMarking takes their
// state on the interface thread and TakeMarking hands it to the arrays on the stepping thread.
// Only the thread performing steps uses the arrays.
#pragma once

#include <QString>

#include <cstdint>
#include <list>
#include <vector>

class CKConnector;
class CKDrawObject;
class CKPosition;
class CKTransition;

class CKNetSnapshot {
public:
    // An arc of a transition whose far end is a place. The arc objects themselves, needed only
    // by interactive steps, are kept apart so that fast steps walk small records.
    struct Arc {
        int place;
        int weight;
        int kind;
    };
    // One arc of a place around which a conflict is resolved.
    struct SiteArc {
        int transition;  // -1 when the arc's far end is not a transition of the snapshot
        bool competitor; // a normal arc with both ends
    };
    // A place where candidates may meet their competitors: its output arcs (branch) or its input
    // arcs (meet), in the place's order. Each side of a place is one site, shared by every
    // candidate around it, so the sites hold each arc of the net at most once.
    struct Site {
        int place;
        bool meet;
        int arcBegin; // its arcs are m_siteArcs[arcBegin .. arcEnd)
        int arcEnd;
    };
    // A normal arc of a candidate into or out of a place that other arcs share.
    struct Claim {
        int place;
        int weight;
        bool input;
    };
    // Changed-mark operation on a transition since the last flush.
    enum Mark : uint8_t { MarkNone = 0, MarkSet = 1, MarkCleared = 2 };
    // The state of the net that steps change, as the objects hold it.
    struct Marking {
        std::vector<int> tokens;
        std::vector<int> placeCounter;
        std::vector<int> remaining;
        std::vector<int> counter;
        std::vector<uint8_t> enabled;
        std::vector<uint8_t> timing;
    };

    // Counting pass, snapshot pass and conflict analysis over the top-level objects. Fills the
    // engine's pointer arrays too, each allocated once.
    void Build(const std::list<CKDrawObject*>& objects, std::vector<CKPosition*>& positions,
               std::vector<CKTransition*>& transitions, std::vector<CKTransition*>& candidates);
    // Takes tokens, counters, remaining times and flags from the objects.
    void Reload();
    // Reads that state from the objects into the marking (on the thread that owns the objects).
    void ReadMarking(Marking& marking) const;
    // Writes a marking read earlier back into the objects, marking every member changed (on the
    // thread that owns the objects; stepping back).
    void WriteMarking(const Marking& marking) const;
    // Makes the marking the state of the arrays; no changed marks are pending afterwards.
    void TakeMarking(const Marking& marking);
    // Writes the state into the objects and hands the changed marks on to them.
    void Flush();

    int PlaceCount() const { return static_cast<int>(m_places.size()); }
    int TransitionCount() const { return static_cast<int>(m_transitions.size()); }

    std::vector<CKPosition*> m_places;
    std::vector<CKTransition*> m_transitions;
    // Names for the log, copied so that the stepping thread never reads an object's name.
    std::vector<QString> m_placeNames;
    std::vector<QString> m_transitionNames;

    // Places.
    std::vector<int> m_tokens;
    std::vector<int> m_capacity;
    std::vector<int> m_placeCounter;
    std::vector<uint8_t> m_placeChanged;

    // Transitions: arcs of transition t are m_inputs[m_inputBegin[t] .. m_inputBegin[t + 1]).
    std::vector<int> m_inputBegin;
    std::vector<int> m_outputBegin;
    std::vector<Arc> m_inputs;
    std::vector<Arc> m_outputs;
    std::vector<CKConnector*> m_inputArcs; // parallel to m_inputs
    // Every output arc of transition t, also those with a missing end, for the token animation:
    // m_outputArcObjects[m_outputArcBegin[t] .. m_outputArcBegin[t + 1]).
    std::vector<int> m_outputArcBegin;
    std::vector<CKConnector*> m_outputArcObjects;
    std::vector<int> m_timingKind;
    std::vector<int> m_firstParam;
    std::vector<int> m_secondParam;
    std::vector<int> m_remaining;
    std::vector<int> m_counter;
    std::vector<uint8_t> m_enabled;
    std::vector<uint8_t> m_timing;
    std::vector<uint8_t> m_mark;
    // Timed transitions, for the waiting step.
    std::vector<int> m_timed;

    // Conflict candidates (transition indexes) with their sites: candidate c looks at the sites
    // m_candidateSites[m_siteBegin[c] .. m_siteBegin[c + 1]) (indexes into m_sites), one per arc
    // into a shared place, branch sites before meet sites.
    std::vector<int> m_candidates;
    std::vector<int> m_siteBegin;
    std::vector<int> m_candidateSites;
    std::vector<Site> m_sites;
    std::vector<SiteArc> m_siteArcs;
    // Claims of candidate c: m_claims[m_claimBegin[c] .. m_claimBegin[c + 1]).
    std::vector<int> m_claimBegin;
    std::vector<Claim> m_claims;
    // Per place: tokens taken and room used by the transitions accepted so far in a step.
    std::vector<int64_t> m_claimedTokens;
    std::vector<int64_t> m_claimedRoom;
};
