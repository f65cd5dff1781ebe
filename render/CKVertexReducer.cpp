#include "render/CKVertexReducer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Rounds a logical coordinate to the nearest multiple of the cell, in 64 bits and clamped to the
// int range: vertices from a damaged file may lie anywhere.
int Snap(int value, int64_t cell)
{
    if (cell <= 1)
        return value;
    const int64_t v = value;
    const int64_t half = cell / 2;
    const int64_t snapped = (v >= 0 ? (v + half) / cell : -((-v + half) / cell)) * cell;
    return int(std::clamp<int64_t>(snapped, INT32_MIN, INT32_MAX));
}

// True when b lies on the segment from a to c (collinear and between them).
bool IsBetween(const Point& a, const Point& b, const Point& c)
{
    const int64_t abx = int64_t(b.x()) - a.x(), aby = int64_t(b.y()) - a.y();
    const int64_t acx = int64_t(c.x()) - a.x(), acy = int64_t(c.y()) - a.y();
    // The cross product of two 33-bit differences fits in a double only approximately; the
    // check uses long double products, exact for these magnitudes.
    const long double cross = (long double)abx * acy - (long double)aby * acx;
    if (cross != 0)
        return false;
    const long double dot = (long double)abx * acx + (long double)aby * acy;
    const long double length = (long double)acx * acx + (long double)acy * acy;
    return dot >= 0 && dot <= length;
}

std::vector<Point> SnapAndStraighten(const std::vector<Point>& points, bool closed, int64_t cell)
{
    std::vector<Point> out;
    out.reserve(points.size());
    for (const Point& p : points) {
        const Point snapped(Snap(p.x(), cell), Snap(p.y(), cell));
        if (!out.empty() && out.back() == snapped)
            continue;
        // A vertex on the straight run from the one before it to this one adds nothing.
        while (out.size() >= 2 && IsBetween(out[out.size() - 2], out.back(), snapped))
            out.pop_back();
        out.push_back(snapped);
    }
    if (closed) {
        while (out.size() > 1 && out.back() == out.front())
            out.pop_back();
    }
    return out;
}

// Keeps, from every run of `run` consecutive vertices, the extreme ones in their order.
std::vector<Point> Thin(const std::vector<Point>& points, size_t run, bool closed)
{
    std::vector<Point> out;
    out.reserve(points.size() / run * 4 + 4);
    for (size_t start = 0; start < points.size(); start += run) {
        const size_t end = std::min(points.size(), start + run);
        size_t picks[4] = {start, start, start, start};
        for (size_t i = start; i < end; ++i) {
            const Point& p = points[i];
            if (p.x() < points[picks[0]].x()) picks[0] = i;
            if (p.x() > points[picks[1]].x()) picks[1] = i;
            if (p.y() < points[picks[2]].y()) picks[2] = i;
            if (p.y() > points[picks[3]].y()) picks[3] = i;
        }
        std::sort(std::begin(picks), std::end(picks));
        for (size_t k = 0; k < 4; ++k) {
            if (k > 0 && picks[k] == picks[k - 1])
                continue;
            out.push_back(points[picks[k]]);
        }
    }
    // An open path keeps both of its ends.
    if (!closed && !points.empty()) {
        if (out.front() != points.front())
            out.insert(out.begin(), points.front());
        if (out.back() != points.back())
            out.push_back(points.back());
    }
    return out;
}

} // namespace

bool CKVertexReducer::Reduce(const std::vector<Point>& points, bool closed, double scale, const QSizeF& device,
                             std::vector<Point>& out)
{
    if (points.size() <= MinReducedCount || !(scale > 0))
        return false;
    const double width = std::max(device.width(), 0.0) + 1.0;
    const double height = std::max(device.height(), 0.0) + 1.0;
    const double border = 2.0 * (width + height);
    const double area = width * height;
    if (double(points.size()) <= border)
        return false;
    // One device pixel in whole logical units: below 100 % several units share a pixel.
    const int64_t cell = scale >= 1.0 ? 1 : int64_t(std::floor(1.0 / scale));
    std::vector<Point> reduced = SnapAndStraighten(points, closed, cell);
    if (double(reduced.size()) > area) {
        // Such a path is a scribble whose edges cross its box many times over; what shows is a
        // noisy patch, which a quarter of the border's pixels in vertices still draws.
        const size_t target = std::max<size_t>(MinReducedCount, size_t(border / 4));
        const size_t run = std::max<size_t>(2, (reduced.size() * 4 + target - 1) / target);
        reduced = Thin(reduced, run, closed);
    }
    out = std::move(reduced);
    return true;
}

double CKVertexReducer::RasterCost(const std::vector<Point>& points, bool closed, const QTransform& world,
                                   const QRectF& area)
{
    if (points.size() < 2 || area.isEmpty())
        return 0;
    const double left = area.left(), right = area.right(), top = area.top(), bottom = area.bottom();
    // The span of an edge inside the area along one axis: outside it the rasteriser only passes.
    auto span = [](double a, double b, double low, double high) {
        return std::abs(std::clamp(a, low, high) - std::clamp(b, low, high));
    };
    double cost = 0;
    QPointF previous = world.map(QPointF(points.front().x(), points.front().y()));
    const QPointF first = previous;
    for (size_t i = 1; i <= points.size(); ++i) {
        QPointF current;
        if (i < points.size())
            current = world.map(QPointF(points[i].x(), points[i].y()));
        else if (closed)
            current = first;
        else
            break;
        cost += span(previous.x(), current.x(), left, right) + span(previous.y(), current.y(), top, bottom) + 1.0;
        previous = current;
    }
    return cost;
}

double CKVertexReducer::StandInScale(double cost, size_t edges, const QRectF& area)
{
    const double pixels = std::max(area.width(), 0.0) * std::max(area.height(), 0.0);
    if (!(cost > FreeRasterCost + RasterCostPerPixel * pixels) || edges == 0 || !(area.height() > 0))
        return 1.0;
    const double work = std::max(StandInWork, pixels / 4);
    return std::clamp(work / (double(edges) * area.height()), 0.0, 1.0);
}
