// A small document for the simulation tests: it owns a net built by the test, records the views'
// update requests, the output tab's texts and the editor events, and can stand in for the main
// window (notifications and the status pane); ribbon values come from FakeRibbonValues.
#pragma once

#include "model/CKConnector.h"
#include "model/CKPosition.h"
#include "model/CKTransition.h"
#include "simulation/CKEditorEvent.h"
#include "simulation/CKOutputTab.h"
#include "simulation/CKSimulation.h"
#include "simulation/CKSimulationHost.h"
#include "simulation/CKSimulationNotifier.h"
#include "support/ProcessUntil.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class RecordingTab : public CKOutputTab {
public:
    void ShowText(const QString& text) override { m_texts.push_back(text); }
    void Activate() override { ++m_activations; }
    void SetLabel(const QString&) override {}
    QStringList m_texts;
    int m_activations = 0;
};

class RecordingListener : public CKEditorEvent {
public:
    void OnEditorEvent(int code) override { m_codes.push_back(code); }
    std::vector<int> m_codes;
};

class TestNet : public CKSimulationHost {
public:
    struct Update {
        int hint;
        Rect rect;
    };

    TestNet()
    {
        m_listeners.push_back(&m_listener);
    }
    ~TestNet() override
    {
        for (CKDrawObject* object : m_objects)
            delete object;
    }

    const std::list<CKDrawObject*>& GetObjectList() const override { return m_objects; }
    const std::vector<CKEditorEvent*>& GetEditorListeners() const override { return m_listeners; }
    CKOutputTab* GetOutputTab() const override { return m_hasTab ? const_cast<RecordingTab*>(&m_tab) : nullptr; }
    void UpdateViews(int hint, CObject* object) override
    {
        Rect rect;
        if (auto* update = dynamic_cast<CKUpdateObject*>(object))
            rect = update->m_rect;
        m_updates.push_back({hint, rect});
    }

    CKPosition* Place(const QString& name, int tokens, int capacity = 100)
    {
        auto* place = new CKPosition;
        place->m_name = name;
        place->m_tokens = tokens;
        place->m_initialTokens = tokens;
        place->m_capacity = capacity;
        place->m_center = Point(40 * int(m_objects.size()), 40);
        m_objects.push_back(place);
        return place;
    }
    CKTransition* Transition(const QString& name, int kind = 0, int first = 0, int second = 0)
    {
        auto* transition = new CKTransition;
        transition->m_name = name;
        transition->m_timingKind = kind;
        transition->m_firstParam = first;
        transition->m_secondParam = second;
        transition->m_center = Point(40 * int(m_objects.size()), 120);
        m_objects.push_back(transition);
        return transition;
    }
    CKConnector* Arc(CKNetMember* from, CKNetMember* to, int weight = 1, int kind = CKConnector::Normal)
    {
        auto* arc = new CKConnector(from ? from->m_center : Point(0, 0));
        arc->m_points = {from ? from->m_center : Point(0, 0), to ? to->m_center : Point(100, 100)};
        arc->m_weight = weight;
        arc->m_kind = kind;
        if (from)
            arc->SetSource(from, true);
        if (to)
            arc->SetTarget(to, true);
        m_objects.push_back(arc);
        return arc;
    }

    std::list<CKDrawObject*> m_objects;
    std::vector<CKEditorEvent*> m_listeners;
    RecordingListener m_listener;
    RecordingTab m_tab;
    bool m_hasTab = true;
    std::vector<Update> m_updates;
};

// Stands in for the main window; counts the notifications by code.
class TestNotifier : public CKSimulationNotifier {
public:
    void Notify(int code, CKSimulation* simulation) override
    {
        ++m_counts[code];
        CKSimulationNotifier::Notify(code, simulation);
        if (m_onNotify)
            m_onNotify(code, simulation);
    }
    void SetSimulationStatus(const QString& text) override { m_status = text; }
    int Count(int code) const { return m_counts[code]; }

    std::atomic<int> m_counts[4] = {};
    QString m_status;
    std::function<void(int, CKSimulation*)> m_onNotify;
};
// Waits without handling events (the interface thread busy elsewhere) until the condition holds;
// false after a generous time-out that only guards against a hang.
inline bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QThread::yieldCurrentThread();
    }
    return true;
}

// Holds a thread at a point until the test lets it go: the held thread calls Hold, the test waits
// for Arrived and then calls Release. Lets a test act at an exact point inside a step.
class Gate {
public:
    void Hold()
    {
        std::unique_lock lock(m_mutex);
        m_arrived = true;
        m_condition.notify_all();
        m_condition.wait(lock, [this] { return m_released; });
    }
    bool Arrived()
    {
        std::lock_guard lock(m_mutex);
        return m_arrived;
    }
    void Release()
    {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_condition.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_arrived = false;
    bool m_released = false;
};
