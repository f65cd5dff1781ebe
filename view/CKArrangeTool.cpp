// Stacking order of the selected objects.
#include "view/CKArrangeTool.h"

#include "document/CKEditScope.h"
#include "document/CTessellorDoc.h"
#include "view/CSelectTool.h"
#include "view/CTessellorView.h"
#include "view/ViewIds.h"

using namespace ViewIds;

// Turns an arrange command into one reordering of the selected objects in the document, wrapped in
// a named edit scope.
CKArrangeTool::CKArrangeTool(CTessellorView* view) : m_view(view) {}

void CKArrangeTool::Arrange(int id)
{
    CTessellorDoc* document = m_view->GetDocument();
    const DrawObjectList& selection = m_view->GetSelectTool()->GetSelection();
    // Returning before the scope is opened means that a command with nothing to reorder starts no
    // edit.
    if (id < ID_ARRANGE_TO_FRONT || id > ID_ARRANGE_TO_BACK || selection.empty() ||
        document->GetObjectList().size() < 2)
        return;

    // Both tables are indexed by the distance from ID_ARRANGE_TO_FRONT, so the four ids must be
    // consecutive and in this order.
    static const char* const names[] = {"Bring to Front", "Bring Forward", "Send Backward", "Send to Back"};
    static const CTessellorDoc::Order orders[] = {CTessellorDoc::Order::ToFront, CTessellorDoc::Order::Forward,
                                                  CTessellorDoc::Order::Backward, CTessellorDoc::Order::ToBack};
    CKEditScope edit(document, QString::fromLatin1(names[id - ID_ARRANGE_TO_FRONT]), {}, m_view);
    document->Reorder(selection, orders[id - ID_ARRANGE_TO_FRONT]);
}
