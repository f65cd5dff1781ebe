// What every editing tool of the net view shares: the tracking of one mouse gesture, grid
// snapping of the pointer, the frame with eight handles around a multi-selection, the matrix
// that describes a move or resize in progress, and the invalidation of the feedback.
//
// A gesture is started by the press (Track) and then fed by the view: every mouse and key event
// of the view goes to the running gesture (ProcessEvent) until one ends it, and the end reaches
// the tool through OnEndTrack. Nothing else runs while an event is handled, so the tool sees the
// world change only between two events: when the contents of the document are replaced or the
// selection changes, the gesture is abandoned (ended at once with Aborted); when the view goes
// away, its tools drop the gesture without touching anything again.
#pragma once

#include "document/CKEditScope.h"
#include "view/CKTrackerLoop.h"

#include <QTransform>

#include <optional>

class CTessellorDoc;
class CTessellorView;
class CView;
class QEvent;
class QWidget;

class CTracker : public CKTrackerLoop {
public:
    enum Mode { ModeBand = 0, ModeHandle = 1, ModeMoveOne = 2, ModeMoveMany = 3, ModeResizeFrame = 4 };

    explicit CTracker(CTessellorView* view);
    // Drops a gesture still running (the view is going away; it has closed the gesture's step)
    // and gives the pointer back.
    ~CTracker() override;

    // Starts a gesture from a press at the given logical point. Returns Continue while the
    // gesture runs (its end reaches OnEndTrack), or the result it ended with at once: Aborted
    // when the pointer is held elsewhere or another gesture runs, or what OnBeginTrack returned.
    // OnEndTrack is not called for a gesture that never started.
    int Track(int keyFlags, Point pressPoint, bool snap);
    // Feeds one event of the view to the running gesture: mouse and key input is taken (true),
    // a left press ends a gesture whose release never came and is left to start the next one,
    // the loss of the pointer ends it with Aborted. Any other event goes to OnOtherMessage.
    bool ProcessEvent(QEvent* event);
    // Ends the running gesture with the result: the end update, OnEndTrack, then the step held
    // in m_edit is closed. Nothing happens between gestures.
    void EndTrack(int result);
    // Ends the running gesture at once with Aborted; the tool leaves the objects as they are.
    virtual void AbandonGesture();
    // Abandons the running gesture without closing its step: the document is replacing its
    // contents and resets its history right after.
    void DropGesture();
    // The gesture running in the application, if any: one at a time, as with a pointer capture.
    static CTracker* Running() { return s_running; }
    // True when the last gesture was abandoned.
    bool WasAbandoned() const { return m_abandoned; }

    // Draws the rubber band while one is dragged, else the frame with its handles when shown.
    void DrawTrackerFeedback(QPainter& g) const;

    // The square of frame handle 1..8 in logical units; false for other numbers.
    bool GetFrameHandleRect(int handle, Rect& out) const;
    // The first frame handle whose square contains the point, or 0.
    int HitTestFrameHandle(Point point) const;

    int OnMouseMessage(int message, int keyFlags, int x, int y) override;
    void OnUpdate(QPainter* dc, int flags) override;

    CTessellorView* GetView() const { return m_view; }
    CTessellorDoc* GetDocument() const;
    // The view as the document's sender of updates (the other views are told).
    CView* GetSender() const;

    // The multi-selection frame, as the select tool keeps it.
    bool IsFrameShown() const { return m_frameShown; }
    const Rect& GetFrame() const { return m_frame; }
    int GetMode() const { return m_mode; }
    const QTransform& GetMatrix() const { return m_matrix; }

protected:
    // True when a press at the logical point belongs to the single selected object (on it or on
    // one of its handles): creation tools then hand the press to the select tool.
    bool PressIsOnSelection(Point point) const;

    // The normalised rectangle spanned by the start point and the current point.
    Rect BandRect() const;
    // The frame at start carried through the matrix, normalised.
    Rect TransformedFrame() const;
    void InvalidateLogical(const Rect& rect) const;

    bool m_frameShown = false;
    int m_mode = ModeBand;
    Rect m_frameAtStart;
    Rect m_frame;
    int m_handle = 0;
    QTransform m_matrix;
    Point m_anchor;
    Point m_lastUpdatePoint;
    Rect m_damaged;

    CTessellorView* m_view;
    // The undo step of the running gesture, opened by the tool at the press and closed when the
    // gesture ends, so that each gesture makes one step.
    std::optional<CKEditScope> m_edit;

private:
    void ComputeAnchor();
    int ProcessInput(QEvent* event);
    int ProcessMouse(int message, QPoint clientPos, int keyFlags);
    Point ToLogical(QPoint clientPos, bool snap) const;
    QWidget* CaptureWidget() const;

    int m_keyFlags = 0;
    bool m_snap = false;
    bool m_abandoned = false;
    static CTracker* s_running;
};
