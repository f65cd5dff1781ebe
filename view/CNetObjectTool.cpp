// Creation of places, transitions and arcs.
#include "view/CNetObjectTool.h"

#include "document/CKEditScope.h"
#include "document/CTessellorDoc.h"
#include "model/CKRibbonValues.h"
#include "model/CKConnector.h"
#include "model/CKLabel.h"
#include "model/CKPosition.h"
#include "model/CKTransition.h"
#include "view/CSelectTool.h"
#include "view/CTessellorView.h"
#include "view/ViewIds.h"

#include <memory>

namespace {

// Returned by value, so a caller can keep the bounds from before a change and join them with those
// after it.
Rect BoundsOf(CKDrawObject* object)
{
    Rect bounds;
    object->GetBounds(bounds, true);
    return bounds;
}

// Label 0 (the name) and label 1 (the property) of a new member, placed around it.
std::vector<CKDrawObject*> WithLabels(CKDrawObject* object, CKLabelMember* member, bool nameShown)
{
    // The name label is shown for a place or a transition and hidden for an arc; the property
    // label starts hidden for all three.
    auto* name = new CKLabel(member, 0, nameShown);
    auto* property = new CKLabel(member, 1, false);
    member->UpdateLabelSizes();
    member->UpdateLabelPositions();
    // The object goes last because the callers pick it out again with objects.back().
    return {name, property, object};
}

} // namespace

CNetObjectTool::CNetObjectTool(CTessellorView* view) : CTracker(view) {}

// A place or a transition is finished before this returns. An arc may still be in its drag:
// m_object and m_edit then stay set until OnEndTrack calls FinishObject.
void CNetObjectTool::OnLButtonDown(int keyFlags, QPoint clientPoint)
{
    Point point = clientPoint;
    m_view->ClientToLogical(point);
    CSelectTool* select = m_view->GetSelectTool();
    // Tested before the simulation check, so a press on the selection reaches the select tool in
    // either state. It is handed the client point, since it takes client pixels.
    if (PressIsOnSelection(point)) {
        select->OnLButtonDown(keyFlags, clientPoint);
        return;
    }
    // The net must not change under a running simulation.
    if (m_view->IsSimulationOn())
        return;
    const int tool = m_view->GetCurrentTool();
    CTessellorDoc* document = GetDocument();
    // The new object with its labels, its name's number and, for an arc, its drag are one step.
    m_edit.emplace(document,
                   tool == ViewIds::ID_TOOL_ARC          ? QStringLiteral("Create Arc")
                       : tool == ViewIds::ID_TOOL_TRANSITION ? QStringLiteral("Create Transition")
                                                             : QStringLiteral("Create Place"),
                   DrawObjectList{}, m_view);
    std::vector<CKDrawObject*> objects =
        tool == ViewIds::ID_TOOL_ARC ? CreateArc(point) : CreateMember(tool, point);
    // CreateMember returns an empty list for a tool that makes neither a place nor a transition;
    // the step opened above is closed again with nothing added.
    if (objects.empty()) {
        m_edit.reset();
        return;
    }

    document->AddObjects(objects, GetSender());
    m_object = objects.back();
    select->Select(m_object);
    // This is the unsnapped point: CreateMember snaps only its own copy.
    m_pressPoint = point;
    if (CKRibbonValues* ribbon = CKRibbonValues::Instance())
        ribbon->ActivateContextCategory(ViewIds::ID_CONTEXT_NET_OBJECT_TOOLS);
    // A place or a transition is made by the press alone; an arc is dragged to its end.
    const int result = dynamic_cast<CKConnector*>(m_object) ? Track(keyFlags, m_pressPoint, false) : Aborted;
    // Aborted discards nothing for a place or a transition. It merely differs from Continue, so
    // that FinishObject runs at once and closes the step.
    if (result != Continue)
        FinishObject(result);
}

// Unlike a press, this holds its edit scope in a local variable, so the step closes on each return
// after it was opened, and m_object is not involved.
CKDrawObject* CNetObjectTool::CreateMemberAt(int toolId, Point point)
{
    if (m_view->IsSimulationOn() || IsTracking())
        return nullptr;
    CTessellorDoc* document = GetDocument();
    CKEditScope edit(document,
                     toolId == ViewIds::ID_TOOL_TRANSITION ? QStringLiteral("Create Transition")
                                                           : QStringLiteral("Create Place"),
                     DrawObjectList{}, m_view);
    std::vector<CKDrawObject*> objects = CreateMember(toolId, point);
    if (objects.empty())
        return nullptr;
    document->AddObjects(objects, GetSender());
    CKDrawObject* member = objects.back();
    m_view->GetSelectTool()->SelectList({member});
    document->UpdateAllViews(nullptr, CTessellorDoc::HintRedrawObject, member);
    return member;
}

CKConnector* CNetObjectTool::CreateArcBetween(CKNetMember* source, CKNetMember* target)
{
    CTessellorDoc* document = GetDocument();
    // The null tests come before Contains, and a refusal here happens before an arc is built or a
    // step opened.
    if (m_view->IsSimulationOn() || IsTracking() || !source || !target || !document->Contains(source) ||
        !document->Contains(target))
        return nullptr;
    // The connection rule asks the arc: it is tried from its source before it joins the net.
    auto arc = std::make_unique<CKConnector>(source->m_center);
    // Handle 1 is the source end and this is the target end: an arc with two points gives 2 * 2 -
    // 1 = 3.
    const int endHandle = 2 * static_cast<int>(arc->m_points.size()) - 1;
    bool allowed = document->CanConnect(arc.get(), source, 1);
    arc->SetSource(source, true);
    // The target is tried only if the source was accepted, and with the source already attached,
    // so that the rule can judge the pair.
    allowed = allowed && document->CanConnect(arc.get(), target, endHandle);
    if (!allowed) {
        // The refused arc lets go of its source before the unique_ptr deletes it on return.
        arc->SetSource(nullptr, true);
        return nullptr;
    }
    // Opened only after both ends were accepted, so a refused arc neither opens a step nor asks
    // for a new name.
    CKEditScope edit(document, QStringLiteral("Create Arc"), DrawObjectList{}, m_view);
    arc->m_name = document->NewArcName();
    arc->SetTarget(target, true);
    std::vector<CKDrawObject*> objects = WithLabels(arc.get(), arc.get(), false);
    arc->SetDefaultGeometry();
    arc->UpdateEnds();
    // The unique_ptr must give the arc up here, or it would delete it on return while the document
    // still holds it.
    CKConnector* added = arc.release();
    document->AddObjects(objects, GetSender());
    m_view->GetSelectTool()->SelectList({added});
    document->UpdateAllViews(nullptr, CTessellorDoc::HintRedrawObject, added);
    return added;
}

int CNetObjectTool::OnEndTrack(int result)
{
    FinishObject(result);
    return result;
}

void CNetObjectTool::FinishObject(int result)
{
    CTessellorDoc* document = GetDocument();
    // The gesture may have been abandoned with the document's contents, or the arc deleted
    // while it was dragged: then there is nothing left to show.
    auto* arc = dynamic_cast<CKConnector*>(m_object);
    if (arc && document->Contains(arc)) {
        const Rect before = BoundsOf(arc);
        // Only a click replaces the course; after a drag the arc keeps the shape its last update
        // gave it.
        if (result == Clicked) {
            arc->SetDefaultGeometry();
            document->UpdateAllViews(nullptr, CTessellorDoc::HintRedrawObject, arc);
        } else {
            document->UpdateAllViews(GetSender(), CTessellorDoc::HintRedrawObject, arc);
        }
        arc->UpdateEnds();
        InvalidateLogical(before.Union(BoundsOf(arc)));
    }
    if (m_object && document->Contains(m_object))
        document->UpdateAllViews(nullptr, CTessellorDoc::HintRedrawObject, m_object);
    m_object = nullptr;
    // Closed last, so that the changes made to the arc above still belong to its creation step.
    m_edit.reset();
}

void CNetObjectTool::AbandonGesture()
{
    if (!IsTracking())
        return;
    // Cleared first: should the base call lead to FinishObject, that finds no object to touch and
    // only closes the step.
    m_object = nullptr;
    CTracker::AbandonGesture();
}

std::vector<CKDrawObject*> CNetObjectTool::CreateMember(int toolId, Point point)
{
    CTessellorDoc* document = GetDocument();
    CKNetMember* member = nullptr;
    if (toolId == ViewIds::ID_TOOL_POSITION) {
        member = new CKPosition;
        member->m_name = document->NewPlaceName();
    } else if (toolId == ViewIds::ID_TOOL_TRANSITION) {
        member = new CKTransition;
        member->m_name = document->NewTransitionName();
    } else {
        return {};
    }
    // The centre must be set before WithLabels runs, because the labels are positioned around the
    // member.
    document->SnapToGrid(point);
    member->m_center = point;
    return WithLabels(member, member, true);
}

std::vector<CKDrawObject*> CNetObjectTool::CreateArc(Point point)
{
    CTessellorDoc* document = GetDocument();
    auto* arc = new CKConnector(point);
    arc->m_name = document->NewArcName();
    std::vector<CKDrawObject*> objects = WithLabels(arc, arc, false);
    CKNetMember* member = document->NetMemberAt(point);
    // A press on empty ground, or on a member the rule refuses, still yields an arc; it then
    // starts at the press point without a source.
    if (member && document->CanConnect(arc, member, 1)) {
        arc->SetSource(member, true);
        arc->UpdateEnds();
    }
    return objects;
}

void CNetObjectTool::OnUpdate(QPainter*, int)
{
    auto* arc = dynamic_cast<CKConnector*>(m_object);
    if (!arc)
        return;
    CTessellorDoc* document = GetDocument();
    const Rect before = BoundsOf(arc);
    const int endHandle = 2 * static_cast<int>(arc->m_points.size()) - 1;
    CKNetMember* member = document->NetMemberAt(m_currentPoint);
    // Asked anew on each update, so the target stays provisional: it follows the pointer from
    // member to member until the drag ends.
    if (member && document->CanConnect(arc, member, endHandle)) {
        arc->SetTarget(member, true);
        arc->UpdateEnds();
    } else {
        // Detached before the handle moves, so that the end follows the pointer instead of staying
        // on the member it has left.
        arc->SetTarget(nullptr, true);
        arc->MoveHandle(m_currentPoint, 0);
    }
    InvalidateLogical(before.Union(BoundsOf(arc)));
}
