// The names a formula may use for the places and transitions of one net, both ways: a name to
// its index in the compiled net, an index to its name.
//
// Built from the compiled net's names, or from any other lists in net order (the ids of a PNML
// file, which the contest's property files use). A name that several places (or several
// transitions) share cannot be resolved: looking it up says so instead of choosing one.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

class CKAnalysisNet;

class CKFormulaNames {
public:
    // What a look-up gives for a name that no place (or transition) has.
    static constexpr int Unknown = -1;
    // What a look-up gives for a name that several places (or transitions) have.
    static constexpr int Ambiguous = -2;

    CKFormulaNames() = default;
    CKFormulaNames(QStringList places, QStringList transitions);
    static CKFormulaNames FromNet(const CKAnalysisNet& net);

    int PlaceCount() const { return static_cast<int>(m_places.size()); }
    int TransitionCount() const { return static_cast<int>(m_transitions.size()); }

    // The index of the place (transition) with this name, Unknown or Ambiguous.
    int Place(const QString& name) const;
    int Transition(const QString& name) const;

    // The name of a place (transition) by index; an empty string for an index out of range.
    QString PlaceName(int place) const;
    QString TransitionName(int transition) const;

private:
    static QHash<QString, int> Index(const QStringList& names);
    static int Find(const QHash<QString, int>& index, const QString& name);

    QStringList m_places;
    QStringList m_transitions;
    QHash<QString, int> m_placeIndex;
    QHash<QString, int> m_transitionIndex;
};
