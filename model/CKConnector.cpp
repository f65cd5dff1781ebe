// Arcs: attaching ends, re-routing, drawing, vertex editing, properties, storage and the token
// that the simulation animates along the polyline.
#include "model/CKConnector.h"

#include "model/CKLabel.h"
#include "model/CKNetMember.h"
#include "model/CKPosition.h"
#include "model/CKTransition.h"
#include "model/DrawResources.h"
#include "model/ModelIds.h"
#include "model/SelectionStyle.h"
#include "platform/CArchive.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

// Keeps an arc as a polyline whose first vertex belongs to the source and whose last belongs to
// the target, and draws, edits, stores and animates it. Each end is held twice, as a member
// pointer and as an identifier. Loading fills only the identifiers; the pointers are set through
// SetSource and SetTarget, which also keep the members' arc lists in step. Vertex edits finish by
// letting attached members place their ends again and then moving the labels. Painting, dragging,
// inserting, removing and CanConnect share one handle numbering, explained in GetHandleRect.
// StartTokenAnimation must run before AdvanceTokenAnimation.
TL_IMPLEMENT_SERIAL(CKConnector, CKDrawObject, 2, true)

namespace {

// Data of any other schema is read by SerializeLegacy, so raising this value alone would send
// files of schema 2 there as well.
constexpr int kCurrentSchema = 2;
constexpr int kIconSize = 16;
constexpr int kLongSegment = 10;  // a last segment this long in x or y gets its end cap
constexpr int kExtraMargin = 8;   // extended bounds cover the handle squares
constexpr qreal kHitWidth = 4.0;
constexpr qreal kHitFlatness = 0.25;
constexpr qreal kHitMiterLimit = 10.0; // the usual default of pens with mitred joins
constexpr int kTokenDiameter = 10;
constexpr int kVertexHandleSide = 8;
constexpr int kMidpointHandleSide = 6;
constexpr int kDefaultLength = 100; // a click without dragging draws an arc this long

// Removes a single entry and keeps the order of the rest; an arc that is not listed is no error.
void RemoveFirst(std::vector<CKConnector*>& arcs, CKConnector* arc)
{
    const auto it = std::find(arcs.begin(), arcs.end(), arc);
    if (it != arcs.end())
        arcs.erase(it);
}

// Both tests answer false for null, so callers may pass an end that is not attached.
bool IsPlace(const CKNetMember* member) { return member && member->IsKindOf(RUNTIME_CLASS(CKPosition)); }
bool IsTransition(const CKNetMember* member) { return member && member->IsKindOf(RUNTIME_CLASS(CKTransition)); }

// A place may only meet a transition and a transition only a place; other members meet anything.
bool KindsFit(const CKNetMember* member, const CKNetMember* otherEnd)
{
    // A missing other end does not fit a place or a transition. CanConnect therefore accepts loose
    // opposite ends before it asks.
    if (IsPlace(member))
        return IsTransition(otherEnd);
    if (IsTransition(member))
        return IsPlace(otherEnd);
    return true;
}

QPolygonF ToPolygon(const PointList& points)
{
    QPolygonF polygon;
    polygon.reserve(static_cast<qsizetype>(points.size()));
    for (const Point& p : points)
        polygon.append(QPointF(p));
    return polygon;
}

} // namespace

CKConnector::CKConnector() = default;

// Two equal vertices give the new arc a segment at once, so that MoveHandle with handle 0 can drag
// vertex 1 away from the press point.
CKConnector::CKConnector(Point pressPoint) : m_points{pressPoint, pressPoint} {}

// The labels carry their owner's identifier, so it has to change together with the arc's own.
void CKConnector::SetID(int id)
{
    m_id = id;
    for (CKLabel* label : m_labels)
        if (label)
            label->m_ownerId = id;
}

int CKConnector::GetID() const { return m_id; }

CKLabelMember* CKConnector::GetLabelMember() { return this; }

// ---------------------------------------------------------------------------------------------
// Painting

void CKConnector::Draw(QPainter& g, const DrawResources& res)
{
    const int n = VertexCount();
    if (n < 2)
        return;
    // Either axis alone decides, not the true length: a last segment of (9, 9) stays plain
    // although it is about 12.7 long, while (10, 0) gets its cap. The differences are taken in 64
    // bits because two distant int coordinates could overflow.
    const Point& from = m_points[n - 2];
    const Point& to = m_points[n - 1];
    // A cap on a very short last segment would hide the segment, so short ends stay plain.
    const bool isLong = std::abs(int64_t{to.x()} - from.x()) >= kLongSegment ||
                        std::abs(int64_t{to.y()} - from.y()) >= kLongSegment;
    const CapPen* pen = nullptr;
    switch (m_kind) {
    case Inhibitor:
        pen = isLong ? &res.circlePen : &res.plainPen;
        break;
    case Test:
        pen = isLong ? &res.dashedArrowPen : &res.dashedPen;
        break;
    // Any kind value other than Inhibitor and Test is drawn as an ordinary arrow, including
    // numbers outside the enumeration that storage or SetProperties let in.
    default:
        pen = isLong ? &res.arrowPen : &res.plainPen;
        break;
    }
    DrawCappedPolyline(g, *pen, m_points);

    // One loose end is enough for the icon, which sits on the last segment whichever end is loose.
    if (!m_source || !m_target) {
        const Rect icon = SquareAround(Midpoint(from, to), kIconSize);
        g.drawImage(icon.ToQRectF(), res.unconnectedIcon);
    }
}

void CKConnector::DrawSelection(QPainter& g, const SelectionStyle& style)
{
    g.save();
    if (style.IsOutlineOnly()) {
        if (VertexCount() >= 2) {
            g.setPen(style.dottedOutlinePen);
            g.setBrush(Qt::NoBrush);
            g.drawPolyline(ToPolygon(m_points));
        }
    } else {
        std::vector<QRect> squares;
        Rect square;
        // GetHandleRect returns false at the first number past the last handle, which ends the
        // loop; an arc of three vertices yields five squares.
        for (int handle = 1; GetHandleRect(square, handle); ++handle)
            squares.push_back(square.ToQRect());
        for (const QRect& r : squares)
            g.fillRect(r, style.handleBrush);
        g.setPen(style.handlePen);
        g.setBrush(Qt::NoBrush);
        g.drawRects(squares.data(), static_cast<int>(squares.size()));
    }
    g.restore();
}

void CKConnector::DrawToken(QPainter& g, const DrawResources& res) const
{
    g.save();
    g.setPen(Qt::NoPen);
    g.setBrush(res.tokenBrush);
    const Rect r = GetTokenRect();
    g.drawEllipse(QRectF(r.x, r.y, kTokenDiameter, kTokenDiameter));
    g.restore();
}

// ---------------------------------------------------------------------------------------------
// Geometry and hit testing

Rect CKConnector::VertexBox() const
{
    if (m_points.empty())
        return Rect();
    // The extent is computed in 64 bits and clamped, since the distance between a far negative and
    // a far positive vertex may not fit an int.
    int64_t left = m_points.front().x(), right = left;
    int64_t top = m_points.front().y(), bottom = top;
    for (const Point& p : m_points) {
        left = std::min<int64_t>(left, p.x());
        right = std::max<int64_t>(right, p.x());
        top = std::min<int64_t>(top, p.y());
        bottom = std::max<int64_t>(bottom, p.y());
    }
    return Rect(static_cast<int>(left), static_cast<int>(top), ClampToInt(right - left), ClampToInt(bottom - top));
}

// Fills the caller's rectangle and returns a reference to that same object, so the result lives
// only as long as `out` does. The extras are the handle margin and the labels.
const Rect& CKConnector::GetBounds(Rect& out, bool withExtras)
{
    out = VertexBox();
    if (withExtras) {
        Rect labels;
        out = out.Inflated(kExtraMargin, kExtraMargin).Union(GetLabelsBounds(labels));
    }
    return out;
}

// A pasted arc keeps its vertices; its members re-route the ends.
void CKConnector::SetPlacement(const Rect&) {}

// Keeps the first vertex and drops all others, bends included, in favour of one horizontal
// segment.
void CKConnector::SetDefaultGeometry()
{
    if (m_points.empty())
        return;
    const Point first = m_points.front();
    m_points = {first, OffsetPoint(first, kDefaultLength, 0)};
}

namespace {

// Whether the point lies within reach of a segment of the polyline or within bendReach of one of
// its inner vertices.
bool NearPolyline(const std::vector<Point>& points, QPointF p, double reach, double bendReach)
{
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const QPointF a(points[i]);
        const QPointF d = QPointF(points[i + 1]) - a;
        const double length2 = d.x() * d.x() + d.y() * d.y();
        // The point is projected onto the segment and clamped to its ends, giving the nearest
        // point at a + t * d. Two equal vertices would divide by zero, so t is then 0 and the
        // distance is measured to the vertex itself.
        const double t = length2 > 0 ? std::clamp(QPointF::dotProduct(p - a, d) / length2, 0.0, 1.0) : 0.0;
        const QPointF off = p - (a + t * d);
        if (off.x() * off.x() + off.y() * off.y() <= reach * reach)
            return true;
        // From the second segment on, the start vertex is a bend, where a mitred join can reach
        // further out than the straight stroke.
        if (i > 0) {
            const QPointF bend = p - a;
            if (bend.x() * bend.x() + bend.y() * bend.y() <= bendReach * bendReach)
                return true;
        }
    }
    return false;
}

} // namespace

// Runs a cheap distance test first and the exact stroke test second. With these constants the
// first test passes points within 3 of a segment or 41 of a bend, so a click 5 away from a
// straight two-vertex arc is rejected without building a path. The first test must stay the wider
// of the two, or it would reject points that the stroke contains.
bool CKConnector::HitTest(Point point)
{
    if (VertexCount() < 2)
        return false;
    // The stroke reaches half its width from each segment, and at a bend no further than its
    // mitre limit (in stroke widths) lets the join grow: a point beyond both is answered without
    // building the stroke.
    constexpr double Slack = 1.0;
    if (!NearPolyline(m_points, QPointF(point), kHitWidth / 2 + Slack, kHitWidth * kHitMiterLimit + Slack))
        return false;
    QPainterPath path;
    path.addPolygon(ToPolygon(m_points));
    QPainterPathStroker stroker;
    stroker.setWidth(kHitWidth);
    stroker.setCapStyle(Qt::FlatCap);
    stroker.setJoinStyle(Qt::MiterJoin);
    stroker.setMiterLimit(kHitMiterLimit);
    stroker.setCurveThreshold(kHitFlatness);
    return stroker.createStroke(path).contains(QPointF(point));
}

bool CKConnector::IntersectsRect(const RECT& rect)
{
    if (m_points.empty())
        return false;
    // Compares the bounding box, not the line: a rectangle in an empty corner of a diagonal arc's
    // box counts as a hit.
    return !IntersectRECT(VertexBox().ToRECT(), rect).IsEmpty();
}

// ---------------------------------------------------------------------------------------------
// Handles and vertices

bool CKConnector::GetHandleRect(Rect& out, int handle)
{
    // Handles run from 1 to 2n - 1 for n vertices. Odd handle 2k + 1 is vertex k, and even handle
    // 2k is the middle of the segment from vertex k - 1 to k. With three vertices, 1, 3 and 5 are
    // the vertices and 2 and 4 the midpoints.
    const int n = VertexCount();
    if (handle <= 0 || handle / 2 > n - 1) {
        out = Rect();
        return false;
    }
    const int k = handle / 2;
    if (handle % 2 == 1) {
        out = SquareAround(m_points[k], kVertexHandleSide);
    } else {
        const Point& a = m_points[k - 1];
        const Point& b = m_points[k];
        out = SquareAround(Midpoint(a, b), kMidpointHandleSide);
    }
    return true;
}

CursorShape CKConnector::GetHandleCursor(Point point)
{
    if (HitTestHandle(point) == 0)
        return std::nullopt;
    return Qt::SizeAllCursor;
}

// Handle 0 stands for vertex 1, as used for an arc that is just being drawn. An even handle moves
// no vertex by itself; InsertPoint first turns it into one.
void CKConnector::MoveHandle(Point point, int handle)
{
    const int n = VertexCount();
    if (n < 2 || handle < 0 || handle / 2 > n - 1)
        return;
    if (handle == 0)
        m_points[1] = point;
    else if (handle % 2 == 1)
        m_points[handle / 2] = point;

    // An attached end that is being dragged is left where the pointer put it; the tool decides
    // on release whether it attaches. Every other change re-routes the ends.
    const bool lastVertex = handle == 2 * n - 1;
    // For the last vertex a missing target allows re-routing, for the first a missing source.
    // Re-routing an attached end during its own drag would pull it straight back to its member's
    // border.
    if (lastVertex ? !m_target : !(handle == 1 && m_source))
        UpdateEnds();
    // Still needed after UpdateEnds was skipped, because the dragged end may have moved the last
    // segment.
    UpdateLabelPositions();
}

bool CKConnector::InsertPoint(int& handle, Point point)
{
    // Only the midpoint handles of existing segments (2 .. 2n - 2) take a new vertex.
    const int n = VertexCount();
    if (handle < 2 || handle % 2 != 0 || handle / 2 > n - 1)
        return false;
    m_points.insert(m_points.begin() + handle / 2, point);
    UpdateEnds();
    UpdateLabelPositions();
    // The new vertex has index handle / 2 and thus the next odd handle: inserting at handle 2
    // creates vertex 1, which is handle 3. The caller can go on dragging it with the updated
    // number.
    handle += 1;
    return true;
}

bool CKConnector::RemovePoint(int handle)
{
    const int n = VertexCount();
    // Only vertex handles qualify, and two vertices must remain, since an arc needs at least one
    // segment. An end vertex may be removed; its neighbour becomes the new end and UpdateEnds
    // places it if a member is attached.
    if (handle < 1 || handle % 2 != 1 || handle / 2 >= n || n <= 2)
        return false;
    m_points.erase(m_points.begin() + handle / 2);
    UpdateEnds();
    UpdateLabelPositions();
    return true;
}

// Hands out only the vertices that the arc moves by itself. With four vertices and both ends
// attached these are vertices 1 and 2; with both ends loose, all four.
void CKConnector::GetTransformPoints(PointList& out)
{
    out.clear();
    const int first = m_source ? 1 : 0;
    const int count = VertexCount() - first - (m_target ? 1 : 0);
    if (count > 0)
        out.assign(m_points.begin() + first, m_points.begin() + first + count);
}

// Expects the points from GetTransformPoints, taken while the same ends were attached, because
// both derive the starting index from m_source. The matrix is applied to the passed points, not to
// the current vertices, so repeated calls with one saved list do not add up.
void CKConnector::SetTransformPoints(const PointList& points, const QTransform& matrix)
{
    if (points.empty())
        return;
    // The attached ends are not moved here: the members re-route them when they move.
    const int first = m_source ? 1 : 0;
    const int room = std::max(0, VertexCount() - first);
    const int count = std::min(room, static_cast<int>(points.size()));
    for (int i = 0; i < count; ++i)
        m_points[first + i] = matrix.map(points[i]);
    UpdateLabelPositions();
}

// ---------------------------------------------------------------------------------------------
// Properties

bool CKConnector::GetProperties(PropertyList& values)
{
    // True means that at least one value was handled. The continue statements leave the switch and
    // go to the next value, passing over the assignment below it.
    bool applied = false;
    for (CKPropertyValue& value : values) {
        switch (value.m_id) {
        case ID_PROP_ARC_WEIGHT:
            value.SetInt(m_weight);
            break;
        case ID_PROP_ARC_KIND:
            value.SetInt(m_kind);
            break;
        case ID_PROP_NAME_LABEL:
        case ID_PROP_VALUE_LABEL:
            if (!GetLabelShown(value))
                continue;
            break;
        default:
            continue;
        }
        applied = true;
    }
    return applied;
}

bool CKConnector::SetProperties(const PropertyList& values)
{
    bool applied = false;
    for (const CKPropertyValue& value : values) {
        switch (value.m_id) {
        case ID_PROP_ARC_WEIGHT:
            m_weight = value.AsInt();
            break;
        case ID_PROP_ARC_KIND:
            // The full int range is accepted, so a kind without a name of its own passes through
            // unchanged.
            m_kind = value.AsInt(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
            break;
        case ID_PROP_NAME_LABEL:
        case ID_PROP_VALUE_LABEL:
            if (!SetLabelShown(value))
                continue;
            break;
        default:
            continue;
        }
        applied = true;
    }
    return applied;
}

// ---------------------------------------------------------------------------------------------
// Storage

void CKConnector::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        // A loose end is written as no member at all: the identifier it kept may belong to
        // another object once the file is loaded and renumbered.
        const int targetId = m_target ? m_target->GetID() : LooseEndId;
        const int sourceId = m_source ? m_source->GetID() : LooseEndId;
        ar << int32_t(m_id);
        ar.WritePoints(m_points);
        // The target goes before the source. Loading below must read in exactly this order, or the
        // arc would come back reversed.
        ar << int32_t(targetId) << int32_t(sourceId) << int32_t(m_kind) << int32_t(m_weight);
        return;
    }
    if (ar.GetObjectSchema() != kCurrentSchema) {
        SerializeLegacy(ar);
        return;
    }
    int32_t id = 0, targetId = 0, sourceId = 0, kind = 0, weight = 0;
    ar >> id;
    m_points = ar.ReadPoints();
    ar >> targetId >> sourceId >> kind >> weight;
    // Only identifiers are restored here; m_source and m_target are not touched, so the arc still
    // has to be linked to its members.
    m_id = id;
    m_targetId = targetId;
    m_sourceId = sourceId;
    m_kind = kind;
    m_weight = weight;
}

// Layout of the program's first version: the ends and the weight come first, the vertices last.
void CKConnector::SerializeLegacy(CArchive& ar)
{
    // The source comes before the target here, the reverse of the current layout, and the kind
    // takes 16 bits instead of 32. The skips step over fields that are not used, so their sizes
    // and positions must stay as they are for the later reads to line up.
    int32_t id = 0, sourceId = 0, targetId = 0, weight = 0;
    uint16_t kind = 0;
    ar.Skip(8 * 4);
    ar >> id >> sourceId >> targetId >> weight;
    ar.Skip(4 + 2);
    ar >> kind;
    ar.Skip(3 * 2 + 5 + 8);
    m_points = ar.ReadPoints();
    m_id = id;
    m_sourceId = sourceId;
    m_targetId = targetId;
    m_weight = weight;
    m_kind = kind;
}

// ---------------------------------------------------------------------------------------------
// Labels

bool CKConnector::GetLabelText(QString& text, int index)
{
    // Index 0 is the name and 1 the weight; UpdateLabelPositions uses the same indexes for
    // m_labels.
    if (index == 0) {
        text = m_name;
        return true;
    }
    if (index == 1) {
        text = QString::number(m_weight);
        return true;
    }
    return false;
}

Point CKConnector::LastSegmentMiddle() const
{
    // Needs at least two vertices, which the caller checks; with fewer, the index n - 2 would be
    // negative.
    const int n = VertexCount();
    const Point& a = m_points[n - 2];
    const Point& b = m_points[n - 1];
    return Midpoint(a, b);
}

void CKConnector::UpdateLabelPositions()
{
    if (VertexCount() < 2)
        return;
    // Only the position changes, the labels keep their size. For a middle at y = 100 the name goes
    // to y = 85 and the weight to y = 105.
    const Point middle = LastSegmentMiddle();
    if (m_labels[0]) {
        m_labels[0]->m_rect.x = middle.x();
        m_labels[0]->m_rect.y = ClampToInt(int64_t{middle.y()} - 15);
    }
    if (m_labels[1]) {
        m_labels[1]->m_rect.x = middle.x();
        m_labels[1]->m_rect.y = ClampToInt(int64_t{middle.y()} + 5);
    }
}

// ---------------------------------------------------------------------------------------------
// Ends

void CKConnector::SetSource(CKNetMember* member, bool forget)
{
    // An arc leaves its source, so it is listed among that member's output arcs; SetTarget uses
    // the input arcs.
    SetEnd(m_source, m_sourceId, &CKNetMember::m_outputArcs, member, forget);
}

void CKConnector::SetTarget(CKNetMember* member, bool forget)
{
    SetEnd(m_target, m_targetId, &CKNetMember::m_inputArcs, member, forget);
}

// Moves one end from its member to another, keeping the arc lists of both members right. When
// the end is only detached, its identifier is kept (so that the arc can be re-linked) unless
// the caller asks to forget it.
void CKConnector::SetEnd(CKNetMember*& end, int& endId, std::vector<CKConnector*> CKNetMember::*arcs,
                         CKNetMember* member, bool forget)
{
    // Attaching the same member again must not add the arc to its list a second time.
    if (member && member == end)
        return;
    if (end) {
        // The identifier has to be read before the pointer is cleared. When another member
        // follows, its identifier is taken below instead.
        if (!member)
            endId = forget ? LooseEndId : end->GetID();
        RemoveFirst(end->*arcs, this);
        end = nullptr;
    }
    if (member) {
        endId = member->GetID();
        (member->*arcs).push_back(this);
        end = member;
    }
}

void CKConnector::UpdateEnds()
{
    const int n = VertexCount();
    if (n < 2)
        return;
    // Each end is placed in relation to its neighbouring vertex. With only two vertices the
    // neighbour is the opposite end, so the source is handled with the target end as the step
    // before left it.
    if (m_target)
        m_target->GetBorderPoint(m_points[n - 2], m_points[n - 1]);
    if (m_source)
        m_source->GetBorderPoint(m_points[1], m_points[0]);
    UpdateLabelPositions();
}

// Answers whether the end behind the handle may be attached to the member, without changing
// anything. Attaching is refused for a second arc with the same source and target, and for a pair
// of kinds that do not fit. An arc in the opposite direction is no duplicate.
bool CKConnector::CanConnect(CKConnector* arc, CKNetMember* member, int handle)
{
    if (!arc || !member)
        return false;
    const int lastHandle = 2 * arc->VertexCount() - 1;
    if (handle == lastHandle) {
        // Returning to the present target is accepted first; otherwise the arc would find itself
        // in the member's list and count as its own duplicate.
        if (member == arc->m_target || !arc->m_source)
            return true;
        for (const CKConnector* other : member->m_inputArcs)
            if (other && other->m_source == arc->m_source)
                return false;
        return KindsFit(member, arc->m_source);
    }
    // Handles other than the two ends attach nothing, so there is nothing to refuse.
    if (handle != 1 || member == arc->m_source)
        return true;
    if (!arc->m_target)
        return true;
    for (const CKConnector* other : member->m_outputArcs)
        if (other && other->m_target == arc->m_target)
            return false;
    return KindsFit(member, arc->m_target);
}

// ---------------------------------------------------------------------------------------------
// Token animation

double CKConnector::SegmentLength(int index) const
{
    // An index without a segment counts as length 0, which lets StartTokenAnimation work on an arc
    // with fewer than two vertices.
    if (index < 0 || index + 1 >= VertexCount())
        return 0.0;
    const double dx = double(m_points[index + 1].x()) - m_points[index].x();
    const double dy = double(m_points[index + 1].y()) - m_points[index].y();
    return std::sqrt(dx * dx + dy * dy);
}

// Resets all token state and measures the whole arc once; the total is not updated if vertices
// move during the animation.
void CKConnector::StartTokenAnimation()
{
    m_tokenSegment = 0;
    m_tokenTravelled = 0.0;
    m_tokenTotalLength = 0.0;
    for (int i = 0; i + 1 < VertexCount(); ++i)
        m_tokenTotalLength += SegmentLength(i);
    m_tokenSegmentLength = SegmentLength(0);
    if (!m_points.empty())
        m_tokenPosition = m_points.front();
}

// Moves the token by one of `steps` equal shares of the total length, so callers should pass the
// same number throughout a run. Without a segment to travel on, or with steps below 1, nothing
// changes.
void CKConnector::AdvanceTokenAnimation(int steps)
{
    const int n = VertexCount();
    const int k = m_tokenSegment;
    if (steps < 1 || k < 0 || k + 1 >= n)
        return;
    m_tokenTravelled += m_tokenTotalLength / steps;
    const double length = m_tokenSegmentLength;
    const Point& a = m_points[k];
    const Point& b = m_points[k + 1];
    if (length > 0.0) {
        // The token does not run past the segment's end. As along / length lies between 0 and 1,
        // the position stays between a and b even if these have moved since the length was
        // measured.
        const double along = std::min(length, m_tokenTravelled);
        m_tokenPosition = Point(static_cast<int>(a.x() + (double(b.x()) - a.x()) * along / length),
                                static_cast<int>(a.y() + (double(b.y()) - a.y()) * along / length));
    } else {
        // A segment of zero length has no direction: the token rests on its (single) point.
        m_tokenPosition = b;
    }
    // The surplus is carried into the next segment, at most one vertex per call. With segments of
    // 30 and 70 and 4 steps, each call adds 25: the second reaches 50, shows the token on the bend
    // and carries 20 over; the third stands at 45 of the second segment and the fourth at its end,
    // 70. On the last segment the token stays at the end.
    if (m_tokenTravelled >= length && k < n - 2) {
        m_tokenSegment = k + 1;
        m_tokenTravelled -= length;
        m_tokenSegmentLength = SegmentLength(k + 1);
    }
}

Rect CKConnector::GetTokenRect() const
{
    return SquareAround(m_tokenPosition, kTokenDiameter);
}
