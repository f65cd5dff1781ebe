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
    const long long left = std::min(x, other.x);
    const long long top = std::min(y, other.y);
    const long long right = std::max(static_cast<long long>(x) + width, static_cast<long long>(other.x) + other.width);
    const long long bottom =
        std::max(static_cast<long long>(y) + height, static_cast<long long>(other.y) + other.height);
    return {Saturate(left), Saturate(top), Saturate(right - left), Saturate(bottom - top)};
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
