// Default reactions of a tracker to the steps of a gesture.
#include "view/CKTrackerLoop.h"

#include <QCoreApplication>
#include <QEvent>

int CKTrackerLoop::OnBeginTrack(int, int, int)
{
    return Continue;
}

int CKTrackerLoop::OnEndTrack(int result)
{
    return result;
}

int CKTrackerLoop::OnMouseMessage(int message, int keyFlags, int, int)
{
    if (message == LButtonUp)
        return (keyFlags & KeyControl) ? ReleasedWithCtrl : Released;
    if (message == RButtonDown)
        return Cancelled;
    return Continue;
}

int CKTrackerLoop::OnKeyMessage(int message, int keyCode, int, int)
{
    return (message == KeyDown && keyCode == Qt::Key_Escape) ? Cancelled : Continue;
}

int CKTrackerLoop::OnOtherMessage(QEvent*)
{
    // The event goes on to its receiver, so painting and timers keep working during a drag.
    return Continue;
}

void CKTrackerLoop::OnUpdate(QPainter*, int)
{
}

int CKTrackerLoop::KeyFlagsOf(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    int flags = 0;
    if (buttons & Qt::LeftButton)
        flags |= KeyLButton;
    if (buttons & Qt::RightButton)
        flags |= KeyRButton;
    if (modifiers & Qt::ShiftModifier)
        flags |= KeyShift;
    if (modifiers & Qt::ControlModifier)
        flags |= KeyControl;
    if (buttons & Qt::MiddleButton)
        flags |= KeyMButton;
    if (buttons & Qt::XButton1)
        flags |= KeyXButton1;
    if (buttons & Qt::XButton2)
        flags |= KeyXButton2;
    return flags;
}
