// The plain program window: files through the document, the simulation tool bar with its update
// rules, the status label and the output dock.
#include "WindowTestSupport.h"

#include "app/COutputDock.h"
#include "app/CSimulationBar.h"
#include "document/CKConversionPrompt.h"
#include "model/CKRibbonValues.h"
#include "model/CKRect.h"
#include "platform/MainWindowState.h"
#include "simulation/CKSimulation.h"
#include "simulation/CKSimulationNotifier.h"
#include "support/TestFiles.h"
#include "view/CTessellorView.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

namespace {

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MainWindowState::SetExists(true);
        m_path = m_dir.filePath(QStringLiteral("net.tlr"));
        // Written before any window exists, like a file from an earlier session.
        CTessellorDoc doc;
        doc.OnNewDocument();
        SmallNet net(doc);
        doc.m_simulation.m_stepLimit = 77;
        ASSERT_TRUE(doc.OnSaveDocument(m_path));
    }
    void TearDown() override { MainWindowState::SetExists(false); }

    QAction* Command(TestWindow& window, int id) { return window.GetSimulationBar()->GetAction(id); }
    QAction* ViewCommand(TestWindow& window, int id)
    {
        for (QAction* action : window.findChildren<QAction*>())
            if (action->data().toInt() == id && !window.GetSimulationBar()->GetAction(id))
                return action;
        return nullptr;
    }

    QTemporaryDir m_dir;
    QString m_path;
};

TEST_F(WindowTest, InstallsItselfForItsLifetime)
{
    {
        TestWindow window;
        EXPECT_EQ(CKSimulationNotifier::Instance(), &window);
        EXPECT_EQ(CKRibbonValues::Instance(), window.GetSimulationBar());
        EXPECT_EQ(CKConversionPrompt::Instance(), &window);
        EXPECT_EQ(window.GetDocument()->m_simulation.GetNotifier(), &window);
        EXPECT_EQ(window.GetDocument()->GetOutputTab(), window.GetOutputDock());
        EXPECT_TRUE(window.GetDocument()->GetTitle().startsWith(QLatin1String("TLR")));
    }
    EXPECT_EQ(CKSimulationNotifier::Instance(), nullptr);
    EXPECT_EQ(CKRibbonValues::Instance(), nullptr);
    EXPECT_EQ(CKConversionPrompt::Instance(), nullptr);
}

TEST_F(WindowTest, OpenSwitchOnStepAndOffThroughTheToolBar)
{
    TestWindow window;
    window.show();
    ASSERT_TRUE(window.OpenDocument(m_path));
    CTessellorDoc* doc = window.GetDocument();
    EXPECT_EQ(doc->m_objects.size(), 5u * 3 + 5u * 3);
    EXPECT_TRUE(window.windowTitle().startsWith(QLatin1String("net.tlr")));
    EXPECT_TRUE(window.GetOutputDock()->windowTitle().contains(QLatin1String("net.tlr")));
    // The loaded settings are shown on the bar, and the status on the label.
    EXPECT_EQ(window.GetSimulationBar()->GetStepLimit()->value(), 77);
    EXPECT_EQ(window.GetStatusLabel()->text(), "OFFLINE S:0 T:0 ms");

    // The bar's controls are read through the ribbon exchange; a short period does not animate.
    window.GetSimulationBar()->GetSpeedSlider()->setValue(100);
    EXPECT_EQ(int(doc->m_simulation.m_period), 100);
    window.GetSimulationBar()->GetStepLimit()->setValue(5);
    EXPECT_EQ(int(doc->m_simulation.m_stepLimit), 5);
    EXPECT_FALSE(Command(window, CKSimulation::ID_SIM_STEP)->isEnabled());

    Command(window, CKSimulation::ID_SIM_ONOFF)->trigger();
    EXPECT_TRUE(doc->m_simulation.IsRunning());
    EXPECT_TRUE(Command(window, CKSimulation::ID_SIM_ONOFF)->isChecked());
    EXPECT_TRUE(Command(window, CKSimulation::ID_SIM_STEP)->isEnabled());
    EXPECT_FALSE(window.GetSimulationBar()->GetStepLimit()->isEnabled());
    EXPECT_FALSE(ViewCommand(window, CTessellorView::ID_TOOL_POSITION)->isEnabled());
    EXPECT_EQ(window.GetStatusLabel()->text(), "ONLINE S:0 T:0 ms");
    EXPECT_TRUE(window.GetOutputDock()->GetText().startsWith(QLatin1String("Petri Net Simulation")));
    EXPECT_TRUE(window.GetOutputDock()->GetText().contains(QLatin1String("5 step(s)")));

    Command(window, CKSimulation::ID_SIM_STEP)->trigger();
    ASSERT_TRUE(ProcessUntil([&] { return window.GetStatusLabel()->text().startsWith(QLatin1String("ONLINE S:1 ")); }));
    // The step's log replaces the start report.
    ASSERT_TRUE(ProcessUntil([&] { return !window.GetOutputDock()->GetText().startsWith(QLatin1String("Petri")); }));
    EXPECT_EQ(window.GetOutputDock()->GetText(), doc->m_simulation.GetLog().replace(QLatin1String("\r\n"), QLatin1String("\n")));
    ASSERT_TRUE(ProcessUntil([&] { return !Command(window, CKSimulation::ID_SIM_STEP)->isChecked(); }));

    Command(window, CKSimulation::ID_SIM_ONOFF)->trigger();
    EXPECT_FALSE(doc->m_simulation.IsRunning());
    EXPECT_TRUE(window.GetStatusLabel()->text().startsWith(QLatin1String("OFFLINE S:1 ")));
    EXPECT_FALSE(Command(window, CKSimulation::ID_SIM_ONOFF)->isChecked());
    EXPECT_TRUE(ViewCommand(window, CTessellorView::ID_TOOL_POSITION)->isEnabled());
}

TEST_F(WindowTest, RunEndsAtTheStepLimitAndFreesTheButtons)
{
    TestWindow window;
    ASSERT_TRUE(window.OpenDocument(m_path));
    window.GetSimulationBar()->GetSpeedSlider()->setValue(10);
    window.GetSimulationBar()->GetStepLimit()->setValue(2);
    Command(window, CKSimulation::ID_SIM_ONOFF)->trigger();
    Command(window, CKSimulation::ID_SIM_RUN)->trigger();
    EXPECT_TRUE(Command(window, CKSimulation::ID_SIM_RUN)->isChecked());
    EXPECT_FALSE(Command(window, CKSimulation::ID_SIM_RESET)->isEnabled());
    // The worker goes back to idle by itself, and the buttons follow without any command.
    ASSERT_TRUE(ProcessUntil([&] { return !Command(window, CKSimulation::ID_SIM_RUN)->isChecked(); }));
    EXPECT_TRUE(Command(window, CKSimulation::ID_SIM_PAUSE)->isChecked());
    EXPECT_TRUE(Command(window, CKSimulation::ID_SIM_RESET)->isEnabled());
    Command(window, CKSimulation::ID_SIM_RESET)->trigger();
    EXPECT_EQ(window.GetStatusLabel()->text(), "ONLINE S:0 T:0 ms");
}

TEST_F(WindowTest, FailedOpenKeepsTheWindowAsItWas)
{
    TestWindow window;
    CTessellorDoc* before = window.GetDocument();
    CTessellorView* view = window.GetView();
    const QString title = window.windowTitle();
    const QString damaged = m_dir.filePath(QStringLiteral("damaged.tlr"));
    QFile file(damaged);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(ReadFile(m_path).left(40));
    file.close();

    for (const QString& path : {damaged, m_dir.filePath(QStringLiteral("missing.tlr"))}) {
        SCOPED_TRACE(path.toStdString());
        window.m_errors.clear();
        EXPECT_FALSE(window.OpenDocument(path));
        ASSERT_EQ(window.m_errors.size(), 1);
        EXPECT_TRUE(window.m_errors.front().contains(QFileInfo(path).fileName()));
        EXPECT_EQ(window.GetDocument(), before);
        EXPECT_EQ(window.GetView(), view);
        EXPECT_EQ(window.windowTitle(), title);
    }
}

TEST_F(WindowTest, FailedSaveKeepsTheOldFileAndShowsTheError)
{
    TestWindow window;
    ASSERT_TRUE(window.OpenDocument(m_path));
    const QByteArray old = ReadFile(m_path);
    DrawObjectList many;
    for (int i = 0; i < 1000; ++i)
        many.push_back(new CKRect(Point(i, i), CKRect::Rectangle));
    window.GetDocument()->AddObjects(many);
    window.GetDocument()->SetModifiedFlag(true);
    window.UpdateCommandStates();
    EXPECT_TRUE(window.isWindowModified());

    // A file size limit makes the write fail part-way, even for a privileged user.
    bool savedOk = true;
    {
        FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.IsActive());
        savedOk = window.SaveDocument(m_path);
    }

    EXPECT_FALSE(savedOk);
    ASSERT_EQ(window.m_errors.size(), 1);
    EXPECT_TRUE(window.m_errors.front().contains(QLatin1String("net.tlr")));
    EXPECT_EQ(ReadFile(m_path), old);
    EXPECT_TRUE(window.isWindowModified());

    // With room to write, the same save goes through and clears the mark.
    ASSERT_TRUE(window.SaveDocument(m_path));
    EXPECT_NE(ReadFile(m_path), old);
    EXPECT_FALSE(window.isWindowModified());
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
        TestWindow window;
        window.GetDocument()->m_oldFormat = true;
        const QString target = m_dir.filePath(QStringLiteral("converted-%1.tlr").arg(int(c.answer)));
        BoxAnswer answer(c.answer);
        EXPECT_EQ(window.SaveDocument(target), c.saved);
        EXPECT_EQ(answer.m_text, CTessellorDoc::ConversionMessage);
        EXPECT_EQ(QFile::exists(target), c.saved);
        EXPECT_EQ(window.GetDocument()->m_oldFormat, !c.saved);
        // Declining is the user's choice, not an error.
        EXPECT_TRUE(window.m_errors.isEmpty());
    }
}

// File > New on a changed net asks first; Cancel keeps the net, Discard replaces it.
TEST_F(WindowTest, NewAsksBeforeUnsavedChangesGo)
{
    CViewWindow window;
    QAction* fileNew = nullptr;
    for (QAction* action : window.findChildren<QAction*>())
        if (action->text() == QLatin1String("&New"))
            fileNew = action;
    ASSERT_NE(fileNew, nullptr);
    CTessellorDoc* changed = window.GetDocument();
    SmallNet net(*changed);
    changed->SetModifiedFlag(true);
    {
        BoxAnswer answer(QMessageBox::Cancel);
        fileNew->trigger();
        EXPECT_TRUE(answer.m_text.contains(changed->GetTitle()));
        EXPECT_EQ(window.GetDocument(), changed);
    }
    {
        BoxAnswer answer(QMessageBox::Discard);
        fileNew->trigger();
        EXPECT_FALSE(answer.m_text.isEmpty());
        EXPECT_NE(window.GetDocument(), changed);
        EXPECT_TRUE(window.GetDocument()->m_objects.empty());
    }
}

TEST_F(WindowTest, OutputDockShowsTheLastLinesAndFollowsTheTitle)
{
    TestWindow window;
    window.show();
    COutputDock* dock = window.GetOutputDock();
    QString text;
    for (int i = 1; i <= 200; ++i)
        text += QStringLiteral("line %1\r\n").arg(i);
    dock->ShowText(QStringLiteral("old report\r\n"));
    dock->ShowText(text);
    EXPECT_FALSE(dock->GetText().contains(QLatin1String("old report")));
    EXPECT_TRUE(dock->GetText().startsWith(QLatin1String("line 1\nline 2\n")));
    QScrollBar* bar = dock->GetTextBox()->verticalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());

    dock->hide();
    dock->Activate();
    EXPECT_TRUE(dock->isVisible());
    ASSERT_TRUE(window.SaveDocument(m_dir.filePath(QStringLiteral("renamed.tlr"))));
    EXPECT_TRUE(dock->windowTitle().contains(QLatin1String("renamed.tlr")));
}

} // namespace
