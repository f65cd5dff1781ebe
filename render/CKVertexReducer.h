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
//  - A path whose edges, however few, cross so much of the painted area that rasterising them
//    would take far longer than filling the area (a polygon zigzagging across the whole sheet) is
//    drawn into an image of lower resolution, which is then scaled up: StandInScale says by how
//    much. Each edge then costs proportionally fewer pixel steps.

#include "platform/Geometry.h"

#include <QRectF>
#include <QSizeF>
#include <QTransform>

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

    // The work of rasterising the path, outline and fill, inside the device area `area`, counted
    // in pixel steps: every edge (the closing one of a closed path included), mapped by `world`,
    // costs the columns and the rows it spans inside the area, plus one.
    static double RasterCost(const std::vector<Point>& points, bool closed, const QTransform& world,
                             const QRectF& area);
    // The share of the device resolution at which a path of that cost with `edges` edges is drawn
    // over the device area `area`: 1 to draw it as it is, below 1 to draw it into an image that
    // much smaller and scale the image up. Paths whose cost stays within a few times the area's
    // pixels (plus a fixed allowance) are drawn as they are. Otherwise the image gets so many
    // rows that edges times rows, what a rasteriser working in bands pays, stays within a share
    // of the area's pixels.
    static double StandInScale(double cost, size_t edges, const QRectF& area);

    // Costs up to this are always drawn as they are: a few thousand edges across a large window.
    static constexpr double FreeRasterCost = 1 << 23;
    // Beyond the free cost, this many pixel steps per pixel of the area.
    static constexpr double RasterCostPerPixel = 2.0;
    // Edges times stand-in rows allowed: this, or a quarter of the area's pixels when more.
    static constexpr double StandInWork = 1 << 22;
};
