// Creation of the plain drawing shapes by press and drag.
#include "view/CShapeTool.h"

#include "model/CKRibbonValues.h"
#include "document/CKEditScope.h"
#include "document/CTessellorDoc.h"
#include "model/CKPoly.h"
#include "model/CKText.h"
#include "view/CSelectTool.h"
#include "view/CTessellorView.h"
#include "view/ViewIds.h"


namespace {

Rect BoundsOf(CKDrawObject* object)
{
    Rect bounds;
    object->GetBounds(bounds, true);
    return bounds;
}

} // namespace

CShapeTool::CShapeTool(CTessellorView* view) : CTracker(view) {}

QString CShapeTool::StepName(int toolId)
{
    switch (toolId) {
    case ViewIds::ID_TOOL_RECTANGLE: return QStringLiteral("Create Rectangle");
    case ViewIds::ID_TOOL_ROUNDRECT: return QStringLiteral("Create Rounded Rectangle");
    case ViewIds::ID_TOOL_ELLIPSE: return QStringLiteral("Create Ellipse");
    case ViewIds::ID_TOOL_LINE: return QStringLiteral("Create Line");
    case ViewIds::ID_TOOL_POLYGON: return QStringLiteral("Create Polygon");
    case ViewIds::ID_TOOL_TEXT: return QStringLiteral("Create Text");
    default: return QStringLiteral("Create");
    }
}

// Rectangle, rounded rectangle and ellipse share one class told apart by its kind; line and
// polygon share one told apart by a flag. The caller owns the result until the document takes it,
// and null lets OnLButtonDown stop before a step is opened.
CKDrawObject* CShapeTool::CreateShape(int toolId, Point point)
{
    switch (toolId) {
    case ViewIds::ID_TOOL_RECTANGLE:
        return new CKRect(point, CKRect::Rectangle);
    case ViewIds::ID_TOOL_ROUNDRECT:
        return new CKRect(point, CKRect::RoundRectangle);
    case ViewIds::ID_TOOL_ELLIPSE:
        return new CKRect(point, CKRect::Ellipse);
    case ViewIds::ID_TOOL_LINE:
        return new CKPoly(point, false);
    case ViewIds::ID_TOOL_POLYGON:
        return new CKPoly(point, true);
    case ViewIds::ID_TOOL_TEXT:
        return new CKText(point);
    default:
        return nullptr;
    }
}

void CShapeTool::OnLButtonDown(int keyFlags, QPoint clientPoint)
{
    Point point = clientPoint;
    m_view->ClientToLogical(point);
    CSelectTool* select = m_view->GetSelectTool();
    // Tested before the simulation check and before the current tool is used, so that a press on
    // what is already selected works on it instead of drawing a new shape over it.
    if (PressIsOnSelection(point)) {
        select->OnLButtonDown(keyFlags, clientPoint);
        return;
    }
    // The net must not change under a running simulation.
    if (m_view->IsSimulationOn())
        return;
    CTessellorDoc* document = GetDocument();
    document->SnapToGrid(point);
    m_object = CreateShape(m_view->GetCurrentTool(), point);
    if (!m_object)
        return;
    // The new shape and its first drag are one step.
    m_edit.emplace(document, StepName(m_view->GetCurrentTool()), DrawObjectList{}, m_view);
    // The step must be open before the shape is added, and the document must hold the shape before
    // it is selected.
    document->AddObjects({m_object}, GetSender());
    select->Select(m_object);
    if (CKRibbonValues* ribbon = CKRibbonValues::Instance())
        ribbon->ActivateContextCategory(ViewIds::ID_CONTEXT_SHAPE_TOOLS);

    m_pressPoint = point;
    // A result other than Continue means that the gesture is over by the time Track returns, so it
    // is finished here; otherwise OnEndTrack finishes it later.
    if (const int result = Track(keyFlags, point, true); result != Continue)
        FinishShape(result);
}

int CShapeTool::OnEndTrack(int result)
{
    FinishShape(result);
    return result;
}

void CShapeTool::FinishShape(int result)
{
    CTessellorDoc* document = GetDocument();
    // The gesture may have been abandoned with the document's contents, or the shape deleted
    // while it was dragged: then there is nothing left to finish.
    if (m_object && document->Contains(m_object)) {
        // A click has no drag to give the shape a size. The geometry is set after the last
        // OnUpdate, so no view is passed as sender; after a drag this view has already invalidated
        // the shape.
        if (result == Clicked) {
            m_object->SetDefaultGeometry();
            document->UpdateAllViews(nullptr, CTessellorDoc::HintRedrawObject, m_object);
        } else {
            document->UpdateAllViews(GetSender(), CTessellorDoc::HintRedrawObject, m_object);
        }
    }
    m_object = nullptr;
    // Closed last, so that the default geometry is still part of the creation step.
    m_edit.reset();
}

void CShapeTool::AbandonGesture()
{
    if (!IsTracking())
        return;
    // Cleared before the base class runs: a FinishShape reached from there finds no shape and
    // merely closes the step.
    m_object = nullptr;
    CTracker::AbandonGesture();
}

void CShapeTool::OnUpdate(QPainter*, int flags)
{
    if (!m_object || !(flags & UpdateDraw))
        return;
    // The old bounds are taken before the handle moves, since a shrinking shape uncovers area
    // outside its new bounds.
    const Rect before = BoundsOf(m_object);
    InvalidateLogical(before);
    m_object->MoveHandle(m_currentPoint, 0);
    InvalidateLogical(before.Union(BoundsOf(m_object)));

    PropertyList size{CKPropertyValue(ID_PROP_CX), CKPropertyValue(ID_PROP_CY)};
    CKRibbonValues* ribbon = CKRibbonValues::Instance();
    if (ribbon && m_object->GetProperties(size))
        ribbon->SetRibbonValues(size);
}
