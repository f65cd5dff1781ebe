// The main frame with a simulation: the tool bar drives the active document's simulation, the
// status pane and the output tab follow it, saving keeps the old file when it fails, and the
// conversion question decides an old-format save.
#include "WindowTestSupport.h"

#include "app/COutputWnd.h"
#include "app/CKMdiTabArea.h"
#include "app/COutputWndTab.h"
#include "document/CKConversionPrompt.h"
#include "model/CKRibbonValues.h"
#include "model/CKRect.h"
#include "simulation/CKSimulation.h"
#include "simulation/CKSimulationNotifier.h"
#include "support/TestFiles.h"
#include "view/CTessellorView.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>

namespace {

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_path = m_dir.filePath(QStringLiteral("net.tlr"));
        // Written before any window exists, like a file from an earlier session.
        CTessellorDoc doc;
        doc.OnNewDocument();
        SmallNet net(doc);
        doc.Simulation().SetStepLimit(77);
        ASSERT_TRUE(doc.OnSaveDocument(m_path));
    }

    CKRibbonButton* Command(TestFrame& frame, int id) { return RibbonButton(frame, id); }
    QString StepLimit(TestFrame& frame) { return RibbonElement<CKRibbonEdit>(frame, CKSimulation::ID_SIM_STEPLIMIT)->GetText(); }

    SettingsSandbox m_settings;
    QTemporaryDir m_dir;
    QString m_path;
};

TEST_F(WindowTest, InstallsItselfForItsLifetime)
{
    {
        TestApp app;
        ASSERT_TRUE(app.InitInstance({}));
        TestFrame& frame = *app.Frame();
        EXPECT_EQ(CKSimulationNotifier::Instance(), &frame);
        EXPECT_EQ(CKRibbonValues::Instance(), frame.GetRibbonBar());
        EXPECT_EQ(CKConversionPrompt::Instance(), &frame);
        EXPECT_EQ(frame.GetActiveDocument()->Simulation().GetNotifier(), &frame);
    }
    EXPECT_EQ(CKSimulationNotifier::Instance(), nullptr);
    EXPECT_EQ(CKRibbonValues::Instance(), nullptr);
    EXPECT_EQ(CKConversionPrompt::Instance(), nullptr);
}

TEST_F(WindowTest, OpenSwitchOnStepAndOffThroughTheRibbon)
{
    TestApp app;
    ASSERT_TRUE(app.InitInstance({m_path}));
    TestFrame& frame = *app.Frame();
    CTessellorDoc* doc = frame.GetActiveDocument();
    COutputWndTab* output = frame.GetOutputPane()->GetTab(0);
    EXPECT_EQ(doc->GetObjectList().size(), 5u * 3 + 5u * 3);
    EXPECT_TRUE(frame.windowTitle().startsWith(QLatin1String("net.tlr")));
    // The loaded settings are shown on the bar, and the status on the pane.
    EXPECT_EQ(StepLimit(frame), "77");
    EXPECT_EQ(frame.GetStatusPane()->text(), "OFFLINE S:0 T:0 ms");

    // The bar's controls are read through the ribbon exchange; a short period does not animate.
    RibbonElement<QSlider>(frame, CKSimulation::ID_SIM_SPEED)->setValue(100);
    EXPECT_EQ(int(doc->Simulation().Period()), 100);
    TypeIntoRibbon(frame, CKSimulation::ID_SIM_STEPLIMIT, QStringLiteral("5"));
    ShowCategoryOf(frame, CKSimulation::ID_SIM_STEP);
    EXPECT_EQ(int(doc->Simulation().Settings().stepLimit), 5);
    EXPECT_FALSE(Command(frame, CKSimulation::ID_SIM_STEP)->isEnabled());

    Command(frame, CKSimulation::ID_SIM_ONOFF)->click();
    EXPECT_TRUE(doc->Simulation().IsRunning());
    EXPECT_TRUE(Command(frame, CKSimulation::ID_SIM_ONOFF)->isChecked());
    EXPECT_TRUE(Command(frame, CKSimulation::ID_SIM_STEP)->isEnabled());
    ShowCategoryOf(frame, CKSimulation::ID_SIM_STEPLIMIT);
    EXPECT_FALSE(RibbonElement(frame, CKSimulation::ID_SIM_STEPLIMIT)->isEnabled());
    ShowCategoryOf(frame, CKSimulation::ID_SIM_STEP);
    EXPECT_FALSE(frame.GetCommand(CTessellorView::ID_TOOL_POSITION)->isEnabled());
    EXPECT_EQ(frame.GetStatusPane()->text(), "ONLINE S:0 T:0 ms");
    EXPECT_TRUE(output->GetText().startsWith(QLatin1String("Petri Net Simulation")));

    Command(frame, CKSimulation::ID_SIM_STEP)->click();
    ASSERT_TRUE(ProcessUntil([&] { return frame.GetStatusPane()->text().startsWith(QLatin1String("ONLINE S:1 ")); }));
    // The step's log replaces the start report.
    ASSERT_TRUE(ProcessUntil([&] { return !output->GetText().startsWith(QLatin1String("Petri")); }));
    EXPECT_EQ(output->GetText(), doc->Simulation().GetLog().replace(QLatin1String("\r\n"), QLatin1String("\n")));
    ASSERT_TRUE(ProcessUntil([&] { return !Command(frame, CKSimulation::ID_SIM_STEP)->isChecked(); }));

    Command(frame, CKSimulation::ID_SIM_ONOFF)->click();
    EXPECT_FALSE(doc->Simulation().IsRunning());
    EXPECT_TRUE(frame.GetStatusPane()->text().startsWith(QLatin1String("OFFLINE S:1 ")));
    EXPECT_TRUE(frame.GetCommand(CTessellorView::ID_TOOL_POSITION)->isEnabled());
}

// The status pane and the bar belong to the active document; a second document's simulation
// reports in its own tab without taking the pane.
TEST_F(WindowTest, StatusPaneAndRibbonFollowTheActiveDocument)
{
    TestApp app;
    ASSERT_TRUE(app.InitInstance({m_path}));
    TestFrame& frame = *app.Frame();
    CTessellorDoc* loaded = frame.GetActiveDocument();
    Command(frame, CKSimulation::ID_SIM_ONOFF)->click();
    EXPECT_EQ(frame.GetStatusPane()->text(), "ONLINE S:0 T:0 ms");

    CTessellorDoc* fresh = frame.Documents().NewDocument();
    EXPECT_EQ(frame.GetActiveDocument(), fresh);
    EXPECT_EQ(frame.GetStatusPane()->text(), "OFFLINE S:0 T:0 ms");
    EXPECT_EQ(StepLimit(frame), "1000");
    EXPECT_FALSE(Command(frame, CKSimulation::ID_SIM_ONOFF)->isChecked());

    // A status notification of the background simulation leaves the pane alone.
    loaded->Simulation().OnCommand(CKSimulation::ID_SIM_RESET);
    frame.Notify(CKSimulation::SIM_NOTIFY_STATUS, &loaded->Simulation());
    EXPECT_EQ(frame.GetStatusPane()->text(), "OFFLINE S:0 T:0 ms");

    frame.GetTabArea()->SetActiveChild(frame.GetChildFrames(loaded).front());
    EXPECT_EQ(frame.GetStatusPane()->text(), "ONLINE S:0 T:0 ms");
    EXPECT_EQ(StepLimit(frame), "77");
    EXPECT_TRUE(Command(frame, CKSimulation::ID_SIM_ONOFF)->isChecked());
}

TEST_F(WindowTest, FailedSaveKeepsTheOldFileAndShowsTheError)
{
    TestApp app;
    ASSERT_TRUE(app.InitInstance({m_path}));
    TestFrame& frame = *app.Frame();
    CTessellorDoc* doc = frame.GetActiveDocument();
    const QByteArray old = ReadFile(m_path);
    DrawObjectList many;
    for (int i = 0; i < 1000; ++i)
        many.push_back(new CKRect(Point(i, i), CKRect::Rectangle));
    doc->AddObjects(many);
    doc->SetModifiedFlag(true);
    frame.UpdateCommandStates();
    EXPECT_TRUE(frame.isWindowModified());

    // A file size limit makes the write fail part-way, even for a privileged user.
    bool savedOk = true;
    {
        FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.IsActive());
        savedOk = frame.Documents().SaveDocument(doc, m_path);
    }

    EXPECT_FALSE(savedOk);
    ASSERT_EQ(frame.m_errors.size(), 1);
    EXPECT_TRUE(frame.m_errors.front().contains(QLatin1String("net.tlr")));
    EXPECT_EQ(ReadFile(m_path), old);
    EXPECT_TRUE(frame.isWindowModified());

    // With room to write, the same save goes through and clears the mark.
    ASSERT_TRUE(frame.Documents().SaveDocument(doc, m_path));
    EXPECT_NE(ReadFile(m_path), old);
    EXPECT_FALSE(frame.isWindowModified());
}

// Answers the next message box with a button and keeps its text. A timer looks for the box, so
// nothing waits for a click; it stops by itself once it has answered.
class BoxAnswer {
public:
    explicit BoxAnswer(QMessageBox::StandardButton button)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this, button] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            m_text = box->text();
            m_timer.stop();
            box->button(button)->click();
        });
        m_timer.start(10);
    }
    QString m_text;

private:
    QTimer m_timer;
};

TEST_F(WindowTest, ConversionQuestionDecidesTheSave)
{
    const struct { QMessageBox::StandardButton answer; bool saved; } cases[] = {
        {QMessageBox::Cancel, false},
        {QMessageBox::Ok, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.answer));
        TestApp app;
        ASSERT_TRUE(app.InitInstance({}));
        TestFrame& frame = *app.Frame();
        CTessellorDoc* doc = frame.GetActiveDocument();
        doc->SetOldFormat(true);
        const QString target = m_dir.filePath(QStringLiteral("converted-%1.tlr").arg(int(c.answer)));
        BoxAnswer answer(c.answer);
        EXPECT_EQ(frame.Documents().SaveDocument(doc, target), c.saved);
        EXPECT_EQ(answer.m_text, CTessellorDoc::ConversionMessage);
        EXPECT_EQ(QFile::exists(target), c.saved);
        EXPECT_EQ(doc->IsOldFormat(), !c.saved);
        // Declining is the user's choice, not an error.
        EXPECT_TRUE(frame.m_errors.isEmpty());
    }
}

} // namespace
