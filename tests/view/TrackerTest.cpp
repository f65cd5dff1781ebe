// The tracking of every gesture: result codes, the order of its updates, snapping, loss of
// capture, the frame handles and the move/resize matrix that never mirrors.
#include "ToolTestSupport.h"

#include "view/CTracker.h"

#include <QFocusEvent>
#include <QTransform>

namespace {

// A tracker that records every update it is given.
class RecordingTracker : public CTracker {
public:
    using CTracker::CTracker;
    using CTracker::TransformedFrame;
    using CTracker::m_frame;
    using CTracker::m_frameAtStart;
    using CTracker::m_frameShown;
    using CTracker::m_handle;
    using CTracker::m_matrix;
    using CTracker::m_mode;
    using CTracker::m_lastUpdatePoint;
    using CTracker::m_damaged;

    struct Update {
        int flags;
        Point current;
    };
    std::vector<Update> m_updates;
    // The result the last gesture ended with, Continue while one runs.
    int m_result = CKTrackerLoop::Continue;

    int OnEndTrack(int result) override
    {
        m_result = result;
        return result;
    }

    void OnUpdate(QPainter* dc, int flags) override
    {
        m_updates.push_back({flags, m_currentPoint});
        CTracker::OnUpdate(dc, flags);
    }
};

class TrackerTest : public ToolTest {
protected:
    void SetUp() override
    {
        ToolTest::SetUp();
        // A tool id without behaviour: presses reach no editing tool, only the tracker below.
        m_view->SetCurrentTool(CTessellorView::ID_TOOL_FIRST);
        m_tracker = std::make_unique<RecordingTracker>(m_view.get());
    }

    // Presses at `from`, starts the tracker there and runs the steps that follow the press;
    // the result the gesture ended with, or the one it refused to start with.
    int Track(QPoint from, const std::function<void()>& steps, bool snap = false)
    {
        QTest::mousePress(Viewport(), Qt::LeftButton, {}, from);
        m_tracker->m_result = CKTrackerLoop::Continue;
        if (const int refused = m_tracker->Track(CKTrackerLoop::KeyLButton, from, snap);
            refused != CKTrackerLoop::Continue)
            return refused;
        steps();
        return m_tracker->m_result;
    }

    std::unique_ptr<RecordingTracker> m_tracker;
};

TEST_F(TrackerTest, ResultCodesOfTheWaysAGestureEnds)
{
    const QPoint from(100, 100), to(140, 120);
    struct Case {
        const char* name;
        std::function<void()> steps;
        int result;
    };
    const std::vector<Case> cases = {
        {"release in place", [&, this] { Release(from); }, CKTrackerLoop::Clicked},
        {"move and release", [&, this] { Move(to); Release(to); }, CKTrackerLoop::Released},
        {"release with Ctrl", [&, this] { Move(to); Release(to, Qt::ControlModifier); },
         CKTrackerLoop::ReleasedWithCtrl},
        {"away and back", [&, this] { Move(to); Move(from); Release(from); }, CKTrackerLoop::Released},
        {"Esc", [&, this] { Move(to); QTest::keyClick(Viewport(), Qt::Key_Escape); Release(to); },
         CKTrackerLoop::Cancelled},
        {"right button",
         [&, this] {
             Move(to);
             QTest::mousePress(Viewport(), Qt::RightButton, {}, to);
             QTest::mouseRelease(Viewport(), Qt::RightButton, {}, to);
             Release(to);
         },
         CKTrackerLoop::Cancelled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Track(from, c.steps), c.result);
        EXPECT_FALSE(m_tracker->IsTracking());
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    }
}

TEST_F(TrackerTest, UpdatesBeginMoveAndEndWithTheKeyState)
{
    const int result = Track(QPoint(100, 100), [&] {
        Move(QPoint(110, 100)); // the first step away is seen with the next message
        Move(QPoint(120, 100));
        Release(QPoint(130, 100), Qt::ShiftModifier);
    });
    EXPECT_EQ(result, CKTrackerLoop::Released);
    const auto& updates = m_tracker->m_updates;
    ASSERT_EQ(updates.size(), 4u);
    EXPECT_EQ(updates[0].flags, 0x0C01);
    EXPECT_EQ(updates[1].flags, 0x2401);
    EXPECT_EQ(updates[1].current, Point(120, 100));
    EXPECT_EQ(updates[2].flags, 0x2404); // the release: left button up, Shift held
    EXPECT_EQ(updates[2].current, Point(130, 100));
    EXPECT_EQ(updates[3].flags, 0x4004);
    EXPECT_EQ(m_tracker->m_lastUpdatePoint, Point(130, 100));
}

TEST_F(TrackerTest, SnapsThePressAndEveryPointerPosition)
{
    CKDocumentSettings settings = m_doc.Settings();
    settings.alignToGrid = true;
    settings.gridSpacing = 10;
    m_doc.SetSettings(settings);
    Track(QPoint(13, 27), [&] { Move(QPoint(44, 56)); Release(QPoint(44, 56)); }, true);
    EXPECT_EQ(m_tracker->m_startPoint, Point(10, 30));
    EXPECT_EQ(m_tracker->m_currentPoint, Point(40, 60));

    Track(QPoint(13, 27), [&] { Move(QPoint(44, 56)); Release(QPoint(44, 56)); }, false);
    EXPECT_EQ(m_tracker->m_startPoint, Point(13, 27));
    EXPECT_EQ(m_tracker->m_currentPoint, Point(44, 56));
}

TEST_F(TrackerTest, CaptureHeldElsewhereOrLostEndsWithMinusTwo)
{
    QWidget other;
    other.show();
    other.grabMouse();
    EXPECT_EQ(m_tracker->Track(CKTrackerLoop::KeyLButton, Point(10, 10), false), CKTrackerLoop::Aborted);
    EXPECT_TRUE(m_tracker->m_updates.empty());
    other.releaseMouse();

    const int result = Track(QPoint(100, 100), [&] {
        Move(QPoint(120, 120));
        other.grabMouse(); // another window takes the pointer in the middle of the drag
        Move(QPoint(130, 130));
        other.releaseMouse();
        Release(QPoint(130, 130)); // the view sees the pointer is no longer its own
        EXPECT_FALSE(m_tracker->IsTracking());
    });
    EXPECT_EQ(result, CKTrackerLoop::Aborted);
    ASSERT_FALSE(m_tracker->m_updates.empty());
    EXPECT_EQ(m_tracker->m_updates.back().flags & CKTrackerLoop::UpdateEnd, CKTrackerLoop::UpdateEnd);
}

TEST_F(TrackerTest, AbandonedOrNestedGestureEndsWithMinusTwo)
{
    int nested = 0;
    const int result = Track(QPoint(100, 100), [&] {
        Move(QPoint(120, 120));
        RecordingTracker other(m_view.get());
        nested = other.Track(CKTrackerLoop::KeyLButton, Point(5, 5), false); // one gesture at a time
        m_tracker->AbandonGesture();
        Move(QPoint(130, 130)); // no longer reaches the tracker
        Release(QPoint(130, 130));
    });
    EXPECT_EQ(nested, CKTrackerLoop::Aborted);
    EXPECT_EQ(result, CKTrackerLoop::Aborted);
    EXPECT_TRUE(m_tracker->WasAbandoned());
    EXPECT_EQ(m_tracker->m_currentPoint, Point(120, 120));
    ASSERT_FALSE(m_tracker->m_updates.empty());
    EXPECT_EQ(m_tracker->m_updates.back().flags & CKTrackerLoop::UpdateEnd, CKTrackerLoop::UpdateEnd);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);

    // The next gesture starts afresh.
    EXPECT_EQ(Track(QPoint(100, 100), [&] { Release(QPoint(100, 100)); }), CKTrackerLoop::Clicked);
    EXPECT_FALSE(m_tracker->WasAbandoned());
}

TEST_F(TrackerTest, FocusLossEndsTheGestureWithMinusTwo)
{
    const int result = Track(QPoint(100, 100), [&] {
        Move(QPoint(120, 120));
        QFocusEvent focusOut(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        QCoreApplication::sendEvent(m_view.get(), &focusOut);
        Move(QPoint(130, 130)); // no longer reaches the tracker
        Release(QPoint(130, 130));
    });
    EXPECT_EQ(result, CKTrackerLoop::Aborted);
    EXPECT_EQ(m_tracker->m_currentPoint, Point(120, 120));
    EXPECT_FALSE(m_tracker->IsTracking());
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

TEST_F(TrackerTest, FrameHandleSquaresAndHitTest)
{
    m_tracker->m_frame = Rect(100, 200, 61, 41);
    Rect square;
    ASSERT_TRUE(m_tracker->GetFrameHandleRect(1, square));
    EXPECT_EQ(square, Rect(96, 196, 8, 8));
    ASSERT_TRUE(m_tracker->GetFrameHandleRect(2, square));
    EXPECT_EQ(square, Rect(127, 197, 6, 6)); // x + w/2 with w/2 = 30
    ASSERT_TRUE(m_tracker->GetFrameHandleRect(8, square));
    EXPECT_EQ(square, Rect(97, 217, 6, 6));
    EXPECT_FALSE(m_tracker->GetFrameHandleRect(0, square));
    EXPECT_FALSE(m_tracker->GetFrameHandleRect(9, square));

    EXPECT_EQ(m_tracker->HitTestFrameHandle(Point(96, 196)), 1);  // left and top edges inside
    EXPECT_EQ(m_tracker->HitTestFrameHandle(Point(104, 200)), 0); // right edge outside
    EXPECT_EQ(m_tracker->HitTestFrameHandle(Point(164, 244)), 5);
    EXPECT_EQ(m_tracker->HitTestFrameHandle(Point(130, 220)), 0);
}

TEST_F(TrackerTest, FrameResizeScalesAboutTheAnchorAndNeverMirrors)
{
    // Frame (100, 100, 200, 100); each handle is dragged from its own position.
    struct Case {
        int handle;
        QPoint press, to;
        Rect frame;
    };
    const std::vector<Case> cases = {
        {5, {300, 200}, {400, 250}, Rect(100, 100, 300, 150)},
        {5, {300, 200}, {20, 150}, Rect(100, 100, 10, 50)},   // across the left edge: 5 % wide
        {1, {100, 100}, {500, 400}, Rect(290, 195, 10, 5)},   // across both: 5 % each way
        {2, {200, 100}, {260, 50}, Rect(100, 50, 200, 150)},  // heights only
        {4, {300, 150}, {350, 300}, Rect(100, 100, 250, 100)}, // widths only
        {4, {300, 150}, {0, 150}, Rect(100, 100, 10, 100)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handle);
        m_tracker->m_mode = CTracker::ModeResizeFrame;
        m_tracker->m_frameShown = true;
        m_tracker->m_frame = m_tracker->m_frameAtStart = Rect(100, 100, 200, 100);
        m_tracker->m_handle = c.handle;
        Track(c.press, [&] { Move(c.to); Release(c.to); });
        EXPECT_EQ(m_tracker->m_frame, c.frame);
        EXPECT_EQ(m_tracker->m_frameAtStart, c.frame);
        EXPECT_TRUE(m_tracker->m_matrix.isIdentity()); // reset between gestures
    }
}

TEST_F(TrackerTest, MoveMatrixIsTheTranslationFromThePress)
{
    m_tracker->m_mode = CTracker::ModeMoveMany;
    QTransform during;
    Track(QPoint(100, 100), [&] {
        Move(QPoint(130, 90));
        during = m_tracker->m_matrix;
        Release(QPoint(130, 90));
    });
    EXPECT_EQ(during, QTransform::fromTranslate(30, -10));
}

TEST_F(TrackerTest, RubberBandIsRepaintedWhileDraggedAndRemovedAtTheEnd)
{
    m_tracker->m_mode = CTracker::ModeBand;
    Track(QPoint(100, 100), [&] {
        Move(QPoint(150, 150));
        Move(QPoint(200, 180));
        m_view->m_repaints.clear();
        Release(QPoint(200, 180));
    });
    // The last band (100, 100)-(200, 180) is invalidated once more when the gesture is over.
    EXPECT_TRUE(m_view->Repainted(QRect(100, 100, 100, 80)));
    EXPECT_TRUE(m_tracker->m_damaged.IsEmpty());
}

} // namespace
