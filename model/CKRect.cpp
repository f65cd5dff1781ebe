// Rectangles, rounded rectangles and ellipses: drawing, hit testing, handles, properties and
// their file records.
#include "model/CKRect.h"

#include "model/DrawResources.h"
#include "model/ModelIds.h"
#include "model/SelectionStyle.h"
#include "platform/CArchive.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>

TL_IMPLEMENT_SERIAL(CKRect, CKDrawObject, 2, true)

namespace {

// When loading, a record whose schema is zero or positive but differs from this number goes to
// SerializeLegacy.
constexpr int kCurrentSchema = 2;
// Used only as the upper limit that SetProperties passes for position and size; SetPlacement,
// MoveHandle and Serialize do not apply it.
constexpr int kMaxCoordinate = 32000;
constexpr int kDefaultExtent = 100; // width and height after a click without dragging
constexpr int kLargestHandle = 8;
constexpr int kCornerHandleSide = 8;
constexpr int kEdgeHandleSide = 6;
// Pen widths beyond this do not change what a sheet of at most a few ten thousand units shows.
constexpr float kPenWidthLimit = 1.0e6f;

// |b - a| of two stored coordinates, saturated so that extreme values cannot overflow.
int Distance(int a, int b)
{
    // The subtraction is done in 64 bits: for -2000000000 and 2000000000 the difference is
    // 4000000000, which an int cannot hold, so it is clamped afterwards.
    return ClampToInt(std::llabs(int64_t{b} - a));
}

} // namespace

// Only the colours depart from the member initialisers; the pen width stays 2 and the fill style
// HorizontalGradient until a record or a derived class replaces them.
CKRect::CKRect() : m_lineColor(0xFF000000u), m_fillColor(0xFF000000u), m_backColor(0xFF000000u) {}

// The rectangle starts with no size at the press point, which stays the fixed corner while
// MoveHandle drags handle 0 or 5. Colours and pen keep their member initialisers.
CKRect::CKRect(Point pressPoint, int shape) : m_rect(pressPoint.x(), pressPoint.y(), 0, 0), m_shape(shape) {}

void CKRect::SetID(int id) { m_id = id; }
int CKRect::GetID() const { return m_id; }

// Draw and HitTest both build on this path, so what is drawn and what can be hit stay in step.
// Every code other than Ellipse, an unknown one from a file included, gives a rectangle.
QPainterPath CKRect::ShapePath() const
{
    QPainterPath path;
    if (m_shape == Ellipse)
        path.addEllipse(m_rect.ToQRectF());
    else
        path.addRect(m_rect.ToQRectF());
    return path;
}

void CKRect::Draw(QPainter& g, const DrawResources&)
{
    const QPainterPath shape = ShapePath();
    g.save();
    // The fill is painted first and without a pen. The outline is centred on the path, so its
    // inner half must come later to lie over the fill.
    if (m_fillStyle != NoFill) {
        g.setPen(Qt::NoPen);
        g.setBrush(DeviceAlignedBrush(CreateFillBrush(m_fillColor, m_backColor, m_rect, m_fillStyle), g));
        g.drawPath(shape);
    }
    if (!m_noLine) {
        g.setPen(MakePen(m_lineColor, m_penWidth, m_dashStyle));
        g.setBrush(Qt::NoBrush);
        g.drawPath(shape);
    }
    g.restore();
}

void CKRect::DrawSelection(QPainter& g, const SelectionStyle& style)
{
    if (style.IsOutlineOnly()) {
        style.DrawOutline(g, m_rect);
        return;
    }
    g.save();
    g.setPen(style.handlePen);
    g.setBrush(style.handleBrush);
    Rect square;
    // Starts at 1 because handle 0 is only a second name for 5 in MoveHandle and has no square of
    // its own.
    for (int handle = 1; handle <= kLargestHandle; ++handle) {
        GetHandleRect(square, handle);
        g.drawRect(square.ToQRectF());
    }
    g.restore();
}

// Fills in the entries whose id it knows and leaves the others alone, so a derived class can run
// its own pass over the same list. The continue in the default case skips the line that sets the
// result, which is therefore true once a single entry was answered.
bool CKRect::GetProperties(PropertyList& values)
{
    bool applied = false;
    for (CKPropertyValue& value : values) {
        switch (value.m_id) {
        case ID_PROP_LINE_COLOR: value.SetColor(m_lineColor); break;
        case ID_PROP_FILL_COLOR: value.SetColor(m_fillColor); break;
        case ID_PROP_LINE_WIDTH: value.SetFloatChecked(m_penWidth); break;
        case ID_PROP_BACK_COLOR: value.SetColor(m_backColor); break;
        case ID_PROP_FILL_STYLE: value.SetInt(m_fillStyle); break;
        case ID_PROP_X: value.SetInt(m_rect.x); break;
        case ID_PROP_Y: value.SetInt(m_rect.y); break;
        case ID_PROP_CX: value.SetInt(m_rect.width); break;
        case ID_PROP_CY: value.SetInt(m_rect.height); break;
        case ID_PROP_DASH_STYLE: value.SetInt(m_dashStyle); break;
        case ID_PROP_NO_LINE: value.SetBoolChecked(m_noLine); break;
        default: continue;
        }
        applied = true;
    }
    return applied;
}

// Entries take effect in list order, and the later one wins. ID_PROP_NO_LINE set to true followed
// by a line colour ends with the outline shown; the other way round it ends hidden.
bool CKRect::SetProperties(const PropertyList& values)
{
    bool applied = false;
    for (const CKPropertyValue& value : values) {
        switch (value.m_id) {
        case ID_PROP_LINE_COLOR:
            m_lineColor = value.m_color;
            m_noLine = false;
            break;
        case ID_PROP_FILL_COLOR:
            m_fillColor = value.m_color;
            // Draw paints nothing for NoFill, so a new colour would stay invisible without this
            // switch. A style that already fills is kept.
            if (m_fillStyle == NoFill)
                m_fillStyle = SolidFill;
            break;
        case ID_PROP_LINE_WIDTH:
            m_penWidth = value.AsFloat(MinPenWidth, MaxPenWidth);
            m_noLine = false;
            break;
        case ID_PROP_BACK_COLOR:
            m_backColor = value.m_color;
            // Only an unfilled shape changes to the gradient. With a fill colour earlier in the
            // same list the style is already SolidFill here and stays so; with the back colour
            // first it becomes HorizontalGradient.
            if (m_fillStyle == NoFill)
                m_fillStyle = HorizontalGradient;
            break;
        case ID_PROP_FILL_STYLE: m_fillStyle = value.AsInt(); break;
        case ID_PROP_X: m_rect.x = value.AsInt(0, kMaxCoordinate); break;
        case ID_PROP_Y: m_rect.y = value.AsInt(0, kMaxCoordinate); break;
        // The lower limit for the sizes is 1, not 0 as for the position, because an empty
        // rectangle would leave nothing to see or grab.
        case ID_PROP_CX: m_rect.width = value.AsInt(1, kMaxCoordinate); break;
        case ID_PROP_CY: m_rect.height = value.AsInt(1, kMaxCoordinate); break;
        case ID_PROP_DASH_STYLE:
            m_dashStyle = value.AsInt();
            m_noLine = false;
            break;
        case ID_PROP_NO_LINE: m_noLine = value.AsBool(); break;
        default: continue;
        }
        applied = true;
    }
    return applied;
}

int CKRect::TruncatedPenWidth() const
{
    // NaN has to be caught before the clamp: every comparison with it is false, so std::clamp
    // would hand it through, and converting NaN to int is undefined.
    if (std::isnan(m_penWidth))
        return 0;
    // A width of 3.9 gives 3, and 1e37 gives 1000000, which fits an int.
    return static_cast<int>(std::clamp(m_penWidth, -kPenWidthLimit, kPenWidthLimit));
}

int CKRect::ExtraMargin() const
{
    const int truncated = TruncatedPenWidth();
    // A width of 12.7 gives 12, while 8.9, NaN and negative widths all give 8.
    return truncated >= 9 ? truncated : 8;
}

// The reference returned is out itself, so it is valid only as long as the caller's rectangle.
const Rect& CKRect::GetBounds(Rect& out, bool withExtras)
{
    out = m_rect;
    if (withExtras) {
        // Widened in 64 bits so that a shape at the edge of the coordinate range stays in it.
        const int m = ExtraMargin();
        out = m_rect.Inflated(m, m);
    }
    return out;
}

void CKRect::SetPlacement(const Rect& rect) { m_rect = rect; }

void CKRect::SetDefaultGeometry()
{
    m_rect.width = kDefaultExtent;
    m_rect.height = kDefaultExtent;
}

// Works on the four edges, and each handle moves just the edges it touches. With x 10 and width
// 50, dragging handle 4 to x 5 keeps the left edge at 10 and gives a width of -5. An unknown
// handle changes nothing.
void CKRect::MoveHandle(Point point, int handle)
{
    int left = m_rect.x;
    int top = m_rect.y;
    int right = m_rect.Right();
    int bottom = m_rect.Bottom();
    switch (handle) {
    case 1: left = point.x(); top = point.y(); break;
    case 2: top = point.y(); break;
    case 3: right = point.x(); top = point.y(); break;
    case 4: right = point.x(); break;
    case 0:
    case 5: right = point.x(); bottom = point.y(); break;
    case 6: bottom = point.y(); break;
    case 7: bottom = point.y(); left = point.x(); break;
    case 8: left = point.x(); break;
    default: return;
    }
    // Not normalised: dragging across the opposite edge leaves a negative width or height.
    m_rect = Rect::FromRECT({left, top, right, bottom});
}

bool CKRect::HitTest(Point point)
{
    // Quick rejection by the box grown by the pen width; a negative width or height makes the
    // box empty, so such a shape cannot be hit.
    const int64_t c = TruncatedPenWidth();
    const int64_t x = point.x();
    const int64_t y = point.y();
    const int64_t left = m_rect.x;
    const int64_t top = m_rect.y;
    // Left and top limits are inclusive, right and bottom ones exclusive: with x 10, width 100 and
    // pen width 2, the values 8 to 111 pass on to the exact test.
    if (x < left - c || x >= left + m_rect.width + c || y < top - c || y >= top + m_rect.height + c)
        return false;

    // A press stands for the pixel whose top-left corner it is; test the pixel's centre.
    const QPointF probe(point.x() + 0.5, point.y() + 0.5);
    const QPainterPath path = ShapePath();
    // A filled shape is hit anywhere inside its path, but not on the half of the outline that lies
    // outside it.
    if (m_fillStyle != NoFill)
        return path.contains(probe);
    // Unfilled shapes are hit on their outline only.
    QPainterPathStroker stroker;
    // At least 2 wide, so that a hairline can still be hit. The order of the arguments matters:
    // with NaN as the second one std::max returns the first, 2. m_noLine is not consulted here.
    stroker.setWidth(std::max(2.0f, m_penWidth));
    stroker.setCapStyle(Qt::FlatCap);
    stroker.setJoinStyle(Qt::MiterJoin);
    stroker.setCurveThreshold(0.25);
    return stroker.createStroke(path).contains(probe);
}

// Compares the stored box alone: the pen width does not count, and an ellipse is met even where
// only an empty corner of its box is.
bool CKRect::IntersectsRect(const RECT& rect)
{
    return !IntersectRECT(m_rect.ToRECT(), rect).IsEmpty();
}

CursorShape CKRect::GetHandleCursor(Point point)
{
    // Handles four apart lie opposite each other and share a cursor. The result is std::nullopt
    // when no handle is under the point.
    switch (HitTestHandle(point)) {
    case 1:
    case 5: return Qt::SizeFDiagCursor;
    case 2:
    case 6: return Qt::SizeVerCursor;
    case 3:
    case 7: return Qt::SizeBDiagCursor;
    case 4:
    case 8: return Qt::SizeHorCursor;
    default: return std::nullopt;
    }
}

// Handles run clockwise from the top left corner: 1, 3, 5 and 7 are the corners, 2, 4, 6 and 8 the
// edge middles. MoveHandle and GetHandleCursor rely on the same numbering, so the three must
// change together.
bool CKRect::GetHandleRect(Rect& out, int handle)
{
    // The halving drops a remainder: x 10 and width 25 give 22. The sum is made in 64 bits because
    // position and size can come unchecked from a file.
    const int cx = ClampToInt(int64_t{m_rect.x} + m_rect.width / 2);
    const int cy = ClampToInt(int64_t{m_rect.y} + m_rect.height / 2);
    Point centre;
    switch (handle) {
    case 1: centre = Point(m_rect.x, m_rect.y); break;
    case 2: centre = Point(cx, m_rect.y); break;
    case 3: centre = Point(m_rect.Right(), m_rect.y); break;
    case 4: centre = Point(m_rect.Right(), cy); break;
    case 5: centre = Point(m_rect.Right(), m_rect.Bottom()); break;
    case 6: centre = Point(cx, m_rect.Bottom()); break;
    case 7: centre = Point(m_rect.x, m_rect.Bottom()); break;
    case 8: centre = Point(m_rect.x, cy); break;
    default:
        out = Rect();
        return false;
    }
    // Corners get the larger square, edge middles the smaller one.
    out = SquareAround(centre, handle % 2 == 1 ? kCornerHandleSide : kEdgeHandleSide);
    return true;
}

void CKRect::GetTransformPoints(PointList& out)
{
    out = {Point(m_rect.x, m_rect.y), Point(m_rect.Right(), m_rect.Bottom())};
}

// Expects the two corners in the order GetTransformPoints gives them. Only these are mapped, so
// the shape stays upright: corners (0,0) and (100,50) turned by 90 degrees become (0,0) and
// (-50,100), a width of -50 and a height of 100. Fewer than two points leave the shape as it is.
void CKRect::SetTransformPoints(const PointList& points, const QTransform& matrix)
{
    if (points.size() < 2)
        return;
    const Point p0 = matrix.map(points[0]);
    const Point p1 = matrix.map(points[1]);
    m_rect = Rect::FromRECT({p0.x(), p0.y(), p1.x(), p1.y()});
}

// Red and blue change places and the top byte is replaced by full opacity: 0x00112233 becomes
// 0xFF332211.
uint32_t CKRect::FromLegacyColor(uint32_t colorRef)
{
    const uint32_t red = colorRef & 0xFFu;
    const uint32_t green = (colorRef >> 8) & 0xFFu;
    const uint32_t blue = (colorRef >> 16) & 0xFFu;
    return 0xFF000000u | (red << 16) | (green << 8) | blue;
}

int CKRect::FromLegacyDashStyle(int dashStyle)
{
    return dashStyle >= 1 && dashStyle <= 4 ? dashStyle : 0;
}

// The schema matters only for loading; storing writes the current layout in every case.
void CKRect::Serialize(CArchive& ar)
{
    if (ar.IsLoading()) {
        // A record read outside a class record carries no schema (-1): it is a current one.
        const int schema = ar.GetObjectSchema();
        if (schema >= 0 && schema != kCurrentSchema) {
            SerializeLegacy(ar);
            return;
        }
    }
    SerializeCurrent(ar);
}

void CKRect::SerializeCurrent(CArchive& ar)
{
    // The fields carry no tags, so reading must follow exactly this order. The sizes add up as 16
    // for the rectangle, 12 for three colours, 4 for the pen width, 12 for three integers and 1
    // for the flag, 45 in all.
    if (ar.IsStoring()) {
        ar << m_rect << m_fillColor << m_backColor << m_lineColor << m_penWidth << int32_t(m_dashStyle)
           << int32_t(m_fillStyle) << int32_t(m_shape) << m_noLine;
        return;
    }
    int32_t dashStyle = 0;
    int32_t fillStyle = 0;
    int32_t shape = 0;
    ar >> m_rect >> m_fillColor >> m_backColor >> m_lineColor >> m_penWidth >> dashStyle >> fillStyle >> shape
        >> m_noLine;
    m_dashStyle = dashStyle;
    m_fillStyle = fillStyle;
    m_shape = shape;
}

void CKRect::SerializeLegacy(CArchive& ar)
{
    int32_t a = 0, b = 0, c = 0, d = 0;
    uint32_t fillColor = 0, lineColor = 0;
    uint16_t dashStyle = 0, width = 0, shape = 0;
    uint8_t hollow = 0;
    ar >> a >> b >> c >> d >> fillColor >> lineColor >> dashStyle >> width >> shape;
    // These four bytes stand between the shape and the hollow flag and must be consumed, or the
    // flag would be read from the wrong place.
    ar.Skip(2 * 2);
    ar >> hollow;

    // The two corners may come in either order: a of 120 and c of 20 give x 20 and width 100.
    m_rect = Rect(std::min(a, c), std::min(b, d), Distance(a, c), Distance(b, d));
    m_fillColor = FromLegacyColor(fillColor);
    m_lineColor = FromLegacyColor(lineColor);
    m_dashStyle = FromLegacyDashStyle(dashStyle);
    // A legacy width of 0 meant "no outline".
    m_noLine = width == 0;
    // The hidden outline still gets a width of 1, so it has a usable pen if it is switched on
    // later.
    m_penWidth = width == 0 ? 1.0f : float(width);
    m_shape = shape;
    m_fillStyle = hollow == 0 ? SolidFill : NoFill;
}
