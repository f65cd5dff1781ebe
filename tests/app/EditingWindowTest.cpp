// Editing and the token game in the real window, as a user meets them: keys named in tooltips,
// the context menu, a double click that goes to the properties, the Format category that stays
// while the selection changes within it, firing a transition by a click with its history and
// step back, and the net as an accessible tree walked by the arrow keys.
#include "WindowTestSupport.h"

#include "app/AppIds.h"
#include "app/CHistoryPane.h"
#include "app/ribbon/CKCommandStrings.h"
#include "app/ribbon/CKRibbonCategory.h"
#include "app/ribbon/CKRibbonEdit.h"
#include "model/CKConnector.h"
#include "model/ModelIds.h"
#include "simulation/CKSimulation.h"
#include "view/CKSheetAccessible.h"
#include "view/CSelectTool.h"
#include "view/CTessellorView.h"
#include "view/ViewIds.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>

namespace {

// The accessibility events sent while a test runs, by kind, with the name of the object.
std::vector<std::pair<QAccessible::Event, QString>>& SentEvents()
{
    static std::vector<std::pair<QAccessible::Event, QString>> events;
    return events;
}

void RecordEvent(QAccessibleEvent* event)
{
    QAccessibleInterface* target = event->accessibleInterface();
    SentEvents().emplace_back(event->type(), target ? target->text(QAccessible::Name) : QString());
}

class EditingWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_app.InitInstance({}));
        m_frame = m_app.Frame();
        m_frame->resize(1200, 800);
        m_frame->show();
        m_frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame));
        m_doc = m_frame->GetActiveDocument();
        SmallNet net(*m_doc);
        m_view = m_frame->GetActiveView();
        m_view->SetZoomPercent(100);
        Settle();
    }

    // The device point of a member's centre in the view.
    QPoint At(const CKNetMember* member) const { return m_view->LogicalToDevice(member->m_center); }
    template <typename T>
    T* Nth(int n) const
    {
        for (CKDrawObject* object : m_doc->GetObjectList())
            if (auto* typed = dynamic_cast<T*>(object); typed && n-- == 0)
                return typed;
        return nullptr;
    }
    int ActiveContext() const { return m_frame->GetRibbonBar()->GetActiveCategory()->GetContextId(); }

    SettingsSandbox m_settings;
    TestApp m_app;
    TestFrame* m_frame = nullptr;
    CTessellorDoc* m_doc = nullptr;
    CTessellorView* m_view = nullptr;
};

TEST_F(EditingWindowTest, StandardKeysAreCommandsAndShownInTooltips)
{
    const struct { int id; QKeySequence key; } keys[] = {
        {AppId::ID_FILE_NEW, QKeySequence(Qt::CTRL | Qt::Key_N)},
        {AppId::ID_FILE_OPEN, QKeySequence(Qt::CTRL | Qt::Key_O)},
        {AppId::ID_FILE_SAVE, QKeySequence(Qt::CTRL | Qt::Key_S)},
        {AppId::ID_FILE_SAVE_AS, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
        {AppId::ID_FILE_PRINT, QKeySequence(Qt::CTRL | Qt::Key_P)},
        {CTessellorView::ID_EDIT_SELECT_ALL, QKeySequence(Qt::CTRL | Qt::Key_A)},
        {CTessellorView::ID_EDIT_COPY, QKeySequence(Qt::CTRL | Qt::Key_Insert)},
    };
    for (const auto& [id, key] : keys) {
        EXPECT_TRUE(m_frame->GetCommand(id)->shortcuts().contains(key)) << id;
        EXPECT_TRUE(CKCommandStrings::ToolTip(id, QString()).contains(key.toString(QKeySequence::NativeText))) << id;
    }
    EXPECT_TRUE(CKCommandStrings::ToolTip(CTessellorView::ID_EDIT_CLEAR, QString()).contains(QLatin1String("Del")));

    // Ctrl+A in the view selects everything; Esc clears the selection, then leaves a drawing tool.
    m_frame->UpdateCommandStates();
    m_view->setFocus();
    QTest::keyClick(m_view, Qt::Key_A, Qt::ControlModifier);
    EXPECT_GE(m_view->GetSelectTool()->GetSelection().size(), 10u);
    m_view->SetCurrentTool(CTessellorView::ID_TOOL_POSITION);
    QTest::keyClick(m_view, Qt::Key_Escape);
    EXPECT_TRUE(m_view->GetSelectTool()->GetSelection().empty());
    QTest::keyClick(m_view, Qt::Key_Escape);
    EXPECT_EQ(m_view->GetCurrentTool(), CTessellorView::ID_TOOL_SELECT);
}

TEST_F(EditingWindowTest, ContextMenuWorksOnTheObjectUnderThePointer)
{
    CKPosition* p1 = Nth<CKPosition>(0);
    QStringList items;
    QTimer::singleShot(0, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* action : menu->actions())
                if (!action->isSeparator())
                    items << action->text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&'));
            menu->close();
        }
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, At(p1), m_view->viewport()->mapToGlobal(At(p1)));
    QApplication::sendEvent(m_view->viewport(), &event);
    ASSERT_EQ(m_view->GetSelectTool()->GetSelection(), DrawObjectList{p1});
    for (const char* text : {"Cut", "Copy", "Paste", "Delete", "Order", "Properties"})
        EXPECT_TRUE(items.contains(QLatin1String(text))) << text << " in " << items.join(QLatin1Char('|')).toStdString();
}

TEST_F(EditingWindowTest, DoubleClickGoesToTheRibbonAndFormatStaysInFront)
{
    CKPosition* p1 = Nth<CKPosition>(0);
    CKTransition* t1 = Nth<CKTransition>(0);
    // The first click of a double click selects (a press runs the select tool's gesture loop,
    // so the test selects directly); the double click itself comes as its own event.
    m_view->GetSelectTool()->SelectList({p1});
    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, QPointF(At(p1)), m_view->viewport()->mapToGlobal(QPointF(At(p1))),
                            Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_view->viewport(), &doubleClick);
    Settle();
    EXPECT_EQ(ActiveContext(), ViewIds::ID_CONTEXT_NET_OBJECT_TOOLS);
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    auto* field = qobject_cast<QLineEdit*>(focused);
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(m_frame->GetRibbonBar()->isAncestorOf(focused));
    // The field's text is selected, so what the user types replaces the name instead of being
    // put in front of it.
    EXPECT_EQ(field->text(), p1->m_name);
    EXPECT_EQ(field->selectedText(), field->text());

    // Another place or transition: the Format category stays in front.
    m_view->GetSelectTool()->SelectList({t1});
    Settle();
    EXPECT_EQ(m_view->GetSelectTool()->GetSelection(), DrawObjectList{t1});
    EXPECT_EQ(ActiveContext(), ViewIds::ID_CONTEXT_NET_OBJECT_TOOLS);

    // An arc has no name to type (files keep none): the keyboard goes to its weight.
    CKConnector* back = Nth<CKConnector>(4);
    ASSERT_NE(back, nullptr);
    m_view->GetSelectTool()->SelectList({back});
    Settle();
    const QPointF onArc(m_view->LogicalToDevice(Point(350, 260)));
    QMouseEvent onArcClick(QEvent::MouseButtonDblClick, onArc, m_view->viewport()->mapToGlobal(onArc), Qt::LeftButton,
                           Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_view->viewport(), &onArcClick);
    Settle();
    EXPECT_EQ(QApplication::focusWidget(), RibbonElement<CKRibbonEdit>(*m_frame, ID_PROP_ARC_WEIGHT)->GetField());
}

TEST_F(EditingWindowTest, ClickFiresAnEnabledTransitionWithHistoryAndStepBack)
{
    CKTransition* t1 = Nth<CKTransition>(0);
    CKTransition* t2 = Nth<CKTransition>(1);
    CKPosition* p1 = Nth<CKPosition>(0);
    CKPosition* p2 = Nth<CKPosition>(1);
    m_doc->Simulation().SetPeriod(100); // no animation
    m_frame->OnCommand(CKSimulation::ID_SIM_ONOFF);
    ASSERT_TRUE(m_doc->Simulation().IsRunning());
    EXPECT_TRUE(m_view->CanFireNow(*t1));
    EXPECT_FALSE(m_view->CanFireNow(*t2));
    EXPECT_EQ(m_view->FireHint(*t2), QStringLiteral("T2 cannot fire:\nP2 holds 0 tokens, the arc needs 1"));

    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, At(t1));
    ASSERT_TRUE(ProcessUntil([&] { return m_doc->Simulation().StepCount() == 1 && m_doc->Simulation().Mode() == 0; }));
    EXPECT_EQ(int(p1->m_tokens), 1);
    EXPECT_EQ(int(p2->m_tokens), 1);

    m_frame->OnCommand(AppId::ID_VIEW_HISTORYWND);
    CHistoryPane* history = m_frame->GetHistoryPane();
    ASSERT_TRUE(ProcessUntil([&] { history->Refresh(); return history->Table()->rowCount() == 1; }));
    EXPECT_EQ(history->Table()->item(0, 2)->text(), "T1");
    QTemporaryDir folder;
    const QString csv = folder.filePath(QStringLiteral("history.csv"));
    ASSERT_TRUE(history->ExportCsv(csv));
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("step,time_ms,fired\r\n1,0,T1\r\n"));

    ASSERT_TRUE(history->StepBack());
    EXPECT_EQ(int(p1->m_tokens), 2);
    EXPECT_EQ(int(p2->m_tokens), 0);
    EXPECT_EQ(history->Table()->rowCount(), 0);
    m_frame->OnCommand(CKSimulation::ID_SIM_ONOFF);
}

TEST_F(EditingWindowTest, TheNetIsAnAccessibleTreeWalkedByTheArrowKeys)
{
    auto* sheet = dynamic_cast<CKSheetAccessible*>(QAccessible::queryAccessibleInterface(m_view->viewport()));
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->role(), QAccessible::Canvas);
    ASSERT_EQ(sheet->childCount(), 10); // three places, two transitions, five arcs
    const QRect screen(m_view->viewport()->mapToGlobal(QPoint(0, 0)), m_view->viewport()->size());
    QStringList names;
    for (int i = 0; i < sheet->childCount(); ++i) {
        QAccessibleInterface* child = sheet->child(i);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(sheet->indexOfChild(child), i);
        EXPECT_EQ(child->parent(), sheet);
        EXPECT_TRUE(screen.intersects(child->rect())) << child->text(QAccessible::Name).toStdString();
        names << child->text(QAccessible::Name);
    }
    EXPECT_TRUE(names.contains(QLatin1String("P1")));
    EXPECT_TRUE(names.contains(QLatin1String("T2")));
    QAccessibleInterface* p1 = sheet->ChildFor(Nth<CKPosition>(0));
    EXPECT_EQ(p1->role(), QAccessible::Graphic);
    EXPECT_EQ(p1->text(QAccessible::Value), "2");
    EXPECT_TRUE(p1->text(QAccessible::Description).startsWith(QLatin1String("place, 2 tokens")));
    EXPECT_EQ(sheet->childAt(p1->rect().center().x(), p1->rect().center().y()), p1);

    // The arrow keys move the selection from node to node and tell the screen reader.
    m_view->setFocus();
    QTest::keyClick(m_view, Qt::Key_Right);
    ASSERT_EQ(m_view->GetSelectTool()->GetSelection().size(), 1u);
    CKDrawObject* first = m_view->GetSelectTool()->GetSelection().front();
    EXPECT_TRUE(sheet->child(0)->state().selected);
    EXPECT_EQ(sheet->focusChild(), sheet->ChildFor(first));
    QTest::keyClick(m_view, Qt::Key_Right);
    EXPECT_NE(m_view->GetSelectTool()->GetSelection().front(), first);
    QTest::keyClick(m_view, Qt::Key_Left);
    EXPECT_EQ(m_view->GetSelectTool()->GetSelection().front(), first);

    // During the token game an enabled transition says so.
    m_doc->Simulation().SetPeriod(100);
    m_frame->OnCommand(CKSimulation::ID_SIM_ONOFF);
    EXPECT_TRUE(sheet->ChildFor(Nth<CKTransition>(0))->text(QAccessible::Description).contains(QLatin1String("enabled")));
    m_frame->OnCommand(CKSimulation::ID_SIM_ONOFF);
}

TEST_F(EditingWindowTest, ZoomKeysStepResetAndFitToNetSaysWhenItCannot)
{
    m_view->setFocus();
    const struct { Qt::Key key; Qt::KeyboardModifiers modifiers; int zoom; } keys[] = {
        {Qt::Key_Plus, Qt::ControlModifier, 125},
        {Qt::Key_Equal, Qt::ControlModifier, 150},
        {Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier, 200},
        {Qt::Key_Minus, Qt::ControlModifier, 150},
        {Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier, 125},
        {Qt::Key_0, Qt::ControlModifier, 100},
    };
    for (const auto& k : keys) {
        QTest::keyClick(m_view, k.key, k.modifiers);
        EXPECT_EQ(m_view->GetZoomPercent(), k.zoom) << QKeySequence(k.key | k.modifiers).toString().toStdString();
    }
    EXPECT_TRUE(CKCommandStrings::ToolTip(CTessellorView::ID_VIEW_ZOOMOFF, QString()).contains(QLatin1String("Ctrl+0")));

    // A net far wider than the window at 10 %: Fit to net stays at 10 % and says why.
    CKDocumentSettings settings = m_doc->Settings();
    settings.sheetWidth = 400000;
    m_doc->SetSettings(settings);
    auto* far = new CKPosition;
    far->m_center = Point(390000, 100);
    m_doc->AddObjects({far});
    m_frame->statusBar()->clearMessage();
    m_frame->OnCommand(CTessellorView::ID_VIEW_ZOOMTONET);
    EXPECT_EQ(m_view->GetZoomPercent(), CTessellorView::MinZoom);
    EXPECT_TRUE(m_frame->statusBar()->currentMessage().contains(QLatin1String("smallest zoom")));
}

TEST_F(EditingWindowTest, InsertCreatesAtTheKeyboardPositionAndTellsTheScreenReader)
{
    QAccessible::installUpdateHandler(RecordEvent);
    SentEvents().clear();
    m_frame->OnCommand(CTessellorView::ID_TOOL_TRANSITION);
    m_view->setFocus();
    m_view->GetSelectTool()->ClearSelection(true);
    QTest::keyClick(m_view, Qt::Key_Down);
    const Point at = m_view->GetKeyboardPosition();
    const size_t count = m_doc->GetObjectList().size();
    QTest::keyClick(m_view, Qt::Key_Insert);
    QAccessible::installUpdateHandler(nullptr);
    ASSERT_EQ(m_doc->GetObjectList().size(), count + 3);
    auto* created = dynamic_cast<CKTransition*>(m_doc->GetObjectList().back());
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->m_center, at);
    EXPECT_EQ(m_frame->statusBar()->currentMessage(), QStringLiteral("Transition %1 created").arg(created->m_name));
    const auto sent = [&](QAccessible::Event kind) {
        return std::count(SentEvents().begin(), SentEvents().end(), std::make_pair(kind, created->m_name)) == 1;
    };
    // The sheet's focused child is the new node; where the platform has a screen reader bridge
    // the creation and the focus were also sent as events.
    CKSheetAccessible* sheet = CKSheetAccessible::Of(m_view);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->focusChild(), sheet->ChildFor(created));
    EXPECT_EQ(sheet->focusChild()->text(QAccessible::Name), created->m_name);
    if (QAccessible::isActive()) {
        EXPECT_TRUE(sent(QAccessible::ObjectCreated));
        EXPECT_TRUE(sent(QAccessible::Focus));
    }
    // The window's undo names the step, and takes it back whole.
    m_frame->UpdateCommandStates();
    EXPECT_EQ(m_doc->UndoText(), QStringLiteral("Undo Create Transition"));
    m_frame->OnCommand(ID_EDIT_UNDO);
    EXPECT_EQ(m_doc->GetObjectList().size(), count);
}

} // namespace
