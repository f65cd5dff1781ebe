#include "view/CKBufferDC.h"

#include <QPaintDevice>

CKBufferDC::CKBufferDC(QPaintDevice* target, const QRect& clip, const QColor& background, bool printing)
    : m_painter(target), m_clip(clip), m_printing(printing)
{
    if (!m_painter.isActive() || m_printing)
        return;
    // Never more than the device: a paint area beyond it would only cost memory and time.
    m_clip = m_clip.intersected(QRect(0, 0, target->width(), target->height()));
    m_painter.setClipRect(m_clip);
    m_painter.fillRect(m_clip, background);
}

CKBufferDC::~CKBufferDC()
{
    if (m_painter.isActive())
        m_painter.end();
}
