/*
 * Holds the state that net members share and makes attached arcs and labels follow it. A new
 * identifier is copied into them, while a new centre or size re-routes the arc ends and moves the
 * labels. Both depend on the virtual GetBorderPoint and UpdateLabelPositions, which a derived
 * class overrides to give its outline and label places. The arc lists hold plain pointers, so an
 * arc must be detached before it goes away.
 */
#include "model/CKNetMember.h"

#include "model/CKConnector.h"
#include "model/CKLabel.h"
#include "model/ModelIds.h"
#include "platform/CArchive.h"

#include <cmath>
#include <cstdint>

TL_IMPLEMENT_SERIAL(CKNetMember, CKDrawObject, 2, true)

CKNetMember::CKNetMember() = default;

// Arcs and labels hold copies of this identifier, and a label stores its copy in the file. Setting
// m_id directly would leave those copies naming the old number.
void CKNetMember::SetID(int id)
{
    m_id = id;
    for (CKConnector* arc : m_inputArcs)
        arc->m_targetId = id;
    for (CKConnector* arc : m_outputArcs)
        arc->m_sourceId = id;
    for (CKLabel* label : m_labels)
        if (label)
            label->m_ownerId = id;
}

int CKNetMember::GetID() const { return m_id; }

bool CKNetMember::GetProperties(PropertyList& values)
{
    bool applied = false;
    for (CKPropertyValue& value : values) {
        switch (value.m_id) {
        case ID_PROP_SIZE:
            value.SetInt(m_size);
            break;
        case ID_PROP_NAME:
            value.SetText(m_name);
            break;
        case ID_PROP_NAME_LABEL:
        case ID_PROP_VALUE_LABEL:
            // The continue goes on with the outer loop, so a toggle without its label does not
            // count as applied.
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

bool CKNetMember::SetProperties(const PropertyList& values)
{
    bool applied = false;
    for (const CKPropertyValue& value : values) {
        switch (value.m_id) {
        case ID_PROP_SIZE:
            // The size must change first, since label positions and the arcs' border points are
            // worked out from it.
            m_size = value.AsInt();
            UpdateLabelPositions();
            UpdateConnectors();
            break;
        case ID_PROP_NAME:
            m_name = value.AsText();
            // A new name changes the text's extent, so the labels are measured again; their
            // positions stay.
            UpdateLabelSizes();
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

CKLabelMember* CKNetMember::GetLabelMember() { return this; }

const Rect& CKNetMember::GetBounds(Rect& out, bool)
{
    out = Rect();
    return out;
}

// Pasted members keep the position they were copied with.
void CKNetMember::SetPlacement(const Rect&) {}

void CKNetMember::GetTransformPoints(PointList& out) { out.assign(1, m_center); }

void CKNetMember::SetTransformPoints(const PointList& points, const QTransform& matrix)
{
    if (points.empty())
        return;
    // The centre moves before the arcs and labels, which are placed from it.
    m_center = matrix.map(points.front());
    UpdateConnectors();
    UpdateLabelPositions();
}

void CKNetMember::Serialize(CArchive& ar) { SerializeMemberPart(ar); }

bool CKNetMember::GetLabelText(QString&, int) { return false; }

void CKNetMember::UpdateLabelPositions() {}

Rect CKNetMember::GetInnerRect() { return Rect(); }

void CKNetMember::GetBorderPoint(Point, Point& out) { out = m_center; }

void CKNetMember::UpdateConnectors()
{
    for (const auto* arcs : {&m_inputArcs, &m_outputArcs}) {
        for (CKConnector* arc : *arcs) {
            PointList& points = arc->m_points;
            const size_t n = points.size();
            // An arc can have no vertices yet. With fewer than two, the unsigned n - 2 would wrap
            // around and index far outside the list.
            if (n < 2)
                continue;
            // Each end is aimed at its neighbouring vertex, target first. In an arc of two
            // vertices the source end is then aimed at the target end just placed, so swapping the
            // two steps can change the route.
            if (arc->m_target)
                arc->m_target->GetBorderPoint(points[n - 2], points[n - 1]);
            if (arc->m_source)
                arc->m_source->GetBorderPoint(points[1], points[0]);
            // The labels sit on the last segment, which may just have moved.
            arc->UpdateLabelPositions();
        }
    }
}

void CKNetMember::DetachConnectors()
{
    // Detaching removes the arc from these lists, so walk copies of them.
    const std::vector<CKConnector*> inputs = m_inputArcs;
    const std::vector<CKConnector*> outputs = m_outputArcs;
    for (CKConnector* arc : inputs)
        arc->SetTarget(nullptr, false);
    for (CKConnector* arc : outputs)
        arc->SetSource(nullptr, false);
    m_inputArcs.clear();
    m_outputArcs.clear();
}

Rect& CKNetMember::GetConnectorsBounds(Rect& out)
{
    out = Rect();
    for (const auto* arcs : {&m_inputArcs, &m_outputArcs}) {
        for (CKConnector* arc : *arcs) {
            Rect bounds;
            out = out.Union(arc->GetBounds(bounds, true));
        }
    }
    return out;
}

Rect CKNetMember::ExtendedBounds(const Rect& box)
{
    // Both helpers return a reference to the rectangle they are given, so each needs its own local
    // within the one expression.
    Rect arcs;
    Rect labels;
    return box.Inflated(5, 5).Union(GetConnectorsBounds(arcs)).Union(GetLabelsBounds(labels));
}

void CKNetMember::PlaceLabels()
{
    // Wider arithmetic: a damaged size must not overflow.
    const int64_t left = int64_t(m_center.x()) - m_size;
    const int64_t top = int64_t(m_center.y()) - m_size;
    // With centre y 100 and size 25, slot 0 goes to y 75 and slot 1 to 100 + 25 - 14 = 111.
    const int64_t bottom = int64_t(m_center.y()) + m_size - 14;
    if (m_labels[0]) {
        m_labels[0]->m_rect.x = ClampToInt(left);
        m_labels[0]->m_rect.y = ClampToInt(top);
    }
    if (m_labels[1]) {
        m_labels[1]->m_rect.x = ClampToInt(left);
        m_labels[1]->m_rect.y = ClampToInt(bottom);
    }
}

// Writes and reads the same four fields in the same order. Loading assigns m_id directly rather
// than through SetID, so arcs and labels already attached would not learn of it.
void CKNetMember::SerializeMemberPart(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << int32_t(m_id) << m_center << int32_t(m_size) << m_name;
        return;
    }
    int32_t id = 0;
    int32_t size = 0;
    ar >> id >> m_center >> size >> m_name;
    m_id = id;
    m_size = size;
}

int CKNetMember::TruncateToInt(float value)
{
    // Float-to-int conversion of a value outside the int range is undefined; damaged sizes and
    // centres far off the sheet can produce such values, and an undefined direction gives NaN.
    if (std::isnan(value))
        return 0;
    // 2147483520 is the largest float below 2^31; 2147483647 has no float of its own and would
    // round up to a value outside the int range.
    if (value >= 2147483520.0f)
        return 2147483520;
    if (value <= -2147483648.0f)
        return -2147483647 - 1;
    return static_cast<int>(value);
}

// Corners (10, 20) and (61, 71) give sums 71 and 91, hence the centre (35, 45). Half the sum of
// two ints fits an int again, so the casts lose nothing.
Point CKNetMember::LegacyCenter(int a, int b, int c, int d)
{
    // Wider arithmetic: damaged corners must not overflow; the division truncates toward zero.
    return Point(static_cast<int>((int64_t(a) + c) / 2), static_cast<int>((int64_t(b) + d) / 2));
}
