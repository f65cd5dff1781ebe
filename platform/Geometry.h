// Integer geometry of the sheet: points and (x, y, width, height) rectangles in logical units.
//
// A rectangle is empty when its width or its height is not positive; the union of an empty
// rectangle with another is the other. Rectangles are never normalised behind the caller's back:
// dragging a handle across the opposite edge legitimately produces a negative width or height.
#pragma once

#include <QPoint>
#include <QRect>
#include <QRectF>

#include <algorithm>
#include <cstdint>
#include <limits>

using Point = QPoint;

// Brings a value computed in 64 bits back into the int range, saturating at its ends.
// Coordinates and sizes read from a file may lie anywhere in the int range, so sums and
// differences of them are formed in 64 bits and narrowed here; this is the one place that does.
constexpr int ClampToInt(int64_t value)
{
    return static_cast<int>(
        std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// The (left, top, right, bottom) form, used for intersection tests.
struct RECT {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool IsEmpty() const { return right <= left || bottom <= top; }
    friend bool operator==(const RECT&, const RECT&) = default;
};

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    constexpr Rect() = default;
    constexpr Rect(int x_, int y_, int w, int h) : x(x_), y(y_), width(w), height(h) {}

    // The far edges, saturated at the int range: a damaged file may hold any x and width.
    int Right() const { return ClampToInt(int64_t{x} + width); }
    int Bottom() const { return ClampToInt(int64_t{y} + height); }
    bool IsEmpty() const { return width <= 0 || height <= 0; }
    RECT ToRECT() const { return {x, y, Right(), Bottom()}; }
    static Rect FromRECT(const RECT& r)
    {
        return {r.left, r.top, ClampToInt(int64_t{r.right} - r.left), ClampToInt(int64_t{r.bottom} - r.top)};
    }

    // True when the rectangle (as left <= px < right, top <= py < bottom) contains the point;
    // compared in 64 bits, so the answer is exact even where the far edge leaves the int range.
    bool Contains(Point p) const
    {
        return p.x() >= x && p.x() < int64_t{x} + width && p.y() >= y && p.y() < int64_t{y} + height;
    }

    // Smallest rectangle covering both; an empty operand contributes nothing.
    Rect Union(const Rect& other) const;
    // Common part of both rectangles; empty (0, 0, 0, 0) when they do not meet.
    Rect Intersect(const Rect& other) const;
    bool Intersects(const Rect& other) const { return !Intersect(other).IsEmpty(); }

    // Both saturate at the int range, so sizes from a damaged file cannot overflow.
    Rect Inflated(int dx, int dy) const;
    Rect Offset(int dx, int dy) const;

    // Qt forms for painting: the exact (x, y, width, height) area as floating-point.
    QRectF ToQRectF() const { return QRectF(x, y, width, height); }
    static Rect FromQRect(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }
    QRect ToQRect() const { return QRect(x, y, width, height); }

    friend bool operator==(const Rect&, const Rect&) = default;
};

// Intersection of two RECTs; empty when they do not meet.
RECT IntersectRECT(const RECT& a, const RECT& b);

// The handle square of the given side centred on a point: (x - side / 2, y - side / 2, side,
// side), kept in the int range for points at its ends.
Rect SquareAround(Point centre, int side);

// The point halfway between two points; a half unit rounds towards the smaller coordinate.
Point Midpoint(Point a, Point b);

// The point a given distance from another, saturated at the int range.
Point OffsetPoint(Point p, int dx, int dy);
