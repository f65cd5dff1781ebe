#include "platform/Geometry.h"

#include <algorithm>
#include <limits>

namespace {

int Saturate(long long v)
{
    return static_cast<int>(std::clamp<long long>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

Rect Rect::Inflated(int dx, int dy) const
{
    return {Saturate(static_cast<long long>(x) - dx), Saturate(static_cast<long long>(y) - dy),
            Saturate(width + 2LL * dx), Saturate(height + 2LL * dy)};
}

Rect Rect::Offset(int dx, int dy) const
{
    return {Saturate(static_cast<long long>(x) + dx), Saturate(static_cast<long long>(y) + dy), width, height};
}

Rect Rect::Union(const Rect& other) const
{
    if (IsEmpty())
        return other;
    if (other.IsEmpty())
        return *this;
    const int left = std::min(x, other.x);
    const int top = std::min(y, other.y);
    const int right = std::max(Right(), other.Right());
    const int bottom = std::max(Bottom(), other.Bottom());
    return {left, top, right - left, bottom - top};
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
