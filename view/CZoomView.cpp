/*
 * Zooms a scrolled view in four ways: by command, by a click or dragged band while a zoom mode is
 * on, by Ctrl with the wheel, and by fitting the content to the window. Commands either change the
 * zoom at once or switch a mode that later left presses consult. A dragged band is one small
 * state: a press starts it, moves resize it, and a release, a second press or a cancel ends it.
 * Whatever must stay in place is kept as a logical point, because client pixels change meaning
 * with every zoom or scroll; scrolling therefore follows zooming. Mouse, key and wheel events not
 * used here go on to the base class.
 */
#include "view/CZoomView.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QStatusTipEvent>
#include <QRubberBand>
#include <QWheelEvent>

#include <algorithm>
#include <climits>
#include <cmath>

// Resources of a static library must be registered by hand, outside any namespace.
static void InitViewResources()
{
    // The initialiser of a local static runs once, so each later cursor load passes straight
    // through. It has to run before the first ":/cursors" path is opened, or the picture would
    // come back null and the arrow would be used.
    static const bool done = [] {
        Q_INIT_RESOURCE(view);
        return true;
    }();
    (void)done;
}

namespace {

// A cursor picture of ours with its hot spot, or the arrow when the picture is missing.
QCursor LoadCursor(const char* path, int hotX, int hotY)
{
    InitViewResources();
    const QPixmap picture(QString::fromLatin1(path));
    return picture.isNull() ? QCursor(Qt::ArrowCursor) : QCursor(picture, hotX, hotY);
}

// The zooms the step keys go through, as other editors offer them.
constexpr int ZoomStops[] = {10, 15, 25, 33, 50, 67, 75, 100, 125, 150, 200, 300, 400, 500, 600, 800, 1000};

} // namespace

CZoomView::CZoomView(QWidget* parent)
    : COXZoomView(parent),
      m_zoomInCursor(LoadCursor(":/cursors/zoomin.png", 13, 13)),
      m_zoomOutCursor(LoadCursor(":/cursors/zoomout.png", 13, 13))
{
}

CZoomView::~CZoomView() = default;

void CZoomView::ClientToLogical(Point& point) const
{
    point = DeviceToLogical(point);
}

// Converts both corners and takes the size from their difference, so two rectangles that share a
// logical edge also share the pixel edge. Scaling the width by itself could round differently and
// leave a gap.
void CZoomView::LogicalToClient(Rect& rect) const
{
    const QPoint topLeft = LogicalToDevice(Point(rect.x, rect.y));
    // The far edges are summed in 64 bits and clamped, as x + width can exceed the int range for a
    // very large rectangle.
    const qint64 right = qint64(rect.x) + rect.width;
    const qint64 bottom = qint64(rect.y) + rect.height;
    const QPoint bottomRight = LogicalToDevice(Point(int(std::clamp<qint64>(right, INT_MIN, INT_MAX)),
                                                     int(std::clamp<qint64>(bottom, INT_MIN, INT_MAX))));
    rect = Rect(topLeft.x(), topLeft.y(), bottomRight.x() - topLeft.x(), bottomRight.y() - topLeft.y());
}

// Lists the same ids as the switch in OnCommand; a new zoom command has to be added to both.
bool CZoomView::IsZoomCommand(int id)
{
    return id == ID_VIEW_ZOOMIN || id == ID_VIEW_ZOOMOUT || id == ID_VIEW_ZOOMOFF || id == ID_VIEW_ZOOMTOFIT ||
           id == ID_VIEW_ZOOMTONET || id == ID_VIEW_ZOOM_STEP_IN || id == ID_VIEW_ZOOM_STEP_OUT;
}

bool CZoomView::OnCommand(int id)
{
    switch (id) {
    case ID_VIEW_ZOOMIN: OnZoomIn(); return true;
    case ID_VIEW_ZOOMOUT: OnZoomOut(); return true;
    case ID_VIEW_ZOOMOFF: OnZoomOff(); return true;
    case ID_VIEW_ZOOMTOFIT: OnZoomToFit(); return true;
    case ID_VIEW_ZOOMTONET: OnZoomToContent(); return true;
    case ID_VIEW_ZOOM_STEP_IN: OnZoomStep(1); return true;
    case ID_VIEW_ZOOM_STEP_OUT: OnZoomStep(-1); return true;
    default: return false;
    }
}

// The two modes show as checked and the steps are disabled at the ends of the zoom range. Any
// other id, the fit commands included, gets the default state.
CommandState CZoomView::GetCommandState(int id) const
{
    CommandState state;
    switch (id) {
    case ID_VIEW_ZOOMIN: state.checked = m_zoomMode == ZoomModeIn; break;
    case ID_VIEW_ZOOMOUT: state.checked = m_zoomMode == ZoomModeOut; break;
    case ID_VIEW_ZOOMOFF: state.enabled = GetZoomPercent() != 100; break;
    case ID_VIEW_ZOOM_STEP_IN: state.enabled = GetZoomPercent() < MaxZoom; break;
    case ID_VIEW_ZOOM_STEP_OUT: state.enabled = GetZoomPercent() > MinZoom; break;
    default: break;
    }
    return state;
}

// Works as a toggle: a second call leaves the mode, and a call while zooming out switches over
// directly.
void CZoomView::OnZoomIn()
{
    m_zoomMode = m_zoomMode == ZoomModeIn ? ZoomModeNone : ZoomModeIn;
}

void CZoomView::OnZoomOut()
{
    m_zoomMode = m_zoomMode == ZoomModeOut ? ZoomModeNone : ZoomModeOut;
}

void CZoomView::OnZoomOff()
{
    m_zoomMode = ZoomModeNone;
    SetZoomPercent(100);
}

void CZoomView::OnZoomToFit()
{
    m_zoomMode = ZoomModeNone;
    ZoomToFit();
}

// Returns false only when the content with its margin cannot fit even at the smallest zoom; the
// view is then still zoomed out and centred. Empty content falls back to the ordinary fit.
bool CZoomView::OnZoomToContent()
{
    m_zoomMode = ZoomModeNone;
    Rect content = ContentBounds();
    if (content.IsEmpty()) {
        ZoomToFit();
        return true;
    }
    content = content.Inflated(ContentMargin, ContentMargin);
    const QSize full = GetFullClientSize();
    // Cross-multiplied to avoid division, in 64 bits to avoid overflow. If the smallest zoom were
    // 10, a window 800 pixels wide could take content up to 8000 units: 100 * 800 = 10 * 8000.
    const bool fits = 100 * qint64(full.width()) >= qint64(MinZoom) * content.width &&
                      100 * qint64(full.height()) >= qint64(MinZoom) * content.height;
    if (!fits) {
        SetZoomPercent(MinZoom);
        CentreOn(content);
        QStatusTipEvent tip(tr("The net is too large to fit the window even at the smallest zoom (%1 %)").arg(MinZoom));
        QCoreApplication::sendEvent(this, &tip);
        return false;
    }
    // Fitting works on client pixels: at 100 % first, so that the rectangle maps one to one.
    SetZoomPercent(100);
    ZoomToDeviceRect(QRect(LogicalToDevice(Point(content.x, content.y)), LogicalToDevice(Point(content.Right(), content.Bottom()))));
    // The fit is tight along one axis only: along the other the net comes to the middle.
    CentreOn(content);
    return true;
}

// Must run after the zoom is set, since it measures in current pixels. With scroll 100, the centre
// at pixel 700 and a window 800 wide, the new scroll is 100 + 700 - 400 = 400.
void CZoomView::CentreOn(const Rect& logical)
{
    const QSize client = GetClientSize();
    const QPoint centre = LogicalToDevice(Point(int(logical.x + qint64(logical.width) / 2),
                                                int(logical.y + qint64(logical.height) / 2)));
    const QPoint scroll = GetScrollPosition();
    ScrollToDevicePosition(qint64(scroll.x()) + centre.x() - client.width() / 2,
                           qint64(scroll.y()) + centre.y() - client.height() / 2);
    viewport()->update();
}

// Gives the nearest stop strictly beyond the current zoom, which need not be a stop itself: 110
// goes up to 125 and down to 100, while 100 goes to 125 or 75. Past either end of the table the
// zoom limit is returned. The binary searches need the table in ascending order.
int CZoomView::NextZoomStop(int percent, int direction)
{
    if (direction > 0) {
        const int* above = std::upper_bound(std::begin(ZoomStops), std::end(ZoomStops), percent);
        return above == std::end(ZoomStops) ? MaxZoom : *above;
    }
    const int* below = std::lower_bound(std::begin(ZoomStops), std::end(ZoomStops), percent);
    return below == std::begin(ZoomStops) ? MinZoom : *(below - 1);
}

void CZoomView::OnZoomStep(int direction)
{
    // The keys zoom about the middle of the window: the point shown there stays there.
    const QSize client = GetClientSize();
    const QPoint middle(client.width() / 2, client.height() / 2);
    const Point fixed = DeviceToLogical(middle);
    SetZoomPercent(NextZoomStop(GetZoomPercent(), direction));
    // The logical point taken before the zoom now lies at another pixel, and the scroll moves by
    // that shift. If the middle is 400 and the point lands at 500, the view scrolls 100 further.
    const QPoint now = LogicalToDevice(fixed);
    const QPoint scroll = GetScrollPosition();
    ScrollToDevicePosition(qint64(scroll.x()) + now.x() - middle.x(), qint64(scroll.y()) + now.y() - middle.y());
    viewport()->update();
}

void CZoomView::ZoomModeButtonDown(QPoint client)
{
    if (m_zoomMode == ZoomModeOut) {
        // Integer halving, so 75 becomes 37. The mode stays on and the next click halves again.
        SetZoomPercent(GetZoomPercent() / 2);
        return;
    }
    if (m_zoomMode != ZoomModeIn)
        return;
    if (m_banding) {
        // The release of the band never came (it went to another window): the band ends here.
        ZoomBandEnd(client);
        return;
    }
    m_banding = true;
    m_bandStart = client;
    // Created at the first drag, then hidden and reused; the viewport is its parent and deletes
    // it.
    if (!m_band) {
        m_band = new QRubberBand(QRubberBand::Rectangle, viewport());
        // The band lies under the pointer: every mouse event must still reach the sheet.
        m_band->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    m_band->setGeometry(QRect(client, QSize()));
    m_band->show();
}

void CZoomView::ZoomBandMove(QPoint client)
{
    if (m_banding && m_band)
        m_band->setGeometry(QRect(m_bandStart, client).normalized());
}

// Clears the state before zooming and does nothing if no band is running, so a repeated end is
// harmless.
void CZoomView::ZoomBandEnd(QPoint client)
{
    if (!m_banding)
        return;
    m_banding = false;
    if (m_band)
        m_band->hide();
    // Built from a size rather than two corners, because QRect counts a bottom-right corner as
    // inside. A click without movement thus gives size 0 and no zoom, as does a purely horizontal
    // or vertical drag. Normalising lets the drag run in any direction.
    const QRect band = QRect(m_bandStart, QSize(client.x() - m_bandStart.x(), client.y() - m_bandStart.y()));
    const QRect normalised = band.normalized();
    if (normalised.width() > 0 && normalised.height() > 0)
        ZoomToDeviceRect(normalised);
}

void CZoomView::mousePressEvent(QMouseEvent* event)
{
    if (m_zoomMode != ZoomModeNone && event->button() == Qt::LeftButton) {
        ZoomModeButtonDown(event->position().toPoint());
        event->accept();
        return;
    }
    if (m_banding && event->button() == Qt::RightButton) {
        // The right button cancels the band, as it cancels every drag.
        DropBand();
        event->accept();
        return;
    }
    COXZoomView::mousePressEvent(event);
}

void CZoomView::mouseMoveEvent(QMouseEvent* event)
{
    // Tests the band and not the mode, so a band already begun is still followed if a command
    // changes the mode meanwhile.
    if (m_banding) {
        // A move without the left button means its release was lost: the band ends at once.
        if (event->buttons() & Qt::LeftButton)
            ZoomBandMove(event->position().toPoint());
        else
            ZoomBandEnd(event->position().toPoint());
        event->accept();
        return;
    }
    COXZoomView::mouseMoveEvent(event);
}

void CZoomView::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_banding && event->button() == Qt::LeftButton) {
        ZoomBandEnd(event->position().toPoint());
        event->accept();
        return;
    }
    COXZoomView::mouseReleaseEvent(event);
}

// Ends the band without zooming, unlike ZoomBandEnd.
void CZoomView::DropBand()
{
    m_banding = false;
    if (m_band)
        m_band->hide();
}

void CZoomView::keyPressEvent(QKeyEvent* event)
{
    if (m_banding && event->key() == Qt::Key_Escape) {
        DropBand();
        event->accept();
        return;
    }
    COXZoomView::keyPressEvent(event);
}

void CZoomView::wheelEvent(QWheelEvent* event)
{
    // Needs Ctrl alone: with another modifier or a pressed button the base class gets the event.
    if (event->modifiers() == Qt::ControlModifier && event->buttons() == Qt::NoButton) {
        const int delta = event->angleDelta().y();
        // One notch is 120, so at 3 lines per notch turning forward gives k = -3 and adds 30
        // percent points. Small deltas from fine wheels can round to 0 and leave the zoom as it
        // is.
        const int k = int(std::lround(-double(delta) * WheelScrollLines() / 120.0));
        SetZoomPercent(GetZoomPercent() - 10 * k);
        event->accept();
        return;
    }
    COXZoomView::wheelEvent(event);
}
