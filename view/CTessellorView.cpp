#include "view/CTessellorView.h"

#include "model/CKRibbonValues.h"
#include "document/CTessellorDoc.h"
#include "model/CKConnector.h"
#include "model/CKLabel.h"
#include "model/DrawResources.h"
#include "simulation/CKSimulationNotifier.h"
#include "view/CInplaceEdit.h"
#include "view/CKArrangeTool.h"
#include "view/CKClipboardTool.h"
#include "view/CNetObjectTool.h"
#include "view/CSelectTool.h"
#include "view/CShapeTool.h"
#include "view/QBufferDC.h"
#include "view/QTracker.h"

#include <QContextMenuEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace {

// The colour around the sheet: the desktop's application-workspace grey.
const QColor WorkspaceColor(0xAB, 0xAB, 0xAB);
constexpr uint32_t GridColor = 0xFFB0C4DE;
constexpr uint32_t TokenDotColor = 0xFFA9A9A9;
constexpr double TokenDotDiameter = 10.0;
// Grid spacings larger than this come only from a damaged file (the settings allow 5..50);
// such a sheet is shown as plain paper.
constexpr int MaxGridCell = 1024;

// The tool cursors, loaded once for every view of the process.
const std::map<int, QCursor>& ToolCursors()
{
    static const std::map<int, QCursor> cursors = [] {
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
            if (!picture.isNull())
                loaded.emplace(entry.tool, QCursor(picture, entry.hotX, entry.hotY));
        }
        return loaded;
    }();
    return cursors;
}

Rect BoundsWithExtras(CKDrawObject* object)
{
    Rect bounds;
    object->GetBounds(bounds, true);
    return bounds;
}

bool IsLabel(const CKDrawObject* object)
{
    return object->IsKindOf(RUNTIME_CLASS(CKLabel));
}

// Dotted lines at every multiple of the spacing on both axes, one device pixel on and one off,
// starting on at the logical origin. The dots are set in device pixels so that the grid stays as
// fine at 250 % as at 100 %, instead of a texture whose dots grow with the zoom.
void DrawGridLines(QPainter& g, const QRectF& area, int spacing)
{
    const QTransform world = g.worldTransform();
    const QRect device = world.mapRect(area).toAlignedRect();
    const QPointF origin = world.map(QPointF(0, 0));
    const auto firstDot = [](int from, double start) {
        const long long phase = (static_cast<long long>(from) - std::llround(start)) & 1;
        return from + static_cast<int>(phase);
    };
    std::vector<QPoint> dots;
    const long long firstX = static_cast<long long>(std::ceil(area.left() / spacing));
    for (long long k = firstX; k * spacing < area.right(); ++k) {
        const int x = static_cast<int>(std::lround(world.map(QPointF(double(k) * spacing, 0)).x()));
        for (int y = firstDot(device.top(), origin.y()); y <= device.bottom(); y += 2)
            dots.emplace_back(x, y);
    }
    const long long firstY = static_cast<long long>(std::ceil(area.top() / spacing));
    for (long long k = firstY; k * spacing < area.bottom(); ++k) {
        const int y = static_cast<int>(std::lround(world.map(QPointF(0, double(k) * spacing)).y()));
        for (int x = firstDot(device.left(), origin.x()); x <= device.right(); x += 2)
            dots.emplace_back(x, y);
    }
    g.save();
    g.resetTransform();
    g.setRenderHint(QPainter::Antialiasing, false);
    g.setPen(QPen(ArgbColor(GridColor), 0));
    g.drawPoints(dots.data(), static_cast<int>(dots.size()));
    g.restore();
}

void DrawPaper(QPainter& g, const CTessellorDoc& document, const QRectF& clip,
               const CTessellorView::PaintOptions& options)
{
    const QRectF sheet(0, 0, document.m_sheetWidth, document.m_sheetHeight);
    const QRectF sheetArea = clip.intersected(sheet);
    const bool plain = document.m_simulation.IsRunning() || !document.m_showGrid || options.printing ||
                       options.zoom < 100;
    const int spacing = document.m_gridSpacing;
    if (plain || spacing <= 0 || spacing > MaxGridCell) {
        const QRectF area = options.printing ? clip : sheetArea;
        if (!area.isEmpty())
            g.fillRect(area, ArgbColor(document.m_paperColor));
        return;
    }
    if (sheetArea.isEmpty())
        return;
    g.fillRect(sheetArea, ArgbColor(document.m_paperColor));
    DrawGridLines(g, sheetArea, spacing);
}

void DrawTokenDots(QPainter& g, const CKSimulation& simulation)
{
    const int phase = simulation.m_animationState;
    if (phase != 1 && phase != 3)
        return;
    const std::vector<CKConnector*>& arcs = simulation.MovingTokenArcs();
    g.setPen(Qt::NoPen);
    g.setBrush(ArgbColor(TokenDotColor));
    for (const CKConnector* arc : arcs) {
        const Point centre = arc->GetTokenPosition();
        g.drawEllipse(QPointF(centre), TokenDotDiameter / 2, TokenDotDiameter / 2);
    }
}

} // namespace

CTessellorView::CTessellorView(CTessellorDoc* document, QWidget* parent)
    : CZoomView(parent), m_document(document)
{
    m_inplaceEdit = std::make_unique<CInplaceEdit>(this);
    m_selectTool = std::make_unique<CSelectTool>(this);
    m_selectTool->SetInplaceEdit(m_inplaceEdit.get());
    m_shapeTool = std::make_unique<CShapeTool>(this);
    m_netObjectTool = std::make_unique<CNetObjectTool>(this);
    m_clipboardTool = std::make_unique<CKClipboardTool>(this);
    m_arrangeTool = std::make_unique<CKArrangeTool>(this);
    // Painting covers the whole update region, so Qt need not erase it first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    if (m_document)
        m_document->AddView(this);
}

CTessellorView::~CTessellorView()
{
    if (m_document)
        m_document->RemoveView(this);
}

void CTessellorView::OnInitialUpdate()
{
    SetSheetSize(m_document->m_sheetWidth, m_document->m_sheetHeight);
    m_currentTool = ID_TOOL_SELECT;
    m_selectTool->Register(m_document);
    UpdateCursor();
}

void CTessellorView::OnUpdate(CView* /*sender*/, int hint, CObject* object)
{
    switch (hint) {
    case HintContentsReplaced:
        m_selectTool->ForgetObjects(); // runs SelectionChanged as well
        return;
    case HintRedrawObject:
        if (auto* drawObject = dynamic_cast<CKDrawObject*>(object))
            InvalidateLogicalRect(BoundsWithExtras(drawObject));
        else if (auto* update = dynamic_cast<CKUpdateObject*>(object))
            InvalidateLogicalRect(update->m_rect);
        return;
    case HintSheetSize:
        SetSheetSize(m_document->m_sheetWidth, m_document->m_sheetHeight);
        InvalidateClientArea(QRect());
        return;
    default:
        InvalidateClientArea(QRect());
        return;
    }
}

void CTessellorView::InvalidateLogicalRect(const Rect& rect)
{
    if (rect.width <= 0 || rect.height <= 0)
        return;
    Rect client = rect;
    LogicalToClient(client);
    // One more pixel each side for antialiased edges that round outwards.
    InvalidateClientArea(client.ToQRect().normalized().adjusted(-1, -1, 1, 1));
}

void CTessellorView::InvalidateClientArea(const QRect& area)
{
    if (area.isNull())
        viewport()->update();
    else
        viewport()->update(area);
}

void CTessellorView::SetCurrentTool(int id)
{
    m_currentTool = id;
    UpdateCursor();
}

bool CTessellorView::IsSimulationOn() const
{
    return m_document && m_document->m_simulation.IsRunning();
}

bool CTessellorView::HasSelection() const
{
    return !m_selectTool->GetSelection().empty();
}

// ---- Painting -------------------------------------------------------------------------------

void CTessellorView::DrawSheet(QPainter& g, CTessellorDoc& document, const QRectF& logicalClip,
                               const PaintOptions& options)
{
    const QRectF clip = logicalClip.adjusted(-1, -1, 1, 1);
    g.save();
    g.setClipRect(clip, Qt::IntersectClip);
    if (!options.printing && options.workspace)
        g.fillRect(clip, WorkspaceColor);
    DrawPaper(g, document, clip, options);
    g.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);

    DrawResources resources;
    resources.simulation = document.m_simulation.IsRunning();
    for (CKDrawObject* object : document.m_objects) {
        const Rect bounds = BoundsWithExtras(object);
        const QRectF area = QRectF(bounds.x, bounds.y, bounds.width, bounds.height).normalized();
        if (!area.intersects(clip) && !clip.contains(area.topLeft()))
            continue;
        if (!document.m_showLabels && IsLabel(object))
            continue;
        g.save();
        object->Draw(g, resources);
        g.restore();
    }
    if (!options.printing) {
        if (options.selectTool)
            options.selectTool->DrawFeedback(g);
        DrawTokenDots(g, document.m_simulation);
    }
    g.restore();
}

void CTessellorView::paintEvent(QPaintEvent* event)
{
    QBufferDC dc(viewport(), event->rect(), WorkspaceColor, false);
    if (!dc.IsActive() || !m_document)
        return;
    QPainter& g = dc.Painter();
    const QTransform transform = GetDeviceTransform();
    g.setTransform(transform);
    PaintOptions options;
    options.zoom = GetZoomPercent();
    options.selectTool = m_selectTool.get();
    DrawSheet(g, *m_document, transform.inverted().mapRect(QRectF(dc.ClipBox())), options);
}

bool CTessellorView::RenderSheet(CTessellorDoc& document, int zoom, QImage& image, QString& error)
{
    zoom = std::clamp(zoom, MinZoom, MaxZoom);
    const qint64 width = (qint64(document.m_sheetWidth) * zoom + 99) / 100;
    const qint64 height = (qint64(document.m_sheetHeight) * zoom + 99) / 100;
    if (width <= 0 || height <= 0) {
        error = QStringLiteral("the sheet is empty (%1 x %2)").arg(document.m_sheetWidth).arg(document.m_sheetHeight);
        return false;
    }
    if (width > MaxRenderExtent || height > MaxRenderExtent) {
        error = QStringLiteral("the image would be %1 x %2 pixels; at most %3 pixels a side can be rendered")
                    .arg(width).arg(height).arg(MaxRenderExtent);
        return false;
    }
    image = QImage(int(width), int(height), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        error = QStringLiteral("not enough memory for a %1 x %2 image").arg(width).arg(height);
        return false;
    }
    image.fill(Qt::white);
    QPainter g(&image);
    const double scale = zoom / 100.0;
    g.setTransform(QTransform::fromScale(scale, scale));
    PaintOptions options;
    options.workspace = false;
    options.zoom = zoom;
    DrawSheet(g, document, QRectF(0, 0, document.m_sheetWidth, document.m_sheetHeight), options);
    return true;
}

// ---- Printing -------------------------------------------------------------------------------

void CTessellorView::PrepareForPrinting()
{
    CKSimulation& simulation = m_document->m_simulation;
    const int mode = simulation.m_mode;
    if (simulation.IsRunning() && (mode == CKSimulation::ModeRun || mode == CKSimulation::ModeRunFast))
        simulation.OnCommand(CKSimulation::ID_SIM_PAUSE);
    if (CKSimulationNotifier* notifier = simulation.GetNotifier())
        notifier->Notify(CKSimulation::SIM_NOTIFY_STATUS, &simulation);
}

void CTessellorView::PrintSheet(QPrinter* printer)
{
    QBufferDC dc(printer, QRect(), Qt::white, true);
    if (!dc.IsActive())
        return;
    QPainter& g = dc.Painter();
    const QSize sheet(m_document->m_sheetWidth, m_document->m_sheetHeight);
    const QRect page(0, 0, printer->width(), printer->height());
    const QTransform transform = PrintTransform(sheet, page);
    g.setTransform(transform);
    PaintOptions options;
    options.printing = true;
    options.zoom = GetZoomPercent();
    DrawSheet(g, *m_document, transform.inverted().mapRect(QRectF(page)), options);
}

void CTessellorView::OnFilePrint()
{
    PrepareForPrinting();
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted)
        PrintSheet(&printer);
}

void CTessellorView::OnFilePrintDirect()
{
    PrepareForPrinting();
    QPrinter printer(QPrinter::HighResolution);
    PrintSheet(&printer);
}

void CTessellorView::OnFilePrintPreview()
{
    PrepareForPrinting();
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog dialog(&printer, this);
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* target) { PrintSheet(target); });
    dialog.exec();
}

// ---- Mouse and keyboard ---------------------------------------------------------------------

void CTessellorView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || GetZoomMode() != ZoomModeNone || IsBanding()) {
        CZoomView::mousePressEvent(event);
        return;
    }
    event->accept();
    const int keyFlags = QTracker::KeyFlagsOf(event->buttons(), event->modifiers());
    const QPoint point = event->position().toPoint();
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
    const DrawObjectList& selection = m_selectTool->GetSelection();
    if (selection.size() != 1)
        return;
    CKDrawObject* object = selection.front();
    const Point point = DeviceToLogical(event->position().toPoint());
    const int handle = object->HitTestHandle(point);
    if (handle != 0) {
        const Rect before = BoundsWithExtras(object);
        if (object->RemovePoint(handle)) {
            InvalidateLogicalRect(before.Union(BoundsWithExtras(object)));
            m_selectTool->UpdatePositionFields();
            return;
        }
    }
    m_inplaceEdit->BeginEdit();
}

void CTessellorView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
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
}

// ---- Cursor ---------------------------------------------------------------------------------

QCursor CTessellorView::GetCursor() const
{
    // While a zoom mode is on, a press zooms, and the pointer says so.
    if (GetZoomMode() == ZoomModeIn)
        return GetZoomInCursor();
    if (GetZoomMode() == ZoomModeOut)
        return GetZoomOutCursor();
    const DrawObjectList& selection = m_selectTool->GetSelection();
    const Point point = m_mousePosition;
    if (selection.size() == 1) {
        CKDrawObject* object = selection.front();
        if (const CursorShape shape = object->GetHandleCursor(point))
            return QCursor(*shape);
        if (object->HitTest(point))
            return QCursor(Qt::SizeAllCursor);
    } else {
        if (m_selectTool->m_frameShown) {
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
    return found == cursors.end() ? QCursor(Qt::ArrowCursor) : found->second;
}

void CTessellorView::UpdateCursor()
{
    viewport()->setCursor(GetCursor());
}

// ---- Commands -------------------------------------------------------------------------------

bool CTessellorView::OnCommand(int id)
{
    if (CZoomView::IsZoomCommand(id)) {
        CZoomView::OnCommand(id);
        UpdateCursor();
        return true;
    }
    const CommandState state = GetCommandState(id);
    const bool known = (id >= ID_TOOL_FIRST && id <= ID_TOOL_LAST) ||
                       (id >= ID_PROPERTY_FIRST && id <= ID_PROPERTY_LAST) ||
                       (id >= ID_TOGGLE_FIRST && id <= ID_TOGGLE_LAST) ||
                       (id >= ID_ARRANGE_FIRST && id <= ID_ARRANGE_LAST) || id == ID_EDIT_CLEAR ||
                       id == ID_EDIT_COPY || id == ID_EDIT_CUT || id == ID_EDIT_PASTE ||
                       id == ID_EDIT_SELECT_ALL || id == ID_CANCEL || id == ID_FILE_PRINT ||
                       id == ID_FILE_PRINT_DIRECT || id == ID_FILE_PRINT_PREVIEW;
    if (!known)
        return false;
    // A command reached by id does what its control would allow, and nothing when disabled.
    if (!state.enabled)
        return true;
    if (id >= ID_TOOL_FIRST && id <= ID_TOOL_LAST)
        SetCurrentTool(id);
    else if (id >= ID_PROPERTY_FIRST && id <= ID_PROPERTY_LAST)
        OnPropertyValue(id);
    else if (id >= ID_TOGGLE_FIRST && id <= ID_TOGGLE_LAST)
        OnPropertyToggle(id);
    else if (id >= ID_ARRANGE_FIRST && id <= ID_ARRANGE_LAST)
        m_arrangeTool->Arrange(id);
    else if (id == ID_EDIT_CLEAR)
        OnDelete();
    else if (id == ID_EDIT_COPY)
        OnCopy();
    else if (id == ID_EDIT_CUT)
        OnCut();
    else if (id == ID_EDIT_PASTE)
        OnPaste();
    else if (id == ID_EDIT_SELECT_ALL)
        OnSelectAll();
    else if (id == ID_CANCEL)
        OnCancel();
    else if (id == ID_FILE_PRINT)
        OnFilePrint();
    else if (id == ID_FILE_PRINT_DIRECT)
        OnFilePrintDirect();
    else
        OnFilePrintPreview();
    return true;
}

CommandState CTessellorView::GetCommandState(int id) const
{
    if (CZoomView::IsZoomCommand(id))
        return CZoomView::GetCommandState(id);
    const bool editable = !IsSimulationOn();
    CommandState state;
    if (id >= ID_TOOL_FIRST && id <= ID_TOOL_LAST) {
        state.radio = id == m_currentTool;
        state.enabled = editable;
    } else if (id == ID_EDIT_CLEAR || id == ID_EDIT_COPY || id == ID_EDIT_CUT) {
        state.enabled = editable && HasSelection();
    } else if (id == ID_EDIT_SELECT_ALL) {
        state.enabled = editable && m_document && !m_document->m_objects.empty();
    } else if (id == ID_EDIT_PASTE) {
        state.enabled = editable && ClipboardHasNet();
    } else if (id >= ID_PROPERTY_FIRST && id <= ID_PROPERTY_LAST) {
        state = PropertyState(id, false);
    } else if (id >= ID_TOGGLE_FIRST && id <= ID_TOGGLE_LAST) {
        state = PropertyState(id, true);
    } else if (id >= ID_ARRANGE_FIRST && id <= ID_ARRANGE_LAST) {
        state.enabled = HasSelection() && m_document && m_document->m_objects.size() >= 2;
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
    PropertyList values{CKPropertyValue(id)};
    bool known = false;
    for (CKDrawObject* object : selection)
        known = object->GetProperties(values) || known;
    state.enabled = known;
    if (toggle && known) {
        state.indeterminate = values.front().m_mixed;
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
    if (HasSelection()) {
        m_selectTool->ClearSelection(true);
        return;
    }
    SetCurrentTool(ID_TOOL_SELECT);
}

void CTessellorView::OnDelete()
{
    if (!IsSimulationOn())
        m_selectTool->DeleteSelection();
}

void CTessellorView::OnCopy()
{
    m_clipboardTool->Copy();
}

void CTessellorView::OnCut()
{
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
    DrawObjectList& selection = m_selectTool->m_selection;
    selection.clear();
    Rect area;
    for (CKDrawObject* object : m_document->m_objects) {
        if (!m_document->m_showLabels && IsLabel(object))
            continue;
        selection.push_back(object);
        area = area.Union(BoundsWithExtras(object));
    }
    InvalidateLogicalRect(area);
    m_selectTool->SelectionChanged();
}

void CTessellorView::OnPropertyValue(int id)
{
    CKPropertyValue value(id);
    CKRibbonValues* ribbon = CKRibbonValues::Instance();
    if (ribbon && ribbon->GetRibbonValue(value))
        m_selectTool->ApplyProperty(value);
}

void CTessellorView::OnPropertyToggle(int id)
{
    const DrawObjectList& selection = m_selectTool->GetSelection();
    if (selection.empty())
        return;
    PropertyList values{CKPropertyValue(id)};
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
    const DrawObjectList& selection = m_selectTool->GetSelection();
    if (selection.empty())
        return false;
    if (!m_previewStore.empty() && !m_previewStore.front().empty() && m_previewStore.front().front().m_id == id)
        return false;
    m_previewStore.clear();
    m_previewStore.reserve(selection.size());
    for (CKDrawObject* object : selection) {
        PropertyList values{CKPropertyValue(id)};
        if (id == 504 || id == 506 || id == 524) {
            values.emplace_back(601);
        } else if (id == 505 || id == 508) {
            values.emplace_back(509);
            values.emplace_back(615);
        } else if (id == 509) {
            values.emplace_back(615);
        }
        object->GetProperties(values);
        m_previewStore.push_back(std::move(values));
    }
    return true;
}

void CTessellorView::ShowPreview(const CKPropertyValue& value)
{
    const PropertyList values{value};
    for (CKDrawObject* object : m_selectTool->GetSelection()) {
        const Rect before = BoundsWithExtras(object);
        object->SetProperties(values);
        InvalidateLogicalRect(before.Union(BoundsWithExtras(object)));
    }
}

void CTessellorView::EndPreview()
{
    const DrawObjectList& selection = m_selectTool->GetSelection();
    if (m_previewStore.size() != selection.size())
        return;
    for (size_t i = 0; i < selection.size(); ++i) {
        const Rect before = BoundsWithExtras(selection[i]);
        selection[i]->SetProperties(m_previewStore[i]);
        InvalidateLogicalRect(before.Union(BoundsWithExtras(selection[i])));
    }
}
