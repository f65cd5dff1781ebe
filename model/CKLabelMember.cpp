#include "model/CKLabelMember.h"

#include "model/CKLabel.h"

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
        out = out.Union(label->GetBounds(bounds, true));
    }
    return out;
}
