// Pictures of the program window for a person to look at: the window at first start, a small net
// selected, zoomed and during an animated run, three documents in tabs with one split into
// 2 x 2 panes, the About box, the recovery offer and the ribbon. Runs only when TESSELLOR_SCREENS
// names a folder for the PNGs.
#include "WindowPictureTest.h"

#include "app/CAboutDlg.h"
#include "app/CKRecoveryDialog.h"
#include "app/CChildFrame.h"
#include "app/ribbon/CKApplicationMenu.h"
#include "app/ribbon/CKKeyTips.h"
#include "app/ribbon/CKRibbonCategory.h"
#include "app/ribbon/CKRibbonColorButton.h"
#include "app/ribbon/CKRibbonGallery.h"
#include "model/CKRect.h"
#include "model/ModelIds.h"
#include "view/ViewIds.h"
#include "simulation/CKSimulation.h"
#include "view/CSelectTool.h"
#include "view/CTessellorView.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QSlider>
#include <QTemporaryDir>

namespace {

using WindowScreenshots = WindowPictureTest;

TEST_F(WindowScreenshots, FirstStartAndASmallNetAtRestSelectedZoomedAndRunning)
{
    TestFrame& frame = Frame();
    EXPECT_TRUE(Save(frame, QStringLiteral("first-start.png")));

    CTessellorDoc* doc = frame.GetActiveDocument();
    SmallNet net(*doc);
    doc->UpdateAllViews(nullptr, CTessellorDoc::HintRedrawAll);
    CTessellorView* view = frame.GetActiveView();
    EXPECT_TRUE(Save(frame, QStringLiteral("window-100.png")));

    // P1, T1 and P2 with the two arcs between them.
    DrawObjectList chosen;
    for (int index : {2, 5, 8, 17, 20})
        chosen.push_back(net.m_objects[size_t(index)]);
    view->GetSelectTool()->SelectList(chosen);
    frame.UpdateCommandStates();
    EXPECT_TRUE(Save(frame, QStringLiteral("window-multiselection.png")));
    view->GetSelectTool()->ClearSelection(true);

    view->SetZoomPercent(250);
    view->horizontalScrollBar()->setValue(150);
    view->verticalScrollBar()->setValue(150);
    frame.UpdateCommandStates();
    EXPECT_TRUE(Save(frame, QStringLiteral("window-250.png")));
    view->SetZoomPercent(100);
    view->horizontalScrollBar()->setValue(0);
    view->verticalScrollBar()->setValue(0);

    // A run at one step a second animates each firing over ten ticks of the 50 ms timer per
    // arc; the picture is taken when the tokens are half-way along the input arcs.
    RibbonElement<QSlider>(frame, CKSimulation::ID_SIM_SPEED)->setValue(1000);
    RibbonButton(frame, CKSimulation::ID_SIM_ONOFF)->click();
    RibbonButton(frame, CKSimulation::ID_SIM_RUN)->click();
    CKSimulation& simulation = doc->Simulation();
    ASSERT_TRUE(ProcessUntil([&] {
        return simulation.AnimationState() == 1 && simulation.AnimationCounter() * 2 >= simulation.AnimationSteps();
    }));
    EXPECT_TRUE(Save(frame, QStringLiteral("window-animation.png")));
    RibbonButton(frame, CKSimulation::ID_SIM_ONOFF)->click();
}

TEST_F(WindowScreenshots, ThreeDocumentsOneSplitTwoByTwoAndTheAboutBox)
{
    TestFrame& frame = Frame();
    frame.Documents().NewDocument();
    CTessellorDoc* doc = frame.Documents().NewDocument();
    SmallNet net(*doc);
    doc->SetModifiedFlag(true);
    CChildFrame* child = frame.GetActiveChild();
    child->SetSplit(2, 2);
    Settle();
    // Each pane looks at another part of the same net.
    const std::vector<CTessellorView*> panes = child->GetViews();
    panes[1]->SetZoomPercent(150);
    panes[2]->SetZoomPercent(60);
    panes[3]->horizontalScrollBar()->setValue(300);
    panes[3]->GetSelectTool()->Select(net.m_objects[5]);
    frame.UpdateCommandStates();
    EXPECT_TRUE(Save(frame, QStringLiteral("three-documents-split.png")));

    CAboutDlg about(&frame);
    about.show();
    EXPECT_TRUE(Save(about, QStringLiteral("about.png")));

    std::vector<CKAutosave::Recovered> copies(2);
    copies[0].title = QStringLiteral("Producer and consumer");
    copies[0].importedFrom = QStringLiteral("/home/user/nets/pages.pnml");
    copies[0].saved = QDateTime(QDate(2026, 12, 15), QTime(14, 2));
    copies[1].title = QStringLiteral("factory.tlr");
    copies[1].originalPath = QStringLiteral("/home/user/nets/factory.tlr");
    copies[1].saved = QDateTime(QDate(2026, 12, 15), QTime(14, 3));
    CKRecoveryDialog recovery(copies, &frame);
    recovery.show();
    EXPECT_TRUE(Save(recovery, QStringLiteral("recovery.png")));
}

// Every category, the contextual categories with a shape and a place selected, the open palette
// and fill gallery during a preview, and a narrow window with collapsed panels.
TEST_F(WindowScreenshots, TheRibbon)
{
    TestFrame& frame = Frame();
    frame.resize(1280, 720);
    frame.show();
    CTessellorDoc* doc = frame.GetActiveDocument();
    SmallNet net(*doc);
    auto* shape = new CKRect(Point(200, 260), CKRect::Rectangle);
    shape->SetPlacement(Rect{200, 260, 160, 90});
    doc->AddObjects(DrawObjectList{shape});
    CTessellorView* view = frame.GetActiveView();
    CKRibbonBar* ribbon = frame.GetRibbonBar();
    for (CKRibbonCategory* category : ribbon->GetCategories()) {
        if (category->GetContextId() != 0)
            continue;
        ribbon->SetActiveCategory(category);
        frame.UpdateCommandStates();
        EXPECT_TRUE(Save(frame, QStringLiteral("ribbon-%1.png").arg(QString(category->GetName()).remove('&').toLower())));
    }
    auto* menu = frame.findChild<CKApplicationMenu*>();
    menu->Popup(ribbon->GetApplicationButton());
    EXPECT_TRUE(SaveWithPopup(frame, *menu, QStringLiteral("ribbon-application-menu.png")));
    menu->hide();
    ribbon->SetActiveCategory(ribbon->GetCategories().front());
    ribbon->GetKeyTips()->ShowTopLevel();
    EXPECT_TRUE(Save(frame, QStringLiteral("ribbon-key-tips.png")));
    ribbon->GetKeyTips()->ShowCategory(ribbon->GetCategories().front());
    EXPECT_TRUE(Save(frame, QStringLiteral("ribbon-key-tips-home.png")));
    ribbon->GetKeyTips()->Hide();

    view->GetSelectTool()->Select(shape);
    ribbon->ActivateContextCategory(ViewIds::ID_CONTEXT_SHAPE_TOOLS);
    frame.UpdateCommandStates();
    EXPECT_TRUE(Save(frame, QStringLiteral("ribbon-shape-tools.png")));

    auto* fore = RibbonElement<CKRibbonColorButton>(frame, ID_PROP_FILL_COLOR);
    fore->GetPaletteMenu()->popup(fore->mapToGlobal(QPoint(0, fore->height())));
    QListWidget* shades = fore->GetList(1);
    shades->setCurrentRow(14);
    Q_EMIT shades->itemEntered(shades->item(14));
    EXPECT_TRUE(SaveWithPopup(frame, *fore->GetPaletteMenu(), QStringLiteral("ribbon-palette-preview.png")));
    fore->GetPaletteMenu()->close();

    auto* gallery = RibbonElement<CKRibbonGallery>(frame, ID_PROP_FILL_STYLE);
    gallery->GetMenu()->popup(gallery->mapToGlobal(QPoint(0, gallery->height())));
    gallery->GetList()->setCurrentRow(21);
    Q_EMIT gallery->GetList()->itemEntered(gallery->GetList()->item(21));
    EXPECT_TRUE(SaveWithPopup(frame, *gallery->GetMenu(), QStringLiteral("ribbon-gallery-preview.png")));
    gallery->GetMenu()->close();

    view->GetSelectTool()->Select(net.m_objects[2]);
    ribbon->ActivateContextCategory(ViewIds::ID_CONTEXT_NET_OBJECT_TOOLS);
    frame.UpdateCommandStates();
    EXPECT_TRUE(Save(frame, QStringLiteral("ribbon-object-tools.png")));

    ribbon->ActivateContextCategory(ViewIds::ID_CONTEXT_SHAPE_TOOLS);
    view->GetSelectTool()->Select(shape);
    ribbon->ActivateContextCategory(ViewIds::ID_CONTEXT_SHAPE_TOOLS);
    frame.resize(700, 600);
    frame.UpdateCommandStates();
    EXPECT_TRUE(Save(frame, QStringLiteral("ribbon-narrow.png")));
}

// The application menu as the File button opens it, with two recent documents; the picture's
// name carries the scale (QT_SCALE_FACTOR=2 gives application-menu-200.png).
TEST_F(WindowScreenshots, ApplicationMenuOpenedByTheFileButton)
{
    TestFrame& frame = Frame();
    QTemporaryDir dir;
    for (const QString& name : {QStringLiteral("traffic light.tlr"), QStringLiteral("producer consumer.tlr")}) {
        CTessellorDoc* doc = frame.GetActiveDocument();
        SmallNet net(*doc);
        ASSERT_TRUE(frame.Documents().SaveDocument(doc, dir.filePath(name)));
        frame.Documents().NewDocument();
    }
    frame.UpdateCommandStates();
    CKRibbonBar* ribbon = frame.GetRibbonBar();
    QTest::mouseClick(ribbon->GetApplicationButton(), Qt::LeftButton);
    CKApplicationMenu* menu = ribbon->GetApplicationMenu();
    ASSERT_TRUE(ProcessUntil([menu] { return menu->isVisible(); }));
    const int percent = qRound(frame.devicePixelRatioF() * 100);
    EXPECT_TRUE(SaveWithPopup(frame, *menu, QStringLiteral("application-menu-%1.png").arg(percent)));
    menu->close();
}

} // namespace
