// Pictures of the program window for a person to look at: a small net at 100 % and 250 %, with a
// multi-selection frame, and during an animated run with tokens on their way along the arcs.
// Runs only when TESSELLOR_SCREENS names a folder to write the PNG files into.
#include "WindowTestSupport.h"

#include "app/CSimulationBar.h"
#include "platform/MainWindowState.h"
#include "simulation/CKSimulation.h"
#include "view/CSelectTool.h"
#include "view/CTessellorView.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QPixmap>
#include <QScrollBar>
#include <QSlider>

namespace {

void Settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool Save(QWidget& window, const QString& folder, const QString& name)
{
    Settle();
    return window.grab().save(QDir(folder).filePath(name));
}

TEST(WindowScreenshots, SmallNetAtRestSelectedZoomedAndRunning)
{
    const QString folder = qEnvironmentVariable("TESSELLOR_SCREENS");
    if (folder.isEmpty())
        GTEST_SKIP() << "set TESSELLOR_SCREENS to a folder to take the pictures";
    ASSERT_TRUE(QDir().mkpath(folder));
    MainWindowState::SetExists(true);
    {
        TestWindow window;
        window.resize(1000, 700);
        window.show();
        CTessellorDoc* doc = window.GetDocument();
        SmallNet net(*doc);
        doc->UpdateAllViews(nullptr, CTessellorDoc::HintRedrawAll);
        CTessellorView* view = window.GetView();
        EXPECT_TRUE(Save(window, folder, QStringLiteral("window-100.png")));

        // P1, T1 and P2 with the two arcs between them.
        DrawObjectList chosen;
        for (int index : {2, 5, 8, 17, 20})
            chosen.push_back(net.m_objects[size_t(index)]);
        view->GetSelectTool()->SelectList(chosen);
        window.UpdateCommandStates();
        EXPECT_TRUE(Save(window, folder, QStringLiteral("window-multiselection.png")));
        view->GetSelectTool()->ClearSelection(true);

        view->SetZoomPercent(250);
        view->horizontalScrollBar()->setValue(150);
        view->verticalScrollBar()->setValue(150);
        window.UpdateCommandStates();
        EXPECT_TRUE(Save(window, folder, QStringLiteral("window-250.png")));
        view->SetZoomPercent(100);
        view->horizontalScrollBar()->setValue(0);
        view->verticalScrollBar()->setValue(0);
        window.UpdateCommandStates();

        // A run at one step a second animates each firing over ten ticks of the 50 ms timer per
        // arc; the picture is taken when the tokens are half-way along the input arcs.
        window.GetSimulationBar()->GetSpeedSlider()->setValue(1000);
        window.GetSimulationBar()->GetAction(CKSimulation::ID_SIM_ONOFF)->trigger();
        window.GetSimulationBar()->GetAction(CKSimulation::ID_SIM_RUN)->trigger();
        CKSimulation& simulation = doc->m_simulation;
        ASSERT_TRUE(ProcessUntil([&] {
            return simulation.m_animationState == 1 && simulation.m_animationCounter * 2 >= simulation.m_animationSteps;
        }));
        EXPECT_TRUE(Save(window, folder, QStringLiteral("window-animation.png")));
        window.GetSimulationBar()->GetAction(CKSimulation::ID_SIM_ONOFF)->trigger();
    }
    MainWindowState::SetExists(false);
}

} // namespace
