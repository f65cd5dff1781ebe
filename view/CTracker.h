// What every editing tool of the net view shares: the tracking loop of one mouse gesture, grid
// snapping of the pointer, the frame with eight handles around a multi-selection, the matrix
// that describes a move or resize in progress, and the invalidation of the feedback.
//
// The loop runs a nested event loop on the interface thread: mouse and key input is taken by the
// tracker while it runs (the view has grabbed the mouse), everything else is dispatched as usual
// so painting and timers go on during a drag.
#pragma once

#include "view/QTracker.h"

#include <QTransform>

class CTessellorDoc;
class CTessellorView;
class CView;
class QWidget;

class CTracker : public QTracker {
public:
    enum Mode { ModeBand = 0, ModeHandle = 1, ModeMoveOne = 2, ModeMoveMany = 3, ModeResizeFrame = 4 };

    explicit CTracker(CTessellorView* view);

    // Runs one gesture from a press at the given logical point; returns the result code.
    int Track(int keyFlags, Point pressPoint, bool snap);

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

    bool m_frameShown = false;
    int m_mode = ModeBand;
    Rect m_frameAtStart;
    Rect m_frame;
    int m_handle = 0;
    QTransform m_matrix;
    Point m_anchor;
    Point m_lastUpdatePoint;
    Rect m_damaged;

protected:
    // True when a press at the logical point belongs to the single selected object (on it or on
    // one of its handles): creation tools then hand the press to the select tool.
    bool PressIsOnSelection(Point point) const;

    // The normalised rectangle spanned by the start point and the current point.
    Rect BandRect() const;
    // The frame at start carried through the matrix, normalised.
    Rect TransformedFrame() const;
    void InvalidateLogical(const Rect& rect) const;

    CTessellorView* m_view;

private:
    friend class CTrackerLoop;
    void ComputeAnchor();
    int ProcessEvent(QEvent* event, bool snap);
    int ProcessMouse(int message, QPoint clientPos, int keyFlags, bool snap);
    Point ToLogical(QPoint clientPos, bool snap) const;
    QWidget* CaptureWidget() const;

    int m_keyFlags = 0;
};
