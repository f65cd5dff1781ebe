// Stacking order of the selected objects.
#include "view/CKArrangeTool.h"

#include "document/CTessellorDoc.h"
#include "view/CSelectTool.h"
#include "view/CTessellorView.h"

#include <iterator>

CKArrangeTool::CKArrangeTool(CTessellorView* view) : m_view(view) {}

void CKArrangeTool::Arrange(int id)
{
    CTessellorDoc* document = m_view->GetDocument();
    const DrawObjectList& selection = m_view->GetSelectTool()->GetSelection();
    auto& objects = document->m_objects;
    if (id < BringToFront || id > SendToBack || selection.empty() || objects.size() < 2)
        return;

    // Splicing moves list nodes without invalidating iterators, so the document's map from
    // object to list position stays valid throughout.
    Rect moved;
    auto moveOne = [&](CKDrawObject* object) {
        if (!document->Contains(object))
            return;
        auto it = document->PositionOf(object);
        switch (id) {
        case BringToFront:
            objects.splice(objects.end(), objects, it);
            break;
        case BringForward:
            if (auto next = std::next(it); next != objects.end())
                objects.splice(std::next(next), objects, it);
            break;
        case SendBackward:
            if (it != objects.begin())
                objects.splice(std::prev(it), objects, it);
            break;
        default:
            objects.splice(objects.begin(), objects, it);
            break;
        }
        Rect bounds;
        moved = moved.Union(object->GetBounds(bounds, true));
    };
    if (id == BringToFront || id == BringForward) {
        for (CKDrawObject* object : selection)
            moveOne(object);
    } else {
        for (auto it = selection.rbegin(); it != selection.rend(); ++it)
            moveOne(*it);
    }

    document->SetModifiedFlag(true);
    CKUpdateObject update(moved);
    document->UpdateAllViews(nullptr, CTessellorDoc::HintRedrawObject, &update);
}
