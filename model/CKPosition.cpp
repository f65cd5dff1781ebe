/*
 * Draws a place as a circle with its tokens, answers hit tests and property requests, and reads
 * and writes its records. GetBox turns centre and size into the square that drawing, hit testing
 * and bounds share, while GetBorderPoint works from the centre and size directly. The property
 * methods call CKNetMember first and then handle the token counts and the capacity themselves. The
 * current token count can change during painting, because the simulation's worker writes it. On
 * loading, the schema picks the record layout before anything else is read.
 */
#include "model/CKPosition.h"

#include "model/DrawResources.h"
#include "model/ModelIds.h"
#include "model/SelectionStyle.h"
#include "platform/CArchive.h"

#include <QPainter>

#include <climits>
#include <cmath>
#include <cstdint>

TL_IMPLEMENT_SERIAL(CKPosition, CKNetMember, 2, true)

namespace {

// Has to equal the schema given to TL_IMPLEMENT_SERIAL above. Serialize compares the archive's
// number with it, so raising only one of the two would send new records to SerializeLegacy.
constexpr int kCurrentSchema = 2;
constexpr uint32_t kOutlineColor = 0xFFA9A9A9;

// The size is used as an unsigned number in the geometry; a negative size therefore gives a
// huge, wrapped box rather than a mirrored one. The arithmetic stays unsigned so that it wraps.
int Offset(int base, uint32_t delta) { return static_cast<int>(static_cast<uint32_t>(base) - delta); }

} // namespace

Rect CKPosition::GetBox() const
{
    const uint32_t s = static_cast<uint32_t>(m_size);
    // Halving before doubling keeps the box symmetrical about the centre: size 25 gives a half of
    // 12 and a side of 24, from centre - 12 to centre + 12.
    const int even = static_cast<int>(s / 2 * 2);
    return Rect(Offset(m_center.x(), s / 2), Offset(m_center.y(), s / 2), even, even);
}

void CKPosition::Draw(QPainter& g, const DrawResources& res)
{
    const Rect box = GetBox();
    g.save();
    g.setPen(MakePen(kOutlineColor, 2));
    g.setBrush(Qt::white);
    g.drawEllipse(box.ToQRectF());
    DrawTokens(g, res, box);
    g.restore();
}

void CKPosition::DrawTokens(QPainter& g, const DrawResources& res, const Rect& box) const
{
    // Read once, since the worker may change the count meanwhile; the pattern chosen and the
    // number printed then come from the same value.
    const int tokens = m_tokens;
    const uint32_t count = static_cast<uint32_t>(tokens); // negative counts show as a number
    if (count == 0)
        return;
    // Wider arithmetic: a damaged size or centre far off the sheet must not overflow.
    const int64_t s = static_cast<uint32_t>(m_size);
    const int64_t cx = m_center.x();
    const int64_t cy = m_center.y();
    auto dot = [&](int64_t x, int64_t y, int64_t diameter) {
        g.drawEllipse(QRectF(qreal(x), qreal(y), qreal(diameter), qreal(diameter)));
    };
    g.setPen(Qt::NoPen);
    g.setBrush(res.tokenBrush);
    if (count == 1) {
        const int64_t q = s / 4;
        dot(cx - q, cy - q, 2 * q);
    } else if (count == 2 || count == 3) {
        // With size 25, g6 is 4 and f is 5: two dots 8 across start at cx - 9 and cx + 1. A pair
        // is centred vertically; for three the row moves down to start at cy, and the third dot
        // sits above it from cy - 8.
        const int64_t g6 = s / 6;
        const int64_t f = s / 5;
        const int64_t y = count == 2 ? cy - g6 : cy;
        dot(cx - f - g6, y, 2 * g6);
        dot(cx - f - g6 + 2 * f, y, 2 * g6);
        if (count == 3)
            dot(cx - g6, cy - s / 3, 2 * g6);
    } else if (count == 4) {
        // With size 25, h is 3, a is 4 and t is 8: dots 6 across start at cx - 7 and cx + 1, in
        // rows starting at cy - 7 and cy + 1.
        const int64_t h = s / 7;
        const int64_t a = s / 6;
        const int64_t t = s / 3;
        const int64_t left = cx - a - h;
        const int64_t bottom = cy + a - h;
        dot(left, bottom, 2 * h);
        dot(left + t, bottom, 2 * h);
        dot(left + t, bottom - t, 2 * h);
        dot(left, bottom - t, 2 * h);
    } else {
        g.setFont(res.boldFont);
        g.setPen(QPen(res.tokenBrush, 1));
        // Prints the signed value, so a count of -1 shows as "-1" although its unsigned form led
        // to this branch.
        g.drawText(box.ToQRectF(), QString::number(tokens), res.centredFormat);
    }
}

void CKPosition::DrawSelection(QPainter& g, const SelectionStyle& style)
{
    g.save();
    g.setPen(style.solidOutlinePen);
    g.setBrush(Qt::NoBrush);
    g.drawEllipse(GetBox().ToQRectF());
    g.restore();
}

bool CKPosition::GetProperties(PropertyList& values)
{
    bool applied = CKNetMember::GetProperties(values);
    for (CKPropertyValue& value : values) {
        switch (value.m_id) {
        case ID_PROP_TOKENS:
            // The unchecked setter makes no mixed comparison: when several places fill one list,
            // the number of the last one stands.
            value.SetIntUnchecked(m_tokens);
            break;
        case ID_PROP_INITIAL_TOKENS:
            value.SetIntUnchecked(m_initialTokens);
            break;
        case ID_PROP_CAPACITY:
            value.SetIntUnchecked(m_capacity);
            break;
        default:
            // Goes on with the next value of the loop, skipping the line that marks the list as
            // applied.
            continue;
        }
        applied = true;
    }
    return applied;
}

bool CKPosition::SetProperties(const PropertyList& values)
{
    bool applied = CKNetMember::SetProperties(values);
    for (const CKPropertyValue& value : values) {
        switch (value.m_id) {
        case ID_PROP_TOKENS:
            m_tokens = value.AsInt(0, INT_MAX);
            break;
        case ID_PROP_INITIAL_TOKENS:
            m_initialTokens = value.AsInt(0, INT_MAX);
            // A new initial count also becomes the current one. If a list holds both identifiers,
            // the later entry therefore decides m_tokens.
            m_tokens = m_initialTokens;
            break;
        case ID_PROP_CAPACITY:
            m_capacity = value.AsInt(MinCapacity, INT_MAX);
            break;
        default:
            continue;
        }
        applied = true;
    }
    return applied;
}

const Rect& CKPosition::GetBounds(Rect& out, bool withExtras)
{
    out = withExtras ? ExtendedBounds(GetBox()) : GetBox();
    return out;
}

// Tests the whole square, so its corners outside the circle hit too; IntersectsRect works with the
// same square.
bool CKPosition::HitTest(Point point) { return GetBox().Contains(point); }

bool CKPosition::IntersectsRect(const RECT& rect) { return !IntersectRECT(GetBox().ToRECT(), rect).IsEmpty(); }

bool CKPosition::Reset()
{
    m_tokens = m_initialTokens;
    m_counter = 0;
    return true;
}

bool CKPosition::GetLabelText(QString& text, int index)
{
    if (index == 0)
        text = m_name;
    else if (index == 1)
        text = QString::number(m_capacity);
    else
        return false;
    return true;
}

void CKPosition::UpdateLabelPositions() { PlaceLabels(); }

void CKPosition::GetBorderPoint(Point from, Point& out)
{
    const uint32_t s = static_cast<uint32_t>(m_size);
    const int half = static_cast<int>(s / 2);
    const int cx = m_center.x();
    const int cy = m_center.y();
    // Sums wrap like the box's own arithmetic instead of overflowing.
    auto along = [](int base, int delta) { return static_cast<int>(int64_t(base) + delta); };
    const float r = static_cast<float>(s) * 0.5f;
    const float dx = static_cast<float>(from.x()) - static_cast<float>(cx);
    const float dy = static_cast<float>(from.y()) - static_cast<float>(cy);
    if (dx == 0.0f) {
        if (dy > 0.0f)
            out = Point(cx, along(cy, half));
        else if (dy < 0.0f)
            out = Point(cx, along(cy, -half));
        // When from is the centre itself, neither branch ran and out keeps the value the caller
        // gave it.
        return;
    }
    if (dy == 0.0f) {
        out = Point(along(cx, dx > 0.0f ? half : -half), cy);
        return;
    }
    // Intersects the line towards from with the circle: ox = r / sqrt(k² + 1), and oy follows from
    // Pythagoras. For size 25 and an offset of (30, 40), r is 12.5 and the border offset about
    // (7.5, 10). copysign restores the quadrant, which the squares lose.
    const float k = dy / dx;
    const float ox = std::copysign(r / std::sqrt(k * k + 1.0f), dx);
    // Rounding can make ox * ox slightly larger than r * r; the lower limit of 0 keeps the square
    // root from giving NaN.
    const float oy = std::copysign(std::sqrt(std::max(0.0f, r * r - ox * ox)), dy);
    out = Point(TruncateToInt(static_cast<float>(cx) + ox), TruncateToInt(static_cast<float>(cy) + oy));
}

void CKPosition::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        SerializeMemberPart(ar);
        ar << int32_t(m_tokens) << int32_t(m_capacity) << int32_t(m_initialTokens) << int32_t(m_counter);
        return;
    }
    // -1: read outside an object record, where no class record gave a schema; the current layout.
    const int schema = ar.GetObjectSchema();
    if (schema != kCurrentSchema && schema != -1) {
        SerializeLegacy(ar);
        return;
    }
    SerializeMemberPart(ar);
    int32_t tokens = 0, capacity = 0, initial = 0, counter = 0;
    ar >> tokens >> capacity >> initial >> counter;
    m_tokens = tokens;
    m_capacity = capacity;
    m_initialTokens = initial;
    m_counter = counter;
}

// The first version stored the bounding corners instead of the centre and no name (names came
// from the name labels).
void CKPosition::SerializeLegacy(CArchive& ar)
{
    int32_t tokens = 0, capacity = 0, initial = 0, counter = 0;
    int32_t a = 0, b = 0, c = 0, d = 0, size = 0, id = 0;
    // The counts come first here, whereas the current layout begins with the member part, so the
    // two layouts cannot share their opening reads.
    ar >> tokens >> capacity >> initial >> counter >> a >> b >> c >> d >> size >> id;
    ar.Skip(4 + 7 + 8);
    m_tokens = tokens;
    m_capacity = capacity;
    m_initialTokens = initial;
    m_counter = counter;
    m_center = LegacyCenter(a, b, c, d);
    m_size = size;
    // Assigned directly rather than through SetID, so loading hands nothing on to arcs or labels.
    m_id = id;
}
