/*
 * Ties the painter's active period to the object's lifetime, and on screen sets the clip before
 * filling the background.
 */
#include "view/QBufferDC.h"

#include <QPaintDevice>

QBufferDC::QBufferDC(QPaintDevice* target, const QRect& clip, const QColor& background, bool printing)
    : m_painter(target), m_clip(clip), m_printing(printing)
{
    if (!m_painter.isActive() || m_printing)
        return;
    m_painter.setClipRect(m_clip);
    m_painter.fillRect(m_clip, background);
}

QBufferDC::~QBufferDC()
{
    if (m_painter.isActive())
        m_painter.end();
}
