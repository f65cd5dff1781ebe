// The grid of the sheet: dotted lines at every multiple of the grid spacing on both axes, one
// device pixel on and one off, starting "on" at the logical origin.
//
// The dots are set in device pixels, so the grid stays as fine at 250 % as at 100 %. On a raster
// device the dots of all lines are laid down by two tiled fills, one for the columns and one for
// the rows, so the cost is that of filling the area once or twice whatever the spacing: lines
// that fall on the same device pixel are one line, and no dot is ever kept in memory. Vector
// devices (SVG, PDF) get one dashed path instead.
#pragma once

#include <QColor>
#include <QRectF>

#include <vector>

class QPainter;

class CKGridPainter {
public:
    // Paints the grid over the logical area with the painter's current transform (a scale and a
    // translation).
    static void Paint(QPainter& g, const QRectF& area, int spacing, const QColor& color);

    // The device positions, ascending and without repeats, of the lines at the multiples k of
    // the spacing with from <= k * spacing < to, each at round(k * spacing * scale + offset).
    static std::vector<int> LinePositions(double from, double to, int spacing, double scale, double offset);

private:
    static void PaintRaster(QPainter& g, const QRectF& area, int spacing, const QColor& color);
    static void PaintVector(QPainter& g, const QRectF& area, int spacing, const QColor& color);
};
