// Fewer vertices for painting a path that has far more of them than the pixels it covers.
//
// Rasterising is paid per edge and per scan line, so a polygon of 100 000 vertices squeezed into
// a few hundred pixels costs minutes while showing nothing its pixels could not show with far
// fewer. The reducer works on a copy for one paint; the object keeps every vertex.
//  - A path with more vertices than its device bounding box has pixels around its border is
//    snapped to the device pixel grid (in whole logical units, so nothing moves at 100 % and
//    more) and loses repeated vertices and vertices lying on the straight run between their
//    neighbours. What is drawn moves by half a pixel at most.
//  - A path that still has more vertices than its bounding box has pixels is thinned to the
//    extreme vertices (leftmost, rightmost, topmost, bottommost) of consecutive runs, in order,
//    so that the outline keeps its extent while the edge count falls to a quarter of the
//    border's pixels.
#pragma once

#include "platform/Geometry.h"

#include <QSizeF>

#include <vector>

class CKVertexReducer {
public:
    // Fills `out` and returns true when the vertices drawn at `scale` device pixels per logical
    // unit over a device bounding box of `device` should be replaced; false (and `out` untouched)
    // when they are drawn as they are.
    static bool Reduce(const std::vector<Point>& points, bool closed, double scale, const QSizeF& device,
                       std::vector<Point>& out);

    // Vertex counts up to this are always drawn as they are.
    static constexpr size_t MinReducedCount = 64;
};
