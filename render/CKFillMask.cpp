#include "render/CKFillMask.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

QImage CKFillMask::OddEven(const std::vector<QPointF>& points, QSize size)
{
    const int width = size.width();
    const int height = size.height();
    if (width <= 0 || height <= 0)
        return QImage();
    QImage mask(size, QImage::Format_Alpha8);
    if (mask.isNull())
        return mask;
    mask.fill(0);
    if (points.size() < 3)
        return mask;
    // toggles[row * width + column]: the inside changes at this column of this row.
    std::vector<uint8_t> toggles(size_t(width) * size_t(height), 0);
    const size_t count = points.size();
    for (size_t i = 0; i < count; ++i) {
        QPointF a = points[i];
        QPointF b = points[(i + 1) % count];
        if (!std::isfinite(a.x()) || !std::isfinite(a.y()) || !std::isfinite(b.x()) || !std::isfinite(b.y()))
            continue;
        if (a.y() == b.y())
            continue; // a level edge crosses no row centre
        if (a.y() > b.y())
            std::swap(a, b);
        // Rows whose centre y + 0.5 lies in [a.y, b.y): the half-open span counts a vertex shared
        // by two edges once.
        // Clamped while still in double: vertices far off the image lie beyond the int range.
        const int first = int(std::clamp(std::ceil(a.y() - 0.5), 0.0, double(height)));
        const int last = int(std::clamp(std::ceil(b.y() - 0.5), 0.0, double(height))) - 1;
        const double slope = (b.x() - a.x()) / (b.y() - a.y());
        for (int row = first; row <= last; ++row) {
            const double x = a.x() + (row + 0.5 - a.y()) * slope;
            // The pixels whose centre lies right of the crossing are on its other side.
            const double column = std::floor(x - 0.5) + 1.0;
            if (column >= width)
                continue;
            toggles[size_t(row) * width + size_t(std::max(0.0, column))] ^= 1;
        }
    }
    for (int row = 0; row < height; ++row) {
        const uint8_t* marks = toggles.data() + size_t(row) * width;
        uchar* line = mask.scanLine(row);
        uint8_t inside = 0;
        for (int column = 0; column < width; ++column) {
            inside ^= marks[column];
            line[column] = inside ? 255 : 0;
        }
    }
    return mask;
}
