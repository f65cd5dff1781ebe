/*
 * Shows the sheet of a document in a zoomable Qt view and turns mouse, keyboard and command input
 * into edits or into firings in the token game. The select tool holds the selection that painting,
 * menus, properties and keyboard walking read; the shape and net-object tools create; a running
 * gesture is offered events ahead of the ordinary handlers. The document reports changes through
 * OnUpdate, which brings the selection and other kept pointers up to date and then invalidates
 * areas, and paintEvent draws them later. Hit tests work in logical sheet units, so client points
 * are converted before them and repaint areas are converted back. While the simulation runs, most
 * editing commands are disabled and painting goes through a kept picture.
 */
#include "view/CTessellorView.h"

#include "model/CKRibbonValues.h"
#include "document/CKEditScope.h"
#include "document/CTessellorDoc.h"
#include "model/CKConnector.h"
#include "model/CKLabel.h"
#include "model/CKNetMember.h"
#include "model/CKRect.h"
#include "model/CKTransition.h"
#include "simulation/CKFireCheck.h"
#include "model/DrawResources.h"
#include "view/CInplaceEdit.h"
#include "view/CKArrangeTool.h"
#include "view/CKClipboardTool.h"
#include "view/CKSheetAccessible.h"
#include "view/CNetObjectTool.h"
#include "view/CSelectTool.h"
#include "view/CShapeTool.h"
#include "view/CTracker.h"
#include "render/CKSheetCache.h"
#include "render/CKSheetPainter.h"
#include "view/CKBufferDC.h"
#include "view/CKTrackerLoop.h"
#include "view/ViewIds.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QStatusTipEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QToolTip>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <vector>

namespace {

// The tool cursors, loaded once for every view of the process.
const std::map<int, QCursor>& ToolCursors()
{
    // The map is filled on the first call, not at program start, because a QPixmap needs the
    // running GUI application.
    static const std::map<int, QCursor> cursors = [] {
        // The name picks the resource file, so "line" loads :/cursors/line.png; the hot spot is
        // the pixel of the picture that counts as the pointer's position.
        struct Entry { int tool; const char* name; int hotX; int hotY; };
        const Entry entries[] = {
            {CTessellorView::ID_TOOL_RECTANGLE, "rectangle", 7, 7},
            {CTessellorView::ID_TOOL_LINE, "line", 7, 7},
            {CTessellorView::ID_TOOL_TEXT, "text", 7, 7},
            {CTessellorView::ID_TOOL_POLYGON, "polygon", 7, 7},
            {CTessellorView::ID_TOOL_ELLIPSE, "ellipse", 7, 7},
            {CTessellorView::ID_TOOL_ROUNDRECT, "roundrect", 7, 7},
            {CTessellorView::ID_TOOL_POSITION, "position", 7, 7},
            {CTessellorView::ID_TOOL_TRANSITION, "transition", 7, 7},
            {CTessellorView::ID_TOOL_ARC, "arc", 7, 7},
        };
        std::map<int, QCursor> loaded;
        for (const Entry& entry : entries) {
            const QPixmap picture(QStringLiteral(":/cursors/%1.png").arg(QLatin1String(entry.name)));
            // A picture that fails to load gets no entry, and GetCursor then falls back to the
            // arrow for that tool.
            if (!picture.isNull())
                loaded.emplace(entry.tool, QCursor(picture, entry.hotX, entry.hotY));
        }
        return loaded;
    }();
    return cursors;
}

// These bounds, asked for with true, serve repaint areas and scrolling. The highlight and the
// outline of an arc's source ask for them with false, as they frame the object more tightly.
Rect BoundsWithExtras(CKDrawObject* object)
{
    Rect bounds;
    object->GetBounds(bounds, true);
    return bounds;
}

} // namespace

// The document may be null: the view then has no paint cache and paints nothing, and the methods
// reachable in that state test m_document first.
CTessellorView::CTessellorView(CTessellorDoc* document, QWidget* parent)
    : CZoomView(parent), m_document(document)
{
    // The in-place editor comes before the select tool because that tool is handed a plain pointer
    // to it.
    m_inplaceEdit = std::make_unique<CInplaceEdit>(this);
    m_selectTool = std::make_unique<CSelectTool>(this);
    m_selectTool->SetInplaceEdit(m_inplaceEdit.get());
    m_shapeTool = std::make_unique<CShapeTool>(this);
    m_netObjectTool = std::make_unique<CNetObjectTool>(this);
    m_clipboardTool = std::make_unique<CKClipboardTool>(this);
    m_arrangeTool = std::make_unique<CKArrangeTool>(this);
    if (m_document)
        m_paintCache = std::make_unique<CKSheetCache>(*m_document);
    // Painting covers the whole update region, so Qt need not erase it first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // Strong focus lets the view take the keyboard by a click as well as by Tab; without it the
    // key handlers below would get no events.
    setFocusPolicy(Qt::StrongFocus);
    CKSheetAccessible::InstallFactory();
    // Registration comes last, when all the tools exist, because OnUpdate uses them without
    // testing for null.
    if (m_document)
        m_document->AddView(this);
}

CTessellorView::~CTessellorView()
{
    if (m_document) {
        // A gesture cut short by the view going away still leaves its step.
        m_document->CloseEditsOf(this);
        // Taken off the list only after its edits are closed, so that the view is still registered
        // while the last step is completed.
        m_document->RemoveView(this);
    }
}

// Needs a document, unlike the constructor. The current tool is set before UpdateCursor, which
// reads it.
void CTessellorView::OnInitialUpdate()
{
    SetSheetSize(m_document->Settings().sheetWidth, m_document->Settings().sheetHeight);
    m_currentTool = ID_TOOL_SELECT;
    m_selectTool->Register(m_document);
    UpdateCursor();
}

// Three hints are dealt with completely and return early; the rest first bring the selection up to
// date and then repaint. The sender is ignored, so a view handles its own changes in the same way
// as those of another view.
void CTessellorView::OnUpdate(CView* /*sender*/, int hint, CObject* object)
{
    if (hint == HintContentsReplaced) {
        // Every object is about to go: no tool may keep one, not even in a gesture.
        m_shapeTool->DropGesture();
        m_netObjectTool->DropGesture();
        m_selectTool->ForgetObjects(); // runs SelectionChanged as well
        // Emptied directly and not through ClearHighlight, which would ask each object for its
        // bounds.
        m_highlight.clear();
        m_arcSource = nullptr;
        if (m_paintCache)
            m_paintCache->Clear();
        if (CKSheetAccessible* sheet = CKSheetAccessible::Of(this))
            sheet->ForgetChildren();
        return;
    }
    if (hint == HintHistoryChanging) {
        // The objects get their recorded values: a preview puts its saved values back first, and
        // text being typed in place is applied as a step of its own before.
        EndPreview();
        // EndPreview leaves the store as it is when its size differs from the selection's, so
        // clearing is asked for separately; old values must not be written over the ones the
        // history restores.
        ClearPreviewStore();
        if (m_inplaceEdit->IsEditing())
            m_inplaceEdit->EndEdit();
        return;
    }
    // An undo or redo may have taken away objects or changed their values. The source of a pending
    // arc is therefore checked against the document, the selection is purged, and the entire
    // viewport is repainted, since the hint does not say what changed.
    if (hint == HintHistoryChanged) {
        ClearPreviewStore();
        if (m_arcSource && !m_document->Contains(m_arcSource))
            m_arcSource = nullptr;
        if (!m_selectTool->DropRemovedObjects())
            m_selectTool->SelectionChanged();
        m_selectTool->UpdatePositionFields();
        InvalidateClientArea(QRect());
        return;
    }
    // Objects another view deleted leave this view's selection; values another view changed
    // move the frame around this view's multi-selection.
    if (!m_selectTool->DropRemovedObjects() && hint == HintRedrawObject && m_selectTool->IsFrameShown())
        m_selectTool->RecomputeFrame();
    // An object passed with HintRedrawObject is repainted at its present bounds only. Code that
    // moves or shrinks an object has to invalidate the old bounds itself, as the callers here do
    // by joining the bounds from before and after.
    switch (hint) {
    case HintRedrawObject:
        // The object may be of two kinds: a drawing object also discards the kept picture, while a
        // CKUpdateObject stands for a bare rectangle and leaves that picture in place. Anything
        // else, null included, repaints nothing.
        if (auto* drawObject = dynamic_cast<CKDrawObject*>(object)) {
            // An object changed outside the token game's own redraws: the kept picture may no
            // longer show it as it is.
            if (m_paintCache)
                m_paintCache->Clear();
            InvalidateLogicalRect(BoundsWithExtras(drawObject));
        }
        else if (auto* update = dynamic_cast<CKUpdateObject*>(object))
            InvalidateLogicalRect(update->m_rect);
        return;
    case HintSheetSize:
        SetSheetSize(m_document->Settings().sheetWidth, m_document->Settings().sheetHeight);
        InvalidateClientArea(QRect());
        return;
    // Any hint not named above repaints everything, which is slower but needs no knowledge of what
    // changed.
    default:
        InvalidateClientArea(QRect());
        return;
    }
}

void CTessellorView::InvalidateLogicalRect(const Rect& rect)
{
    // An empty rectangle must stop here: passed on, it could end up as a null QRect, which
    // InvalidateClientArea takes to mean the whole viewport.
    if (rect.width <= 0 || rect.height <= 0)
        return;
    // LogicalToClient converts in place, so it works on a copy.
    Rect client = rect;
    LogicalToClient(client);
    // One more pixel each side for antialiased edges that round outwards.
    InvalidateClientArea(client.ToQRect().normalized().adjusted(-1, -1, 1, 1));
}

void CTessellorView::InvalidateClientArea(const QRect& area)
{
    // A null QRect, with width and height both 0, is the agreed way to ask for the whole viewport;
    // callers pass QRect() for it.
    if (area.isNull())
        viewport()->update();
    else
        viewport()->update(area);
}

// Choosing another tool gives up a pending keyboard arc, while choosing the same tool again leaves
// it pending and merely refreshes the cursor.
void CTessellorView::SetCurrentTool(int id)
{
    if (id != m_currentTool) {
        CancelKeyboardArc();
        // The keyboard position is drawn only with some tools.
        InvalidateClientArea(QRect());
    }
    m_currentTool = id;
    UpdateCursor();
}

bool CTessellorView::IsSimulationOn() const
{
    // A view without a document counts as not simulating, so callers need no test of their own.
    return m_document && m_document->Simulation().IsRunning();
}

bool CTessellorView::HasSelection() const
{
    return !m_selectTool->GetSelection().empty();
}

// ---- Painting -------------------------------------------------------------------------------

void CTessellorView::paintEvent(QPaintEvent* event)
{
    CKBufferDC dc(viewport(), event->rect(), CKSheetPainter::WorkspaceColor(), false);
    if (!dc.IsActive() || !m_document)
        return;
    QPainter& g = dc.Painter();
    // The transform leads from sheet units to viewport pixels; its inverse tells which part of the
    // sheet the window shows.
    const QTransform transform = GetDeviceTransform();
    CKSheetPainter::Options options;
    options.zoom = GetZoomPercent();
    options.fireableMarks = true;
    options.window = transform.inverted().mapRect(QRectF(viewport()->rect()));
    // The hypotenuse of m11 and m12 is the length that one sheet unit has on the device. With m11
    // = 2 and m12 = 0 it is 2; turned by a quarter, with m11 = 0 and m12 = 2, it is still 2.
    options.crowded = CKSheetPainter::IsCrowded(*m_document, options.window, std::hypot(transform.m11(), transform.m12()));
    // The rest of the window shows the other way of drawing arcs: it is painted again.
    if (options.crowded != m_paintedCrowded && event->rect() != viewport()->rect())
        viewport()->update();
    // Stored before drawing, so the full repaint requested above finds the same value and does not
    // request another. scrollContentsBy reads it too.
    m_paintedCrowded = options.crowded;
    // Handed over as a callback so that the cached and the direct path below draw the same
    // feedback. The highlight is drawn first and the caret last, on top of the others.
    options.feedback = [this](QPainter& painter) {
        DrawHighlight(painter);
        m_selectTool->DrawFeedback(painter);
        DrawCaret(painter);
    };
    // While the token game is on the net holds still: the picture of it is kept, and a frame
    // of the animation copies it and draws the moving tokens over it.
    if (m_paintCache && IsSimulationOn()) {
        // The key holds the viewport's size and the transform, so a resized or zoomed window asks
        // with a different key. The painter's own transform is left alone on this path, as the
        // cache gets it through the key.
        CKSheetCache::Key key;
        key.size = viewport()->size();
        key.transform = transform;
        m_paintCache->Paint(g, dc.ClipBox(), key, options);
        return;
    }
    // Outside the simulation the net can be edited at any time, so a picture left from the last
    // run is dropped here.
    if (m_paintCache && !m_paintCache->IsEmpty())
        m_paintCache->Clear();
    // From here the painter takes sheet coordinates, which is why the clip box is mapped back
    // through the inverse as well.
    g.setTransform(transform);
    CKSheetPainter(*m_document).Paint(g, transform.inverted().mapRect(QRectF(dc.ClipBox())), options);
}

void CTessellorView::scrollContentsBy(int dx, int dy)
{
    // Crowding is judged for the part of the sheet in the window, so a scroll can change how the
    // arcs are drawn. The whole viewport is then painted anew and the base class is not asked to
    // scroll.
    if (m_paintedCrowded)
        viewport()->update();
    else
        CZoomView::scrollContentsBy(dx, dy);
}

void CTessellorView::SetPaintCacheEnabled(bool enabled)
{
    if (enabled == (m_paintCache != nullptr))
        return;
    // The condition groups as (enabled && m_document), so enabling the cache on a view without a
    // document leaves it null.
    m_paintCache = enabled && m_document ? std::make_unique<CKSheetCache>(*m_document) : nullptr;
    InvalidateClientArea(QRect());
}

// ---- Printing -------------------------------------------------------------------------------

void CTessellorView::PrintSheet(QPrinter* printer)
{
    // Fonts take their size from the device's resolution before the sheet is scaled onto the
    // page; at the sheet's own resolution text keeps its size relative to the net, as on screen.
    printer->setResolution(CKSheetPainter::SheetDpi);
    // Must follow setResolution, because QPrinter takes a new resolution reliably only before
    // painting on it begins.
    CKBufferDC dc(printer, QRect(), Qt::white, true);
    // A printer that cannot be painted on ends the job here; the caller gets no result that tells
    // so.
    if (!dc.IsActive())
        return;
    // Width and height are in the printer's pixels at the resolution set above, so they are read
    // after it was set.
    CKSheetPainter(*m_document).PaintPage(dc.Painter(), QRect(0, 0, printer->width(), printer->height()));
}

// ---- Mouse and keyboard ---------------------------------------------------------------------

CTracker* CTessellorView::RunningGesture() const
{
    // There is one running tracker for all views, so it is compared with this view; otherwise a
    // gesture in one window would swallow the events of another.
    CTracker* running = CTracker::Running();
    return running && running->GetView() == this ? running : nullptr;
}

bool CTessellorView::event(QEvent* event)
{
    // Only these event types are offered to the gesture here; mouse events reach it through
    // viewportEvent. ShortcutOverride is among them because Qt sends it before a shortcut can
    // claim the key.
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::FocusOut:
    case QEvent::Hide:
        // Keys belong to a running gesture (Esc cancels it); losing the focus or being hidden
        // ends it.
        if (CTracker* gesture = RunningGesture(); gesture && gesture->ProcessEvent(event))
            return true;
        break;
    default:
        break;
    }
    return CZoomView::event(event);
}

void CTessellorView::mousePressEvent(QMouseEvent* event)
{
    // A new press makes a double click remembered from an earlier gesture obsolete; kept, it would
    // be replayed at the end of the wrong gesture.
    m_pendingDoubleClick.reset();
    ClearHighlight();
    // Other buttons, zoom modes and a band being drawn belong to the base class, so no tool sees
    // these presses.
    if (event->button() != Qt::LeftButton || GetZoomMode() != ZoomModeNone || IsBanding()) {
        CZoomView::mousePressEvent(event);
        return;
    }
    event->accept();
    const int keyFlags = CKTrackerLoop::KeyFlagsOf(event->buttons(), event->modifiers());
    const QPoint point = event->position().toPoint();
    // In the token game a press that fires a transition ends here. One that hits nothing able to
    // fire goes on to the current tool.
    if (IsSimulationOn() && FireTransitionAt(DeviceToLogical(point)))
        return;
    // The ids are spelled out and split among three tools; an id that belongs to none of them
    // makes the press do nothing.
    switch (m_currentTool) {
    case ID_TOOL_SELECT:
        m_selectTool->OnLButtonDown(keyFlags, point);
        break;
    case ID_TOOL_RECTANGLE:
    case ID_TOOL_LINE:
    case ID_TOOL_TEXT:
    case ID_TOOL_POLYGON:
    case ID_TOOL_ELLIPSE:
    case ID_TOOL_ROUNDRECT:
        m_shapeTool->OnLButtonDown(keyFlags, point);
        break;
    case ID_TOOL_POSITION:
    case ID_TOOL_TRANSITION:
    case ID_TOOL_ARC:
        m_netObjectTool->OnLButtonDown(keyFlags, point);
        break;
    default:
        break;
    }
}

void CTessellorView::mouseMoveEvent(QMouseEvent* event)
{
    if (IsBanding()) {
        CZoomView::mouseMoveEvent(event);
        return;
    }
    // Kept in sheet units, because GetCursor compares it with objects and handles without a
    // conversion of its own.
    m_mousePosition = DeviceToLogical(event->position().toPoint());
    UpdateCursor();
}

void CTessellorView::mouseReleaseEvent(QMouseEvent* event)
{
    if (IsBanding()) {
        CZoomView::mouseReleaseEvent(event);
        return;
    }
    m_mousePosition = DeviceToLogical(event->position().toPoint());
}

void CTessellorView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt's default would turn the double click into a second press; a double click only edits.
    event->accept();
    if (event->button() != Qt::LeftButton || GetZoomMode() != ZoomModeNone)
        return;
    // Works on the selection and not on the object under the pointer, so it relies on an earlier
    // click having selected exactly one object.
    const DrawObjectList& selection = m_selectTool->GetSelection();
    if (selection.size() != 1)
        return;
    CKDrawObject* object = selection.front();
    const Point point = DeviceToLogical(event->position().toPoint());
    // Zero means that no handle was hit. Any other number is tried as a vertex to remove.
    const int handle = object->HitTestHandle(point);
    if (handle != 0 && !IsSimulationOn()) {
        // Taken before the removal, since the outline may shrink and the part it leaves must be
        // repainted too.
        const Rect before = BoundsWithExtras(object);
        bool removed = false;
        {
            // The inner braces end the edit step before the repaint and the position fields
            // follow. If RemovePoint refuses, the double click goes on to text editing below.
            CKEditScope edit(m_document, QStringLiteral("Remove Vertex"), {object}, this);
            removed = object->RemovePoint(handle);
        }
        if (removed) {
            InvalidateLogicalRect(before.Union(BoundsWithExtras(object)));
            m_selectTool->UpdatePositionFields();
            return;
        }
    }
    if (m_inplaceEdit->BeginEdit())
        return;
    // Places, transitions and arcs have no text to edit in place: their properties are typed
    // on the ribbon, so the keyboard goes to the first field there.
    if (object->IsKindOf(RUNTIME_CLASS(CKNetMember)) || object->IsKindOf(RUNTIME_CLASS(CKConnector)) ||
        object->IsKindOf(RUNTIME_CLASS(CKLabel))) {
        if (CKRibbonValues* ribbon = CKRibbonValues::Instance())
            ribbon->FocusContextCategory(ViewIds::ID_CONTEXT_NET_OBJECT_TOOLS);
    }
}

void CTessellorView::keyPressEvent(QKeyEvent* event)
{
    // Creation is asked before navigation because both use Enter and the arrows. With a place or
    // transition tool and nothing selected the arrows move the caret; otherwise OnCreationKey
    // declines them and they walk the net.
    if (OnCreationKey(event) || OnNavigationKey(event)) {
        event->accept();
        return;
    }
    // While a zoom band is being drawn, Esc is left to the base class.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && !IsBanding()) {
        OnCancel();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
        OnDelete();
        event->accept();
        return;
    }
    CZoomView::keyPressEvent(event);
}

void CTessellorView::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
    if (!m_document || GetZoomMode() != ZoomModeNone || IsBanding())
        return;
    // A menu from the keyboard opens at the selection's corner; from the mouse, at the pointer.
    QPoint at = event->pos();
    if (event->reason() == QContextMenuEvent::Keyboard && HasSelection()) {
        // The bounds of the first selected object are converted to client pixels and the middle is
        // taken: a QRect at 100, 40 that is 60 wide and 20 high gives 129, 49.
        Rect bounds = BoundsWithExtras(m_selectTool->GetSelection().front());
        LogicalToClient(bounds);
        at = bounds.ToQRect().normalized().center();
    }
    const Point point = DeviceToLogical(at);
    // Stays null outside the token game, where FillContextMenu offers the editing commands
    // instead.
    CKTransition* fireable = nullptr;
    if (IsSimulationOn()) {
        fireable = TransitionAt(point);
    } else {
        // A right click on an object works on that object, as in other editors.
        CKDrawObject* object = m_selectTool->ObjectAt(point);
        // An object already in the selection leaves it untouched, so the menu can work on several
        // objects at once. On bare sheet the object is null, is not found in the list, and the
        // selection is cleared.
        const DrawObjectList& selection = m_selectTool->GetSelection();
        if (event->reason() == QContextMenuEvent::Mouse &&
            std::find(selection.begin(), selection.end(), object) == selection.end()) {
            if (object)
                m_selectTool->SelectList({object});
            else
                m_selectTool->ClearSelection(true);
        }
    }
    // The menu lives on the stack and exec returns once it is closed, so the pointer held by the
    // Fire entry has to stay valid just that long.
    QMenu menu(this);
    menu.setAccessibleName(tr("Context menu"));
    FillContextMenu(menu, fireable);
    menu.exec(viewport()->mapToGlobal(at));
}

// The text passed in is a fallback, used when no action of the top-level window carries this id in
// its data or when that action has no text.
QAction* CTessellorView::AddMenuCommand(QMenu& menu, int id, const QString& text)
{
    // The window's own action of the command gives its text and keys, so that the menu shows
    // the same words and shortcuts as the rest of the program.
    QString label = text;
    QList<QKeySequence> keys;
    if (QWidget* top = window()) {
        for (QAction* action : top->actions()) {
            if (action->data().toInt() != id)
                continue;
            if (!action->text().isEmpty())
                label = action->text();
            keys = action->shortcuts();
            break;
        }
    }
    QAction* item = menu.addAction(label);
    item->setShortcuts(keys);
    item->setShortcutVisibleInContextMenu(true);
    // The state is taken once, when the menu is filled; OnCommand asks for it again when the entry
    // is chosen.
    item->setEnabled(GetCommandState(id).enabled);
    connect(item, &QAction::triggered, this, [this, id] { OnCommand(id); });
    return item;
}

void CTessellorView::FillContextMenu(QMenu& menu, CKTransition* fireable)
{
    // In the token game the menu has at most one entry, to fire the transition under the pointer;
    // without a transition it stays empty.
    if (IsSimulationOn()) {
        if (!fireable)
            return;
        QAction* fire = menu.addAction(tr("&Fire %1").arg(fireable->m_name));
        fire->setEnabled(CanFireNow(*fireable));
        connect(fire, &QAction::triggered, this, [this, fireable] { m_document->Simulation().FireTransition(fireable); });
        return;
    }
    AddMenuCommand(menu, ID_EDIT_CUT, tr("Cu&t"));
    AddMenuCommand(menu, ID_EDIT_COPY, tr("&Copy"));
    AddMenuCommand(menu, ID_EDIT_PASTE, tr("&Paste"));
    AddMenuCommand(menu, ID_EDIT_CLEAR, tr("&Delete"));
    menu.addSeparator();
    QMenu* order = menu.addMenu(tr("&Order"));
    AddMenuCommand(*order, ID_ARRANGE_TO_FRONT, tr("Bring to &Front"));
    AddMenuCommand(*order, ID_ARRANGE_FORWARD, tr("Bring &Forward"));
    AddMenuCommand(*order, ID_ARRANGE_BACKWARD, tr("Send &Backward"));
    AddMenuCommand(*order, ID_ARRANGE_TO_BACK, tr("Send to &Back"));
    // One id can speak for the submenu because GetCommandState gives the same answer for all ids
    // of the arrange range.
    order->setEnabled(GetCommandState(ID_ARRANGE_TO_FRONT).enabled);
    AddMenuCommand(menu, ID_EDIT_SELECT_ALL, tr("Select &All"));
    menu.addSeparator();
    QAction* properties = menu.addAction(tr("P&roperties"));
    properties->setEnabled(HasSelection());
    connect(properties, &QAction::triggered, this, [this] { FocusProperties(); });
}

void CTessellorView::FocusProperties()
{
    const DrawObjectList& selection = m_selectTool->GetSelection();
    CKRibbonValues* ribbon = CKRibbonValues::Instance();
    if (selection.empty() || !ribbon)
        return;
    // The first selected object decides which ribbon category opens, even if the rest of the
    // selection is of another kind. IsKindOf also accepts classes derived from CKRect.
    const bool shape = selection.front()->IsKindOf(RUNTIME_CLASS(CKRect));
    ribbon->FocusContextCategory(shape ? ViewIds::ID_CONTEXT_SHAPE_TOOLS : ViewIds::ID_CONTEXT_NET_OBJECT_TOOLS);
}

Rect CTessellorView::ContentBounds() const
{
    // Without a document or without objects the result is a default Rect, so callers have to
    // expect empty bounds.
    Rect bounds;
    if (m_document)
        for (CKDrawObject* object : m_document->GetObjectList())
            bounds = bounds.Union(BoundsWithExtras(object));
    return bounds;
}

// ---- Walking the net by keyboard ------------------------------------------------------------

bool CTessellorView::OnNavigationKey(QKeyEvent* event)
{
    // Qt marks keys of the numeric pad with a modifier of their own; removing it lets the arrows
    // and Enter there count as plain keys.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    if (key == Qt::Key_F10 && modifiers == Qt::ShiftModifier) {
        // The centre of the window is the starting position; contextMenuEvent replaces it when
        // something is selected.
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, viewport()->rect().center(),
                               viewport()->mapToGlobal(viewport()->rect().center()));
        contextMenuEvent(&menu);
        return true;
    }
    if (modifiers != Qt::NoModifier || !m_document || GetZoomMode() != ZoomModeNone)
        return false;
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        const DrawObjectList& selection = m_selectTool->GetSelection();
        if (selection.size() != 1)
            return false;
        auto* transition = dynamic_cast<CKTransition*>(selection.front());
        // In the token game Enter fires the selected transition, otherwise it opens the
        // properties. The key counts as used even if the transition cannot fire, so it does not
        // travel on to the base class.
        if (IsSimulationOn()) {
            if (transition && CanFireNow(*transition))
                m_document->Simulation().FireTransition(transition);
        } else {
            FocusProperties();
        }
        return true;
    }
    // Right and Down go forward through the document's object list, Left and Up go back; where the
    // nodes lie on the sheet plays no part.
    int direction = 0;
    if (key == Qt::Key_Right || key == Qt::Key_Down)
        direction = 1;
    else if (key == Qt::Key_Left || key == Qt::Key_Up)
        direction = -1;
    if (direction == 0)
        return false;
    CKDrawObject* next = NextNode(direction);
    if (!next)
        return false;
    FocusNode(next);
    if (m_arcSource)
        InvalidateClientArea(QRect()); // the line to the arc's end follows the focus
    return true;
}

CKDrawObject* CTessellorView::NextNode(int direction) const
{
    // Objects that are no nodes are filtered out first, so that each step reaches a node.
    std::vector<CKDrawObject*> nodes;
    for (CKDrawObject* object : m_document->GetObjectList())
        if (CKSheetAccessible::IsNode(object))
            nodes.push_back(object);
    if (nodes.empty())
        return nullptr;
    const DrawObjectList& selection = m_selectTool->GetSelection();
    // The walk continues from the last selected object. If nothing is selected, or that object is
    // no node, it starts at the first node going forward or at the last one going back.
    const auto current = selection.empty() ? nodes.end() : std::find(nodes.begin(), nodes.end(), selection.back());
    if (current == nodes.end())
        return direction > 0 ? nodes.front() : nodes.back();
    // Adding the size keeps the dividend from going negative, as % in C++ would then give a
    // negative index. With 5 nodes, going back from 0 gives (0 - 1 + 5) % 5 = 4, and going forward
    // from 4 gives (4 + 1 + 5) % 5 = 0.
    const auto index = (current - nodes.begin() + direction + ptrdiff_t(nodes.size())) % ptrdiff_t(nodes.size());
    return nodes[size_t(index)];
}

void CTessellorView::FocusNode(CKDrawObject* object)
{
    if (!object)
        return;
    // In the token game nothing is selected; the node is only brought into view and announced.
    if (!IsSimulationOn())
        m_selectTool->SelectList({object});
    EnsureVisible(BoundsWithExtras(object));
    // Taking the keyboard focus makes the next arrow key arrive here again, even after a call from
    // another control.
    if (!hasFocus())
        setFocus(Qt::OtherFocusReason);
    // The sheet may have no accessible object, and the object may have no accessible child; in
    // both cases the announcement is left out.
    if (CKSheetAccessible* sheet = CKSheetAccessible::Of(this)) {
        if (QAccessibleInterface* child = sheet->ChildFor(object)) {
            QAccessibleEvent focus(child, QAccessible::Focus);
            QAccessible::updateAccessibility(&focus);
        }
    }
}

// ---- Creating by keyboard -------------------------------------------------------------------

namespace {

// A line for the status bar, which the main window shows; screen readers read it there.
void ShowStatus(QWidget* view, const QString& text)
{
    // sendEvent delivers before it returns, so an event on the stack is enough. Qt passes a status
    // tip up through the parents until the main window takes it.
    QStatusTipEvent tip(text);
    QCoreApplication::sendEvent(view, &tip);
}

} // namespace

// Returns true when the key was used. Returning false is part of the plan: keyPressEvent then
// gives the key to OnNavigationKey.
bool CTessellorView::OnCreationKey(QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers != Qt::NoModifier || !m_document || GetZoomMode() != ZoomModeNone || IsSimulationOn())
        return false;
    if (!IsMemberTool() && m_currentTool != ID_TOOL_ARC)
        return false;
    const int key = event->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    // Enter creates only where it has no other use: with a selection it goes to the properties.
    if (key == Qt::Key_Insert || (enter && (m_arcSource || (IsMemberTool() && !HasSelection())))) {
        OnInsertAtCaret();
        return true;
    }
    // With the arc tool, or with something selected, the arrows are declined here so that they
    // walk from node to node.
    if (!IsMemberTool() || HasSelection())
        return false;
    switch (key) {
    case Qt::Key_Left: MoveKeyboardPosition(-1, 0); return true;
    case Qt::Key_Right: MoveKeyboardPosition(1, 0); return true;
    case Qt::Key_Up: MoveKeyboardPosition(0, -1); return true;
    case Qt::Key_Down: MoveKeyboardPosition(0, 1); return true;
    default: return false;
    }
}

Point CTessellorView::GetKeyboardPosition() const
{
    if (m_caret)
        return *m_caret;
    // Until the caret is first placed, the position is worked out on each call from the middle of
    // the window, so it follows scrolling and zooming. It is snapped to the grid and then kept on
    // the sheet.
    const QSize client = GetClientSize();
    Point middle = DeviceToLogical(QPoint(client.width() / 2, client.height() / 2));
    if (m_document)
        m_document->SnapToGrid(middle);
    const Rect sheet = GetSheetRect();
    // std::clamp needs an upper limit that is not below the lower one. With a left edge of 0 and
    // Right() of 800 the range is 0 to 799; with Right() of 0 the limit would be -1, and std::max
    // raises it to 0.
    return Point(std::clamp(middle.x(), sheet.x, std::max(sheet.x, sheet.Right() - 1)),
                 std::clamp(middle.y(), sheet.y, std::max(sheet.y, sheet.Bottom() - 1)));
}

void CTessellorView::SetKeyboardPosition(Point point)
{
    // The old area is invalidated before m_caret changes, since afterwards the old place is no
    // longer known. The point is taken as it is: callers keep it on the sheet.
    InvalidateLogicalRect(CaretArea(GetKeyboardPosition()));
    m_caret = point;
    InvalidateLogicalRect(CaretArea(point));
}

void CTessellorView::MoveKeyboardPosition(int dx, int dy)
{
    // One grid step, so that the objects made land where a snapped click would put them.
    const int step = std::max(m_document->Settings().gridSpacing, 5);
    const Point from = GetKeyboardPosition();
    const Rect sheet = GetSheetRect();
    // At the edge the last step is cut short and may end off the grid.
    const Point to(std::clamp(from.x() + dx * step, sheet.x, std::max(sheet.x, sheet.Right() - 1)),
                   std::clamp(from.y() + dy * step, sheet.y, std::max(sheet.y, sheet.Bottom() - 1)));
    SetKeyboardPosition(to);
    EnsureVisible(CaretArea(to));
    ShowStatus(this, tr("Keyboard position %1, %2").arg(to.x()).arg(to.y()));
}

Rect CTessellorView::CaretArea(Point at) const
{
    // CaretSize is in screen pixels and is converted to sheet units: at 200 percent the arm is
    // half of CaretSize, at 50 percent twice. The extra 2 covers rounding and the pen, and
    // std::max prevents a division by zero.
    const int half = CaretSize * 100 / std::max(GetZoomPercent(), 1) + 2;
    // The area is centred on the point: a half of 10 gives 21 units, from 10 before the point to
    // 10 after it.
    return Rect(at.x() - half, at.y() - half, 2 * half + 1, 2 * half + 1);
}

// Runs as part of the painting feedback with a painter in sheet units. An arc's source is drawn
// only while the document still contains it, because the pointer is kept between events.
void CTessellorView::DrawCaret(QPainter& g) const
{
    if (IsSimulationOn())
        return;
    const QColor colour(0x1a, 0x5f, 0xb4);
    g.save();
    if (IsMemberTool()) {
        const Point at = GetKeyboardPosition();
        // The same conversion as in CaretArea, here in floating point and without the margin, so
        // the cross stays inside the area that gets invalidated.
        const double half = CaretSize * 100.0 / std::max(GetZoomPercent(), 1);
        QPen pen(colour, 1.5);
        // A cosmetic pen keeps its width in screen pixels at any zoom.
        pen.setCosmetic(true);
        g.setPen(pen);
        g.drawLine(QPointF(at.x() - half, at.y()), QPointF(at.x() + half, at.y()));
        g.drawLine(QPointF(at.x(), at.y() - half), QPointF(at.x(), at.y() + half));
    } else if (m_arcSource && m_document->Contains(m_arcSource)) {
        // The arc to be: its source outlined, a dashed line to the node that has the focus.
        QPen pen(colour, 2, Qt::DashLine);
        pen.setCosmetic(true);
        g.setPen(pen);
        g.setBrush(Qt::NoBrush);
        Rect bounds;
        m_arcSource->GetBounds(bounds, false);
        g.drawRect(bounds.Inflated(3, 3).ToQRectF());
        const DrawObjectList& selection = m_selectTool->GetSelection();
        if (selection.size() == 1 && selection.front() != m_arcSource)
            if (auto* target = dynamic_cast<CKNetMember*>(selection.front()))
                g.drawLine(QPointF(m_arcSource->m_center), QPointF(target->m_center));
    }
    g.restore();
}

void CTessellorView::OnInsertAtCaret()
{
    if (!m_document || IsSimulationOn())
        return;
    // Place and transition tools create at the caret at once. The arc tool needs two calls: the
    // first remembers the selected node as the source, the second joins it to the node selected by
    // then.
    if (IsMemberTool()) {
        CKDrawObject* created = m_netObjectTool->CreateMemberAt(m_currentTool, GetKeyboardPosition());
        if (auto* member = dynamic_cast<CKNetMember*>(created)) {
            // The next node made by key goes beside this one, not on top of it: the new node is
            // selected, so the arrows walk the net until the selection is cleared.
            const int step = std::max(m_document->Settings().gridSpacing, 5);
            // Whole grid steps to the right that clear the node: size 40 and step 20 give (40 / 20
            // + 3) * 20 = 100; size 30 gives (1 + 3) * 20 = 80, as the integer division drops the
            // rest.
            const int advance = (member->m_size / step + 3) * step;
            const Rect sheet = GetSheetRect();
            // Only the right edge needs a limit, as the caret moves right and keeps the height of
            // the new node.
            SetKeyboardPosition(Point(std::min(member->m_center.x() + advance, std::max(sheet.x, sheet.Right() - 1)),
                                      member->m_center.y()));
            Announce(created, (m_currentTool == ID_TOOL_TRANSITION ? tr("Transition %1 created") : tr("Place %1 created"))
                                  .arg(member->m_name));
        }
        return;
    }
    if (m_currentTool != ID_TOOL_ARC)
        return;
    if (m_arcSource) {
        FinishKeyboardArc();
        return;
    }
    const DrawObjectList& selection = m_selectTool->GetSelection();
    auto* source = selection.size() == 1 ? dynamic_cast<CKNetMember*>(selection.front()) : nullptr;
    if (!source) {
        ShowStatus(this, tr("Go to the place or transition the arc starts from with the arrow keys, then press Insert"));
        return;
    }
    // From here the arc is pending: DrawCaret outlines the source, and Insert or Enter goes to
    // FinishKeyboardArc.
    m_arcSource = source;
    InvalidateClientArea(QRect());
    ShowStatus(this, tr("Arc from %1: go to its end with the arrow keys, then press Insert or Enter (Esc gives up)")
                         .arg(source->m_name));
}

// Called only with a source pending. If the target is missing, is the source itself or cannot be
// joined, the source is kept and the user may choose again.
void CTessellorView::FinishKeyboardArc()
{
    const DrawObjectList& selection = m_selectTool->GetSelection();
    auto* target = selection.size() == 1 ? dynamic_cast<CKNetMember*>(selection.front()) : nullptr;
    if (!target || target == m_arcSource) {
        ShowStatus(this, tr("Go to the node the arc ends on with the arrow keys first"));
        return;
    }
    // A copy of the pointer, because m_arcSource is cleared before the closing message uses the
    // source's name.
    CKNetMember* source = m_arcSource;
    CKConnector* arc = m_netObjectTool->CreateArcBetween(source, target);
    if (!arc) {
        // The arc stays pending: another end may be chosen.
        ShowStatus(this, tr("No arc can join %1 to %2 (two places or two transitions, or an arc there already)")
                             .arg(source->m_name, target->m_name));
        return;
    }
    m_arcSource = nullptr;
    InvalidateClientArea(QRect());
    Announce(arc, tr("Arc %1 from %2 to %3 created").arg(arc->m_name, source->m_name, target->m_name));
}

void CTessellorView::CancelKeyboardArc()
{
    // With nothing pending there is neither a repaint nor a message, so SetCurrentTool can call
    // this at each change of tool.
    if (!m_arcSource)
        return;
    m_arcSource = nullptr;
    InvalidateClientArea(QRect());
    ShowStatus(this, tr("Arc given up"));
}

void CTessellorView::Announce(CKDrawObject* created, const QString& message)
{
    // The order matters to a screen reader: the status text and the creation event go out before
    // FocusNode reports the focus on the new object.
    ShowStatus(this, message);
    if (CKSheetAccessible* sheet = CKSheetAccessible::Of(this)) {
        if (QAccessibleInterface* child = sheet->ChildFor(created)) {
            QAccessibleEvent added(child, QAccessible::ObjectCreated);
            QAccessible::updateAccessibility(&added);
        }
    }
    // The new node takes the focus: the reader names it, and the arrow keys walk on from there.
    FocusNode(created);
}

// ---- Token game on the sheet ----------------------------------------------------------------

CKTransition* CTessellorView::TransitionAt(Point point) const
{
    // The search runs from the end of the list, so where two transitions overlap, the later one is
    // found. Objects of other kinds are passed over and do not hide a transition beneath them.
    const auto& objects = m_document->GetObjectList();
    for (auto it = objects.rbegin(); it != objects.rend(); ++it)
        if ((*it)->IsKindOf(RUNTIME_CLASS(CKTransition)) && (*it)->HitTest(point))
            return static_cast<CKTransition*>(*it);
    return nullptr;
}

// The one test shared by the click, the Enter key and the context menu: the game is on, its mode
// is idle, the transition's timer has run out, and its arcs allow the firing.
bool CTessellorView::CanFireNow(const CKTransition& transition) const
{
    const CKSimulation& simulation = m_document->Simulation();
    return simulation.IsRunning() && simulation.Mode() == CKSimulation::ModeIdle && transition.m_remaining <= 0 &&
           CKFireCheck::ArcsAllow(transition);
}

bool CTessellorView::FireTransitionAt(Point point)
{
    CKTransition* transition = TransitionAt(point);
    // The tests run from left to right and stop at the first failure, so nothing fires unless all
    // pass. The result tells mousePressEvent whether the press is used up.
    return transition && CanFireNow(*transition) && m_document->Simulation().FireTransition(transition);
}

// Names the first obstacle found, in the order arcs, timer, run mode. A transition that is blocked
// by its arcs and also has time left shows just the arcs' reasons.
QString CTessellorView::FireHint(const CKTransition& transition) const
{
    const QString name = transition.m_name;
    const QStringList reasons = CKFireCheck::BlockingReasons(transition);
    if (!reasons.isEmpty())
        return tr("%1 cannot fire:\n%2").arg(name, reasons.join(QLatin1Char('\n')));
    if (transition.m_remaining > 0)
        return tr("%1 waits: %2 ms left on its timer").arg(name).arg(int(transition.m_remaining));
    if (m_document->Simulation().Mode() != CKSimulation::ModeIdle)
        return tr("%1 can fire (pause the run to fire it by a click)").arg(name);
    return tr("%1 can fire: click to fire it").arg(name);
}

void CTessellorView::ShowHighlight(const std::vector<CKDrawObject*>& objects)
{
    // The old highlight goes first, while its list still tells which areas to repaint.
    ClearHighlight();
    m_highlight = objects;
    Rect area;
    for (CKDrawObject* object : m_highlight)
        area = area.Union(BoundsWithExtras(object));
    // With nothing to show there is nothing to scroll to; an empty list thus serves as a plain
    // clearing.
    if (area.IsEmpty())
        return;
    EnsureVisible(area);
    // The two units beyond the margin make room for the thickness of the frame's pen, which would
    // otherwise leave traces at the edge.
    InvalidateLogicalRect(area.Inflated(HighlightMargin + 2, HighlightMargin + 2));
}

void CTessellorView::ClearHighlight()
{
    // std::exchange empties the member and hands the old list to the loop. The objects in it must
    // still exist, as each is asked for its bounds.
    for (CKDrawObject* object : std::exchange(m_highlight, {}))
        InvalidateLogicalRect(BoundsWithExtras(object).Inflated(HighlightMargin + 2, HighlightMargin + 2));
}

void CTessellorView::DrawHighlight(QPainter& g) const
{
    if (m_highlight.empty())
        return;
    QPen pen(QColor(0xf2, 0x8c, 0x28), 3);
    pen.setCosmetic(true);
    // Saved and restored because the select tool's feedback and the caret are drawn next with the
    // same painter.
    g.save();
    g.setPen(pen);
    g.setBrush(Qt::NoBrush);
    for (CKDrawObject* object : m_highlight) {
        Rect bounds;
        object->GetBounds(bounds, false);
        g.drawRoundedRect(bounds.Inflated(HighlightMargin, HighlightMargin).ToQRectF(), 4, 4);
    }
    g.restore();
}

bool CTessellorView::viewportEvent(QEvent* event)
{
    // A running gesture takes the mouse input of the sheet; key events come through the view.
    CTracker* gesture = RunningGesture();
    if (gesture && event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease
        && event->type() != QEvent::ShortcutOverride) {
        // Noted before the gesture handles the event, because the gesture may be over by the time
        // ProcessEvent returns.
        const bool isDoubleClick = event->type() == QEvent::MouseButtonDblClick
                                   && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
        if (gesture->ProcessEvent(event)) {
            if (isDoubleClick && RunningGesture()) {
                // A double click that arrives while the gesture keeps running is cloned, since
                // Qt's event is valid just for this call. It is handled once the gesture has
                // ended.
                m_pendingDoubleClick.reset(static_cast<QMouseEvent*>(event)->clone());
            } else if (!RunningGesture() && m_pendingDoubleClick) {
                // Moved into a local first, so the member is already empty while the handler runs
                // and the same double click cannot be replayed twice.
                const std::unique_ptr<QMouseEvent> doubleClick = std::move(m_pendingDoubleClick);
                mouseDoubleClickEvent(doubleClick.get());
            }
            event->accept();
            return true;
        }
    }
    // In the token game the tooltip request is used up here in any case; away from a transition, a
    // hint still showing is hidden.
    if (event->type() == QEvent::ToolTip && m_document && IsSimulationOn()) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (CKTransition* transition = TransitionAt(DeviceToLogical(help->pos())))
            QToolTip::showText(help->globalPos(), FireHint(*transition), viewport());
        else
            QToolTip::hideText();
        return true;
    }
    return CZoomView::viewportEvent(event);
}

// ---- Cursor ---------------------------------------------------------------------------------

QCursor CTessellorView::GetCursor() const
{
    // While a zoom mode is on, a press zooms, and the pointer says so.
    if (GetZoomMode() == ZoomModeIn)
        return GetZoomInCursor();
    if (GetZoomMode() == ZoomModeOut)
        return GetZoomOutCursor();
    // After the zoom modes the order of precedence is: a handle of the selection, the body of a
    // selected object, then the cursor of the current tool.
    const DrawObjectList& selection = m_selectTool->GetSelection();
    const Point point = m_mousePosition;
    if (selection.size() == 1) {
        CKDrawObject* object = selection.front();
        if (const CursorShape shape = object->GetHandleCursor(point))
            return QCursor(*shape);
        if (object->HitTest(point))
            return QCursor(Qt::SizeAllCursor);
    } else {
        if (m_selectTool->IsFrameShown()) {
            // Opposite handles of the frame differ by 4 and share a cursor: 1 and 5 lie on one
            // diagonal, 3 and 7 on the other.
            switch (m_selectTool->HitTestFrameHandle(point)) {
            case 1: case 5: return QCursor(Qt::SizeFDiagCursor);
            case 3: case 7: return QCursor(Qt::SizeBDiagCursor);
            case 4: case 8: return QCursor(Qt::SizeHorCursor);
            case 2: case 6: return QCursor(Qt::SizeVerCursor);
            default: break;
            }
        }
        for (CKDrawObject* object : selection) {
            if (object->HitTest(point))
                return QCursor(Qt::SizeAllCursor);
        }
    }
    const auto& cursors = ToolCursors();
    const auto found = cursors.find(m_currentTool);
    // A tool without an entry in the map, such as the select tool, shows the arrow.
    return found == cursors.end() ? QCursor(Qt::ArrowCursor) : found->second;
}

void CTessellorView::UpdateCursor()
{
    viewport()->setCursor(GetCursor());
}

// ---- Commands -------------------------------------------------------------------------------

bool CTessellorView::OnCommand(int id)
{
    return OnCommand(id, CKPropertyValue(id));
}

bool CTessellorView::OnCommand(int id, const CKPropertyValue& value)
{
    if (CZoomView::IsZoomCommand(id)) {
        CZoomView::OnCommand(id);
        // A zoom command may turn a zoom mode on or off, which changes the pointer without a mouse
        // move.
        UpdateCursor();
        return true;
    }
    // The view's commands and their handlers, in one list.
    std::function<void()> handler;
    // The branches only choose a handler and do not run it, so the check of the command's state
    // stands in one place below. The value is captured by reference, which holds because the
    // handler is called before this method returns.
    if (id >= ID_TOOL_FIRST && id <= ID_TOOL_LAST)
        handler = [this, id] { SetCurrentTool(id); };
    else if (id >= ID_PROP_VALUE_FIRST && id <= ID_PROP_VALUE_LAST)
        handler = [this, id, &value] {
            // The copy gets the command's id, so the value goes to the property that the command
            // names, whatever id the caller had put into it.
            CKPropertyValue taken(value);
            taken.m_id = id;
            OnPropertyValue(taken);
        };
    else if (id >= ID_PROP_TOGGLE_FIRST && id <= ID_PROP_TOGGLE_LAST)
        handler = [this, id] { OnPropertyToggle(id); };
    else if (id >= ID_ARRANGE_FIRST && id <= ID_ARRANGE_LAST)
        handler = [this, id] { m_arrangeTool->Arrange(id); };
    else if (id == ID_EDIT_CLEAR)
        handler = [this] { OnDelete(); };
    else if (id == ID_EDIT_COPY)
        handler = [this] { OnCopy(); };
    else if (id == ID_EDIT_CUT)
        handler = [this] { OnCut(); };
    else if (id == ID_EDIT_PASTE)
        handler = [this] { OnPaste(); };
    else if (id == ID_EDIT_SELECT_ALL)
        handler = [this] { OnSelectAll(); };
    else if (id == ID_CANCEL)
        handler = [this] { OnCancel(); };
    else if (id == ID_EDIT_INSERT_AT_CARET)
        handler = [this] { OnInsertAtCaret(); };
    // False means that the id is not one of the view's commands; a known command returns true even
    // if it was disabled and did nothing.
    if (!handler)
        return false;
    // A command reached by id does what its control would allow, and nothing when disabled.
    if (GetCommandState(id).enabled)
        handler();
    return true;
}

CommandState CTessellorView::GetCommandState(int id) const
{
    if (CZoomView::IsZoomCommand(id))
        return CZoomView::GetCommandState(id);
    const bool editable = !IsSimulationOn();
    // An id that no branch below names, such as ID_CANCEL, keeps the default state of
    // CommandState.
    CommandState state;
    if (id >= ID_TOOL_FIRST && id <= ID_TOOL_LAST) {
        state.radio = id == m_currentTool;
        state.enabled = editable;
    } else if (id == ID_EDIT_CLEAR || id == ID_EDIT_COPY || id == ID_EDIT_CUT) {
        state.enabled = editable && HasSelection();
    } else if (id == ID_EDIT_SELECT_ALL) {
        state.enabled = editable && m_document && !m_document->GetObjectList().empty();
    } else if (id == ID_EDIT_PASTE) {
        state.enabled = editable && ClipboardHasNet();
    } else if (id == ID_EDIT_INSERT_AT_CARET) {
        state.enabled = editable && (IsMemberTool() || m_currentTool == ID_TOOL_ARC);
    } else if (id >= ID_PROP_VALUE_FIRST && id <= ID_PROP_VALUE_LAST) {
        state = PropertyState(id, false);
    } else if (id >= ID_PROP_TOGGLE_FIRST && id <= ID_PROP_TOGGLE_LAST) {
        state = PropertyState(id, true);
    } else if (id >= ID_ARRANGE_FIRST && id <= ID_ARRANGE_LAST) {
        // Changing the order takes something selected and at least two objects in the document.
        state.enabled = HasSelection() && m_document && m_document->GetObjectList().size() >= 2;
    }
    return state;
}

CommandState CTessellorView::PropertyState(int id, bool toggle) const
{
    CommandState state;
    const DrawObjectList& selection = m_selectTool->GetSelection();
    if (selection.empty()) {
        state.enabled = false;
        return state;
    }
    // A list with one entry, which the objects fill in one after another; its m_mixed flag then
    // decides between a plain and an indeterminate toggle.
    PropertyList values{CKPropertyValue(id)};
    bool known = false;
    // The call stands to the left of ||, so each selected object is asked. The other way round,
    // the first one that knows the property would end the asking and differing values would go
    // unseen.
    for (CKDrawObject* object : selection)
        known = object->GetProperties(values) || known;
    state.enabled = known;
    if (toggle && known) {
        state.indeterminate = values.front().m_mixed;
        // A mixed value is shown as indeterminate and never as checked too.
        state.checked = !values.front().m_mixed && values.front().AsBool();
    }
    return state;
}

bool CTessellorView::ClipboardHasNet() const
{
    return CKClipboardTool::CanPaste();
}

void CTessellorView::OnCancel()
{
    // Each call undoes one layer. With an arc pending and its source selected, the first Esc drops
    // the arc, the second clears the selection, and the third returns to the select tool.
    if (m_arcSource) {
        CancelKeyboardArc();
        return;
    }
    if (HasSelection()) {
        m_selectTool->ClearSelection(true);
        return;
    }
    SetCurrentTool(ID_TOOL_SELECT);
}

void CTessellorView::OnDelete()
{
    // Tested here as well because the Delete key calls this directly and not by way of OnCommand.
    if (!IsSimulationOn())
        m_selectTool->DeleteSelection();
}

void CTessellorView::OnCopy()
{
    m_clipboardTool->Copy();
}

void CTessellorView::OnCut()
{
    // The scope lasts to the end of the method, so the deletion falls inside the step named Cut.
    // Copying must come first, while the selected objects are still there.
    CKEditScope edit(m_document, QStringLiteral("Cut"), {}, this);
    m_clipboardTool->Copy();
    m_selectTool->DeleteSelection();
}

void CTessellorView::OnPaste()
{
    if (!IsSimulationOn())
        m_clipboardTool->Paste();
}

void CTessellorView::OnSelectAll()
{
    if (IsSimulationOn())
        return;
    // Labels while hidden are left out by the select tool itself.
    const DrawObjectList everything(m_document->GetObjectList().begin(), m_document->GetObjectList().end());
    m_selectTool->SelectList(everything);
}

void CTessellorView::OnPropertyValue(const CKPropertyValue& value)
{
    // A control without a value (a list with nothing chosen) sends none: nothing changes.
    if (value.m_type != CKPropertyValue::None)
        m_selectTool->ApplyProperty(value);
}

void CTessellorView::OnPropertyToggle(int id)
{
    // The first selected object decides the new value for all: if it is on and the second is off,
    // both are switched off.
    const DrawObjectList& selection = m_selectTool->GetSelection();
    if (selection.empty())
        return;
    PropertyList values{CKPropertyValue(id)};
    // The type is set before asking, so AsBool has a boolean to read even if the object leaves the
    // entry alone. It is set again below, as GetProperties may have changed it.
    values.front().m_type = CKPropertyValue::Bool;
    selection.front()->GetProperties(values);
    CKPropertyValue& value = values.front();
    const bool current = value.AsBool();
    value.m_type = CKPropertyValue::Bool;
    value.m_value.b = !current;
    m_selectTool->ApplyProperty(value);
}

// ---- Live preview ---------------------------------------------------------------------------

bool CTessellorView::BeginPreview(int id)
{
    // Saves one list of values for each selected object, in the order of the selection, as
    // EndPreview pairs them by index. Returns true if a new set was saved.
    const DrawObjectList& selection = m_selectTool->GetSelection();
    if (selection.empty())
        return false;
    // The previewed property is the first entry of each list, so its id tells which preview is on.
    // A repeated start for the same one keeps the first set, since saving again would record
    // previewed values as if they were the real ones.
    if (!m_previewStore.empty() && !m_previewStore.front().empty() && m_previewStore.front().front().m_id == id)
        return false;
    // Values saved for another property are discarded here, not written back, so that preview has
    // to be ended before this one starts.
    m_previewStore.clear();
    m_previewStore.reserve(selection.size());
    for (CKDrawObject* object : selection) {
        PropertyList values{CKPropertyValue(id)};
        // A preview may switch a line on or a fill style and figure closing with the value:
        // save those too, so that ending the preview restores them.
        if (id == ID_PROP_LINE_COLOR || id == ID_PROP_LINE_WIDTH || id == ID_PROP_DASH_STYLE) {
            values.emplace_back(ID_PROP_NO_LINE);
        } else if (id == ID_PROP_FILL_COLOR || id == ID_PROP_BACK_COLOR) {
            values.emplace_back(ID_PROP_FILL_STYLE);
            values.emplace_back(ID_PROP_CLOSED);
        } else if (id == ID_PROP_FILL_STYLE) {
            values.emplace_back(ID_PROP_CLOSED);
        }
        object->GetProperties(values);
        m_previewStore.push_back(std::move(values));
    }
    return true;
}

void CTessellorView::ShowPreview(const CKPropertyValue& value)
{
    // May run many times between BeginPreview and EndPreview, as the saved values are not touched.
    // A fresh value simply replaces the one shown before.
    const PropertyList values{value};
    for (CKDrawObject* object : m_selectTool->GetSelection()) {
        const Rect before = BoundsWithExtras(object);
        object->SetProperties(values);
        InvalidateLogicalRect(before.Union(BoundsWithExtras(object)));
    }
    // A preview is no step of the history: the document learns of the change here, and the kept
    // picture of the net is painted again.
    if (m_document)
        m_document->NoteChanged(m_selectTool->GetSelection());
    if (m_paintCache)
        m_paintCache->Clear();
}

void CTessellorView::EndPreview()
{
    const DrawObjectList& selection = m_selectTool->GetSelection();
    // Guards the pairing by index: if the selection has changed in size, nothing is written back.
    // An empty store with a selection present, meaning no preview is on, stops here too.
    if (m_previewStore.size() != selection.size())
        return;
    for (size_t i = 0; i < selection.size(); ++i) {
        const Rect before = BoundsWithExtras(selection[i]);
        selection[i]->SetProperties(m_previewStore[i]);
        InvalidateLogicalRect(before.Union(BoundsWithExtras(selection[i])));
    }
    // The document is told of the return as well, because ShowPreview told it of the change.
    if (m_document)
        m_document->NoteChanged(selection);
    if (m_paintCache)
        m_paintCache->Clear();
    // The saved values are spent: a later end without a preview must not write them again.
    m_previewStore.clear();
}
