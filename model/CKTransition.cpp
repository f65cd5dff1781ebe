/*
 * Draws, edits and stores a transition of a net as a flat bar, and finds where a line towards it
 * meets its border. The bar is not stored: GetBox derives it from the centre and the size, and
 * drawing, bounds, hit testing and the border point all start from that box. Property calls go
 * through CKNetMember first and then handle the timing values and the counter. The enabled and
 * timer flags describe a running simulation; they are left out of the record and cleared by both
 * Reset and loading.
 */
#include "model/CKTransition.h"

#include "model/DrawResources.h"
#include "model/ModelIds.h"
#include "model/SelectionStyle.h"
#include "platform/CArchive.h"

#include <QPainter>

#include <cmath>
#include <cstdint>

TL_IMPLEMENT_SERIAL(CKTransition, CKNetMember, 2, true)

namespace {

constexpr int kCurrentSchema = 2;
constexpr uint32_t kOutlineColor = 0xFFA9A9A9;
constexpr uint32_t kEnabledColor = 0xFFA9A9A9;
constexpr int kIconSize = 16;

// The size is used as an unsigned number in the geometry (see CKPosition::GetBox).
int Offset(int base, uint32_t delta) { return static_cast<int>(static_cast<uint32_t>(base) - delta); }

} // namespace

// The bar is about three times as wide as high. Size 40 at centre (100,50) gives half extents of
// 20 and 6, so x 80, y 44, width 40 and height 12. Doubling the truncated halves keeps the centre
// exactly in the middle.
Rect CKTransition::GetBox() const
{
    const uint32_t s = static_cast<uint32_t>(m_size);
    return Rect(Offset(m_center.x(), s / 2), Offset(m_center.y(), s / 6), static_cast<int>(s / 2 * 2),
                static_cast<int>(2 * (s / 6)));
}

void CKTransition::Draw(QPainter& g, const DrawResources& res)
{
    const Rect box = GetBox();
    const bool enabled = res.simulation && m_enabled;
    // While simulating, the icon marks a timer that runs on a transition not yet enabled;
    // otherwise it marks every transition whose timing kind is not 0.
    const bool showTimer = res.simulation ? !enabled && m_timerRunning : m_timingKind != 0;
    g.save();
    g.setPen(MakePen(kOutlineColor, 2));
    g.setBrush(enabled ? ArgbColor(kEnabledColor) : QColor(Qt::white));
    g.drawRect(box.ToQRectF());
    if (showTimer)
        DrawTimerIcon(g, res, box);
    g.restore();
}

void CKTransition::DrawTimerIcon(QPainter& g, const DrawResources& res, const Rect& box) const
{
    // Centres the icon on the bar, which may be the smaller of the two: for y 44 and height 12 the
    // icon starts at 42 and stands out 2 units above and below.
    const int64_t x = int64_t(box.x) + box.width / 2 - kIconSize / 2;
    const int64_t y = int64_t(box.y) + box.height / 2 - kIconSize / 2;
    g.drawImage(QRectF(qreal(x), qreal(y), kIconSize, kIconSize), res.timerIcon);
}

void CKTransition::DrawSelection(QPainter& g, const SelectionStyle& style) { style.DrawOutline(g, GetBox()); }

bool CKTransition::GetProperties(PropertyList& values)
{
    bool applied = CKNetMember::GetProperties(values);
    for (CKPropertyValue& value : values) {
        switch (value.m_id) {
        case ID_PROP_TIMING_KIND:
            value.SetInt(m_timingKind);
            break;
        case ID_PROP_TIMING_FIRST:
            value.SetIntUnchecked(m_firstParam);
            break;
        case ID_PROP_TIMING_SECOND:
            value.SetIntUnchecked(m_secondParam);
            break;
        case ID_PROP_COUNTER:
            value.SetIntUnchecked(m_counter);
            break;
        default:
            continue;
        }
        applied = true;
    }
    return applied;
}

bool CKTransition::SetProperties(const PropertyList& values)
{
    bool applied = CKNetMember::SetProperties(values);
    for (const CKPropertyValue& value : values) {
        switch (value.m_id) {
        case ID_PROP_TIMING_KIND:
            m_timingKind = value.AsInt();
            break;
        case ID_PROP_TIMING_FIRST:
            m_firstParam = value.AsInt();
            break;
        case ID_PROP_TIMING_SECOND:
            m_secondParam = value.AsInt();
            break;
        case ID_PROP_COUNTER:
            m_counter = value.AsInt();
            break;
        default:
            continue;
        }
        applied = true;
    }
    return applied;
}

const Rect& CKTransition::GetBounds(Rect& out, bool withExtras)
{
    out = withExtras ? ExtendedBounds(GetBox()) : GetBox();
    return out;
}

bool CKTransition::HitTest(Point point) { return GetBox().Contains(point); }

bool CKTransition::IntersectsRect(const RECT& rect) { return !IntersectRECT(GetBox().ToRECT(), rect).IsEmpty(); }

bool CKTransition::Reset()
{
    // Only timing kind 0 takes its remaining time straight from the first parameter; for the other
    // kinds the old value stays.
    if (m_timingKind == 0)
        m_remaining = m_firstParam;
    m_counter = 0;
    m_enabled = false;
    m_timerRunning = false;
    return true;
}

// Index 0 is the name and 1 the first timing parameter. For other indexes the text is left as it
// was and the result is false.
bool CKTransition::GetLabelText(QString& text, int index)
{
    if (index == 0)
        text = m_name;
    else if (index == 1)
        text = QString::number(m_firstParam);
    else
        return false;
    return true;
}

void CKTransition::UpdateLabelPositions() { PlaceLabels(); }

// The ray from the centre towards `from` leaves the bar through its top or bottom edge when it
// is steeper than the bar's diagonal, else through its left or right edge.
void CKTransition::GetBorderPoint(Point from, Point& out)
{
    const Rect r = GetBox();
    // Converted through unsigned like the size in GetBox, so that both work with the same number.
    const float s = static_cast<float>(static_cast<uint32_t>(m_size));
    const float halfW = s * 0.5f;
    const float halfH = s / 6.0f;
    const float dx = static_cast<float>(from.x()) - static_cast<float>(m_center.x());
    const float dy = static_cast<float>(from.y()) - static_cast<float>(m_center.y());
    const float d = std::sqrt(dx * dx + dy * dy);
    if (d == 0.0f)
        return; // no direction: like a place, leave the point as it is
    if (halfW == 0.0f) {
        out = m_center; // a bar of size 0 is just its centre; the angles below would be 0 / 0
        return;
    }
    // The angle between the ray and the vertical: 0 is straight up or down, about 1.57 is level.
    // Rounding could push the quotient just above 1, where acos gives NaN, hence the limit.
    const float a = std::acos(std::min(1.0f, std::fabs(dy) / d));
    // The angle at which the ray passes through a corner, with 1.57 standing for a right angle.
    // The half height is a third of the half width, so this is about 1.25 for every size.
    const float limit = 1.57f - std::atan(halfH / halfW);
    if (a < limit) {
        // Sideways shift on the way to the top or bottom edge. For size 60 at (100,100) and a ray
        // towards (110,50), tan(a) is 0.2 and the half height 10, so the shift is about 2 and the
        // point lies on y 90, close to x 102.
        const float o = halfH * std::tan(a);
        const float left = static_cast<float>(r.x) + halfW;
        out.setY(dy < 0.0f ? r.y : static_cast<int>(int64_t(r.y) + r.height));
        out.setX(TruncateToInt(dx > 0.0f ? left + o : left - o));
    } else {
        // Here the angle is at least the limit, so its tangent is not 0. In the same bar a ray
        // towards (200,110) has a tangent of 10, which shifts the point about 3 down on the right
        // edge at x 130.
        const float o = halfW / std::tan(a);
        const float top = static_cast<float>(r.y) + halfH;
        out.setX(dx < 0.0f ? r.x : static_cast<int>(int64_t(r.x) + r.width));
        out.setY(TruncateToInt(dy > 0.0f ? top + o : top - o));
    }
}

void CKTransition::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        SerializeMemberPart(ar);
        // The counter stands between the two parameters; loading reads the values back in this
        // order.
        ar << int32_t(m_remaining) << int32_t(m_firstParam) << int32_t(m_counter) << int32_t(m_secondParam)
           << int32_t(m_timingKind);
        return;
    }
    // Cleared before the layout is chosen, so that both layouts start with the simulation state
    // off.
    m_enabled = false;
    m_timerRunning = false;
    // -1: read outside an object record, where no class record gave a schema; the current layout.
    const int schema = ar.GetObjectSchema();
    if (schema != kCurrentSchema && schema != -1) {
        SerializeLegacy(ar);
        return;
    }
    SerializeMemberPart(ar);
    int32_t remaining = 0, first = 0, counter = 0, second = 0, kind = 0;
    ar >> remaining >> first >> counter >> second >> kind;
    m_remaining = remaining;
    m_firstParam = first;
    m_counter = counter;
    m_secondParam = second;
    m_timingKind = kind;
}

// The first version stored the bounding corners instead of the centre, no name (names came from
// the name labels) and the timing kind as one byte.
void CKTransition::SerializeLegacy(CArchive& ar)
{
    int32_t size = 0, a = 0, b = 0, c = 0, d = 0, id = 0;
    int32_t remaining = 0, first = 0, counter = 0, second = 0;
    uint8_t kind = 0;
    ar >> size >> a >> b >> c >> d >> id >> remaining >> first >> counter >> second;
    // Skipped bytes have to be consumed exactly, here 10 and after the kind another 14, or the
    // kind and whatever follows the record would be read from the wrong position.
    ar.Skip(2 * 4 + 2);
    ar >> kind;
    ar.Skip(6 + 8);
    m_size = size;
    m_center = LegacyCenter(a, b, c, d);
    m_id = id;
    m_remaining = remaining;
    m_firstParam = first;
    m_counter = counter;
    m_secondParam = second;
    m_timingKind = kind;
}
