// Stacking order of the selected objects.
#include "view/CKArrangeTool.h"

#include "document/CTessellorDoc.h"
#include "view/CSelectTool.h"
#include "view/CTessellorView.h"
#include "view/ViewIds.h"

#include <iterator>

using namespace ViewIds;

CKArrangeTool::CKArrangeTool(CTessellorView* view) : m_view(view) {}

void CKArrangeTool::Arrange(int id)
{
    CTessellorDoc* document = m_view->GetDocument();
    const DrawObjectList& selection = m_view->GetSelectTool()->GetSelection();
    auto& objects = document->m_objects;
    if (id < ID_ARRANGE_TO_FRONT || id > ID_ARRANGE_TO_BACK || selection.empty() || objects.size() < 2)
        return;

    static const char* const names[] = {"Bring to Front", "Bring Forward", "Send Backward", "Send to Back"};
    document->BeginEdit(QString::fromLatin1(names[id - ID_ARRANGE_TO_FRONT]), {}, m_view);
    document->NoteReorder(selection);
    // Splicing moves list nodes without invalidating iterators, so the document's map from
    // object to list position stays valid throughout.
    Rect moved;
    auto moveOne = [&](CKDrawObject* object) {
        if (!document->Contains(object))
            return;
        auto it = document->PositionOf(object);
        switch (id) {
        case ID_ARRANGE_TO_FRONT:
            objects.splice(objects.end(), objects, it);
            break;
        case ID_ARRANGE_FORWARD:
            if (auto next = std::next(it); next != objects.end())
                objects.splice(std::next(next), objects, it);
            break;
        case ID_ARRANGE_BACKWARD:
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
    if (id == ID_ARRANGE_TO_FRONT || id == ID_ARRANGE_FORWARD) {
        for (CKDrawObject* object : selection)
            moveOne(object);
    } else {
        for (auto it = selection.rbegin(); it != selection.rend(); ++it)
            moveOne(*it);
    }

    document->SetModifiedFlag(true);
    CKUpdateObject update(moved);
    document->UpdateAllViews(nullptr, CTessellorDoc::HintRedrawObject, &update);
    document->EndEdit();
}
