/*
 * Works on the two label slots of a member, either of which may be null. The slots are filled and
 * emptied by CKLabel::SetOwner, and the methods here pass over an empty one.
 */
#include "model/CKLabelMember.h"

#include "model/CKLabel.h"
#include "model/ModelIds.h"

void CKLabelMember::UpdateLabelSizes()
{
    for (CKLabel* label : m_labels)
        if (label)
            label->UpdateSize();
}

Rect& CKLabelMember::GetLabelsBounds(Rect& out)
{
    out = Rect();
    for (CKLabel* label : m_labels) {
        if (!label)
            continue;
        Rect bounds;
        // Hidden labels count too, because CKLabel::GetBounds does not look at visibility.
        out = out.Union(label->GetBounds(bounds, true));
    }
    return out;
}

namespace {

// The label a "label shown" toggle controls, or null when the toggle does not apply.
CKLabel* ShownToggleTarget(const std::array<CKLabel*, 2>& labels, int id)
{
    if (id == ID_PROP_NAME_LABEL)
        return labels[0];
    if (id == ID_PROP_VALUE_LABEL && labels[0])
        return labels[1];
    return nullptr;
}

} // namespace

bool CKLabelMember::GetLabelShown(CKPropertyValue& value) const
{
    CKLabel* label = ShownToggleTarget(m_labels, value.m_id);
    if (!label)
        return false;
    value.SetBoolChecked(label->m_visible);
    return true;
}

bool CKLabelMember::SetLabelShown(const CKPropertyValue& value)
{
    CKLabel* label = ShownToggleTarget(m_labels, value.m_id);
    if (!label)
        return false;
    // Changes just the flag; size and position stay, so a label shown again reappears where it
    // was.
    label->m_visible = value.AsBool();
    return true;
}
