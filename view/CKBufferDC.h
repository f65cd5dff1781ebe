// The painter of one paint of the net view, over the widget or over a printer.
//
// On screen, Qt's backing store already draws every paint off screen and copies only the
// updated region to the window, so no buffer of our own is needed: this class opens the painter
// on the target, limits it to the area being repainted and fills that area with the background
// before drawing. A printer is drawn on directly and never cleared.
#pragma once

#include <QColor>
#include <QPainter>
#include <QRect>

class QPaintDevice;

class CKBufferDC {
public:
    // clip: the device area being painted (ignored for a printer, which is painted whole).
    CKBufferDC(QPaintDevice* target, const QRect& clip, const QColor& background, bool printing);
    CKBufferDC(const CKBufferDC&) = delete;
    CKBufferDC& operator=(const CKBufferDC&) = delete;
    ~CKBufferDC();

    QPainter& Painter() { return m_painter; }
    bool IsPrinting() const { return m_printing; }
    bool IsActive() const { return m_painter.isActive(); }
    // The device area being painted.
    QRect ClipBox() const { return m_clip; }

private:
    QPainter m_painter;
    QRect m_clip;
    bool m_printing;
};
