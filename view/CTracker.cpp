// Gesture tracking, grid snapping, the multi-selection frame and the move/resize matrix.
#include "view/CTracker.h"

#include "document/CTessellorDoc.h"
#include "platform/CView.h"
#include "view/CSelectTool.h"
#include "view/CTessellorView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <utility>

namespace {

constexpr QRgb BandFill = 0x140000FFu;
constexpr QRgb BlueLine = 0xFF0000FFu;
constexpr QRgb HandleFill = 0x32000000u;
// Smallest factor a resize may apply, so the frame can neither collapse to nothing nor flip over
// its anchor: a width of 200 stops at 10.
constexpr float MinScale = 0.05f;

bool IsMouseEvent(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        return true;
    default:
        return false;
    }
}

int ButtonMessage(Qt::MouseButton button, int left, int right, int middle, int extra)
{
    switch (button) {
    case Qt::LeftButton:
        return left;
    case Qt::RightButton:
        return right;
    case Qt::MiddleButton:
        return middle;
    default:
        return extra;
    }
}

// ProcessInput sorts out wheel events before calling this, so the default branch is left with
// plain moves.
int MouseMessageOf(const QMouseEvent& event)
{
    switch (event.type()) {
    case QEvent::MouseButtonPress:
        return ButtonMessage(event.button(), CKTrackerLoop::LButtonDown, CKTrackerLoop::RButtonDown, CKTrackerLoop::MButtonDown,
                             CKTrackerLoop::XButtonDown);
    case QEvent::MouseButtonRelease:
        return ButtonMessage(event.button(), CKTrackerLoop::LButtonUp, CKTrackerLoop::RButtonUp, CKTrackerLoop::MButtonUp,
                             CKTrackerLoop::XButtonUp);
    case QEvent::MouseButtonDblClick:
        return ButtonMessage(event.button(), CKTrackerLoop::LButtonDblClk, CKTrackerLoop::RButtonDblClk,
                             CKTrackerLoop::MButtonDblClk, CKTrackerLoop::XButtonDblClk);
    default:
        return CKTrackerLoop::MouseMove;
    }
}

// Accepts the two corners in any order, so a drag up or to the left still gives a non-negative
// size: (30, 20) and (10, 40) become x 10, y 20, width 20, height 20.
Rect Normalised(Point a, Point b)
{
    return Rect(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::abs(b.x() - a.x()), std::abs(b.y() - a.y()));
}

} // namespace

// The one gesture in progress across all trackers, or null. Track sets it and refuses to start
// while it is set; EndTrack and the destructor clear it.
CTracker* CTracker::s_running = nullptr;

CTracker::CTracker(CTessellorView* view) : m_view(view) {}

// Takes down a gesture still in progress without going through EndTrack, so neither OnUpdate nor
// OnEndTrack runs for it.
CTracker::~CTracker()
{
    if (!m_tracking)
        return;
    // The view closed the gesture's step on its way out; nothing of the gesture is finished.
    if (m_edit)
        m_edit->Release();
    if (s_running == this)
        s_running = nullptr;
    // The view still exists while its tools are destroyed, so its viewport can let go.
    if (m_window && QWidget::mouseGrabber() == m_window)
        m_window->releaseMouse();
}

void CTracker::AbandonGesture()
{
    if (!m_tracking)
        return;
    // Set before EndTrack so that it already holds when OnEndTrack runs; the next Track clears it.
    m_abandoned = true;
    EndTrack(Aborted);
}

// Unlike AbandonGesture, lets go of the edit step first, so OnEndTrack runs with m_edit already
// empty.
void CTracker::DropGesture()
{
    if (!m_tracking)
        return;
    if (m_edit)
        m_edit->Release();
    m_edit.reset();
    AbandonGesture();
}

CTessellorDoc* CTracker::GetDocument() const
{
    return m_view ? m_view->GetDocument() : nullptr;
}

CView* CTracker::GetSender() const
{
    return dynamic_cast<CView*>(m_view);
}

// True only with exactly one object selected. A handle counts as well as the body, since a handle
// can be hit where the body is not.
bool CTracker::PressIsOnSelection(Point point) const
{
    const CSelectTool* select = m_view->GetSelectTool();
    if (!select || select->GetSelection().size() != 1)
        return false;
    CKDrawObject* object = select->GetSelection().front();
    return object->HitTest(point) || object->HitTestHandle(point) > 0;
}

QWidget* CTracker::CaptureWidget() const
{
    return m_view->viewport();
}

// Snapping comes after the conversion because it works on the logical point, not on client pixels.
Point CTracker::ToLogical(QPoint clientPos, bool snap) const
{
    Point point = clientPos;
    m_view->ClientToLogical(point);
    if (snap && GetDocument())
        GetDocument()->SnapToGrid(point);
    return point;
}

// Starts a gesture and returns at once; the events that follow reach it through ProcessEvent. The
// press point is already logical. Any result other than Continue means that no gesture is running
// and EndTrack will not be called.
int CTracker::Track(int keyFlags, Point pressPoint, bool snap)
{
    if (QWidget::mouseGrabber() != nullptr || s_running)
        return Aborted;
    m_abandoned = false;
    // The hook sees the press point before snapping. If it declines, nothing has been grabbed or
    // marked as running, so there is nothing to undo.
    if (int result = OnBeginTrack(keyFlags, pressPoint.x(), pressPoint.y()); result != Continue)
        return result;

    m_moved = false;
    m_snap = snap;
    if (snap && GetDocument())
        GetDocument()->SnapToGrid(pressPoint);
    m_currentPoint = m_previousPoint = m_startPoint = pressPoint;
    ComputeAnchor();
    m_damaged = Rect();

    m_keyFlags = keyFlags & KeyMask;
    // Must be set before the first OnUpdate, which treats the band as live only while m_tracking
    // is true.
    m_tracking = true;
    s_running = this;
    m_window = CaptureWidget();
    OnUpdate(nullptr, m_keyFlags | UpdateBeginFlags);
    m_window->grabMouse();
    return Continue;
}

// The single way out of a running gesture, whether finished or aborted. A second call does
// nothing, because m_tracking is already false.
void CTracker::EndTrack(int result)
{
    if (!m_tracking)
        return;
    if (QWidget::mouseGrabber() == m_window)
        m_window->releaseMouse();
    // Cleared before OnUpdate, whose band clean-up runs only when tracking is over, and before
    // OnEndTrack, so s_running no longer blocks a new gesture there.
    m_tracking = false;
    s_running = nullptr;
    OnUpdate(nullptr, m_keyFlags | UpdateEnd);
    m_window = nullptr;

    // A successful gesture that never moved is reported as a click; zero and negative results pass
    // through unchanged.
    if (result > 0 && !m_moved)
        result = Clicked;
    OnEndTrack(result);
    // Dropped only after OnEndTrack, which may still need the step.
    m_edit.reset();
}

// Returns true when the gesture has used up the event, and false when the caller should go on
// handling it, as with the press that follows a lost release.
bool CTracker::ProcessEvent(QEvent* event)
{
    if (!m_tracking)
        return false;
    const QEvent::Type type = event->type();
    // Once the grab, the focus or the visible window is gone, the release may never arrive, so the
    // gesture ends here instead of hanging.
    if (type == QEvent::UngrabMouse || type == QEvent::Hide || type == QEvent::FocusOut
        || QWidget::mouseGrabber() != m_window) {
        EndTrack(Aborted);
        return false;
    }
    if (type == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // The release of this gesture never arrived (it went to another window): the gesture
        // ends as cut short, and the press starts the next one.
        EndTrack(Aborted);
        return false;
    }
    if (IsMouseEvent(type) || type == QEvent::KeyPress || type == QEvent::KeyRelease) {
        if (const int result = ProcessInput(event); result != Continue)
            EndTrack(result);
        return true;
    }
    if (type == QEvent::ShortcutOverride) {
        // Keys belong to the gesture: no accelerator fires while it runs.
        event->accept();
        return true;
    }
    if (const int result = OnOtherMessage(event); result != Continue)
        EndTrack(result);
    return false;
}

int CTracker::ProcessInput(QEvent* event)
{
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        int message = event->type() == QEvent::KeyPress ? KeyDown : KeyUp;
        return OnKeyMessage(message, key->key(), key->count(), int(key->nativeScanCode()));
    }
    auto* pointer = static_cast<QSinglePointEvent*>(event);
    QPoint global = pointer->globalPosition().toPoint();
    // Mapped from global coordinates, so the position is relative to the capture widget whichever
    // widget the event was sent to.
    QPoint client = CaptureWidget()->mapFromGlobal(global);
    int flags = KeyFlagsOf(pointer->buttons(), pointer->modifiers());
    int message = event->type() == QEvent::Wheel ? MouseWheel : MouseMessageOf(*static_cast<QMouseEvent*>(event));
    return ProcessMouse(message, client, flags);
}

int CTracker::ProcessMouse(int message, QPoint clientPos, int keyFlags)
{
    Point point = ToLogical(clientPos, m_snap);
    m_previousPoint = m_currentPoint;
    m_currentPoint = point;
    m_keyFlags = keyFlags & KeyMask;
    // Runs before OnUpdate so that the matrix already matches the new point when the frame is
    // recomputed and repainted.
    int result = OnMouseMessage(message, m_keyFlags, point.x(), point.y());
    if (m_previousPoint != m_startPoint) {
        m_moved = true;
        OnUpdate(nullptr, m_keyFlags | UpdateMoveFlags);
        m_lastUpdatePoint = m_currentPoint;
    }
    return result;
}

// Picks the point that stays fixed during a resize: the one opposite the dragged handle. Handles
// run clockwise from 1 at the top left. With a frame at (10, 20) sized 100 by 50, handle 1 anchors
// at (110, 70) and handle 4, on the right edge, at (10, 45).
void CTracker::ComputeAnchor()
{
    const Rect& f = m_frame;
    const int hw = f.width / 2;
    const int hh = f.height / 2;
    switch (m_handle) {
    case 1: m_anchor = Point(f.x + f.width, f.y + f.height); break;
    case 2: m_anchor = Point(f.x + hw, f.y + f.height); break;
    case 3: m_anchor = Point(f.x, f.y + f.height); break;
    case 4: m_anchor = Point(f.x, f.y + hh); break;
    case 5: m_anchor = Point(f.x, f.y); break;
    case 6: m_anchor = Point(f.x + hw, f.y); break;
    case 7: m_anchor = Point(f.x + f.width, f.y); break;
    case 8: m_anchor = Point(f.x + f.width, f.y + hh); break;
    default: break;
    }
}

int CTracker::OnMouseMessage(int message, int keyFlags, int x, int y)
{
    if (m_mode == ModeMoveOne || m_mode == ModeMoveMany) {
        // Measured from the press, not from the last event, so rounding does not build up over a
        // long drag.
        m_matrix = QTransform::fromTranslate(x - m_startPoint.x(), y - m_startPoint.y());
    } else if (m_mode == ModeResizeFrame) {
        const int ax = m_anchor.x(), ay = m_anchor.y();
        const int sx = m_startPoint.x(), sy = m_startPoint.y();
        // The factor is the pointer's distance from the anchor over that of the press. With the
        // anchor at 10 and the press at 110, a pointer at 160 gives 150 / 100 = 1.5. A press level
        // with the anchor would divide by zero, so that axis keeps 1.
        float fx = sx != ax ? float(x - ax) / float(sx - ax) : 1.0f;
        float fy = sy != ay ? float(y - ay) / float(sy - ay) : 1.0f;
        switch (m_handle) {
        case 1: case 3: case 5: case 7:
            fx = std::max(fx, MinScale);
            fy = std::max(fy, MinScale);
            break;
        // Handles in the middle of an edge stretch one axis only; here the width stays as it was.
        case 2: case 6:
            fx = 1.0f;
            fy = std::max(fy, MinScale);
            break;
        case 4: case 8:
            fx = sx != ax ? std::max(fx, MinScale) : 1.0f;
            fy = 1.0f;
            break;
        default:
            fx = fy = 1.0f;
            break;
        }
        // Qt applies the left factor first: the anchor moves to the origin, the scale acts there,
        // and the anchor moves back to where it was.
        m_matrix = QTransform::fromTranslate(-ax, -ay) * QTransform::fromScale(fx, fy)
                   * QTransform::fromTranslate(ax, ay);
    }
    return CKTrackerLoop::OnMouseMessage(message, keyFlags, x, y);
}

Rect CTracker::BandRect() const
{
    return Normalised(m_startPoint, m_currentPoint);
}

// Works from the frame at the start of the gesture, because the matrix holds the whole change
// since the press. Two corners are enough, as the matrix only moves and scales.
Rect CTracker::TransformedFrame() const
{
    const QPointF a = m_matrix.map(QPointF(m_frameAtStart.x, m_frameAtStart.y));
    const QPointF b = m_matrix.map(QPointF(m_frameAtStart.Right(), m_frameAtStart.Bottom()));
    return Normalised(a.toPoint(), b.toPoint());
}

void CTracker::InvalidateLogical(const Rect& rect) const
{
    if (m_view)
        m_view->InvalidateLogicalRect(rect);
}

// Paints nothing itself; it invalidates areas, and DrawTrackerFeedback draws the band or frame.
void CTracker::OnUpdate(QPainter*, int flags)
{
    if (m_tracking && m_mode == ModeBand) {
        if (flags & UpdateDraw) {
            const Rect band = BandRect();
            // Covers the old band as well as the new one, or a shrinking band would leave its
            // former edge behind. The extra unit makes room for the outline.
            InvalidateLogical(m_damaged.Union(band).Inflated(1, 1));
            m_damaged = band;
        }
    } else if (!m_tracking && m_mode == ModeBand && (flags & UpdateEnd)) {
        // The band is no longer drawn once the gesture is over: repaint where it was.
        if (!m_damaged.IsEmpty())
            InvalidateLogical(m_damaged.Inflated(1, 1));
        m_damaged = Rect();
    } else if (m_frameShown) {
        if (flags & UpdateDraw) {
            m_frame = TransformedFrame();
            // Corner handles reach 4 units beyond the frame, and the fifth leaves room for their
            // outline.
            InvalidateLogical(m_damaged.Union(m_frame).Inflated(5, 5));
            m_damaged = m_frame;
        }
        if (flags & UpdateEnd) {
            m_frame = TransformedFrame();
            InvalidateLogical(m_frame.Inflated(5, 5));
            // The moved frame becomes the new starting frame and the matrix returns to identity;
            // otherwise the same change would be applied twice. A frame moved from x 10 to 40
            // would next be placed at 70.
            m_frameAtStart = m_frame;
            m_matrix.reset();
        }
    }
}

bool CTracker::GetFrameHandleRect(int handle, Rect& out) const
{
    const Rect& f = m_frame;
    const int hw = f.width / 2;
    const int hh = f.height / 2;
    Point p;
    switch (handle) {
    case 1: p = Point(f.x, f.y); break;
    case 2: p = Point(f.x + hw, f.y); break;
    case 3: p = Point(f.x + f.width, f.y); break;
    case 4: p = Point(f.x + f.width, f.y + hh); break;
    case 5: p = Point(f.x + f.width, f.y + f.height); break;
    case 6: p = Point(f.x + hw, f.y + f.height); break;
    case 7: p = Point(f.x, f.y + f.height); break;
    case 8: p = Point(f.x, f.y + hh); break;
    default: return false;
    }
    // Odd numbers are corners and get the larger square. For a frame at (10, 20) that is 100 wide,
    // handle 3 is centred on (110, 20) and covers 8 by 8 from (106, 16).
    const int side = (handle % 2 == 1) ? 8 : 6;
    out = Rect(p.x() - side / 2, p.y() - side / 2, side, side);
    return true;
}

// Returns 0 when no handle is hit. On a frame so small that handles overlap, the lowest number
// wins.
int CTracker::HitTestFrameHandle(Point point) const
{
    for (int handle = 1; handle <= 8; ++handle) {
        Rect square;
        if (GetFrameHandleRect(handle, square) && square.Contains(point))
            return handle;
    }
    return 0;
}

void CTracker::DrawTrackerFeedback(QPainter& g) const
{
    QPen bluePen(QColor::fromRgba(BlueLine), 1.0);
    // A non-cosmetic pen has its width in logical units, so the line thickens with the zoom like
    // the sheet does.
    bluePen.setCosmetic(false);
    if (m_tracking && m_mode == ModeBand) {
        const QRectF band = BandRect().ToQRectF();
        g.fillRect(band, QColor::fromRgba(BandFill));
        g.setPen(bluePen);
        g.setBrush(Qt::NoBrush);
        g.drawRect(band);
    } else if (m_frameShown) {
        g.setPen(bluePen);
        g.setBrush(Qt::NoBrush);
        g.drawRect(m_frame.ToQRectF());
        g.setBrush(QColor::fromRgba(HandleFill));
        for (int handle = 1; handle <= 8; ++handle) {
            Rect square;
            GetFrameHandleRect(handle, square);
            g.drawRect(square.ToQRectF());
        }
    }
}
