/*
 * Rectangle and point arithmetic in which sums that could leave the int range are formed in 64
 * bits and narrowed by ClampToInt, so extreme coordinates saturate instead of wrapping.
 */
#include "platform/Geometry.h"

#include <algorithm>

Rect Rect::Inflated(int dx, int dy) const
{
    return {ClampToInt(int64_t{x} - dx), ClampToInt(int64_t{y} - dy), ClampToInt(width + int64_t{2} * dx),
            ClampToInt(height + int64_t{2} * dy)};
}

Rect Rect::Offset(int dx, int dy) const
{
    return {ClampToInt(int64_t{x} + dx), ClampToInt(int64_t{y} + dy), width, height};
}

Rect Rect::Union(const Rect& other) const
{
    if (IsEmpty())
        return other;
    if (other.IsEmpty())
        return *this;
    const int64_t left = std::min(x, other.x);
    const int64_t top = std::min(y, other.y);
    // The far edges stay unclamped until the size is known: x = 2147483600 with width 100 ends at
    // 2147483700, and clamping that edge first would cut the width to 47.
    const int64_t right = std::max(int64_t{x} + width, int64_t{other.x} + other.width);
    const int64_t bottom = std::max(int64_t{y} + height, int64_t{other.y} + other.height);
    return {ClampToInt(left), ClampToInt(top), ClampToInt(right - left), ClampToInt(bottom - top)};
}

Rect Rect::Intersect(const Rect& other) const
{
    const RECT r = IntersectRECT(ToRECT(), other.ToRECT());
    return r.IsEmpty() ? Rect() : FromRECT(r);
}

RECT IntersectRECT(const RECT& a, const RECT& b)
{
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    if (r.IsEmpty())
        return {};
    return r;
}

Rect SquareAround(Point centre, int side)
{
    // An odd side puts the spare unit right and below: side 7 around 10 covers 7 up to 14.
    const int64_t half = side / 2;
    return {ClampToInt(centre.x() - half), ClampToInt(centre.y() - half), side, side};
}

Point OffsetPoint(Point p, int dx, int dy)
{
    return Point(ClampToInt(int64_t{p.x()} + dx), ClampToInt(int64_t{p.y()} + dy));
}

namespace {

int MidValue(int a, int b)
{
    const int64_t lo = std::min(a, b);
    const int64_t hi = std::max(a, b);
    // Halving the non-negative distance rounds downwards: -3 and 0 give -3 + 1 = -2.
    return static_cast<int>(lo + (hi - lo) / 2);
}

} // namespace

Point Midpoint(Point a, Point b)
{
    return Point(MidValue(a.x(), b.x()), MidValue(a.y(), b.y()));
}
