#include "model/CKLabel.h"

#include "model/CKLabelMember.h"
#include "model/DrawResources.h"
#include "model/SelectionStyle.h"
#include "model/CKTextMetrics.h"
#include "platform/CArchive.h"

#include <QPainter>

#include <cstdint>

TL_IMPLEMENT_SERIAL(CKLabel, CKDrawObject, 2, true)

namespace {

constexpr int kCurrentSchema = 2;

bool IsSlotIndex(int index) { return index == 0 || index == 1; }

} // namespace

CKLabel::CKLabel() = default;

// The index must be in place before SetOwner runs, because it selects the owner's slot. The box
// keeps its default 10 x 10 until UpdateSize is called.
CKLabel::CKLabel(CKLabelMember* owner, int index, bool shown) : m_visible(shown), m_index(index)
{
    SetOwner(owner);
}

// Attaching leaves the slot of an earlier owner as it was, so detach with null before moving a
// label to another member.
void CKLabel::SetOwner(CKLabelMember* member)
{
    if (member) {
        m_ownerId = member->GetID();
        // A loaded index can be any number. Outside 0 and 1 the label still gets its owner but no
        // slot, since a write to m_labels there would be out of bounds.
        if (IsSlotIndex(m_index))
            member->m_labels[m_index] = this;
        m_owner = member;
    } else if (m_owner) {
        // Takes the owner's current identifier before the pointer is dropped; afterwards it is the
        // only trace of the link.
        m_ownerId = m_owner->GetID();
        if (IsSlotIndex(m_index))
            m_owner->m_labels[m_index] = nullptr;
        m_owner = nullptr;
    }
}

void CKLabel::UpdateSize()
{
    QString text;
    if (!m_owner || !m_owner->GetLabelText(text, m_index) || text.isEmpty() || !CKTextMetrics::Available()) {
        m_rect.width = 0;
        m_rect.height = 0;
        return;
    }
    const DrawResources res;
    const QRectF measured = CKTextMetrics::BoundingRect(res.regularFont, text, Qt::AlignLeft | Qt::AlignTop);
    m_rect.width = static_cast<int>(measured.width() + 1.0);
    m_rect.height = static_cast<int>(measured.height() + 1.0);
}

void CKLabel::SetID(int id) { m_id = id; }

int CKLabel::GetID() const { return m_id; }

void CKLabel::Draw(QPainter& g, const DrawResources& res)
{
    QString text;
    if (!m_visible || !m_owner || !m_owner->GetLabelText(text, m_index))
        return;
    g.save();
    g.setFont(res.regularFont);
    g.setPen(QPen(res.blackBrush, 1));
    // The target rectangle has no extent and clipping is off, so the text runs from the top-left
    // corner and an outdated box size cannot cut it.
    g.drawText(QRectF(m_rect.x, m_rect.y, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text);
    g.restore();
}

void CKLabel::DrawSelection(QPainter& g, const SelectionStyle& style)
{
    if (m_visible)
        style.DrawOutline(g, m_rect);
}

const Rect& CKLabel::GetBounds(Rect& out, bool withExtras)
{
    out = withExtras ? m_rect.Inflated(5, 5) : m_rect;
    return out;
}

// Takes over the position alone; the size belongs to the text and comes from UpdateSize.
void CKLabel::SetPlacement(const Rect& rect)
{
    m_rect.x = rect.x;
    m_rect.y = rect.y;
}

bool CKLabel::HitTest(Point point) { return m_visible && m_rect.Contains(point); }

bool CKLabel::IntersectsRect(const RECT& rect)
{
    return m_visible && !IntersectRECT(m_rect.ToRECT(), rect).IsEmpty();
}

void CKLabel::GetTransformPoints(PointList& out) { out.assign(1, Point(m_rect.x, m_rect.y)); }

void CKLabel::SetTransformPoints(const PointList& points, const QTransform& matrix)
{
    if (points.empty())
        return;
    const Point moved = matrix.map(points.front());
    m_rect.x = moved.x();
    m_rect.y = moved.y();
}

void CKLabel::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        // The owner's identifier as it is now: a label outside the owner's two slots is not told
        // when the owner is renumbered. Without owner, the identifier it kept might name another
        // object once the file is read back and renumbered.
        ar << m_rect << int32_t(m_owner ? m_owner->GetID() : NoOwnerId) << int32_t(m_index) << m_visible;
        return;
    }
    // -1: read outside an object record, where no class record gave a schema; the current layout.
    const int schema = ar.GetObjectSchema();
    if (schema != kCurrentSchema && schema != -1) {
        SerializeLegacy(ar);
        return;
    }
    int32_t ownerId = 0;
    int32_t index = 0;
    ar >> m_rect >> ownerId >> index >> m_visible;
    m_ownerId = ownerId;
    m_index = index;
}

// The first version stored the text itself and the label's corners swapped (rows first). The
// name label's text is the only place where that version kept a member's name.
void CKLabel::SerializeLegacy(CArchive& ar)
{
    QString text;
    // a and c are the top and bottom, b and d the left and right. For a = 20, b = 100, c = 33, d =
    // 160 the box becomes x 100, y 20, width 160 - 100 + 4 = 64 and height 33 - 20 + 1 = 14.
    int32_t a = 0, b = 0, c = 0, d = 0, ownerId = 0, index = 0;
    bool shown = false;
    ar >> text >> a >> b >> c >> d >> ownerId >> index >> shown;
    ar.Skip(2);
    // Wider arithmetic: damaged corner values must not overflow.
    m_rect = Rect(b, a, ClampToInt(int64_t{d} - b + 4), ClampToInt(int64_t{c} - a + 1));
    m_ownerId = ownerId;
    m_index = index;
    m_visible = shown;
    if (index == 0 && ar.m_oldNames)
        (*ar.m_oldNames)[ownerId] = text;
}
