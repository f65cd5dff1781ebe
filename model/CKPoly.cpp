// Polylines and polygons: vertex handles, hit testing, drawing and their file layouts.
#include "model/CKPoly.h"

#include "model/DrawResources.h"
#include "model/ModelIds.h"
#include "model/SelectionStyle.h"
#include "platform/CArchive.h"

#include <QPainter>
#include <QPainterPathStroker>
#include <QPolygon>
#include <algorithm>
#include <cstdint>
#include <limits>

TL_IMPLEMENT_SERIAL(CKPoly, CKRect, 2, true)

namespace {

// Equals the schema number given to TL_IMPLEMENT_SERIAL above. Serialize compares stored records
// against it, so the two numbers have to change together.
constexpr int kCurrentSchema = 2;

constexpr int kVertexHandleSide = 8;
constexpr int kMidpointHandleSide = 6;
constexpr int kDefaultLength = 100; // a click without dragging draws a line this long

// Handles are numbered from 1 along the outline: handle 2k + 1 is vertex k, and handle 2k is the
// middle of the segment from vertex k - 1 to vertex k. The parity alone therefore picks the size.
Rect HandleSquare(Point p, int handle)
{
    return SquareAround(p, handle % 2 == 1 ? kVertexHandleSide : kMidpointHandleSide);
}

} // namespace

CKPoly::CKPoly() = default;

CKPoly::CKPoly(Point pressPoint, bool closed) : CKRect(pressPoint, Rectangle), m_closed(closed)
{
    // The second vertex starts on top of the first so that MoveHandle with handle 0 has a vertex
    // to drag.
    m_points = {pressPoint, pressPoint};
    // An open line later closed through ID_PROP_CLOSED stays hollow, until a fill or back colour
    // replaces NoFill.
    if (!closed)
        m_fillStyle = NoFill;
    RecalcBounds();
}

void CKPoly::RecalcBounds()
{
    // Without vertices m_rect keeps its old value; front() below needs at least one.
    if (m_points.empty())
        return;
    // Starting from the first vertex keeps the origin out of the box: (10,20) and (30,5) give left
    // 10, top 5, right 30, bottom 20.
    int left = m_points.front().x(), right = left;
    int top = m_points.front().y(), bottom = top;
    for (const Point& p : m_points) {
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    }
    // Vertices from a damaged file may span more than the int range; the size then saturates.
    m_rect = Rect::FromRECT({left, top, right, bottom});
}

int CKPoly::HighestHandle() const
{
    const int n = static_cast<int>(m_points.size());
    // Three vertices give 5 when open and 6 when closed. No vertices give -1 or 0, so HandlePoint
    // then rejects every handle.
    return m_closed ? 2 * n : 2 * n - 1;
}

bool CKPoly::HandlePoint(int handle, Point& out) const
{
    if (handle < 1 || handle > HighestHandle())
        return false;
    // The division serves both kinds: handle 5 gives k = 2, vertex 2, and handle 4 also gives k =
    // 2, the segment from vertex 1 to vertex 2.
    const int k = handle / 2;
    if (handle % 2 == 1) {
        out = m_points[k];
        return true;
    }
    // Handle 2n of a closed polygon sits on the closing segment from the last vertex to the first.
    const Point& a = m_points[k - 1];
    // The modulo matters only for the closing segment: with three vertices handle 6 gives k = 3,
    // which wraps to vertex 0.
    const Point& b = m_points[static_cast<size_t>(k) % m_points.size()];
    out = Midpoint(a, b);
    return true;
}

// Returning false for the first handle past HighestHandle() is what ends the loop in
// DrawSelection.
bool CKPoly::GetHandleRect(Rect& out, int handle)
{
    Point p;
    if (!HandlePoint(handle, p)) {
        out = Rect();
        return false;
    }
    out = HandleSquare(p, handle);
    return true;
}

CursorShape CKPoly::GetHandleCursor(Point point)
{
    const int handle = HitTestHandle(point);
    if (handle == 0)
        return std::nullopt;
    // A midpoint keeps the arrow because MoveHandle leaves the vertices alone for even handles
    // above 0.
    return handle % 2 == 1 ? Qt::SizeAllCursor : Qt::ArrowCursor;
}

void CKPoly::Draw(QPainter& g, const DrawResources&)
{
    if (m_points.empty())
        return;
    const QPolygon polygon(QList<QPoint>(m_points.begin(), m_points.end()));
    g.save();
    // The fill goes first so that the outline lies on top of it. With the odd-even rule a
    // self-crossing polygon keeps holes where it overlaps itself, and QPainterPath applies the
    // same rule by default in HitTest.
    if (HasArea() && m_fillStyle != NoFill) {
        g.setPen(Qt::NoPen);
        g.setBrush(CreateFillBrush(m_fillColor, m_backColor, m_rect, m_fillStyle));
        g.drawPolygon(polygon, Qt::OddEvenFill);
    }
    if (!m_noLine) {
        g.setPen(MakePen(m_lineColor, m_penWidth, m_dashStyle));
        // drawPolygon also fills with the current brush, so without this reset the outline pass
        // would paint over the fill.
        g.setBrush(Qt::NoBrush);
        if (m_closed)
            g.drawPolygon(polygon);
        else
            g.drawPolyline(polygon);
    }
    g.restore();
}

void CKPoly::DrawSelection(QPainter& g, const SelectionStyle& style)
{
    g.save();
    if (style.IsOutlineOnly()) {
        g.setPen(style.dottedOutlinePen);
        g.setBrush(Qt::NoBrush);
        g.drawPolyline(QPolygon(QList<QPoint>(m_points.begin(), m_points.end())));
        g.restore();
        return;
    }
    std::vector<QRect> squares;
    Rect square;
    // All squares are collected first, then filled, then outlined, so that no fill covers the
    // border of a neighbouring handle.
    for (int handle = 1; GetHandleRect(square, handle); ++handle)
        squares.push_back(square.ToQRect());
    for (const QRect& r : squares)
        g.fillRect(r, style.handleBrush);
    g.setPen(style.handlePen);
    g.setBrush(Qt::NoBrush);
    g.drawRects(squares.data(), static_cast<int>(squares.size()));
    g.restore();
}

// Only the position of the rectangle is used; its size is ignored and the shape is moved, not
// scaled. With the box at (10,10) and a target at (25,5), every vertex shifts by 15 and -5.
void CKPoly::SetPlacement(const Rect& rect)
{
    if (rect.IsEmpty())
        return;
    // The stored box need not match the vertices (a damaged paste can carry any box), so the
    // shift may exceed the int range: it is formed in 64 bits and every moved vertex is clamped.
    const int64_t dx = int64_t{rect.x} - m_rect.x;
    const int64_t dy = int64_t{rect.y} - m_rect.y;
    for (Point& p : m_points)
        p = Point(ClampToInt(p.x() + dx), ClampToInt(p.y() + dy));
    RecalcBounds();
}

void CKPoly::SetDefaultGeometry()
{
    // Keeps the first vertex as the start and drops the others; a shape without vertices starts at
    // the corner of its stored box.
    const Point first = m_points.empty() ? Point(m_rect.x, m_rect.y) : m_points.front();
    m_points = {first, OffsetPoint(first, kDefaultLength, 0)};
    RecalcBounds();
}

void CKPoly::MoveHandle(Point point, int handle)
{
    const int n = static_cast<int>(m_points.size());
    // n is signed, so an empty list gives -1 on the right and even handle 0 is rejected. The
    // closing midpoint 2n is rejected too, which loses nothing because midpoints do not move.
    if (handle < 0 || handle / 2 > n - 1)
        return;
    if (handle == 0) {
        // The creation handle drags the second vertex; a shape with fewer has nothing to drag.
        if (n < 2)
            return;
        m_points[1] = point;
    } else if (handle % 2 == 1) {
        m_points[handle / 2] = point;
    }
    RecalcBounds();
}

QPainterPath CKPoly::OutlinePath() const
{
    QPainterPath path;
    if (m_points.empty())
        return path;
    path.moveTo(m_points.front());
    for (size_t i = 1; i < m_points.size(); ++i)
        path.lineTo(m_points[i]);
    // A closed shape of only two vertices stays a single segment; from three on, closing adds the
    // last edge, so HitTest can find it.
    if (HasArea())
        path.closeSubpath();
    return path;
}

bool CKPoly::HitTest(Point point)
{
    // Quick rejection by the box grown by the pen width, in 64 bits: vertices read from a damaged
    // file may lie anywhere in the int range.
    const int64_t c = TruncatedPenWidth();
    const int64_t x = point.x(), y = point.y();
    // The lower limits are inclusive and the upper ones exclusive: x = 10, width 20 and c = 2
    // accept 8 to 31.
    if (x < m_rect.x - c || x >= int64_t{m_rect.x} + m_rect.width + c || y < m_rect.y - c ||
        y >= int64_t{m_rect.y} + m_rect.height + c)
        return false;
    // A press stands for the pixel whose top-left corner it is; test the pixel's centre.
    const QPointF probe(x + 0.5, y + 0.5);
    const QPainterPath path = OutlinePath();
    // A filled polygon is hit by its inside, any other shape by its stroke. m_noLine is not
    // consulted, so a shape with a hidden line can still be picked.
    if (HasArea() && m_fillStyle != NoFill)
        return path.contains(probe);
    QPainterPathStroker stroker;
    // The minimum keeps thin lines easy to pick: a pen of 0.5 still reaches one unit to each side.
    stroker.setWidth(std::max(2.0f, m_penWidth));
    stroker.setCapStyle(Qt::FlatCap);
    stroker.setJoinStyle(Qt::MiterJoin);
    stroker.setCurveThreshold(0.25);
    return stroker.createStroke(path).contains(probe);
}

// Only the bounding box is compared, so a band crossing an empty corner of the box selects the
// shape as well.
bool CKPoly::IntersectsRect(const RECT& rect)
{
    // The box grows by one so that a rubber band touching a straight line still selects it.
    return !IntersectRECT(m_rect.Inflated(1, 1).ToRECT(), rect).IsEmpty();
}

void CKPoly::GetTransformPoints(PointList& out)
{
    out = m_points;
}

void CKPoly::SetTransformPoints(const PointList& points, const QTransform& matrix)
{
    // The points passed in must not be m_points itself, as this would empty them before the loop.
    // Mapping from a list the caller keeps, rather than from the current vertices, lets successive
    // matrices start from the same points without adding up rounding.
    m_points.clear();
    m_points.reserve(points.size());
    for (const Point& p : points)
        m_points.push_back(matrix.map(p));
    RecalcBounds();
}

bool CKPoly::InsertPoint(int& handle, Point point)
{
    if (handle < 2 || handle % 2 != 0 || handle > HighestHandle())
        return false;
    // Handle 4 inserts at index 2, between vertices 1 and 2. The closing handle 2n inserts at
    // index n, the end of the list.
    m_points.insert(m_points.begin() + handle / 2, point);
    RecalcBounds();
    // The new vertex has the next odd handle: after an insert at handle 4 it is vertex 2, handle
    // 5, ready for MoveHandle.
    ++handle;
    return true;
}

bool CKPoly::RemovePoint(int handle)
{
    const int n = static_cast<int>(m_points.size());
    // Only vertex handles qualify, and two vertices must remain, the least that still draws a
    // line.
    if (handle < 1 || handle % 2 != 1 || handle / 2 >= n || n <= 2)
        return false;
    m_points.erase(m_points.begin() + handle / 2);
    RecalcBounds();
    return true;
}

bool CKPoly::GetProperties(PropertyList& values)
{
    bool applied = false;
    // Unlike ||, the |= evaluates its right side each time, so one success does not stop the
    // remaining entries from being filled.
    for (CKPropertyValue& value : values)
        applied |= GetProperty(value);
    return applied;
}

bool CKPoly::GetProperty(CKPropertyValue& value) const
{
    // Unlike HasArea(), this ignores m_closed: an open polyline of three vertices still offers its
    // fill settings, since SetProperty can close it.
    const bool area = m_points.size() > 2;
    switch (value.m_id) {
    case ID_PROP_LINE_COLOR:
        value.SetColor(m_lineColor);
        return true;
    case ID_PROP_FILL_COLOR:
        if (area)
            value.SetColor(m_fillColor);
        return area;
    case ID_PROP_LINE_WIDTH:
        value.SetFloatChecked(m_penWidth);
        return true;
    case ID_PROP_BACK_COLOR:
        if (area)
            value.SetColor(m_backColor);
        return area;
    case ID_PROP_FILL_STYLE:
        if (area)
            value.SetInt(m_fillStyle);
        return area;
    case ID_PROP_X:
        value.SetInt(m_rect.x);
        return true;
    case ID_PROP_Y:
        value.SetInt(m_rect.y);
        return true;
    case ID_PROP_CX:
        value.SetInt(m_rect.width);
        return true;
    case ID_PROP_CY:
        value.SetInt(m_rect.height);
        return true;
    case ID_PROP_DASH_STYLE:
        value.SetInt(m_dashStyle);
        return true;
    case ID_PROP_NO_LINE:
        value.SetBoolChecked(m_noLine);
        return true;
    case ID_PROP_CLOSED:
        if (area)
            value.SetBoolChecked(m_closed);
        return area;
    default:
        return false;
    }
}

bool CKPoly::SetProperties(const PropertyList& values)
{
    bool applied = false;
    // Entries apply in list order and affect each other: a fill colour after ID_PROP_CLOSED with
    // false closes the shape again, and a line colour after ID_PROP_NO_LINE shows the line again.
    for (const CKPropertyValue& value : values)
        applied |= SetProperty(value);
    return applied;
}

bool CKPoly::SetProperty(const CKPropertyValue& value)
{
    // Any fill setting closes an open polyline: only a polygon can show a fill.
    switch (value.m_id) {
    case ID_PROP_LINE_COLOR:
        m_lineColor = value.m_color;
        m_noLine = false;
        return true;
    case ID_PROP_FILL_COLOR:
        m_fillColor = value.m_color;
        m_closed = true;
        if (m_fillStyle == NoFill)
            m_fillStyle = SolidFill;
        return true;
    case ID_PROP_LINE_WIDTH:
        m_penWidth = value.AsFloat(MinPenWidth, MaxPenWidth);
        m_noLine = false;
        return true;
    case ID_PROP_BACK_COLOR:
        m_backColor = value.m_color;
        m_closed = true;
        // From NoFill a back colour selects a gradient, where a fill colour selects a solid fill;
        // a style already chosen is kept.
        if (m_fillStyle == NoFill)
            m_fillStyle = HorizontalGradient;
        return true;
    case ID_PROP_FILL_STYLE:
        m_fillStyle = value.AsInt();
        m_closed = true;
        return true;
    case ID_PROP_DASH_STYLE:
        m_dashStyle = value.AsInt();
        m_noLine = false;
        return true;
    case ID_PROP_NO_LINE:
        m_noLine = value.AsBool();
        return true;
    case ID_PROP_CLOSED:
        m_closed = value.AsBool();
        return true;
    default:
        return false; // position and size are read only: they follow the vertices
    }
}

void CKPoly::Serialize(CArchive& ar)
{
    // The stored order is base part, vertices, closed flag, and the reading branch below must
    // mirror it.
    if (ar.IsStoring()) {
        CKRect::Serialize(ar);
        ar.WritePoints(m_points);
        ar << m_closed;
        return;
    }
    // A record read outside a class record carries no schema (-1): it is a current one.
    const int schema = ar.GetObjectSchema();
    if (schema >= 0 && schema != kCurrentSchema) {
        SerializeLegacy(ar);
        return;
    }
    // Sets the schema on the archive again, so that the base part starts with the same value this
    // method read.
    ar.SetObjectSchema(schema);
    CKRect::Serialize(ar);
    m_points = ar.ReadPoints();
    ar >> m_closed;
}

void CKPoly::SerializeLegacy(CArchive& ar)
{
    uint32_t lineColor = 0, fillColor = 0;
    uint16_t closed = 0, dashStyle = 0, width = 0;
    uint8_t hollow = 0;
    ar.Skip(4 * 4);
    // The widths of these variables fix how many bytes are taken, so their types and order belong
    // to the layout.
    ar >> lineColor >> fillColor >> closed >> dashStyle >> width >> hollow;
    m_lineColor = FromLegacyColor(lineColor);
    m_fillColor = FromLegacyColor(fillColor);
    // Any stored number other than 1 leaves the shape open.
    m_closed = closed == 1;
    m_dashStyle = FromLegacyDashStyle(dashStyle);
    m_penWidth = width;
    m_fillStyle = hollow == 0 ? SolidFill : NoFill;
    m_noLine = false;
    const std::vector<Point> points = ar.ReadPoints();
    // The vertices are appended, so the object should start empty, as the default constructor
    // leaves it.
    m_points.insert(m_points.end(), points.begin(), points.end());
    // This layout gives no box to m_rect, so it is built from the vertices just read.
    RecalcBounds();
}
