// The inside of a polygon under the alternate (odd-even) rule, sampled at the pixel centres of an
// image, computed in time proportional to the rows the edges cross plus the pixels.
//
// Qt's rasteriser works band by band and gives up on outlines with very many crossings, so a
// polygon of 100 000 edges spanning the whole sheet is either never filled or filled at a cost of
// edges times rows. Here every edge marks, in each row it crosses, the column where the inside
// changes, and one pass over each row turns the marks into the mask. No antialiasing: the mask is
// made for a stand-in of reduced resolution that is scaled up smoothly.
#pragma once

#include <QImage>
#include <QPointF>
#include <QSize>

#include <vector>

class CKFillMask {
public:
    // An Alpha8 image of `size`: 255 where the pixel centre lies inside the closed polygon through
    // `points` (image coordinates), 0 elsewhere. A null image when it cannot be allocated.
    static QImage OddEven(const std::vector<QPointF>& points, QSize size);
};
