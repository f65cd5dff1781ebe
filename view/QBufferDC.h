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

class QBufferDC {
public:
    // clip: the device area being painted (ignored for a printer, which is painted whole).
    QBufferDC(QPaintDevice* target, const QRect& clip, const QColor& background, bool printing);
    QBufferDC(const QBufferDC&) = delete;
    QBufferDC& operator=(const QBufferDC&) = delete;
    ~QBufferDC();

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
