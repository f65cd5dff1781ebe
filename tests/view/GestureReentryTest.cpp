// Between two events of a drag, timers and other windows may change the world under it: the view
// closes, the document is closed, another view deletes the objects being dragged. The gesture
// must end, give the pointer back and never touch what went away.
#include "ToolTestSupport.h"

#include "view/CShapeTool.h"

namespace {

class GestureReentryTest : public ToolTest {
protected:
    // A drag that runs `during` after two steps (so the objects have moved once) and then tries
    // to go on.
    void DragWith(QPoint from, const std::function<void()>& during)
    {
        Gesture(from, [=, this] {
            Move(from + QPoint(10, 10));
            Move(from + QPoint(30, 30));
            m_trackingWhenInterrupted = QWidget::mouseGrabber() != nullptr;
            during();
            if (m_view) {
                Move(from + QPoint(80, 80));
                Release(from + QPoint(80, 80));
            }
        });
    }

    bool m_trackingWhenInterrupted = false;
};

TEST_F(GestureReentryTest, ViewDestroyedDuringADragEndsTheGesture)
{
    struct Case {
        const char* name;
        int tool;
        std::function<void(std::unique_ptr<RecordingToolView>&)> destroy;
    };
    const std::vector<Case> cases = {
        {"deleted while moving the selection", CTessellorView::ID_TOOL_SELECT,
         [](auto& view) { view.reset(); }},
        {"deleted later while moving the selection", CTessellorView::ID_TOOL_SELECT,
         [](auto& view) { view.release()->deleteLater(); }},
        {"deleted while dragging a new shape", CTessellorView::ID_TOOL_RECTANGLE,
         [](auto& view) { view.reset(); }},
        {"deleted while dragging a new arc", CTessellorView::ID_TOOL_ARC, [](auto& view) { view.reset(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_doc.OnNewDocument();
        if (!m_view)
            m_view = MakeView(m_doc);
        CKRect* shape = AddRect(Rect(100, 100, 60, 40));
        Select().Select(shape);
        m_view->SetCurrentTool(c.tool);
        DragWith(c.tool == CTessellorView::ID_TOOL_SELECT ? QPoint(120, 120) : QPoint(400, 400),
                 [&] { c.destroy(m_view); });
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(m_trackingWhenInterrupted);
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
        EXPECT_TRUE(m_doc.GetViews().empty());
        EXPECT_TRUE(m_doc.GetEditorListeners().empty());
        if (c.tool == CTessellorView::ID_TOOL_SELECT) {
            EXPECT_EQ(shape->m_rect, Rect(130, 130, 60, 40)); // the last step stays
        }
        m_view.reset();
    }
}

TEST_F(GestureReentryTest, ClosingTheDocumentDuringADragAbandonsTheGesture)
{
    for (int tool : {CTessellorView::ID_TOOL_SELECT, CTessellorView::ID_TOOL_RECTANGLE,
                     CTessellorView::ID_TOOL_ARC}) {
        SCOPED_TRACE(tool);
        m_doc.OnNewDocument();
        CKRect* first = AddRect(Rect(100, 100, 60, 40));
        CKRect* second = AddRect(Rect(300, 100, 60, 40));
        Select().SelectList({first, second});
        m_view->SetCurrentTool(tool);
        // The document deletes every object, the dragged ones too; the steps after it must
        // reach none of them (the address sanitizer watches).
        DragWith(tool == CTessellorView::ID_TOOL_SELECT ? QPoint(120, 120) : QPoint(400, 400),
                 [&] { m_doc.OnCloseDocument(); });
        EXPECT_TRUE(m_trackingWhenInterrupted);
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
        EXPECT_TRUE(m_doc.GetObjectList().empty());
        EXPECT_TRUE(Selection().empty());
        EXPECT_FALSE(Select().IsFrameShown());
    }
    // The view goes on working with the emptied document.
    m_view->SetCurrentTool(CTessellorView::ID_TOOL_RECTANGLE);
    Drag(QPoint(500, 300), QPoint(560, 340));
    ASSERT_EQ(m_doc.GetObjectList().size(), 1u);
    EXPECT_EQ(Bounds(m_doc.GetObjectList().front()), Rect(500, 300, 60, 40));
}

TEST_F(GestureReentryTest, ObjectsDeletedByAnotherViewLeaveTheDragAtOnce)
{
    CKRect* doomed = AddRect(Rect(100, 100, 60, 40));
    CKRect* kept = AddRect(Rect(300, 100, 60, 40));
    Select().SelectList({doomed, kept});
    auto other = MakeView(m_doc);
    other->GetSelectTool()->SelectList({doomed});
    DragWith(QPoint(120, 120), [&] { other->OnCommand(CTessellorView::ID_EDIT_CLEAR); });
    EXPECT_TRUE(m_trackingWhenInterrupted);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_EQ(Selection(), DrawObjectList{kept});
    // The kept object stays where the last step before the deletion put it.
    EXPECT_EQ(Bounds(kept), Rect(330, 130, 60, 40));
    EXPECT_FALSE(Select().IsTracking());

    // A handle drag of a single object that another view deletes.
    Select().SelectList({kept});
    other->GetSelectTool()->SelectList({kept});
    DragWith(QPoint(360, 170), [&] { other->OnCommand(CTessellorView::ID_EDIT_CLEAR); });
    EXPECT_TRUE(Selection().empty());
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

TEST_F(GestureReentryTest, HidingTheWindowDuringADragEndsIt)
{
    m_view->SetCurrentTool(CTessellorView::ID_TOOL_RECTANGLE);
    DragWith(QPoint(100, 100), [&] { m_view->hide(); });
    EXPECT_TRUE(m_trackingWhenInterrupted);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_FALSE(m_view->GetShapeTool()->IsTracking());
    ASSERT_EQ(m_doc.GetObjectList().size(), 1u);
    EXPECT_EQ(Bounds(m_doc.GetObjectList().front()), Rect(100, 100, 30, 30)); // the last step stays
}

} // namespace
