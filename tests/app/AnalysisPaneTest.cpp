// The analysis pane on the offscreen platform: a run with its answers, showing and replaying a
// deadlock on the net, a cancelled run, a refused net, runs that outlive a switch of documents,
// and a picture of the pane.
#include "WindowPictureTest.h"
#include "WindowTestSupport.h"

#include "app/CAnalysisPane.h"

#include "view/CTessellorView.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <QDir>
#include <QDockWidget>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>

namespace {

class AnalysisPane : public ::testing::Test {
protected:
    void SetUp() override { doc.OnNewDocument(); }

    CKPosition* Place(const QString& name, int tokens, int capacity = 10)
    {
        auto* place = new CKPosition;
        place->m_name = name;
        place->m_tokens = place->m_initialTokens = tokens;
        place->m_capacity = capacity;
        place->m_center = Point(60 + 80 * int(doc.GetObjectList().size()), 80);
        doc.AddObjects({place});
        return place;
    }
    CKTransition* Transition(const QString& name)
    {
        auto* transition = new CKTransition;
        transition->m_name = name;
        transition->m_center = Point(60 + 80 * int(doc.GetObjectList().size()), 160);
        doc.AddObjects({transition});
        return transition;
    }
    CKConnector* Arc(CKNetMember* from, CKNetMember* to, int weight = 1)
    {
        auto* arc = new CKConnector(from->m_center);
        arc->m_points = {from->m_center, to->m_center};
        arc->m_weight = weight;
        arc->SetSource(from, false);
        arc->SetTarget(to, false);
        doc.AddObjects({arc});
        return arc;
    }
    QString Value(const QString& property) const
    {
        auto* table = pane.findChild<QTableWidget*>();
        for (int row = 0; row < table->rowCount(); ++row)
            if (table->item(row, 0)->text() == property)
                return table->item(row, 1)->text();
        return {};
    }
    QPushButton* Button(const QString& accessibleName) const
    {
        for (QPushButton* button : pane.findChildren<QPushButton*>())
            if (button->accessibleName() == accessibleName)
                return button;
        return nullptr;
    }
    bool RunToEnd()
    {
        Button(QStringLiteral("Analyse the net"))->click();
        return ProcessUntil([this] { return pane.LastResult() != nullptr && !pane.IsRunning(); });
    }

    CTessellorDoc doc;
    CAnalysisPane pane;
};

// Holds workers until opened. A watchdog opens it after a minute so that a test whose interface
// thread waits for a held worker fails instead of hanging; `forced` tells that it did.
class Gate {
public:
    Gate()
        : m_watchdog([this] {
              std::unique_lock lock(m_mutex);
              if (!m_changed.wait_for(lock, std::chrono::minutes(1), [this] { return m_open; })) {
                  m_forced = true;
                  m_open = true;
                  m_changed.notify_all();
              }
          })
    {
    }
    ~Gate()
    {
        Open();
        m_watchdog.join();
    }
    void Wait()
    {
        std::unique_lock lock(m_mutex);
        m_waiting = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_open; });
    }
    void Open()
    {
        const std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    bool Waiting()
    {
        const std::lock_guard lock(m_mutex);
        return m_waiting;
    }
    bool Forced()
    {
        const std::lock_guard lock(m_mutex);
        return m_forced;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
    bool m_waiting = false;
    bool m_forced = false;
    std::thread m_watchdog;
};

} // namespace

TEST_F(AnalysisPane, RunsShowsAndReplaysTheDeadlock)
{
    CKPosition* p1 = Place("P1", 2);
    CKTransition* t1 = Transition("T1");
    CKPosition* p2 = Place("P2", 0);
    CKTransition* t2 = Transition("T2");
    CKPosition* p3 = Place("P3", 0);
    Arc(p1, t1);
    Arc(t1, p2);
    Arc(p2, t2);
    Arc(t2, p3);
    pane.SetDocument(&doc);
    pane.resize(520, 640);
    pane.show();

    ASSERT_TRUE(RunToEnd());
    // Markings (P1, P2, P3): 200, 110, 020, 101, 011, 002.
    EXPECT_EQ(Value("States"), "6");
    EXPECT_EQ(Value("Edges"), "6");
    EXPECT_EQ(Value("Deadlock"), "yes (1)");
    EXPECT_EQ(Value("Live"), "no");
    EXPECT_EQ(Value("Bounded"), "yes");
    EXPECT_EQ(Value("P-invariants"), "P1 + P2 + P3");
    auto* deadlocks = pane.findChild<QListWidget*>();
    ASSERT_EQ(deadlocks->count(), 1);
    EXPECT_EQ(deadlocks->item(0)->text(), "Deadlock 1 after 4 firings: P3: 2");
    EXPECT_EQ(deadlocks->item(0)->toolTip(), "Fired from the initial marking: T1, T1, T2, T2");

    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/tessellor-analysis");
    QDir().mkpath(folder);
    EXPECT_TRUE(pane.grab().save(QDir(folder).filePath(QStringLiteral("analysis-pane.png"))));

    // The places the marking changes are marked on the net; a replay marks what each step fired.
    CTessellorView view(&doc);
    view.OnInitialUpdate();
    view.resize(300, 200);
    Button(QStringLiteral("Show the deadlock's marking on the net"))->click();
    EXPECT_EQ(p1->m_tokens, 0);
    EXPECT_EQ(p3->m_tokens, 2);
    EXPECT_EQ(view.GetHighlight(), (std::vector<CKDrawObject*>{p1, p3}));

    ASSERT_TRUE(pane.ReplaySelectedDeadlock(1));
    EXPECT_EQ(p1->m_tokens, 2); // the replay starts from the initial marking
    EXPECT_EQ(p3->m_tokens, 0);
    ASSERT_TRUE(ProcessUntil([&] { return p3->m_tokens == 2; }));
    EXPECT_EQ(p1->m_tokens, 0);
    EXPECT_EQ(p2->m_tokens, 0);
    EXPECT_TRUE(pane.StatusText().startsWith("Replay: step 4 of 4"));
    EXPECT_EQ(view.GetHighlight(), (std::vector<CKDrawObject*>{t2, p2, p3}));

    // While the simulation is on, the pane leaves the tokens alone.
    doc.Simulation().Start();
    EXPECT_FALSE(pane.ShowSelectedDeadlock());
    doc.Simulation().Stop();
}

TEST_F(AnalysisPane, StartsFromTheInitialMarkingWhateverTheNetHoldsNow)
{
    // P1 -> T1 -> P2 -> T2 -> P3 with one token: three markings from the start, two after a step.
    CKPosition* p1 = Place("P1", 1);
    CKTransition* t1 = Transition("T1");
    CKPosition* p2 = Place("P2", 0);
    CKTransition* t2 = Transition("T2");
    CKPosition* p3 = Place("P3", 0);
    Arc(p1, t1);
    Arc(t1, p2);
    Arc(p2, t2);
    Arc(t2, p3);
    p1->m_tokens = 0;
    p2->m_tokens = 1;
    pane.SetDocument(&doc);

    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(Value("From"), "the initial marking");
    EXPECT_EQ(Value("States"), "3");
    EXPECT_EQ(Value("Quasi-live"), "yes");
    EXPECT_EQ(pane.findChild<QListWidget*>()->item(0)->toolTip(), "Fired from the initial marking: T1, T2");
}

TEST_F(AnalysisPane, TheBoundSaysWhatHoldsOrLetsGrowEachPlace)
{
    // A transition without inputs fills P; only its capacity holds it.
    struct Case {
        int capacity;
        QString bounded;
    };
    const Case cases[] = {
        {5, "yes (P reaches its capacity 5)"},
        {INT_MAX, "no (P grows without limit)"},
    };
    for (const Case& c : cases) {
        CTessellorDoc net;
        net.OnNewDocument();
        auto* place = new CKPosition;
        place->m_name = "P";
        place->m_capacity = c.capacity;
        auto* fill = new CKTransition;
        fill->m_name = "Fill";
        net.AddObjects({place, fill});
        auto* arc = new CKConnector(fill->m_center);
        arc->m_points = {fill->m_center, place->m_center};
        arc->SetSource(fill, false);
        arc->SetTarget(place, false);
        net.AddObjects({arc});
        pane.SetDocument(&net);
        ASSERT_TRUE(RunToEnd()) << c.capacity;
        EXPECT_EQ(Value("Bounded"), c.bounded) << c.capacity;
        pane.SetDocument(nullptr);
    }

    // Two places at their capacity and one below it.
    CKPosition* a = Place("A", 1, 1);
    CKPosition* b = Place("B", 0, 1);
    Place("C", 0, 3);
    CKTransition* move = Transition("Move");
    Arc(a, move);
    Arc(move, b);
    pane.SetDocument(&doc);
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(Value("Bounded"), "yes (A, B reach their capacities)");
}

TEST_F(AnalysisPane, CancelEndsALargeRunAsIncomplete)
{
    // Twenty-two independent cycles: four million markings, far more than a run that is
    // cancelled at its first progress report explores.
    for (int i = 0; i < 22; ++i) {
        CKPosition* a = Place(QStringLiteral("a%1").arg(i), 1, 1);
        CKPosition* b = Place(QStringLiteral("b%1").arg(i), 0, 1);
        CKTransition* go = Transition(QStringLiteral("go%1").arg(i));
        CKTransition* back = Transition(QStringLiteral("back%1").arg(i));
        Arc(a, go);
        Arc(go, b);
        Arc(b, back);
        Arc(back, a);
    }
    pane.SetDocument(&doc);
    ASSERT_TRUE(pane.Start());
    EXPECT_TRUE(pane.IsRunning());
    Button(QStringLiteral("Cancel the analysis"))->click();
    ASSERT_TRUE(ProcessUntil([this] { return pane.LastResult() != nullptr; }, 60000));
    EXPECT_FALSE(pane.LastResult()->space.complete);
    EXPECT_EQ(pane.LastResult()->space.stop, CKStateSpace::Stop::Cancelled);
    EXPECT_TRUE(pane.StatusText().contains("cancelled"));
    EXPECT_EQ(Value("Live"), "unknown");
    EXPECT_EQ(Value("Bounded"), "unknown (the search ended before a bound was proved)");
    EXPECT_TRUE(Value("Most tokens in a place").endsWith(" (so far)"));
}

TEST_F(AnalysisPane, RefusesAnArcWeightBelowOne)
{
    CKTransition* t1 = Transition("T1");
    Arc(Place("P1", 1), t1, 0);
    pane.SetDocument(&doc);
    EXPECT_FALSE(pane.Start());
    EXPECT_FALSE(pane.IsRunning());
    EXPECT_TRUE(pane.StatusText().contains("has weight 0"));
}

TEST_F(AnalysisPane, ALateRunOfAnEarlierDocumentIsDroppedAndNeverWaitedFor)
{
    // The first document: P1 -> T1 -> P2 with two tokens, three states when complete.
    CKTransition* t1 = Transition("T1");
    Arc(Place("P1", 2), t1);
    Arc(t1, Place("P2", 0));
    // The second: one marked place and nothing to fire, one state.
    CTessellorDoc other;
    other.OnNewDocument();
    auto* q = new CKPosition;
    q->m_name = "Q";
    q->m_tokens = q->m_initialTokens = 1;
    other.AddObjects({q});

    Gate gate;
    pane.SetWorkerHook([&gate](uint64_t run, const std::atomic<bool>&) {
        if (run == 1)
            gate.Wait();
    });
    pane.SetDocument(&doc);
    ASSERT_TRUE(pane.Start());
    ASSERT_TRUE(ProcessUntil([&gate] { return gate.Waiting(); }));

    // Switching while the first run is held returns at once, and a run of the other document
    // starts and finishes beside it.
    pane.SetDocument(&other);
    EXPECT_FALSE(pane.IsRunning());
    EXPECT_EQ(pane.BackgroundRuns(), 1);
    ASSERT_TRUE(pane.Start());
    ASSERT_TRUE(ProcessUntil([this] { return pane.LastResult() != nullptr && !pane.IsRunning(); }));
    EXPECT_EQ(Value("Most tokens in a place"), "Q: 1");

    // Back on the first document a new run answers for it while the first is still held.
    pane.SetDocument(&doc);
    ASSERT_TRUE(pane.Start());
    ASSERT_TRUE(ProcessUntil([this] { return pane.LastResult() != nullptr && !pane.IsRunning(); }));
    EXPECT_EQ(pane.LastRun(), 3u);
    const QString status = pane.StatusText();

    // The first run, cancelled by the switch, ends now; its answer is never shown, not even
    // for its own document.
    gate.Open();
    ASSERT_TRUE(ProcessUntil([this] { return pane.BackgroundRuns() == 0; }));
    EXPECT_FALSE(gate.Forced()) << "the interface waited for a held worker";
    EXPECT_EQ(Value("States"), "3");
    EXPECT_EQ(Value("Complete"), "yes");
    EXPECT_EQ(Value("Most tokens in a place"), "P1: 2, P2: 2");
    EXPECT_EQ(pane.StatusText(), status);
    auto* deadlocks = pane.findChild<QListWidget*>();
    ASSERT_EQ(deadlocks->count(), 1);
    EXPECT_EQ(deadlocks->item(0)->text(), "Deadlock 1 after 2 firings: P2: 2");
}

TEST(AnalysisPaneLifetime, ClosingWaitsOnlyForCancelledRuns)
{
    // Runs held until they are cancelled: the pane goes with one let go and one current, and
    // both end (the sanitizer builds see any leak or race).
    CTessellorDoc first;
    first.OnNewDocument();
    CTessellorDoc second;
    second.OnNewDocument();
    for (CTessellorDoc* doc : {&first, &second}) {
        auto* place = new CKPosition;
        place->m_name = "P";
        doc->AddObjects({place});
    }
    std::atomic<int> held{0};
    {
        CAnalysisPane pane;
        pane.SetWorkerHook([&held](uint64_t, const std::atomic<bool>& cancel) {
            ++held;
            while (!cancel)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        pane.SetDocument(&first);
        ASSERT_TRUE(pane.Start());
        pane.SetDocument(&second);
        ASSERT_TRUE(pane.Start());
        // Counted before any event is handled: let go and cancelled, the first run may end
        // (and report) as soon as the events are processed.
        EXPECT_EQ(pane.BackgroundRuns(), 1);
        ASSERT_TRUE(ProcessUntil([&held] { return held == 2; }));
        EXPECT_TRUE(pane.IsRunning());
    }
}

namespace {

class AnalysisScreenshots : public WindowPictureTest {
protected:
    // The window's picture, its name marked with the display scale ("-100", "-200").
    bool SaveWindow(QWidget& window, const QString& name) const
    {
        return Save(window, QStringLiteral("%1-%2.png").arg(name).arg(qRound(window.devicePixelRatioF() * 100)));
    }
};

} // namespace

// Pictures of the analysis pane docked in the window: the answers for the small net, its one
// deadlock shown on the net, and a large run in progress. Runs only when TESSELLOR_SCREENS names
// a folder for the PNGs.
TEST_F(AnalysisScreenshots, AnswersADeadlockShownOnTheNetAndARunInProgress)
{
    TestFrame& frame = Frame();
    frame.show();
    CTessellorDoc* doc = frame.GetActiveDocument();
    SmallNet net(*doc);
    doc->UpdateAllViews(nullptr, CTessellorDoc::HintRedrawAll);
    frame.GetAnalysisDock()->show();
    CAnalysisPane* pane = frame.GetAnalysisPane();

    // P1 + P2 keeps its two tokens while T2 fills P3 up to its capacity of 10; then T1 empties
    // P1 and nothing can fire.
    ASSERT_TRUE(pane->Start());
    ASSERT_TRUE(ProcessUntil([pane] { return pane->LastResult() != nullptr && !pane->IsRunning(); }));
    ASSERT_EQ(pane->LastResult()->space.deadlockCount, 1u);
    EXPECT_TRUE(SaveWindow(frame, QStringLiteral("analysis-answers")));

    auto* deadlocks = pane->findChild<QListWidget*>();
    deadlocks->setCurrentRow(0);
    for (QPushButton* button : pane->findChildren<QPushButton*>())
        if (button->accessibleName() == QLatin1String("Show the deadlock's marking on the net"))
            button->click();
    auto* p1 = static_cast<CKPosition*>(net.m_objects[2]);
    EXPECT_EQ(p1->m_tokens, 0);
    EXPECT_TRUE(SaveWindow(frame, QStringLiteral("analysis-deadlock")));

    // Twenty-two independent cycles: millions of markings, pictured at the first progress report.
    CTessellorDoc* large = frame.Documents().NewDocument();
    DrawObjectList objects;
    for (int i = 0; i < 22; ++i) {
        CKPosition* ends[2];
        for (int j = 0; j < 2; ++j) {
            ends[j] = new CKPosition;
            ends[j]->m_name = QStringLiteral("%1%2").arg(j ? "b" : "a").arg(i);
            ends[j]->m_tokens = ends[j]->m_initialTokens = 1 - j;
            ends[j]->m_capacity = 1;
            ends[j]->m_center = Point(60 + 70 * (i % 11), 60 + 200 * (i / 11) + 100 * j);
            objects.push_back(ends[j]);
        }
        for (int j = 0; j < 2; ++j) {
            auto* t = new CKTransition;
            t->m_name = QStringLiteral("t%1%2").arg(i).arg(j);
            t->m_center = Point(60 + 70 * (i % 11) + (j ? 20 : -20), 110 + 200 * (i / 11));
            objects.push_back(t);
            for (auto [from, to] : {std::pair<CKNetMember*, CKNetMember*>{ends[j], t}, {t, ends[1 - j]}}) {
                auto* arc = new CKConnector(from->m_center);
                arc->m_points = {from->m_center, to->m_center};
                arc->SetSource(from, false);
                arc->SetTarget(to, false);
                objects.push_back(arc);
            }
        }
    }
    large->AddObjects(objects);
    ASSERT_TRUE(pane->Start());
    ASSERT_TRUE(ProcessUntil([pane] { return pane->StatusText().contains(QLatin1String("per second")) || !pane->IsRunning(); }));
    EXPECT_TRUE(SaveWindow(frame, QStringLiteral("analysis-progress")));
    pane->Cancel();
    ASSERT_TRUE(ProcessUntil([pane] { return !pane->IsRunning(); }, 60000));
}
