// The net as the analysis sees it: places with their initial tokens and capacities, transitions
// with their arcs, in flat arrays built once from the document's objects.
//
// Only arcs with both ends between a place and a transition count, as in the token game. The
// enabling rule and the token moves come from the firing step's per-arc rule, so the analysis
// and the simulation agree on every marking. Timing is not part of this net: the analysis
// treats every transition as immediate and fires one transition at a time.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstring>
#include <list>
#include <vector>

class CKDrawObject;
class CKPosition;
class CKTransition;

class CKAnalysisNet {
public:
    struct Arc {
        int place;
        int64_t weight;
        int kind;
    };

    // The tokens the net starts from: the places' initial tokens (as after the token game's
    // Reset), or the tokens they hold now.
    enum class Marking { Initial, Current };

    // Builds the net from the top-level objects (places and transitions in list order), starting
    // from the chosen marking. Fails when the token game would refuse the net for an arc weight
    // below 1, with the token game's error line (without its line ending) in error.
    bool Build(const std::list<CKDrawObject*>& objects, QString* error = nullptr,
               Marking marking = Marking::Initial);

    int PlaceCount() const { return static_cast<int>(m_placeNames.size()); }
    int TransitionCount() const { return static_cast<int>(m_transitionNames.size()); }

    // Whether transition t may fire in the marking (one value per place).
    template <class Cell>
    bool Enabled(int t, const Cell* marking) const;
    // Writes the marking after transition t fired into next (which may equal marking).
    template <class Cell>
    void Fire(int t, const Cell* marking, Cell* next) const;

    // The fewest tokens the place can hold after any firing sequence: zero, or below when it
    // starts below zero or when several input arcs from it check their weights one by one but
    // take their sum.
    int64_t LowestTokens(int place) const { return m_lowest[size_t(place)]; }

    QStringList m_placeNames;
    QStringList m_transitionNames;
    // The marking m_initial was taken from.
    Marking m_from = Marking::Initial;
    // The marking every search starts from, one count per place.
    std::vector<int64_t> m_initial;
    std::vector<int64_t> m_capacity;
    // The places' objects, in place order; not owned, valid while the document keeps them.
    std::vector<CKPosition*> m_placeObjects;
    // The transitions' objects, in transition order; likewise not owned.
    std::vector<CKTransition*> m_transitionObjects;
    // Arcs of transition t are m_inputs[m_inputBegin[t] .. m_inputBegin[t + 1]); likewise outputs.
    std::vector<int> m_inputBegin;
    std::vector<int> m_outputBegin;
    std::vector<Arc> m_inputs;
    std::vector<Arc> m_outputs;
    // Token changes of transition t (normal arcs only, one entry per arc):
    // m_deltas[m_deltaBegin[t] .. m_deltaBegin[t + 1]).
    std::vector<int> m_deltaBegin;
    std::vector<Arc> m_deltas;
    // Some transition is timed; its timing plays no part here.
    bool m_hasTimedTransitions = false;

private:
    std::vector<int64_t> m_lowest;
};

#include "simulation/CKFiringRule.h"

template <class Cell>
bool CKAnalysisNet::Enabled(int t, const Cell* marking) const
{
    for (int i = m_inputBegin[t], end = m_inputBegin[t + 1]; i < end; ++i) {
        const Arc& arc = m_inputs[i];
        if (CKFiringRule::InputBlocks(arc.kind, static_cast<int64_t>(marking[arc.place]), arc.weight))
            return false;
    }
    for (int i = m_outputBegin[t], end = m_outputBegin[t + 1]; i < end; ++i) {
        const Arc& arc = m_outputs[i];
        if (CKFiringRule::OutputBlocks(arc.kind, static_cast<int64_t>(marking[arc.place]), m_capacity[arc.place],
                                       arc.weight))
            return false;
    }
    return true;
}

template <class Cell>
void CKAnalysisNet::Fire(int t, const Cell* marking, Cell* next) const
{
    if (next != marking)
        std::memcpy(next, marking, m_initial.size() * sizeof(Cell));
    for (int i = m_deltaBegin[t], end = m_deltaBegin[t + 1]; i < end; ++i) {
        const Arc& delta = m_deltas[i];
        next[delta.place] = static_cast<Cell>(static_cast<int64_t>(next[delta.place]) + delta.weight);
    }
}
