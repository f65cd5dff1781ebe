// What every editing tool of the net view shares: the tracking loop of one mouse gesture, grid
// snapping of the pointer, the frame with eight handles around a multi-selection, the matrix
// that describes a move or resize in progress, and the invalidation of the feedback.
//
// The loop runs a nested event loop on the interface thread: mouse and key input is taken by the
// tracker while it runs (the view has grabbed the mouse), everything else is dispatched as usual
// so painting and timers go on during a drag. Whatever those events do, the gesture survives it:
// when the contents of the document are replaced or the selection changes under the gesture, it
// is abandoned (AbandonGesture); when the view and its tools are destroyed, the loop ends, the
// grab goes and nothing of the tool is touched again (the callers check Life() after Track).
#pragma once

#include "view/CKTrackerLoop.h"

#include <QTransform>

#include <memory>

class CTessellorDoc;
class CTessellorView;
class CView;
class QWidget;

class CKTrackerEventFilter;

class CTracker : public CKTrackerLoop {
public:
    enum Mode { ModeBand = 0, ModeHandle = 1, ModeMoveOne = 2, ModeMoveMany = 3, ModeResizeFrame = 4 };

    explicit CTracker(CTessellorView* view);
    // Ends a gesture still running (the view is going away) and gives the pointer back.
    ~CTracker() override;

    // Runs one gesture from a press at the given logical point; returns the result code.
    int Track(int keyFlags, Point pressPoint, bool snap);
    // Ends the running gesture with -2 as soon as control returns to its loop; the tool then
    // leaves the objects as they are. Nothing happens between gestures.
    virtual void AbandonGesture();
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
    // Expires when the tool is destroyed. A caller of Track takes it before the loop and checks
    // it afterwards: the loop dispatches events, and one of them may have destroyed the view.
    std::weak_ptr<void> Life() const { return m_life; }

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

private:
    friend class CKTrackerEventFilter;
    void ComputeAnchor();
    int ProcessEvent(QEvent* event, bool snap);
    int ProcessMouse(int message, QPoint clientPos, int keyFlags, bool snap);
    Point ToLogical(QPoint clientPos, bool snap) const;
    QWidget* CaptureWidget() const;

    int m_keyFlags = 0;
    bool m_abandoned = false;
    // The loop of the running gesture, or null.
    CKTrackerEventFilter* m_loop = nullptr;
    std::shared_ptr<int> m_life = std::make_shared<int>(0);
};
