// The contract of one mouse gesture: each step of it is reported to these operations.
//
// A tracker is told when the gesture begins, about every mouse and key message while it runs,
// about any other event of the view, and asks to be updated (feedback drawn, pointer moved,
// gesture ended). The defaults end the gesture on the left button's release (1, or 2 with Ctrl)
// and cancel it on the right button or Esc (-1). CTracker feeds the steps from the view's events.
#pragma once

#include "platform/Geometry.h"

#include <Qt>

class QEvent;
class QPainter;
class QWidget;

class CKTrackerLoop {
public:
    // Results of a gesture.
    enum Result {
        Aborted = -2,   // capture lost, already captured elsewhere, or a modal window took over
        Cancelled = -1, // right button or Esc
        Continue = 0,
        Released = 1,         // left button released after a move
        ReleasedWithCtrl = 2, // the same with Ctrl held at the release
        Clicked = 3           // released without a move
    };

    // Mouse-key state of a mouse message (the low 7 bits of the update flags).
    enum KeyFlags {
        KeyLButton = 0x01,
        KeyRButton = 0x02,
        KeyShift = 0x04,
        KeyControl = 0x08,
        KeyMButton = 0x10,
        KeyXButton1 = 0x20,
        KeyXButton2 = 0x40,
        KeyMask = 0x7F
    };

    // Update flags.
    enum UpdateFlags {
        UpdateDraw = 0x0400,
        UpdateBegin = 0x0800,
        UpdateMoved = 0x2000,
        UpdateEnd = 0x4000,
        UpdateBeginFlags = UpdateDraw | UpdateBegin, // 0x0C00
        UpdateMoveFlags = UpdateDraw | UpdateMoved   // 0x2400
    };

    // Messages a gesture is fed.
    enum Message {
        MouseMove,
        LButtonDown,
        LButtonUp,
        LButtonDblClk,
        RButtonDown,
        RButtonUp,
        RButtonDblClk,
        MButtonDown,
        MButtonUp,
        MButtonDblClk,
        XButtonDown,
        XButtonUp,
        XButtonDblClk,
        MouseWheel,
        KeyDown,
        KeyUp
    };

    CKTrackerLoop() = default;
    CKTrackerLoop(const CKTrackerLoop&) = delete;
    CKTrackerLoop& operator=(const CKTrackerLoop&) = delete;
    virtual ~CKTrackerLoop() = default;

    // A non-zero result ends the gesture before it starts and is the result Track returns.
    virtual int OnBeginTrack(int keyFlags, int x, int y);
    // Told the result when a gesture that started ends; the tools finish their work here.
    virtual int OnEndTrack(int result);
    virtual int OnMouseMessage(int message, int keyFlags, int x, int y);
    virtual int OnKeyMessage(int message, int keyCode, int repeatCount, int keyData);
    virtual int OnOtherMessage(QEvent* event);
    // The painter is always null: feedback is drawn by invalidating and repainting.
    virtual void OnUpdate(QPainter* dc, int flags);

    // Key flags of a mouse state, as mouse messages carry them.
    static int KeyFlagsOf(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);

    // True while a gesture runs.
    bool IsTracking() const { return m_tracking; }
    // True once the pointer was seen away from the start point in the current or last gesture.
    bool HasMoved() const { return m_moved; }

    Point m_currentPoint;
    Point m_previousPoint;
    Point m_startPoint;

protected:
    // Both are kept by CTracker alone.
    QWidget* m_window = nullptr;
    bool m_tracking = false;
    bool m_moved = false;
};
