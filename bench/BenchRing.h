// The ring the token-game benchmarks play on, as a bare host without a document: transition i
// takes the token of place i and puts it into place i + 1. In a busy ring every place starts
// with a token, so every transition fires in every step; in a quiet ring one token travels.
// With `testArcEvery` n > 0, every n-th transition also reads place i + 5 through a test arc,
// which it shares with a neighbour, so that the engine finds conflict candidates.
#pragma once

#include "model/CKConnector.h"
#include "model/CKPosition.h"
#include "model/CKTransition.h"
#include "simulation/CKSimulationHost.h"

#include <list>
#include <vector>

class BenchRing : public CKSimulationHost {
public:
    BenchRing(int size, bool busy, int testArcEvery = 0)
    {
        std::vector<CKPosition*> places;
        for (int i = 0; i < size; ++i) {
            auto* place = new CKPosition;
            place->m_name = QStringLiteral("P%1").arg(i);
            place->m_initialTokens = place->m_tokens = busy || i == 0 ? 1 : 0;
            place->m_capacity = 2;
            m_objects.push_back(place);
            places.push_back(place);
        }
        for (int i = 0; i < size; ++i) {
            auto* transition = new CKTransition;
            transition->m_name = QStringLiteral("T%1").arg(i);
            m_objects.push_back(transition);
            Connect(places[size_t(i)], transition, CKConnector::Normal);
            Connect(transition, places[size_t((i + 1) % size)], CKConnector::Normal);
            if (testArcEvery > 0 && i % testArcEvery == 0)
                Connect(places[size_t((i + 5) % size)], transition, CKConnector::Test);
        }
    }
    ~BenchRing() override
    {
        for (CKDrawObject* object : m_objects)
            delete object;
    }
    BenchRing(const BenchRing&) = delete;
    BenchRing& operator=(const BenchRing&) = delete;

    const std::list<CKDrawObject*>& GetObjectList() const override { return m_objects; }
    const std::vector<CKEditorEvent*>& GetEditorListeners() const override { return m_listeners; }
    CKOutputTab* GetOutputTab() const override { return nullptr; }
    void UpdateViews(int, CObject*) override {}

private:
    void Connect(CKNetMember* from, CKNetMember* to, int kind)
    {
        auto* arc = new CKConnector(Point(0, 0));
        arc->m_kind = kind;
        arc->SetSource(from, true);
        arc->SetTarget(to, true);
        m_objects.push_back(arc);
    }

    std::list<CKDrawObject*> m_objects;
    std::vector<CKEditorEvent*> m_listeners;
};
