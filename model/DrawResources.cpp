// Per-paint drawing resources and the pen, cap and fill-brush helpers shared by the shapes.
#include "model/DrawResources.h"

#include "model/HatchPatterns.h"
#include "model/ModelIds.h"

#include <QLinearGradient>
#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>

// Outside any namespace: the resource initialiser of the model library's icons.
static void InitModelResources()
{
    Q_INIT_RESOURCE(model);
}

namespace {

constexpr uint32_t kMarkColor = 0xFFA9A9A9u;
constexpr float kMarkWidth = 2.0f;
constexpr int kDash = 1;

// Margin around the visible area, in pen widths, beyond which a cut line cannot show: half the
// pen, the miter of a join (at most twice the width) and some to spare.
constexpr qreal kCutMarginWidths = 4.0;
// Device pixels smoothing may reach beyond a line's edge.
constexpr qreal kSmoothingPixels = 2.0;

// The part of the painter's picture that can be drawn on, in its logical coordinates; none when
// it paints on something other than pixels or its transform cannot be undone.
std::optional<QRectF> VisibleArea(QPainter& g)
{
    const QPaintEngine* engine = g.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || !g.device())
        return std::nullopt;
    bool invertible = false;
    const QTransform inverse = g.combinedTransform().inverted(&invertible);
    if (!invertible)
        return std::nullopt;
    QRectF area = inverse.mapRect(QRectF(0, 0, g.device()->width(), g.device()->height()));
    if (g.hasClipping())
        area = area.intersected(g.clipBoundingRect());
    return area;
}

// The part [t0, t1] of the segment a -> b inside the rectangle (Liang and Barsky); false when
// the segment misses it.
bool ClipSegment(QPointF a, QPointF b, const QRectF& rect, qreal& t0, qreal& t1)
{
    t0 = 0.0;
    t1 = 1.0;
    const qreal dx = b.x() - a.x();
    const qreal dy = b.y() - a.y();
    const qreal p[4] = {-dx, dx, -dy, dy};
    const qreal q[4] = {a.x() - rect.left(), rect.right() - a.x(), a.y() - rect.top(), rect.bottom() - a.y()};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                return false;
            continue;
        }
        const qreal t = q[i] / p[i];
        if (p[i] < 0.0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    return true;
}

// Qt's rasteriser has a fast path for single straight lines; a polyline, even of one segment,
// is stroked as an outline and filled, which for a smoothed pen wider than a pixel costs some
// twenty times as much (the pixels differ by a few levels of grey at most).
template <typename Points>
void DrawRun(QPainter& g, const Points& points, int count)
{
    if (count == 2)
        g.drawLine(QLineF(points[0], points[1]));
    else
        g.drawPolyline(points, count);
}

// The outline stroker also works along the line's whole length, where it lies outside the
// picture too, so an arc running 20 000 units across the sheet costs milliseconds though only
// its first hundred pixels are seen; a net of many such arcs froze painting for minutes. A
// line reaching beyond the visible area is therefore cut to the runs that lie within it (with
// a margin the pen cannot cross), each run starting its dash pattern where the whole line had
// it there. Lines inside the area are drawn whole.
void StrokePolyline(QPainter& g, const QPen& pen, const std::vector<Point>& points)
{
    const qreal width = pen.widthF();
    const std::optional<QRectF> area = pen.isCosmetic() || width <= 1.0 ? std::nullopt : VisibleArea(g);
    QRectF bounds;
    if (area) {
        const auto [left, right] = std::minmax_element(points.begin(), points.end(),
                                                       [](const Point& a, const Point& b) { return a.x() < b.x(); });
        const auto [top, bottom] = std::minmax_element(points.begin(), points.end(),
                                                       [](const Point& a, const Point& b) { return a.y() < b.y(); });
        bounds = QRectF(QPointF(left->x(), top->y()), QPointF(right->x(), bottom->y()));
    }
    const QTransform& world = g.combinedTransform();
    const qreal scale = std::max(std::hypot(world.m11(), world.m12()), 1e-9);
    const qreal margin = kCutMarginWidths * width + kSmoothingPixels / scale;
    const QRectF reach = area ? area->adjusted(-margin, -margin, margin, margin) : QRectF();
    // Compared by hand: QRectF::contains refuses a rectangle without width or height, such as
    // the bounds of a straight horizontal line.
    const bool inside = area && reach.left() <= bounds.left() && bounds.right() <= reach.right() &&
                        reach.top() <= bounds.top() && bounds.bottom() <= reach.bottom();
    if (!area || inside) {
        DrawRun(g, points.data(), static_cast<int>(points.size()));
        return;
    }
    QPen runPen = pen;
    QPolygonF run;
    qreal runStart = 0.0; // distance along the line where the open run begins
    const auto flush = [&]() {
        if (run.size() >= 2) {
            // The dash offset counts in pen widths.
            runPen.setDashOffset(pen.dashOffset() + runStart / width);
            g.setPen(runPen);
            DrawRun(g, run.constData(), static_cast<int>(run.size()));
        }
        run.clear();
    };
    qreal distance = 0.0;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const QPointF a(points[i]);
        const QPointF b(points[i + 1]);
        const qreal length = std::hypot(b.x() - a.x(), b.y() - a.y());
        qreal t0 = 0.0;
        qreal t1 = 0.0;
        if (!ClipSegment(a, b, reach, t0, t1)) {
            flush();
        } else {
            if (t0 > 0.0 || run.isEmpty()) {
                flush();
                runStart = distance + t0 * length;
                run << a + (b - a) * t0;
            }
            run << a + (b - a) * t1;
            if (t1 < 1.0)
                flush();
        }
        distance += length;
    }
    flush();
    g.setPen(pen);
}

QFont ArialFont(bool bold)
{
    // The style hint lets the font matching fall back to the generic sans-serif family where
    // Arial (or a metric-compatible substitute) is not installed.
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(8.0);
    font.setBold(bold);
    return font;
}

QImage LoadIcon(int resourceId)
{
    static const bool initialised = (InitModelResources(), true);
    Q_UNUSED(initialised);
    QImage icon(QStringLiteral(":/icons/%1.png").arg(resourceId));
    return icon.isNull() ? icon : icon.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Each paint builds its resources afresh; the icons are decoded once and shared after that
// (QImage copies share their pixels), which keeps PNG decoding out of every frame.
QImage UnconnectedIcon()
{
    static const QImage icon = LoadIcon(IDI_UNCONNECTED);
    return icon;
}

QImage TimerIcon()
{
    static const QImage icon = LoadIcon(IDI_TIMER);
    return icon;
}

CapPen MarkPen(int dashStyle, LineCap cap)
{
    return CapPen{MakePen(kMarkColor, kMarkWidth, dashStyle), cap};
}

QColor Mix(const QColor& a, const QColor& b, qreal t)
{
    const auto channel = [t](int x, int y) { return qRound(x + (y - x) * t); };
    return QColor(channel(a.red(), b.red()), channel(a.green(), b.green()), channel(a.blue(), b.blue()),
                  channel(a.alpha(), b.alpha()));
}

// Share of the end colour at position t (0..1) of a bell-shaped blend with its peak at the
// middle: an S-curve of the normal distribution up to the middle, mirrored after it.
qreal BellBlend(qreal t)
{
    constexpr qreal k = 4.0;
    const qreal u = t <= 0.5 ? t / 0.5 : (1.0 - t) / 0.5;
    const qreal edge = std::erf(k / 2);
    return (std::erf(k * (u - 0.5)) + edge) / (2 * edge);
}

// A gradient whose colour lines run across the given angle (degrees, clockwise since y points
// down) and which spans the rectangle from its first corner to the opposite one along it.
QLinearGradient AngledGradient(const Rect& rect, qreal degrees)
{
    const qreal radians = degrees * std::numbers::pi / 180.0;
    const QPointF dir(std::cos(radians), std::sin(radians));
    const QRectF r = rect.ToQRectF();
    const std::array<QPointF, 4> corners = {r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()};
    QPointF start = corners[0];
    qreal lo = QPointF::dotProduct(start, dir);
    qreal hi = lo;
    for (const QPointF& corner : corners) {
        const qreal along = QPointF::dotProduct(corner, dir);
        if (along < lo) {
            lo = along;
            start = corner;
        }
        hi = std::max(hi, along);
    }
    QLinearGradient gradient(start, start + dir * (hi - lo));
    gradient.setSpread(QGradient::RepeatSpread);
    return gradient;
}

QBrush GradientBrush(const QColor& fill, const QColor& back, const Rect& rect, int fillStyle)
{
    // A gradient needs an area to run over; without one the fill does nothing.
    if (rect.IsEmpty())
        return QBrush(Qt::NoBrush);
    static constexpr qreal kAngles[] = {0, 45, 90, 135, 0, 90};
    QLinearGradient gradient = AngledGradient(rect, kAngles[fillStyle - 200]);
    if (fillStyle < 204) {
        gradient.setColorAt(0.0, fill);
        gradient.setColorAt(1.0, back);
    } else {
        constexpr int kStops = 16;
        for (int i = 0; i <= kStops; ++i) {
            const qreal t = qreal(i) / kStops;
            gradient.setColorAt(t, Mix(back, fill, BellBlend(t)));
        }
    }
    return QBrush(gradient);
}

} // namespace

DrawResources::DrawResources()
    : regularFont(ArialFont(false)),
      boldFont(ArialFont(true)),
      blackBrush(ArgbColor(0xFF000000u)),
      centredFormat(Qt::AlignCenter),
      arrowPen(MarkPen(0, LineCap::Arrow)),
      plainPen(MarkPen(0, LineCap::Flat)),
      dashedArrowPen(MarkPen(kDash, LineCap::Arrow)),
      dashedPen(MarkPen(kDash, LineCap::Flat)),
      circlePen(MarkPen(0, LineCap::Circle)),
      tokenBrush(ArgbColor(kMarkColor)),
      unconnectedIcon(UnconnectedIcon()),
      timerIcon(TimerIcon())
{
}

bool SegmentMeets(QPointF a, QPointF b, const QRectF& rect)
{
    qreal t0 = 0.0;
    qreal t1 = 0.0;
    return ClipSegment(a, b, rect, t0, t1);
}

bool CutSegment(QPointF& a, QPointF& b, const QRectF& rect)
{
    qreal t0 = 0.0;
    qreal t1 = 0.0;
    if (!ClipSegment(a, b, rect, t0, t1))
        return false;
    const QPointF from = a;
    const QPointF delta = b - a;
    a = from + delta * t0;
    b = from + delta * t1;
    return true;
}

QPainterPath EndCapPath(LineCap cap, QPointF from, QPointF end, qreal penWidth)
{
    QPainterPath path;
    const QPointF delta = end - from;
    const qreal length = std::hypot(delta.x(), delta.y());
    if (cap == LineCap::Flat || length == 0.0)
        return path;
    // Cap coordinates: y runs along the line towards its end, x across it, both scaled by the
    // pen width, the origin at the end point.
    const QPointF along = delta / length * penWidth;
    const QPointF across(-along.y(), along.x());
    const auto map = [&](qreal x, qreal y) { return end + across * x + along * y; };
    if (cap == LineCap::Arrow) {
        path.moveTo(map(-1, -6));
        path.lineTo(map(1, -6));
        path.lineTo(map(0, -2));
        path.closeSubpath();
    } else {
        path.addEllipse(map(0, -1), penWidth, penWidth);
    }
    return path;
}

void DrawCappedPolyline(QPainter& g, const CapPen& pen, const std::vector<Point>& points)
{
    if (points.empty())
        return;
    g.save();
    g.setPen(pen.pen);
    g.setBrush(Qt::NoBrush);
    StrokePolyline(g, pen.pen, points);
    const Point end = points.back();
    for (auto it = points.rbegin(); it != points.rend(); ++it) {
        if (*it == end)
            continue;
        QPen capPen = pen.pen;
        capPen.setStyle(Qt::SolidLine);
        capPen.setJoinStyle(Qt::MiterJoin);
        g.strokePath(EndCapPath(pen.endCap, QPointF(*it), QPointF(end), pen.pen.widthF()), capPen);
        break;
    }
    g.restore();
}

QPen MakePen(uint32_t argb, float width, int dashStyle)
{
    static constexpr Qt::PenStyle kStyles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                               Qt::DashDotDotLine};
    QPen pen(ArgbColor(argb), width);
    pen.setStyle(dashStyle >= 0 && dashStyle <= 4 ? kStyles[dashStyle] : Qt::SolidLine);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

QBrush CreateFillBrush(uint32_t fillColor, uint32_t backColor, const Rect& rect, int fillStyle)
{
    const QColor fill = ArgbColor(fillColor);
    const QColor back = ArgbColor(backColor);
    if (fillStyle == -2)
        return QBrush(Qt::NoBrush);
    if (HatchPatterns::IsHatchStyle(fillStyle))
        return QBrush(HatchPatterns::Tile(fillStyle, back, fill));
    if (fillStyle >= 200 && fillStyle <= 205)
        return GradientBrush(fill, back, rect, fillStyle);
    return QBrush(fill);
}

QBrush DeviceAlignedBrush(QBrush brush, const QPainter& g)
{
    if (brush.style() == Qt::TexturePattern)
        brush.setTransform(g.combinedTransform().inverted());
    return brush;
}

QColor ArgbColor(uint32_t argb)
{
    return QColor::fromRgba(static_cast<QRgb>(argb));
}
