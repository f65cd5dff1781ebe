// Selection, selection gestures and the operations on the selected objects.
#include "view/CSelectTool.h"

#include "model/CKRibbonValues.h"
#include "document/CKEditScope.h"
#include "document/CTessellorDoc.h"
#include "model/CKConnector.h"
#include "model/CKLabel.h"
#include "model/CKNetMember.h"
#include "model/CKPoly.h"
#include "model/CKRect.h"
#include "model/ModelIds.h"
#include "model/SelectionStyle.h"
#include "view/CInplaceEdit.h"
#include "view/CTessellorView.h"
#include "view/ViewIds.h"

#include <QPainter>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

namespace {

using namespace ViewIds;

// The fields a drag can alter, sent to the ribbon by UpdatePositionFields without collecting the
// whole property range.
constexpr int PositionIds[] = {ID_PROP_X, ID_PROP_Y, ID_PROP_CX, ID_PROP_CY};

// Repaint areas ask for the extras so that they cover what is drawn beyond the object itself; the
// selection frame is built without them.
Rect BoundsOf(CKDrawObject* object, bool withExtras)
{
    Rect bounds;
    object->GetBounds(bounds, withExtras);
    return bounds;
}

bool IsLabel(const CKDrawObject* object)
{
    return object->IsKindOf(RUNTIME_CLASS(CKLabel));
}

void PushToRibbon(const PropertyList& values)
{
    if (CKRibbonValues* ribbon = CKRibbonValues::Instance())
        ribbon->SetRibbonValues(values);
}

// The name of the undo step that applying a property makes.
QString PropertyStepName(int id)
{
    struct Name { int id; const char* text; };
    static constexpr Name names[] = {
        {ID_PROP_TOKENS, "Tokens"},           {ID_PROP_INITIAL_TOKENS, "Initial Tokens"},
        {ID_PROP_CAPACITY, "Capacity"},       {ID_PROP_LINE_COLOR, "Line Color"},
        {ID_PROP_FILL_COLOR, "Fill Color"},   {ID_PROP_LINE_WIDTH, "Line Width"},
        {ID_PROP_SIZE, "Size"},               {ID_PROP_BACK_COLOR, "Back Color"},
        {ID_PROP_FILL_STYLE, "Fill Style"},   {ID_PROP_FONT_NAME, "Font"},
        {ID_PROP_FONT_SIZE, "Font Size"},     {ID_PROP_TEXT_COLOR, "Text Color"},
        {ID_PROP_TIMING_KIND, "Timing"},      {ID_PROP_TIMING_FIRST, "Timing"},
        {ID_PROP_TIMING_SECOND, "Timing"},    {ID_PROP_COUNTER, "Counter"},
        {ID_PROP_X, "Move"},                  {ID_PROP_Y, "Move"},
        {ID_PROP_CX, "Resize"},               {ID_PROP_CY, "Resize"},
        {ID_PROP_ARC_WEIGHT, "Weight"},       {ID_PROP_ARC_KIND, "Arc Kind"},
        {ID_PROP_DASH_STYLE, "Dash Style"},   {ID_PROP_NAME, "Rename"},
        {ID_PROP_NO_LINE, "No Line"},         {ID_PROP_BOLD, "Bold"},
        {ID_PROP_ITALIC, "Italic"},           {ID_PROP_UNDERLINE, "Underline"},
        {ID_PROP_STRIKEOUT, "Strikeout"},     {ID_PROP_AUTO_SIZE, "Auto Size"},
        {ID_PROP_ALIGN_NEAR, "Alignment"},    {ID_PROP_ALIGN_CENTER, "Alignment"},
        {ID_PROP_ALIGN_FAR, "Alignment"},     {ID_PROP_VALIGN_NEAR, "Alignment"},
        {ID_PROP_VALIGN_CENTER, "Alignment"}, {ID_PROP_VALIGN_FAR, "Alignment"},
        {ID_PROP_FONT_GROW, "Font Size"},     {ID_PROP_FONT_SHRINK, "Font Size"},
        {ID_PROP_CLOSED, "Closed Figure"},    {ID_PROP_NAME_LABEL, "Name Label"},
        {ID_PROP_VALUE_LABEL, "Value Label"},
    };
    // Text is handled apart from the table, and an id found in neither place still gets a usable
    // name from the last return.
    if (id == ID_PROP_TEXT)
        return QStringLiteral("Edit Text");
    for (const Name& name : names)
        if (name.id == id)
            return QString::fromLatin1(name.text);
    return QStringLiteral("Property");
}

} // namespace

CSelectTool::CSelectTool(CTessellorView* view) : CTracker(view) {}

// The document keeps a pointer to this tool as a listener, so the tool has to leave it before it
// goes. The registered document must still exist at that point.
CSelectTool::~CSelectTool()
{
    Unregister();
}

void CSelectTool::Register(CTessellorDoc* document)
{
    // Registering the same document again would add the listener a second time. A null document
    // just ends the current registration.
    if (document == m_registeredDocument)
        return;
    Unregister();
    m_registeredDocument = document;
    if (document)
        document->AddEditorListener(this);
}

void CSelectTool::Unregister()
{
    if (m_registeredDocument)
        m_registeredDocument->RemoveEditorListener(this);
    m_registeredDocument = nullptr;
}

void CSelectTool::InvalidateLogicalRect(const Rect& rect) const
{
    m_view->InvalidateLogicalRect(rect);
}

void CSelectTool::ClearPreview() const
{
    m_view->ClearPreviewStore();
}

// Labels can be picked only while the document's settings show them, so a click or band cannot
// select something the user does not see.
bool CSelectTool::IsSelectable(CKDrawObject* object) const
{
    return !IsLabel(object) || GetDocument()->Settings().showLabels;
}

Rect CSelectTool::SelectionBounds(bool withExtras) const
{
    Rect bounds;
    for (CKDrawObject* object : m_selection)
        bounds = bounds.Union(BoundsOf(object, withExtras));
    return bounds;
}

// ---- press and gestures ------------------------------------------------------------------------

void CSelectTool::OnLButtonDown(int keyFlags, QPoint clientPoint)
{
    // Band is the starting assumption; ChooseMode replaces it when the press hits the selection.
    // During simulation ChooseMode is not called, so a press there only clears the selection.
    m_mode = ModeBand;
    m_handle = 0;
    m_candidates.clear();
    Point point = clientPoint;
    m_view->ClientToLogical(point);
    m_pressPoint = point;

    // Everything the gesture changes is one step. A press that only selects touches nothing and
    // leaves no step behind.
    CTessellorDoc* document = GetDocument();
    const bool editing = !m_view->IsSimulationOn();
    m_pointInserted = false;
    if (editing) {
        // The step is opened before ChooseMode because that may already insert a point. It starts
        // without a name, which follows once the mode is known.
        m_edit.emplace(document, QString(), DrawObjectList{}, m_view);
        ChooseMode(point);
        if (m_mode != ModeBand) {
            // The objects are handed to the step before the first drag update alters them.
            document->TouchObjects(m_selection);
            document->SetEditName(GestureName());
        }
    }
    int result = Aborted;
    if (m_mode != ModeBand) {
        // Kept so that FinishMove can report the area the objects left as well as the one they
        // reached.
        m_boundsAtPress = AffectedBounds();
        // An arc's end is tracked without snapping, unlike the other handles and moves. The test
        // runs after ChooseMode, since an inserted point changes which handle is the last one.
        const bool snap = !(m_mode == ModeHandle && IsArcEndHandle(m_selection.front(), m_handle));
        m_moved = false;
        result = Track(keyFlags, point, snap);
    } else {
        // The old selection goes before the band starts; ClickSelect relies on this because it
        // appends without clearing.
        ClearSelection(true);
        if (editing)
            result = Track(keyFlags, point, false);
    }
    // Continue means the gesture is still running and OnEndTrack will finish it later. With
    // another result it is already over, so the finishing work is done at once.
    if (result != Continue)
        FinishGesture(result);
}

int CSelectTool::OnEndTrack(int result)
{
    FinishGesture(result);
    return result;
}

void CSelectTool::FinishGesture(int result)
{
    if (m_mode != ModeBand)
        FinishMove();
    else
        FinishClickOrBand(result);
    // Closed after the finishing work so that its changes still belong to the step. During
    // simulation no scope was opened and the reset does nothing.
    m_edit.reset();
    UpdatePositionFields();
}

QString CSelectTool::GestureName() const
{
    // Tested before the mode, because a press that inserts a point would otherwise be named after
    // the drag that follows it.
    if (m_pointInserted)
        return QStringLiteral("Insert Vertex");
    switch (m_mode) {
    case ModeResizeFrame:
        return QStringLiteral("Resize");
    case ModeHandle: {
        CKDrawObject* object = m_selection.front();
        // Arc ends are tested before connectors in general; the other way round they would be
        // named as vertices. The name is fixed at the press, even if the arc ends up on its old
        // member.
        if (IsArcEndHandle(object, m_handle))
            return QStringLiteral("Reattach Arc");
        if (object->IsKindOf(RUNTIME_CLASS(CKConnector)) || object->IsKindOf(RUNTIME_CLASS(CKPoly)))
            return QStringLiteral("Move Vertex");
        return QStringLiteral("Resize");
    }
    case ModeMoveOne:
        return IsLabel(m_selection.front()) ? QStringLiteral("Move Label") : QStringLiteral("Move");
    default:
        return QStringLiteral("Move");
    }
}

void CSelectTool::ChooseMode(Point point)
{
    // With a frame, its handles win over the objects beneath them, and a hit on one selected
    // object moves them all. Several objects without a frame, as when their bounds have no height,
    // match neither branch and the press starts a band.
    if (m_frameShown) {
        m_handle = HitTestFrameHandle(point);
        if (m_handle >= 1) {
            m_mode = ModeResizeFrame;
            return;
        }
        for (CKDrawObject* object : m_selection) {
            if (object->HitTest(point)) {
                m_mode = ModeMoveMany;
                return;
            }
        }
    } else if (m_selection.size() == 1) {
        CKDrawObject* object = m_selection.front();
        m_lastUpdatePoint = point;
        m_handle = object->HitTestHandle(point);
        const Rect before = BoundsOf(object, true);
        // The object is recorded before InsertPoint may change it, so that undo restores the shape
        // without the new point.
        GetDocument()->TouchObjects({object});
        if (object->InsertPoint(m_handle, point)) {
            m_pointInserted = true;
            InvalidateLogicalRect(before.Union(BoundsOf(object, true)));
            GetDocument()->SetModifiedFlag(true);
        }
        // A handle wins over the body of the object. When neither is hit the mode stays band and
        // the selection is dropped.
        if (m_handle > 0)
            m_mode = ModeHandle;
        else if (object->HitTest(point))
            m_mode = ModeMoveOne;
    }
}

bool CSelectTool::IsArcEndHandle(CKDrawObject* object, int handle) const
{
    auto* arc = dynamic_cast<CKConnector*>(object);
    if (!arc)
        return false;
    const int count = static_cast<int>(arc->m_points.size());
    // An arc with 4 points has its ends at handles 1 and 7; the handles between them are not ends.
    return handle == 1 || handle == 2 * count - 1;
}

Rect CSelectTool::AffectedBounds() const
{
    return SelectionBounds(true);
}

void CSelectTool::FinishMove()
{
    // An abandoned gesture still reports what it moved, unless the document's contents went.
    if (!m_moved || (WasAbandoned() && m_selection.empty()))
        return;
    CTessellorDoc* document = GetDocument();
    document->SetModifiedFlag(true);
    // The hint covers the bounds at the press together with those of now, so that other views
    // erase the old place as well as draw the new one.
    CKUpdateObject update(m_boundsAtPress.Union(AffectedBounds()));
    document->UpdateAllViews(m_view, CTessellorDoc::HintRedrawObject, &update);
}

void CSelectTool::FinishClickOrBand(int result)
{
    if (WasAbandoned()) {
        // The net changed under the band: select nothing from it.
    } else if (result != Released) {
        // Any result but Released counts as a click, and the object is looked up where the button
        // went down, not where it came up.
        if (!m_view->IsSimulationOn())
            ClickSelect(m_pressPoint);
    } else {
        BandSelect(BandRect());
    }
    // The band's candidates were only feedback: repaint where their marks were.
    Rect candidates;
    for (CKDrawObject* object : m_candidates)
        candidates = candidates.Union(BoundsOf(object, true));
    m_candidates.clear();
    // Covers the marks that vanish and the selection that appears. SelectionChanged follows even
    // when nothing was hit, so that the ribbon's context categories and the frame are updated.
    InvalidateLogicalRect(candidates.Union(SelectionBounds(true)));
    SelectionChanged();
}

void CSelectTool::ClickSelect(Point point)
{
    if (CKDrawObject* object = ObjectAt(point))
        m_selection.push_back(object);
}

CKDrawObject* CSelectTool::ObjectAt(Point point) const
{
    return GetDocument()->ObjectAt(point, [this](CKDrawObject* o) { return IsSelectable(o); });
}

DrawObjectList CSelectTool::ObjectsNear(const RECT& area)
{
    return GetDocument()->ObjectsMeeting(area.left, area.top, area.right, area.bottom);
}

void CSelectTool::BandSelect(const Rect& band)
{
    // Cleared without redraw because the caller, FinishClickOrBand, repaints and calls
    // SelectionChanged afterwards.
    ClearSelection(false);
    const RECT area = band.ToRECT();
    // ObjectsNear narrows the search and IntersectsRect decides. UpdateBand applies the same
    // tests, so the objects marked during the drag are the ones selected at its end.
    for (CKDrawObject* object : ObjectsNear(area))
        if (IsSelectable(object) && object->IntersectsRect(area))
            m_selection.push_back(object);
}

// ---- gesture steps -----------------------------------------------------------------------------

void CSelectTool::OnUpdate(QPainter* dc, int flags)
{
    switch (m_mode) {
    case ModeBand:
        UpdateBand();
        if (BandRect() == Rect())
            return;
        break;
    case ModeHandle:
        // The selection can be emptied while a gesture runs, and the update methods take its first
        // element without checking.
        if (!m_selection.empty())
            UpdateHandle(flags);
        break;
    case ModeMoveOne:
        if (!m_selection.empty())
            UpdateMoveOne(flags);
        break;
    default:
        UpdateFrame(flags);
        break;
    }
    CTracker::OnUpdate(dc, flags);
}

void CSelectTool::UpdateBand()
{
    Rect old;
    for (CKDrawObject* object : m_candidates)
        old = old.Union(BoundsOf(object, true));
    // The old marks are invalidated before the list is rebuilt from nothing, so an object the band
    // has left loses its mark.
    InvalidateLogicalRect(old);
    m_candidates.clear();

    const Rect band = BandRect();
    if (band == Rect())
        return;
    const RECT area = band.ToRECT();
    Rect found;
    for (CKDrawObject* object : ObjectsNear(area)) {
        if (IsSelectable(object) && object->IntersectsRect(area)) {
            m_candidates.push_back(object);
            found = found.Union(BoundsOf(object, true));
        }
    }
    InvalidateLogicalRect(found);
}

void CSelectTool::UpdateFrame(int flags)
{
    if (!m_frameShown)
        return;
    // The shapes are saved once, at the start. Each later step applies the matrix to these saved
    // points rather than to the current ones, so rounding does not add up over a long drag.
    if (flags & UpdateBegin) {
        m_savedBounds.clear();
        m_savedPoints.clear();
        for (CKDrawObject* object : m_selection) {
            m_savedBounds.push_back(BoundsOf(object, false));
            PointList points;
            object->GetTransformPoints(points);
            m_savedPoints.push_back(std::move(points));
        }
        return;
    }
    // Saved points pair with the selection by index. After an abandoned gesture has cleared them
    // the sizes differ and nothing is written.
    if (!(flags & UpdateDraw) || m_savedPoints.size() != m_selection.size())
        return;
    // Labels and attached arcs move with the objects and may lie outside the frame.
    Rect changed = SelectionBounds(true);
    for (size_t i = 0; i < m_selection.size(); ++i)
        m_selection[i]->SetTransformPoints(m_savedPoints[i], m_matrix);
    InvalidateLogicalRect(changed.Union(SelectionBounds(true)));
}

void CSelectTool::UpdateMoveOne(int flags)
{
    CKDrawObject* object = m_selection.front();
    if (flags & UpdateBegin) {
        // The assignment throws away whatever an earlier group gesture left and keeps exactly one
        // list, which the drawing step checks for.
        m_savedPoints.assign(1, PointList());
        object->GetTransformPoints(m_savedPoints.front());
        return;
    }
    if (!(flags & UpdateDraw) || m_savedPoints.size() != 1)
        return;
    const Rect before = BoundsOf(object, true);
    object->SetTransformPoints(m_savedPoints.front(), m_matrix);
    InvalidateLogicalRect(before.Union(BoundsOf(object, true)));
}

void CSelectTool::UpdateHandle(int flags)
{
    if (!(flags & UpdateDraw))
        return;
    CKDrawObject* object = m_selection.front();
    const Rect before = BoundsOf(object, true);
    // The cast below is valid because IsArcEndHandle has already identified the object as a
    // CKConnector. Other handles go straight to the current point and need no saved state.
    if (IsArcEndHandle(object, m_handle))
        DragArcEnd(static_cast<CKConnector*>(object));
    else
        object->MoveHandle(m_currentPoint, m_handle);
    InvalidateLogicalRect(before.Union(BoundsOf(object, true)));
}

void CSelectTool::DragArcEnd(CKConnector* arc)
{
    CTessellorDoc* document = GetDocument();
    const bool start = m_handle == 1;
    CKNetMember* member = document->NetMemberAt(m_currentPoint);
    // Runs on each drawing step, so the arc attaches as soon as the pointer is over a member that
    // CanConnect accepts and detaches when it moves off again.
    if (member && document->CanConnect(arc, member, m_handle)) {
        if (start)
            arc->SetSource(member, true);
        else
            arc->SetTarget(member, true);
        arc->UpdateEnds();
        return;
    }
    // The end is detached before it is placed at the pointer. Releasing the button here leaves the
    // arc without a member at that end.
    if (start)
        arc->SetSource(nullptr, true);
    else
        arc->SetTarget(nullptr, true);
    arc->MoveHandle(m_currentPoint, m_handle);
}

// ---- drawing -----------------------------------------------------------------------------------

void CSelectTool::DrawFeedback(QPainter& g)
{
    SelectionStyle style;
    // With two or more objects each gets just an outline.
    style.flags = m_selection.size() >= 2 ? SelectionStyle::OutlineOnly : 0;
    const bool clipped = g.hasClipping();
    const QRectF clip = g.clipBoundingRect();
    for (CKDrawObject* object : m_selection) {
        const Rect bounds = BoundsOf(object, true);
        // Without clipping, clipBoundingRect is empty and would reject every object, so the test
        // applies only when a clip is set.
        if (!clipped || clip.intersects(bounds.ToQRectF()))
            object->DrawSelection(g, style);
    }
    if (m_tracking && m_mode == ModeBand) {
        SelectionStyle candidateStyle;
        candidateStyle.flags = style.flags | SelectionStyle::OutlineOnly;
        for (CKDrawObject* object : m_candidates)
            object->DrawSelection(g, candidateStyle);
    }
    DrawTrackerFeedback(g);
}

// ---- selection ---------------------------------------------------------------------------------

void CSelectTool::ClearSelection(bool redraw)
{
    // The editor closes while the selection still holds its object, because ending the edit may
    // apply the text to the selection.
    if (m_inplaceEdit && m_inplaceEdit->IsEditing())
        m_inplaceEdit->EndEdit();
    if (m_selection.empty())
        return;
    ClearPreview();
    if (redraw) {
        // Measured while the objects are still selected and the frame is still known; afterwards
        // the area could not be worked out.
        Rect area = SelectionBounds(true);
        if (m_frameShown)
            area = area.Union(m_frame.Inflated(5, 5));
        InvalidateLogicalRect(area);
    }
    // The selection goes before the gesture that works on it ends, so that it reports nothing.
    m_selection.clear();
    AbandonGesture();
    // With redraw false the frame and the ribbon keep their old state, so the caller has to call
    // SelectionChanged itself, as BandSelect's caller and SelectList do.
    if (redraw)
        SelectionChanged();
}

bool CSelectTool::Select(CKDrawObject* object)
{
    if (!object || !IsSelectable(object))
        return false;
    ClearSelection(true);
    // Tested after the clearing, so an object the document does not hold leaves an empty selection
    // and returns false.
    if (!GetDocument()->Contains(object))
        return false;
    m_selection.push_back(object);
    InvalidateLogicalRect(BoundsOf(object, true));
    SelectionChanged();
    return true;
}

bool CSelectTool::SelectList(const DrawObjectList& objects)
{
    Rect area = SelectionBounds(true);
    if (m_frameShown)
        area = area.Union(m_frame.Inflated(5, 5));
    ClearSelection(false);
    // ClearSelection returns early when nothing is selected, which would leave a running band
    // alive; this call ends it.
    AbandonGesture();
    for (CKDrawObject* object : objects)
        if (IsSelectable(object))
            m_selection.push_back(object);
    InvalidateLogicalRect(area.Union(SelectionBounds(true)));
    SelectionChanged();
    // Tells whether the list had entries, not whether they were selected: a list of hidden labels
    // returns true with an empty selection.
    return !objects.empty();
}

void CSelectTool::ForgetObjects()
{
    // The objects may already be gone, so the pointers are dropped without asking for bounds and
    // nothing is invalidated. SelectionChanged then finds an empty selection and touches no
    // object.
    m_selection.clear();
    m_candidates.clear();
    m_savedBounds.clear();
    m_savedPoints.clear();
    DropGesture();
    SelectionChanged();
}

bool CSelectTool::ApplyProperty(const CKPropertyValue& value)
{
    // A preview still shown has written its value into the objects: the values from before it
    // go back first, so that the step records what the objects held before this change.
    m_view->EndPreview();
    ClearPreview();
    if (m_selection.empty())
        return false;
    CTessellorDoc* document = GetDocument();
    // The scope lives until the method returns, so a weight label shown by ShowWeightLabel is
    // undone together with the property.
    CKEditScope edit(document, PropertyStepName(value.m_id), m_selection, m_view);
    const PropertyList values{value};
    Rect changed;
    for (CKDrawObject* object : m_selection) {
        // Bounds are joined before and after the change, since a property such as the size may
        // shrink the object and leave old pixels behind.
        changed = changed.Union(BoundsOf(object, true));
        object->SetProperties(values);
        ShowWeightLabel(object, value.m_id);
        changed = changed.Union(BoundsOf(object, true));
    }
    InvalidateLogicalRect(changed);
    // Sizes and positions may have changed: the frame follows the objects.
    RecomputeFrame();
    document->SetModifiedFlag(true);
    CKUpdateObject update(changed);
    document->UpdateAllViews(m_view, CTessellorDoc::HintRedrawObject, &update);
    return true;
}

void CSelectTool::ShowWeightLabel(CKDrawObject* object, int propertyId)
{
    // A weight above 1 that nobody can see misleads: the user who types it gets its label shown
    // with the same step, and may hide it again. Files keep whatever they store.
    auto* arc = dynamic_cast<CKConnector*>(object);
    // The weight is read after the property was applied, so it is the new value: 2 shows the
    // label, 1 leaves the label as it was.
    if (propertyId != ID_PROP_ARC_WEIGHT || !arc || arc->m_weight <= 1)
        return;
    CKPropertyValue shown(ID_PROP_VALUE_LABEL);
    shown.SetBool(true);
    object->SetProperties({shown});
}

void CSelectTool::DeleteSelection()
{
    ClearPreview();
    if (m_selection.empty())
        return;
    if (m_frameShown)
        InvalidateLogicalRect(m_frame.Inflated(5, 5));
    // The selection is emptied first: the document's update reaches this view too, and the
    // deleted objects are no longer selected by then; a gesture on them ends reporting nothing.
    DrawObjectList doomed = std::exchange(m_selection, {});
    AbandonGesture();
    CTessellorDoc* document = GetDocument();
    // Labels belonging to the selected objects join the list, so they are deleted in the same
    // step.
    document->CollectWithLabels(doomed);
    {
        // The inner block closes the undo step before the ribbon and the frame are refreshed.
        CKEditScope edit(document, QStringLiteral("Delete"), {}, m_view);
        document->DeleteObjects(doomed);
    }
    SelectionChanged();
}

void CSelectTool::SelectionChanged()
{
    if (!m_selection.empty()) {
        // One list passes through all selected objects in turn, so each GetProperties call meets
        // what the previous ones wrote. With nothing selected no values are sent and the ribbon
        // keeps the last ones.
        PropertyList values;
        for (int id = ID_PROP_VALUE_FIRST; id <= ID_PROP_VALUE_LAST; ++id)
            values.emplace_back(id);
        for (CKDrawObject* object : m_selection)
            object->GetProperties(values);
        PushToRibbon(values);
    }

    ShowContextCategories();
    SetFrameFromSelection();
}

void CSelectTool::ShowContextCategories() const
{
    CKRibbonValues* ribbon = CKRibbonValues::Instance();
    if (!ribbon)
        return;
    // Laying the ribbon out again after each change is the ribbon's own business.
    ribbon->HideContextCategories();
    // A mixed selection can bring up both categories. Objects of other kinds, such as labels that
    // are not CKRects, add none.
    for (CKDrawObject* object : m_selection) {
        if (object->IsKindOf(RUNTIME_CLASS(CKRect)))
            ribbon->ShowContextCategory(ID_CONTEXT_SHAPE_TOOLS);
        else if (object->IsKindOf(RUNTIME_CLASS(CKNetMember)) || object->IsKindOf(RUNTIME_CLASS(CKConnector)))
            ribbon->ShowContextCategory(ID_CONTEXT_NET_OBJECT_TOOLS);
    }
}

void CSelectTool::SetFrameFromSelection()
{
    m_frameShown = false;
    if (m_selection.size() >= 2) {
        const Rect frame = SelectionBounds(false);
        // A frame without width or height would give a resize nothing to scale from, so none is
        // shown then.
        if (frame.width > 0 && frame.height > 0) {
            m_frameShown = true;
            m_frame = m_frameAtStart = frame;
        }
    }
}

void CSelectTool::RecomputeFrame()
{
    if (IsTracking())
        return; // a gesture moves the frame itself
    const bool wasShown = m_frameShown;
    // SetFrameFromSelection overwrites m_frame, so the old one is copied first to be erased.
    const Rect old = m_frame;
    SetFrameFromSelection();
    if (wasShown)
        InvalidateLogicalRect(old.Inflated(5, 5));
    if (m_frameShown)
        InvalidateLogicalRect(m_frame.Inflated(5, 5));
}

bool CSelectTool::DropRemovedObjects()
{
    CTessellorDoc* document = GetDocument();
    if (!document)
        return false;
    // Compares against the document's contents without looking into the object.
    const auto removed = [document](CKDrawObject* object) { return !document->Contains(object); };
    if (std::none_of(m_selection.begin(), m_selection.end(), removed)
        && std::none_of(m_candidates.begin(), m_candidates.end(), removed))
        return false;
    ClearPreview();
    // The removed objects are still asked for their bounds here, so this must run before they are
    // destroyed.
    Rect area = SelectionBounds(true);
    if (m_frameShown)
        area = area.Union(m_frame.Inflated(5, 5));
    std::erase_if(m_selection, removed);
    std::erase_if(m_candidates, removed);
    // The gesture ends with what is left: the removed objects are out of its reach.
    AbandonGesture();
    // The text being edited in place is gone: close the editor (with nothing left to apply to).
    if (m_selection.empty() && m_inplaceEdit && m_inplaceEdit->IsEditing())
        m_inplaceEdit->EndEdit();
    InvalidateLogicalRect(area);
    SelectionChanged();
    return true;
}

void CSelectTool::AbandonGesture()
{
    // Without a running gesture this does nothing, so the selection methods can call it freely.
    if (!IsTracking())
        return;
    // The objects saved for the gesture may be gone: no later step may touch them.
    m_savedBounds.clear();
    m_savedPoints.clear();
    CTracker::AbandonGesture();
}

void CSelectTool::UpdatePositionFields()
{
    // A framed group has no single position to show. A drag changes the objects without refreshing
    // the ribbon, which is why FinishGesture calls this at its end.
    if (m_frameShown || m_selection.size() != 1)
        return;
    PropertyList values;
    for (int id : PositionIds)
        values.emplace_back(id);
    if (m_selection.front()->GetProperties(values))
        PushToRibbon(values);
}

void CSelectTool::OnEditorEvent(int code)
{
    // Objects cannot be edited during simulation, so the selection and its handles go when it
    // starts.
    if (code == SimulationStarted)
        ClearSelection(true);
}
