// Gestures driven by plain mouse and key events sent one after the other, as a user makes them:
// a press starts the gesture and returns, every later event is handled before the next is sent.
#include "ToolTestSupport.h"

#include "model/CKText.h"
#include "view/CInplaceEdit.h"
#include "view/CTracker.h"

#include <QUndoStack>

#include <functional>
#include <string>

namespace {

using MouseGestureTest = ToolTest;

// Rows of the table share one path: new document, fresh objects, setUp, press, two moves, the
// ending, then the checks. A new row has to fit that path, since the loop compares the undo stack
// and the tracker state after it whatever the ending was.
TEST_F(MouseGestureTest, GesturesFromPlainMouseEventsLeaveTheirObjectsAndOneStep)
{
    // How the drag from `from` over the middle to `to` ends.
    enum class End { Release, Escape, SecondPress, CloseView };
    // Declared ahead of the table because its lambdas capture them by reference. The loop fills
    // them with new objects before setUp or check runs, so a row sees the shapes of its own
    // document.
    CKRect* a = nullptr;
    CKRect* b = nullptr;
    CKPosition* place = nullptr;
    CKTransition* transition = nullptr;
    struct Case {
        const char* name;
        int tool;
        std::function<void()> setUp;
        QPoint from, to;
        End end;
        const char* step; // the step the gesture leaves, or null for none
        std::function<void()> check;
    };
    const std::vector<Case> cases = {
        {"move one object", CTessellorView::ID_TOOL_SELECT, [&] { Select().Select(a); }, {120, 120}, {170, 150},
         End::Release, "Move", [&] { EXPECT_EQ(a->m_rect, Rect(150, 130, 50, 50)); }},
        {"resize two objects by the frame's corner", CTessellorView::ID_TOOL_SELECT,
         [&] { Select().SelectList({a, b}); }, {350, 150}, {450, 200}, End::Release, "Resize",
         [&] {
             // The frame of both shapes is 250 x 50 at (100, 100). Dragging its corner by (100,
             // 50) makes it 350 x 100, a factor of 1.4 across and 2 down. So a becomes 70 wide and
             // 100 high, and b, which began 200 from the frame's left edge, now begins 280 from
             // it, at 380.
             EXPECT_EQ(a->m_rect, Rect(100, 100, 70, 100));
             EXPECT_EQ(b->m_rect, Rect(380, 100, 70, 100));
             EXPECT_EQ(Select().GetFrame(), Rect(100, 100, 350, 100));
         }},
        {"band selection", CTessellorView::ID_TOOL_SELECT, [] {}, {90, 90}, {360, 160}, End::Release, nullptr,
         [&] {
             // The band from (90, 90) to (360, 160) encloses both rectangles but not the place and
             // the transition at y = 400. The comparison is of lists, so the order a, b counts
             // too. Selecting changes no object, hence the null step.
             EXPECT_EQ(Selection(), (DrawObjectList{a, b}));
             EXPECT_TRUE(Select().IsFrameShown());
         }},
        {"arc from a place to a transition", CTessellorView::ID_TOOL_ARC, [] {}, {200, 400}, {500, 400},
         End::Release, "Create Arc",
         [&] {
             // The new arc is expected at the end of the object list. A failing ASSERT_NE returns
             // from this lambda alone, so the undo checks in the loop still run.
             auto* arc = dynamic_cast<CKConnector*>(m_doc.GetObjectList().back());
             ASSERT_NE(arc, nullptr);
             EXPECT_EQ(arc->m_source, place);
             EXPECT_EQ(arc->m_target, transition);
             EXPECT_EQ(Selection(), DrawObjectList{arc});
         }},
        {"Esc ends a move where the last step put it", CTessellorView::ID_TOOL_SELECT, [&] { Select().Select(a); },
         {120, 120}, {200, 220}, End::Escape, "Move", [&] { EXPECT_EQ(a->m_rect, Rect(180, 200, 50, 50)); }},
        {"a press while a move runs ends it and starts the next", CTessellorView::ID_TOOL_SELECT,
         [&] { Select().Select(a); }, {120, 120}, {200, 220}, End::SecondPress, "Move",
         [&] {
             // The drag went by (80, 100), which takes the corner from (100, 100) to (180, 200).
             // The second press at (200, 220) therefore lands inside the moved shape and keeps it
             // selected, and as that click moves nothing, the expected count stays at one step.
             EXPECT_EQ(a->m_rect, Rect(180, 200, 50, 50));
             EXPECT_EQ(Selection(), DrawObjectList{a});
         }},
        {"closing the view during a move", CTessellorView::ID_TOOL_SELECT, [&] { Select().Select(a); },
         {120, 120}, {200, 220}, End::CloseView, "Move",
         [&] {
             // The object belongs to the document, not to the view, so it can still be read after
             // the view is gone.
             EXPECT_EQ(a->m_rect, Rect(180, 200, 50, 50));
             EXPECT_TRUE(m_doc.GetViews().empty());
         }},
        {"closing the view while drawing a rectangle", CTessellorView::ID_TOOL_RECTANGLE, [] {}, {600, 300},
         {680, 360}, End::CloseView, "Create Rectangle",
         [&] { EXPECT_EQ(Bounds(m_doc.GetObjectList().back()), Rect(600, 300, 80, 60)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_doc.OnNewDocument();
        // The rows that close the view leave m_view null. Without a new one the next row would
        // have no viewport to send events to.
        if (!m_view)
            m_view = MakeView(m_doc);
        a = AddRect(Rect(100, 100, 50, 50));
        b = AddRect(Rect(300, 100, 50, 50));
        place = AddPlace(Point(200, 400));
        transition = AddTransition(Point(500, 400));
        m_view->SetCurrentTool(c.tool);
        c.setUp();
        // Taken after the set-up, so whatever adding and selecting put on the stack does not count
        // as the gesture's step.
        const int steps = m_doc.GetUndoStack()->count();

        QTest::mousePress(Viewport(), Qt::LeftButton, {}, c.from);
        EXPECT_NE(CTracker::Running(), nullptr);
        // Two moves instead of one, so the single undo step expected below also shows that the
        // steps of a drag are not recorded one by one. For (120, 120) to (170, 150) the first stop
        // is (145, 135).
        QTest::mouseMove(Viewport(), (c.from + c.to) / 2);
        QTest::mouseMove(Viewport(), c.to);
        switch (c.end) {
        case End::Release:
            QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, c.to);
            break;
        case End::Escape:
            QTest::keyClick(Viewport(), Qt::Key_Escape);
            // Esc itself has to end the gesture, before the button comes up. The release that
            // follows finds none running and must add no further step.
            EXPECT_EQ(CTracker::Running(), nullptr);
            QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, c.to);
            break;
        case End::SecondPress:
            // The release of the first drag went elsewhere; the next press is a click on the
            // moved object.
            QTest::mousePress(Viewport(), Qt::LeftButton, {}, c.to);
            QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, c.to);
            break;
        case End::CloseView:
            // No release is sent here: the viewport dies with the view. The checks of these rows
            // use the document and its objects, not the view.
            m_view.reset();
            break;
        }
        EXPECT_EQ(CTracker::Running(), nullptr);
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
        c.check();
        if (c.step) {
            EXPECT_EQ(m_doc.GetUndoStack()->count(), steps + 1);
            EXPECT_EQ(m_doc.UndoText().toStdString(), std::string("Undo ") + c.step);
        } else {
            EXPECT_EQ(m_doc.GetUndoStack()->count(), steps);
        }
    }
}

TEST_F(MouseGestureTest, ADoubleClickDuringItsPressGestureEditsOnceTheReleaseEndsIt)
{
    // Self-sizing is off, so the box keeps its 100 x 50 and the last check can compare the bounds
    // exactly.
    auto* text = new CKText(Point(600, 450));
    text->m_rect = Rect(600, 450, 100, 50);
    text->m_autoSize = false;
    Add(text);
    Select().Select(text);
    const QPoint inside(650, 475);
    // A double click arrives between the second press and its release.
    QTest::mousePress(Viewport(), Qt::LeftButton, {}, inside);
    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, QPointF(inside), Viewport()->mapToGlobal(QPointF(inside)),
                            Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Viewport(), &doubleClick);
    // The press has started a gesture on the selected box, so the double click may not open the
    // editor yet. It has to be remembered until the release ends the gesture.
    EXPECT_FALSE(m_view->GetInplaceEdit()->IsEditing());
    QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, inside);
    EXPECT_EQ(CTracker::Running(), nullptr);
    EXPECT_TRUE(m_view->GetInplaceEdit()->IsEditing());
    EXPECT_EQ(Bounds(text), Rect(600, 450, 100, 50));
}

} // namespace
