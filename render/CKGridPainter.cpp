#include "render/CKGridPainter.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace {

// The first device position at or after `from` whose distance from the origin's position is
// even: dots are "on" at the origin and every second pixel from there.
int FirstDot(int from, double origin)
{
    const long long phase = (static_cast<long long>(from) - std::llround(origin)) & 1;
    return from + static_cast<int>(phase);
}

} // namespace

std::vector<int> CKGridPainter::LinePositions(double from, double to, int spacing, double scale, double offset)
{
    std::vector<int> positions;
    if (spacing <= 0 || !(scale > 0) || !(to > from))
        return positions;
    const long long first = static_cast<long long>(std::ceil(from / spacing));
    long long last = static_cast<long long>(std::ceil(to / spacing)) - 1;
    if (double(last) * spacing >= to)
        --last;
    if (last < first)
        return positions;
    const auto at = [&](long long k) { return static_cast<int>(std::llround(double(k) * spacing * scale + offset)); };
    if (double(spacing) * scale < 1.0) {
        // Lines closer than a pixel: every pixel between the first and the last holds one.
        const int begin = at(first);
        const int end = at(last);
        positions.reserve(size_t(end - begin) + 1);
        for (int x = begin; x <= end; ++x)
            positions.push_back(x);
        return positions;
    }
    positions.reserve(size_t(last - first) + 1);
    for (long long k = first; k <= last; ++k) {
        const int x = at(k);
        if (positions.empty() || positions.back() != x)
            positions.push_back(x);
    }
    return positions;
}

void CKGridPainter::Paint(QPainter& g, const QRectF& area, int spacing, const QColor& color)
{
    if (area.isEmpty() || spacing <= 0)
        return;
    const QPaintEngine* engine = g.paintEngine();
    if (engine && engine->type() == QPaintEngine::Raster)
        PaintRaster(g, area, spacing, color);
    else
        PaintVector(g, area, spacing, color);
}

void CKGridPainter::PaintRaster(QPainter& g, const QRectF& area, int spacing, const QColor& color)
{
    const QTransform world = g.worldTransform();
    const QRect device = world.mapRect(area).toAlignedRect();
    const QPointF origin = world.map(QPointF(0, 0));
    const std::vector<int> columns =
        LinePositions(area.left(), area.right(), spacing, world.m11(), world.dx());
    const std::vector<int> rows = LinePositions(area.top(), area.bottom(), spacing, world.m22(), world.dy());
    const QRgb dot = color.rgba();

    g.save();
    g.resetTransform();
    g.setRenderHint(QPainter::Antialiasing, false);
    g.setPen(Qt::NoPen);
    // Columns: one tile row holds a dot at every column, the row below it none; tiled down the
    // area from the first row whose dots are on.
    const int top = FirstDot(device.top(), origin.y());
    if (!columns.empty() && top <= device.bottom()) {
        const int left = columns.front();
        QImage tile(columns.back() - left + 1, 2, QImage::Format_ARGB32_Premultiplied);
        tile.fill(Qt::transparent);
        auto* line = reinterpret_cast<QRgb*>(tile.scanLine(0));
        for (int x : columns)
            line[x - left] = dot;
        g.setBrushOrigin(left, top);
        g.fillRect(QRect(left, top, tile.width(), device.bottom() - top + 1), QBrush(tile));
    }
    // Rows: the same turned by a quarter.
    const int leftDot = FirstDot(device.left(), origin.x());
    if (!rows.empty() && leftDot <= device.right()) {
        const int first = rows.front();
        QImage tile(2, rows.back() - first + 1, QImage::Format_ARGB32_Premultiplied);
        tile.fill(Qt::transparent);
        for (int y : rows)
            reinterpret_cast<QRgb*>(tile.scanLine(y - first))[0] = dot;
        g.setBrushOrigin(leftDot, first);
        g.fillRect(QRect(leftDot, first, device.right() - leftDot + 1, tile.height()), QBrush(tile));
    }
    g.restore();
}

void CKGridPainter::PaintVector(QPainter& g, const QRectF& area, int spacing, const QColor& color)
{
    const QTransform world = g.worldTransform();
    const double scale = world.m11();
    if (!(scale > 0))
        return;
    // Lines closer than two device pixels would only make a dashed plane: every second pixel
    // column keeps its line.
    const double step = std::max<double>(spacing, std::ceil(2.0 / scale / spacing) * spacing);
    const double pixel = 1.0 / scale;
    // Dashes start on even device pixels counted from the origin, as the raster dots do.
    const auto aligned = [pixel](double value) { return std::floor(value / (2 * pixel)) * 2 * pixel; };
    QPainterPath path;
    for (double x = std::ceil(area.left() / step) * step; x < area.right(); x += step) {
        path.moveTo(x, aligned(area.top()));
        path.lineTo(x, area.bottom());
    }
    for (double y = std::ceil(area.top() / step) * step; y < area.bottom(); y += step) {
        path.moveTo(aligned(area.left()), y);
        path.lineTo(area.right(), y);
    }
    QPen pen(color, pixel, Qt::CustomDashLine, Qt::FlatCap);
    pen.setDashPattern({1.0, 1.0});
    g.save();
    g.setRenderHint(QPainter::Antialiasing, false);
    g.setPen(pen);
    g.setBrush(Qt::NoBrush);
    g.drawPath(path);
    g.restore();
}
