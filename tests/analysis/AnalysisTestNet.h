// A net document built by a test, and helpers to analyse it or check an invariant by hand.
#pragma once

#include "analysis/CKAnalysis.h"
#include "document/CTessellorDoc.h"
#include "model/CKConnector.h"
#include "model/CKPosition.h"
#include "model/CKTransition.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

class AnalysisTestNet {
public:
    AnalysisTestNet() { m_doc.OnNewDocument(); }

    CKPosition* Place(const QString& name, int tokens, int capacity = 1000)
    {
        auto* place = new CKPosition;
        place->m_name = name;
        place->m_tokens = place->m_initialTokens = tokens;
        place->m_capacity = capacity;
        place->m_center = Point(40 + 40 * int(m_doc.GetObjectList().size()), 40);
        m_doc.AddObjects({place});
        return place;
    }
    CKTransition* Transition(const QString& name, int timing = 0)
    {
        auto* transition = new CKTransition;
        transition->m_name = name;
        transition->m_timingKind = timing;
        transition->m_center = Point(40 + 40 * int(m_doc.GetObjectList().size()), 120);
        m_doc.AddObjects({transition});
        return transition;
    }
    CKConnector* Arc(CKNetMember* from, CKNetMember* to, int weight = 1, int kind = CKConnector::Normal)
    {
        auto* arc = new CKConnector(from->m_center);
        arc->m_points = {from->m_center, to->m_center};
        arc->m_weight = weight;
        arc->m_kind = kind;
        arc->m_name = QStringLiteral("A%1").arg(++m_arcs);
        arc->SetSource(from, false);
        arc->SetTarget(to, false);
        m_doc.AddObjects({arc});
        return arc;
    }
    // Input arcs from the places and output arcs to them, all of weight 1.
    CKTransition* Fire(const QString& name, std::initializer_list<CKNetMember*> in,
                       std::initializer_list<CKNetMember*> out)
    {
        CKTransition* t = Transition(name);
        for (CKNetMember* p : in)
            Arc(p, t);
        for (CKNetMember* p : out)
            Arc(t, p);
        return t;
    }

    // `count` independent cycles of two places a_i and b_i (one token on a_i) and two
    // transitions go_i and back_i: 2^count markings.
    void TwoPlaceCycles(int count, int capacity = 1000)
    {
        for (int i = 0; i < count; ++i) {
            auto* a = Place(QStringLiteral("a%1").arg(i), 1, capacity);
            auto* b = Place(QStringLiteral("b%1").arg(i), 0, capacity);
            Fire(QStringLiteral("go%1").arg(i), {a}, {b});
            Fire(QStringLiteral("back%1").arg(i), {b}, {a});
        }
    }

    CKAnalysisNet Net()
    {
        CKAnalysisNet net;
        QString error;
        EXPECT_TRUE(net.Build(m_doc.GetObjectList(), &error)) << error.toStdString();
        return net;
    }

    CTessellorDoc m_doc;
    int m_arcs = 0;
};

// Names and weights of an invariant, for comparing with a hand-made list.
inline std::map<QString, int64_t> Named(const CKInvariants::Invariant& invariant, const QStringList& names)
{
    std::map<QString, int64_t> named;
    for (const auto& [index, weight] : invariant)
        named[names[index]] = weight;
    return named;
}

inline std::set<std::map<QString, int64_t>> NamedAll(const std::vector<CKInvariants::Invariant>& invariants,
                                                     const QStringList& names)
{
    std::set<std::map<QString, int64_t>> all;
    for (const CKInvariants::Invariant& invariant : invariants)
        all.insert(Named(invariant, names));
    return all;
}
