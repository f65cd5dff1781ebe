#include "view/CKBufferDC.h"

#include <QPaintDevice>

CKBufferDC::CKBufferDC(QPaintDevice* target, const QRect& clip, const QColor& background, bool printing)
    : m_painter(target), m_clip(clip), m_printing(printing)
{
    if (!m_painter.isActive() || m_printing)
        return;
    m_painter.setClipRect(m_clip);
    m_painter.fillRect(m_clip, background);
}

CKBufferDC::~CKBufferDC()
{
    if (m_painter.isActive())
        m_painter.end();
}
