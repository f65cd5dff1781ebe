// The statistics pane on the offscreen platform: following a run, replications off the interface
// thread, exporting charts and numbers, accessible names, the View command, and pictures.
#include "WindowPictureTest.h"
#include "WindowTestSupport.h"

#include "app/AppIds.h"
#include "app/CStatisticsPane.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QBarCategoryAxis>
#include <QBoxPlotSeries>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDockWidget>
#include <QImage>
#include <QLineSeries>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QValueAxis>

#include <cstring>

namespace {

// Builds nets into a document, laid out so that a picture of the window shows them.
class NetBuilder {
public:
    explicit NetBuilder(CTessellorDoc& doc) : m_doc(doc) {}
    // Current and initial tokens are set alike, so the net begins at its initial marking. The
    // returned pointer lets callers attach arcs; nothing in the builder deletes the object.
    CKPosition* Place(const QString& name, int tokens, Point at)
    {
        auto* place = new CKPosition;
        place->m_name = name;
        place->m_tokens = place->m_initialTokens = tokens;
        place->m_capacity = 1000;
        place->m_center = at;
        m_doc.AddObjects({place});
        return place;
    }
    CKTransition* Transition(const QString& name, Point at)
    {
        auto* transition = new CKTransition;
        transition->m_name = name;
        transition->m_center = at;
        m_doc.AddObjects({transition});
        return transition;
    }
    // The arc takes its end points from the centres of its members, so both must already be placed
    // when this is called. The arc goes into the document last, and a test relies on that to find
    // it with back().
    void Arc(CKNetMember* from, CKNetMember* to)
    {
        auto* arc = new CKConnector(from->m_center);
        arc->m_points = {from->m_center, to->m_center};
        arc->SetSource(from, false);
        arc->SetTarget(to, false);
        m_doc.AddObjects({arc});
    }
    // P's three tokens go to A or B in a fair conflict; each firing is counted in CA or CB and
    // the token comes back.
    void Conflict()
    {
        // The order of creation matters to the tests: places are listed as P, CA, CB and
        // transitions as A, B, so index 0 of the transitions is A and the CSV columns follow the
        // same order.
        CKPosition* p = Place("P", 3, Point(120, 200));
        CKTransition* a = Transition("A", Point(280, 120));
        CKTransition* b = Transition("B", Point(280, 280));
        CKPosition* ca = Place("CA", 0, Point(440, 120));
        CKPosition* cb = Place("CB", 0, Point(440, 280));
        // Each transition has an arc from P and one back to it. After a firing P holds 3 tokens
        // again, so the net never deadlocks and can be run for any number of steps.
        Arc(p, a);
        Arc(a, p);
        Arc(a, ca);
        Arc(p, b);
        Arc(b, p);
        Arc(b, cb);
    }

private:
    // Held by reference, so a builder must not outlive its document. Temporaries such as
    // NetBuilder(doc).Conflict() are enough, since the objects stay in the document.
    CTessellorDoc& m_doc;
};

class StatisticsPane : public ::testing::Test {
protected:
    void SetUp() override { doc.OnNewDocument(); }
    // The simulation is stopped while the document and the pane both still exist. This also runs
    // after tests that never started it.
    void TearDown() override { doc.Simulation().Stop(); }

    // Advances the simulation directly and then polls the pane by hand, so each call gives one
    // sample without waiting for a timer. The done flag is dropped on purpose: a test may go on
    // stepping after a deadlock.
    void Step()
    {
        bool done = false;
        doc.Simulation().Step(false, done);
        pane.Poll();
    }
    // A cell without an item reads as an empty string, so an expected "" matches both a missing
    // item and one with no text.
    QStringList Row(int page, int row) const
    {
        QStringList cells;
        QTableWidget* table = pane.Table(page);
        for (int column = 0; column < table->columnCount(); ++column)
            cells << (table->item(row, column) ? table->item(row, column)->text() : QString());
        return cells;
    }
    // Finds a control by its exact accessible name, the way assistive technology would know it.
    // ADD_FAILURE is used because the fatal gtest assertions need a function that returns void.
    template <typename Widget>
    Widget* Named(const QString& accessibleName) const
    {
        for (Widget* widget : pane.findChildren<Widget*>())
            if (widget->accessibleName() == accessibleName)
                return widget;
        ADD_FAILURE() << "no control named " << accessibleName.toStdString();
        return nullptr;
    }
    // Goes through the spin boxes and the button, so the wiring of the controls is tested along
    // with the run. The wait needs both conditions: an idle pane alone would also describe one
    // that never started, while a result must have arrived as well.
    bool Replicate(int runs, int steps, int seed)
    {
        Named<QSpinBox>("Number of runs")->setValue(runs);
        Named<QSpinBox>("Steps per run")->setValue(steps);
        Named<QSpinBox>("Seed of the first run")->setValue(seed);
        Named<QPushButton>("Run the replications")->click();
        return ProcessUntil([this] { return !pane.IsReplicating() && pane.LastReplications(); }, 60000);
    }

    // The document is declared before the pane, so the pane is destroyed first and never outlives
    // the document it shows.
    CTessellorDoc doc;
    CStatisticsPane pane;
};

// Stricter than ==, which treats 0.0 and -0.0 as equal: here any difference in rounding between
// two computations shows, and two NaNs with the same bits match.
bool SameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

TEST_F(StatisticsPane, FollowsTheRunAsChartsAndTables)
{
    // P's two tokens allow T to fire twice; the third step finds P empty.
    NetBuilder net(doc);
    CKPosition* p = net.Place("P", 2, Point(100, 100));
    CKTransition* t = net.Transition("T", Point(200, 100));
    net.Arc(p, t);
    net.Arc(t, net.Place("Q", 0, Point(300, 100)));
    pane.SetDocument(&doc);
    doc.Simulation().Start();
    pane.Poll();
    for (int i = 0; i < 3; ++i)
        Step();

    // One sample per step from the start; the deadlock step leaves the marking as it was.
    QTableWidget* tokens = pane.Table(CStatisticsPane::TokensPage);
    // The poll before the first step records step 0, and three steps follow: 1 + 3 = 4 rows.
    ASSERT_EQ(tokens->rowCount(), 4);
    // The columns are step, time, P and Q. The time stays 0 through the run, while the two tokens
    // move from P in row 0 to Q in row 3.
    EXPECT_EQ(Row(CStatisticsPane::TokensPage, 0), (QStringList{"0", "0", "2", "0"}));
    EXPECT_EQ(Row(CStatisticsPane::TokensPage, 3), (QStringList{"3", "0", "0", "2"}));
    EXPECT_EQ(Row(CStatisticsPane::FiringsPage, 0), (QStringList{"T", "2", ""}));

    QChart* chart = pane.ChartView(CStatisticsPane::TokensPage)->chart();
    ASSERT_EQ(chart->series().size(), 2);
    EXPECT_EQ(static_cast<QLineSeries*>(chart->series()[1])->count(), 4);
    // The argument is an index among the places, so 1 is Q. The table follows the choice as well:
    // step, time and Q leave 3 columns.
    pane.ChoosePlaces({1});
    ASSERT_EQ(chart->series().size(), 1);
    EXPECT_EQ(chart->series()[0]->name(), "Q");
    EXPECT_EQ(tokens->columnCount(), 3);
    pane.SetTimeAxis(true);
    EXPECT_EQ(static_cast<QValueAxis*>(chart->axes(Qt::Horizontal)[0])->titleText(), "Time (ms)");

    // The tables stand in for the charts at the press of one button.
    Named<QPushButton>("Show the numbers as a table")->click();
    for (int page = 0; page < CStatisticsPane::PageCount; ++page) {
        auto* stack = qobject_cast<QStackedWidget*>(pane.Table(page)->parentWidget());
        ASSERT_NE(stack, nullptr);
        EXPECT_EQ(stack->currentWidget(), pane.Table(page));
    }
}

TEST_F(StatisticsPane, ReplicationsRunOffTheInterfaceThreadAndMatchTheEngine)
{
    NetBuilder(doc).Conflict();
    pane.SetDocument(&doc);
    ASSERT_TRUE(Replicate(40, 60, 11));
    const CKReplications::Result* shown = pane.LastReplications();
    EXPECT_EQ(shown->completed, 40);

    // The same net and settings are run again on the test's own thread. Equal bits show that the
    // result depends on the net, the settings and the seed, and not on the thread or its timing.
    CKReplications direct;
    ASSERT_TRUE(direct.Prepare(doc.GetObjectList()));
    CKReplications::Settings settings;
    settings.runs = 40;
    settings.steps = 60;
    settings.seed = 11;
    const CKReplications::Result expected = direct.Run(settings);
    EXPECT_TRUE(SameBits(shown->transitions[0].firings.Mean(), expected.transitions[0].firings.Mean()));
    EXPECT_TRUE(SameBits(shown->transitions[0].firings.Ci95().first, expected.transitions[0].firings.Ci95().first));

    // Two rows per place and per transition: 3 places and 2 transitions.
    QTableWidget* table = pane.Table(CStatisticsPane::ReplicationsPage);
    ASSERT_EQ(table->rowCount(), 10);
    // Places come first: 3 places with 2 rows each fill rows 0 to 5, so row 6 is the first row of
    // A. The mean is formatted with 6 significant digits, as in the table.
    EXPECT_EQ(Row(CStatisticsPane::ReplicationsPage, 6).mid(0, 3),
              (QStringList{"A", "Firings", QString::number(expected.transitions[0].firings.Mean(), 'g', 6)}));

    QChart* chart = pane.ChartView(CStatisticsPane::ReplicationsPage)->chart();
    ASSERT_EQ(chart->series().size(), 1);
    // One box for each place, 3 in all; switching the measure to firings leaves one for each
    // transition, 2. The series is fetched from the chart again after the switch, as it may have
    // been replaced.
    EXPECT_EQ(static_cast<QBoxPlotSeries*>(chart->series()[0])->count(), 3);
    pane.SetMeasure(CStatisticsPane::Firings);
    EXPECT_EQ(static_cast<QBoxPlotSeries*>(chart->series()[0])->count(), 2);
}

TEST_F(StatisticsPane, CancelKeepsTheRunsDoneAndARefusedNetIsNamed)
{
    NetBuilder(doc).Conflict();
    pane.SetDocument(&doc);
    // A million times a hundred thousand is 10^11 steps, far too many to finish before the click
    // on Cancel, so the run is certain to be cut short.
    ASSERT_TRUE(pane.StartReplications(1000000, 100000, 1));
    Named<QPushButton>("Cancel the replications")->click();
    ASSERT_TRUE(ProcessUntil([this] { return !pane.IsReplicating() && pane.LastReplications(); }, 60000));
    EXPECT_TRUE(pane.LastReplications()->cancelled);
    EXPECT_TRUE(pane.StatusText().contains("cancelled"));

    CTessellorDoc zero;
    zero.OnNewDocument();
    NetBuilder net(zero);
    CKPosition* p = net.Place("P", 1, Point(100, 100));
    CKTransition* t = net.Transition("T", Point(200, 100));
    net.Arc(p, t);
    // The arc was added last, so back() is the connector and the static_cast holds. Adding
    // anything to the net after it would break this line.
    static_cast<CKConnector*>(zero.GetObjectList().back())->m_weight = 0;
    pane.SetDocument(&zero);
    EXPECT_FALSE(pane.StartReplications(2, 2, 1));
    EXPECT_TRUE(pane.StatusText().contains("has weight 0"));
    // The local document is destroyed at the end of this test, before the fixture's pane, so the
    // pane has to let go of it first.
    pane.SetDocument(nullptr);
}

TEST_F(StatisticsPane, ChartsExportAsPicturesAndNumbersAsCsv)
{
    NetBuilder(doc).Conflict();
    // The pane is never shown here, so it is given a definite size for its exported pictures.
    pane.resize(560, 480);
    pane.SetDocument(&doc);
    doc.Simulation().Start();
    pane.Poll();
    for (int i = 0; i < 5; ++i)
        Step();
    // Fills the replications page too, so that every page has data when the loop below exports it.
    ASSERT_TRUE(Replicate(5, 20, 3));

    QTemporaryDir dir;
    for (int page = 0; page < CStatisticsPane::PageCount; ++page) {
        const QString base = dir.filePath(QStringLiteral("page%1").arg(page));
        ASSERT_TRUE(pane.ExportPicture(page, base + ".png")) << pane.LastError().toStdString();
        ASSERT_TRUE(pane.ExportPicture(page, base + ".svg"));
        ASSERT_TRUE(pane.ExportCsv(page, base + ".csv"));
        // Loading the file back proves that it is a readable picture and not merely that something
        // was written.
        EXPECT_FALSE(QImage(base + ".png").isNull());
        EXPECT_TRUE(ReadFile(base + ".svg").contains("<svg"));
    }
    // The first data line is step 0 at time 0 with the initial marking 3, 0, 0.
    EXPECT_TRUE(ReadFile(dir.filePath("page0.csv")).startsWith("Step,Time (ms),P,CA,CB\n0,0,3,0,0\n"));
    EXPECT_TRUE(ReadFile(dir.filePath("page1.csv")).startsWith("Transition,Firings,Throughput (1/ms)\n"));
    EXPECT_TRUE(ReadFile(dir.filePath("page2.csv")).startsWith("Name,Measure,Mean,Std dev,95 % low,95 % high,Min,Max,Runs\n"));

    // The folder "missing" was never created, so the file cannot be opened; the pane must report
    // this through its result and its error text.
    EXPECT_FALSE(pane.ExportCsv(0, dir.filePath("missing/out.csv")));
    EXPECT_FALSE(pane.LastError().isEmpty());
}

TEST_F(StatisticsPane, EveryControlHasAnAccessibleName)
{
    int controls = 0;
    for (QWidget* widget : pane.findChildren<QWidget*>()) {
        // Controls are recognised by base class, so derived widgets count too. The list inside a
        // combo box's drop-down is left out, as it belongs to the combo box.
        const bool control = qobject_cast<QAbstractButton*>(widget) || qobject_cast<QAbstractSpinBox*>(widget) ||
                             qobject_cast<QComboBox*>(widget) || qobject_cast<QProgressBar*>(widget) ||
                             qobject_cast<QTabWidget*>(widget) || qobject_cast<QChartView*>(widget) ||
                             (qobject_cast<QAbstractItemView*>(widget) && !widget->parent()->inherits("QComboBox"));
        // Parts that Qt builds inside its own widgets (tab scroll arrows, spin box editors, table
        // headers) are named by their owners.
        const QWidget* owner = widget->parentWidget();
        if (!control || owner->inherits("QTabBar") || owner->inherits("QAbstractSpinBox") ||
            owner->inherits("QAbstractItemView"))
            continue;
        ++controls;
        EXPECT_FALSE(widget->accessibleName().isEmpty()) << widget->metaObject()->className();
    }
    // Guards against the loop passing because it met hardly any controls.
    EXPECT_GE(controls, 20);
}

TEST(StatisticsDock, TheViewCommandShowsThePaneForTheActiveDocument)
{
    // Declared before the program, so the sandbox is in place when the program starts and is
    // removed only after it has gone.
    SettingsSandbox settings;
    TestApp app;
    ASSERT_TRUE(app.InitInstance({}));
    TestFrame& frame = *app.Frame();
    frame.show();
    QDockWidget* dock = frame.GetStatisticsDock();
    EXPECT_EQ(dock->windowTitle(), "Statistics");
    EXPECT_FALSE(dock->isVisible());
    QAction* command = frame.GetCommand(AppId::ID_VIEW_STATISTICSWND);
    ASSERT_NE(command, nullptr);
    EXPECT_FALSE(command->shortcut().isEmpty());
    CKRibbonButton* button = RibbonButton(frame, AppId::ID_VIEW_STATISTICSWND);
    ASSERT_NE(button, nullptr);
    button->click();
    EXPECT_TRUE(dock->isVisible());

    // The pane replicates the active document's net.
    NetBuilder(*frame.GetActiveDocument()).Conflict();
    CStatisticsPane* pane = frame.GetStatisticsPane();
    ASSERT_TRUE(pane->StartReplications(3, 5, 1));
    ASSERT_TRUE(ProcessUntil([pane] { return !pane->IsReplicating() && pane->LastReplications(); }));
    EXPECT_EQ(pane->LastReplications()->places.size(), 3u);
    QChart* chart = pane->ChartView(CStatisticsPane::ReplicationsPage)->chart();
    // value(0) gives a null pointer when there is no axis, which the assertion below reports,
    // where indexing an empty list would not be allowed.
    auto* names = qobject_cast<QBarCategoryAxis*>(chart->axes(Qt::Horizontal).value(0));
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(names->categories().size(), 3);
    EXPECT_TRUE(names->isVisible());
    // Another document drops the answers of the last: no chart keeps the other net's names, and
    // an empty chart draws no axis at all.
    frame.Documents().NewDocument();
    // The axis fetched earlier is still used after the switch: the pane is expected to empty and
    // hide it, not to replace it.
    EXPECT_EQ(pane->LastReplications(), nullptr);
    EXPECT_TRUE(names->categories().isEmpty());
    EXPECT_EQ(chart->title(), QStringLiteral("No replications of this net yet"));
    for (int page = 0; page < CStatisticsPane::PageCount; ++page)
        for (QAbstractAxis* axis : pane->ChartView(page)->chart()->axes())
            EXPECT_FALSE(axis->isVisible()) << "page " << page;
}

namespace {

class StatisticsScreenshots : public WindowPictureTest {
protected:
    // Adds the scale to the name, so pictures taken at different scales do not overwrite each
    // other: a ratio of 2 gives statistics-tokens-200.png.
    bool SaveWindow(QWidget& window, const QString& name) const
    {
        return Save(window, QStringLiteral("%1-%2.png").arg(name).arg(qRound(window.devicePixelRatioF() * 100)));
    }
};

} // namespace

// Pictures of the statistics pane docked in the window: a run of the fair conflict followed as it
// goes, its firings, the replications' means with their intervals, and the numbers as a table.
// Runs only when TESSELLOR_SCREENS names a folder for the PNGs; run it with QT_SCALE_FACTOR=2 for
// the 200 % pictures.
TEST_F(StatisticsScreenshots, ALiveRunFiringsAndReplications)
{
    TestFrame& frame = Frame();
    frame.show();
    CTessellorDoc* doc = frame.GetActiveDocument();
    NetBuilder(*doc).Conflict();
    doc->UpdateAllViews(nullptr, CTessellorDoc::HintRedrawAll);
    frame.GetCommand(AppId::ID_VIEW_STATISTICSWND)->trigger();
    frame.resize(1280, 820);
    CStatisticsPane* pane = frame.GetStatisticsPane();

    CKSimulation& simulation = doc->Simulation();
    // Only the simulation mode is switched on; Run is not clicked, so the 40 steps of the loop are
    // made by hand, with a poll after each to give the chart a point per step.
    RibbonButton(frame, CKSimulation::ID_SIM_ONOFF)->click();
    for (int i = 0; i < 40; ++i) {
        bool done = false;
        simulation.Step(false, done);
        pane->Poll();
    }
    // Brings the ribbon's buttons in line with the simulation before the picture is taken.
    frame.UpdateCommandStates();
    EXPECT_TRUE(SaveWindow(frame, QStringLiteral("statistics-tokens")));
    pane->Pages()->setCurrentIndex(CStatisticsPane::FiringsPage);
    EXPECT_TRUE(SaveWindow(frame, QStringLiteral("statistics-firings")));

    pane->Pages()->setCurrentIndex(CStatisticsPane::ReplicationsPage);
    ASSERT_TRUE(pane->StartReplications(30, 100, 1));
    ASSERT_TRUE(ProcessUntil([pane] { return !pane->IsReplicating() && pane->LastReplications(); }));
    EXPECT_TRUE(SaveWindow(frame, QStringLiteral("statistics-replications")));
    // The replications page is still in front, so this picture shows the numbers behind the
    // previous one.
    pane->ShowTables(true);
    EXPECT_TRUE(SaveWindow(frame, QStringLiteral("statistics-table")));
    RibbonButton(frame, CKSimulation::ID_SIM_ONOFF)->click();
}
