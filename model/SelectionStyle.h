// Pens and brushes of the selection marks, built by the select tool each time it paints.
#pragma once

#include "platform/Geometry.h"

#include <QBrush>
#include <QPen>

class QPainter;

struct SelectionStyle {
    enum Flags { OutlineOnly = 2 };

    SelectionStyle();

    int flags = 0;
    QPen handlePen;          // 0xFF0000FF, width 1
    QBrush handleBrush;      // solid 0x32000000
    QPen dottedOutlinePen;   // 0xFFEE82EE, width 2, dot
    QPen solidOutlinePen;    // 0xFFEE82EE, width 2

    bool IsOutlineOnly() const { return (flags & OutlineOnly) != 0; }

    // Outline of a selected object: below 40 units wide or high first solid, then always dotted.
    void DrawOutline(QPainter& g, const Rect& rect) const;
};
