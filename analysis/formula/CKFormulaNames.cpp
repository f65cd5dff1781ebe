/*
 * Keeps the two name lists in net order and a hash from name to index for each, so look-ups go
 * both ways.
 */
#include "analysis/formula/CKFormulaNames.h"

#include "analysis/CKAnalysisNet.h"

#include <utility>

// The parameters have been moved from, so the indexes are built from the members, which are
// declared, and so initialised, before them.
CKFormulaNames::CKFormulaNames(QStringList places, QStringList transitions)
    : m_places(std::move(places)), m_transitions(std::move(transitions)), m_placeIndex(Index(m_places)),
      m_transitionIndex(Index(m_transitions))
{
}

CKFormulaNames CKFormulaNames::FromNet(const CKAnalysisNet& net)
{
    return CKFormulaNames(net.m_placeNames, net.m_transitionNames);
}

QHash<QString, int> CKFormulaNames::Index(const QStringList& names)
{
    QHash<QString, int> index;
    index.reserve(names.size());
    for (int i = 0; i < names.size(); ++i) {
        const auto it = index.constFind(names[i]);
        // Names p, q, p give p Ambiguous and q 1; a further p finds the entry and leaves it
        // Ambiguous.
        index.insert(names[i], it == index.constEnd() ? i : Ambiguous);
    }
    return index;
}

int CKFormulaNames::Find(const QHash<QString, int>& index, const QString& name)
{
    return index.value(name, Unknown);
}

int CKFormulaNames::Place(const QString& name) const
{
    return Find(m_placeIndex, name);
}

int CKFormulaNames::Transition(const QString& name) const
{
    return Find(m_transitionIndex, name);
}

QString CKFormulaNames::PlaceName(int place) const
{
    // QList's value() accepts an index out of range, so Unknown and Ambiguous give an empty string
    // too.
    return m_places.value(place);
}

QString CKFormulaNames::TransitionName(int transition) const
{
    return m_transitions.value(transition);
}
