// Selection marks: the handle squares' pen and brush and the outline drawn for multi-selections.
#include "model/SelectionStyle.h"

#include "model/DrawResources.h"

#include <QPainter>

namespace {

constexpr uint32_t kOutlineColor = 0xFFEE82EEu;
constexpr int kDot = 2;
// Outlines narrower or lower than this get a solid line under the dots, so that they stay
// visible when the dots of their short sides would almost vanish.
constexpr int kSmallOutline = 40;

} // namespace

SelectionStyle::SelectionStyle()
    : handlePen(MakePen(0xFF0000FFu, 1.0f)),
      handleBrush(ArgbColor(0x32000000u)),
      dottedOutlinePen(MakePen(kOutlineColor, 2.0f, kDot)),
      solidOutlinePen(MakePen(kOutlineColor, 2.0f))
{
}

void SelectionStyle::DrawOutline(QPainter& g, const Rect& rect) const
{
    g.save();
    g.setBrush(Qt::NoBrush);
    if (rect.width < kSmallOutline || rect.height < kSmallOutline) {
        g.setPen(solidOutlinePen);
        g.drawRect(rect.ToQRectF());
    }
    g.setPen(dottedOutlinePen);
    g.drawRect(rect.ToQRectF());
    g.restore();
}
