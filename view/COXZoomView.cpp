/*
 * Converts between sheet units and viewport pixels, and turns changes of sheet size, zoom or
 * window size into scroll bar ranges. The zoomed size is derived from sheet size and zoom;
 * together with the bar values it gives the viewport origin that both point mappings use. After a
 * change of size or zoom the order matters: the zoomed size first, then the bar ranges, then the
 * scroll position, which is clamped to those ranges. Wheel and bar steps use amounts fixed when
 * the sheet size was set, and the bar movement comes back through scrollContentsBy.
 */
#include "view/COXZoomView.h"

#include "render/CKSheetPainter.h"

#include <QApplication>
#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Device and logical coordinates are kept within this bound so that differences and sums of
// two of them still fit an int.
constexpr qint64 CoordinateBound = qint64(1) << 30;

int ClampCoordinate(qint64 value)
{
    return int(std::clamp(value, -CoordinateBound, CoordinateBound));
}

// The clamp keeps the value inside the range llround can return; below 1e15 a double still holds
// whole numbers exactly.
qint64 RoundToInt64(double value)
{
    return std::llround(std::clamp(value, -1e15, 1e15));
}

// A logical coordinate at a zoom in device pixels, rounded to the nearest pixel. The product is
// taken in 64 bits: logical coordinates reach 2^30 and zooms 1000.
qint64 ZoomCoordinate(int logical, int zoom)
{
    // Halves go away from zero: 15 at zoom 150 is 22.5 and becomes 23, and -15 becomes -23.
    return RoundToInt64(double(qint64(logical) * zoom) / 100.0);
}

// a * b / c rounded to the nearest integer, halves away from zero.
int MulDivRound(int a, int b, int c)
{
    return int(RoundToInt64(double(a) * double(b) / double(c)));
}

// 100 * client / extent in single precision, truncated, capped at the largest zoom.
int FitZoom(int client, qint64 extent)
{
    // An axis without extent sets no limit, so the caller's minimum is decided by the other axis.
    if (extent == 0)
        return COXZoomView::MaxZoom;
    // Truncating keeps the result inside the client: 800 pixels for 1200 units give 66.67, so 66,
    // and the sheet takes 792 pixels.
    const float zoom = 100.0f * float(client) / float(std::llabs(extent));
    // Compared as float before the conversion, because a tiny extent in a wide client could exceed
    // what an int holds.
    return zoom >= float(COXZoomView::MaxZoom) ? COXZoomView::MaxZoom : int(zoom);
}

} // namespace

COXZoomView::COXZoomView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Mouse moves are then delivered even while no button is held.
    viewport()->setMouseTracking(true);
    // Qt emits this signal before the bar's value changes, which lets OnBarAction replace the step
    // Qt has chosen with the view's own.
    connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this,
            [this](int action) { OnBarAction(Qt::Horizontal, action); });
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this,
            [this](int action) { OnBarAction(Qt::Vertical, action); });
}

COXZoomView::~COXZoomView() = default;

void COXZoomView::SetSheetSize(int width, int height)
{
    m_sheetSize = QSize(width, height);
    m_sheetRect = Rect(0, 0, width, height);
    RecomputeZoomedSize();
    // The step amounts follow the zoom at which the sheet size was set, not later zooms.
    m_pageAmount = QSize(m_zoomedSize.width() / 10, m_zoomedSize.height() / 10);
    // A tenth of a page: a zoomed width of 2000 gives pages of 200 and lines of 20. Both must be
    // set before UpdateScrollBars, which hands the line amounts to the bars.
    m_lineAmount = QSize(m_pageAmount.width() / 10, m_pageAmount.height() / 10);
    UpdateScrollBars();
    viewport()->update();
}

void COXZoomView::RecomputeZoomedSize()
{
    auto zoomed = [this](int extent) {
        // Adding 50 before the division rounds to the nearest pixel: 333 units at 150 % give 50000
        // / 100 = 500. A negative extent counts by its size.
        const qint64 device = (std::llabs(qint64(extent)) * m_zoom + 50) / 100;
        return int(std::min<qint64>(device, MaxZoomedExtent));
    };
    m_zoomedSize = QSize(zoomed(m_sheetSize.width()), zoomed(m_sheetSize.height()));
}

int COXZoomView::SetZoomPercent(int percent)
{
    // Read before the zoom changes, since the mapping depends on m_zoom and the bar values.
    const Point topLeft = DeviceToLogical(QPoint(0, 0));
    percent = std::clamp(percent, MinZoom, MaxZoom);
    if (percent == m_zoom)
        return percent;
    const int previous = m_zoom;
    m_zoom = percent;
    RecomputeZoomedSize();
    UpdateScrollBars();
    // At 100 % scrolled to 300 the top-left is logical 300, so 200 % scrolls to 600. On a centred
    // axis the top-left can be negative, and the scroll then ends at 0.
    ScrollToDevicePosition(ZoomCoordinate(topLeft.x(), m_zoom), ZoomCoordinate(topLeft.y(), m_zoom));
    viewport()->update();
    return previous;
}

void COXZoomView::ZoomToDeviceRect(const QRect& rect)
{
    const QPoint origin = GetViewportOrigin();
    const QRect sheet(origin, m_zoomedSize);
    // The rectangle may have been dragged in any direction, hence normalized; the part beyond the
    // sheet's edges does not count towards the zoom.
    const QRect area = rect.normalized().intersected(sheet);
    if (area.isEmpty())
        return;
    const Point topLeft = DeviceToLogical(area.topLeft());
    // QRect::bottomRight() lies one pixel inside the width and height, so the far corner is built
    // from the size: 10 pixels at 100 % span 10 units.
    const Point bottomRight = DeviceToLogical(area.topLeft() + QPoint(area.width(), area.height()));
    const qint64 width = qint64(bottomRight.x()) - topLeft.x();
    const qint64 height = qint64(bottomRight.y()) - topLeft.y();
    if (width == 0 || height == 0)
        return;
    const QSize full = GetFullClientSize();
    // The tighter axis decides, so the whole rectangle fits unless the lower zoom limit steps in.
    // 800 by 600 pixels for 400 by 200 units give 200 and 300, hence 200.
    const int zoom = std::max(std::min(FitZoom(full.width(), width), FitZoom(full.height(), height)), MinZoom);
    SetZoomPercent(zoom);
    UpdateScrollBars();
    // SetZoomPercent holds the old top-left in place, or returns early at an unchanged zoom, so
    // the scroll to the rectangle's corner has to follow it.
    ScrollToDevicePosition(ZoomCoordinate(topLeft.x(), m_zoom), ZoomCoordinate(topLeft.y(), m_zoom));
    viewport()->update();
}

void COXZoomView::EnsureVisible(const Rect& logical)
{
    const QRect device = QRect(LogicalToDevice(Point(logical.x, logical.y)),
                               LogicalToDevice(Point(logical.Right(), logical.Bottom())))
                             .normalized();
    const QRect client(QPoint(0, 0), GetClientSize());
    // A rectangle larger than the client can never be contained, so each call centres it.
    if (client.contains(device))
        return;
    const QPoint scroll = GetScrollPosition();
    // With an 800 pixel client the centre is 399. A rectangle from 900 to 1000 has its centre at
    // 950, so the view scrolls on by 551, as far as the bar range allows.
    const QPoint shift = device.center() - client.center();
    ScrollToDevicePosition(qint64(scroll.x()) + shift.x(), qint64(scroll.y()) + shift.y());
    viewport()->update();
}

void COXZoomView::ZoomToFit()
{
    const QSize full = GetFullClientSize();
    const int zx = FitZoom(full.width(), m_sheetSize.width());
    const int zy = FitZoom(full.height(), m_sheetSize.height());
    // Measured against the full client area, because a sheet that fits needs no bars. A very large
    // sheet stops at MinZoom and keeps its bars.
    SetZoomPercent(std::max(std::min(zx, zy), MinZoom));
}

QPoint COXZoomView::GetViewportOrigin() const
{
    const QSize client = GetClientSize();
    const QPoint scroll = GetScrollPosition();
    QPoint origin(-scroll.x(), -scroll.y());
    // Each axis is decided on its own: a zoomed width of 500 in a client of 800 starts at 150,
    // while the height may still scroll.
    if (m_center && m_zoomedSize.width() < client.width())
        origin.setX((client.width() - m_zoomedSize.width()) / 2);
    if (m_center && m_zoomedSize.height() < client.height())
        origin.setY((client.height() - m_zoomedSize.height()) / 2);
    return origin;
}

QTransform COXZoomView::GetDeviceTransform() const
{
    const double scale = m_zoom / 100.0;
    const QPoint origin = GetViewportOrigin();
    // Uses the same scale and origin as LogicalToDevice but does not round, so painting can differ
    // from it by a fraction of a pixel.
    return QTransform(scale, 0, 0, scale, origin.x(), origin.y());
}

Point COXZoomView::DeviceToLogical(QPoint client) const
{
    const QPoint origin = GetViewportOrigin();
    const double scale = 100.0 / m_zoom;
    // With the origin at -300 and zoom 200, client x 101 is 401 pixels into the sheet, so 200.5
    // units, rounded to 201.
    return Point(ClampCoordinate(RoundToInt64((qint64(client.x()) - origin.x()) * scale)),
                 ClampCoordinate(RoundToInt64((qint64(client.y()) - origin.y()) * scale)));
}

QPoint COXZoomView::LogicalToDevice(Point logical) const
{
    const QPoint origin = GetViewportOrigin();
    return QPoint(ClampCoordinate(ZoomCoordinate(logical.x(), m_zoom) + origin.x()),
                  ClampCoordinate(ZoomCoordinate(logical.y(), m_zoom) + origin.y()));
}

QPoint COXZoomView::GetScrollPosition() const
{
    return QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

QSize COXZoomView::GetFullClientSize() const
{
    // Does not depend on which bars are shown, so UpdateScrollBars can decide about the bars from
    // it without going round in circles.
    return contentsRect().size();
}

QSize COXZoomView::GetClientSize() const
{
    // Worked out from the bars' policies, so that it holds before the viewport is laid out.
    const QSize full = GetFullClientSize();
    const int barWidth = IsBarShown(Qt::Vertical) ? verticalScrollBar()->sizeHint().width() : 0;
    const int barHeight = IsBarShown(Qt::Horizontal) ? horizontalScrollBar()->sizeHint().height() : 0;
    return QSize(std::max(full.width() - barWidth, 0), std::max(full.height() - barHeight, 0));
}

bool COXZoomView::IsBarShown(Qt::Orientation orientation) const
{
    const Qt::ScrollBarPolicy policy =
        orientation == Qt::Horizontal ? horizontalScrollBarPolicy() : verticalScrollBarPolicy();
    // UpdateScrollBars sets only always on or always off, so the policy alone tells whether a bar
    // is shown.
    return policy == Qt::ScrollBarAlwaysOn;
}

void COXZoomView::UpdateScrollBars()
{
    // Changing a bar policy can resize the viewport and come back here through resizeEvent; the
    // flag stops that nested call while the ranges are half set.
    if (m_inUpdate)
        return;
    m_inUpdate = true;
    const QSize full = GetFullClientSize();
    const int barWidth = verticalScrollBar()->sizeHint().width();
    const int barHeight = horizontalScrollBar()->sizeHint().height();
    bool showH = false;
    bool showV = false;
    // In a window too small to hold the bars themselves, both stay hidden.
    if (full.width() >= barWidth && full.height() >= barHeight) {
        showH = m_zoomedSize.width() > full.width();
        showV = m_zoomedSize.height() > full.height();
        // One bar takes room from the other axis: at 800 by 600 with bars of 16, a sheet of 900 by
        // 590 needs the horizontal bar, which leaves 584, so the vertical one is needed too.
        if (showH && !showV)
            showV = m_zoomedSize.height() > full.height() - barHeight;
        if (showV && !showH)
            showH = m_zoomedSize.width() > full.width() - barWidth;
    }
    const QSize client(full.width() - (showV ? barWidth : 0), full.height() - (showH ? barHeight : 0));
    setHorizontalScrollBarPolicy(showH ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(showV ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    auto setBar = [](QScrollBar* bar, bool shown, int zoomed, int clientLength, int line) {
        // The largest value brings the sheet's far edge to the client's edge; a hidden bar has the
        // range 0 to 0, which also resets its position.
        bar->setRange(0, shown ? std::max(zoomed - clientLength, 0) : 0);
        bar->setPageStep(std::max(clientLength, 1));
        bar->setSingleStep(line);
    };
    setBar(horizontalScrollBar(), showH, m_zoomedSize.width(), client.width(), m_lineAmount.width());
    setBar(verticalScrollBar(), showV, m_zoomedSize.height(), client.height(), m_lineAmount.height());
    m_inUpdate = false;
}

void COXZoomView::ScrollToDevicePosition(qint64 x, qint64 y)
{
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    // The clamp is done in 64 bits before the conversion, so a far-off position ends at the
    // nearest limit instead of wrapping.
    h->setValue(int(std::clamp<qint64>(x, 0, h->maximum())));
    v->setValue(int(std::clamp<qint64>(y, 0, v->maximum())));
}

void COXZoomView::OnBarAction(Qt::Orientation orientation, int action)
{
    const bool horizontal = orientation == Qt::Horizontal;
    QScrollBar* bar = horizontal ? horizontalScrollBar() : verticalScrollBar();
    const int page = horizontal ? m_pageAmount.width() : m_pageAmount.height();
    const int line = horizontal ? m_lineAmount.width() : m_lineAmount.height();
    // value() is still the position before the action, whereas the slider position already
    // includes Qt's own step.
    const qint64 position = bar->value();
    qint64 target = position;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: target = position + line; break;
    case QAbstractSlider::SliderSingleStepSub: target = position - line; break;
    case QAbstractSlider::SliderPageStepAdd: target = position + page; break;
    case QAbstractSlider::SliderPageStepSub: target = position - page; break;
    default: return; // dragging, top and bottom already give the right position
    }
    // Sets the slider position, not the value: Qt takes the value from it once this handler
    // returns.
    bar->setSliderPosition(int(std::clamp<qint64>(target, 0, bar->maximum())));
}

int COXZoomView::WheelScrollLines()
{
    // Read once, on the first call; a later change of the platform setting has no effect until the
    // program restarts.
    static const int lines = [] {
        const int setting = QApplication::wheelScrollLines();
        return setting > 0 ? setting : 3;
    }();
    return lines;
}

bool COXZoomView::ScrollByWheel(int delta)
{
    // The vertical bar has priority; the wheel moves the sheet sideways only when the horizontal
    // bar is the only one shown.
    const bool vertical = IsBarShown(Qt::Vertical);
    if (!vertical && !IsBarShown(Qt::Horizontal))
        return false;
    QScrollBar* bar = vertical ? verticalScrollBar() : horizontalScrollBar();
    const int page = vertical ? m_pageAmount.height() : m_pageAmount.width();
    const int line = vertical ? m_lineAmount.height() : m_lineAmount.width();
    // A delta of 120 with three lines per notch gives -3, so turning the wheel away from the user
    // scrolls towards the start.
    const int k = MulDivRound(-delta, WheelScrollLines(), 120);
    qint64 step;
    if (k == -1)
        step = delta > 0 ? -page : page;
    else
        step = std::min<qint64>(qint64(k) * line, page);
    // Moving the bar scrolls the viewport (scrollContentsBy): what stays in sight is moved, and
    // only the uncovered strip is painted.
    bar->setValue(int(std::clamp<qint64>(bar->value() + step, 0, bar->maximum())));
    // Also true when the bar was already at its limit, so the wheel event is still consumed there.
    return true;
}

void COXZoomView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

void COXZoomView::scrollContentsBy(int dx, int dy)
{
    // A centred axis does not move with its (hidden) bar, so repaint rather than blit.
    const QSize client = GetClientSize();
    if (m_zoomedSize.width() < client.width() || m_zoomedSize.height() < client.height())
        viewport()->update();
    else
        viewport()->scroll(dx, dy);
}

void COXZoomView::wheelEvent(QWheelEvent* event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const int delta = event->angleDelta().y();
    // Ignored events pass on to the parent widget: those with Shift or Control, those without
    // vertical movement, and those that come while no bar is shown.
    if ((modifiers & (Qt::ShiftModifier | Qt::ControlModifier)) || delta == 0 || !ScrollByWheel(delta)) {
        event->ignore();
        return;
    }
    event->accept();
}

QSize COXZoomView::PrintViewportExtent(QSize sheet, QSize printable)
{
    return CKSheetPainter::PageExtent(sheet, printable);
}

// Static like the extent above: the screen's zoom, scroll position and centring play no part in
// printing.
QTransform COXZoomView::PrintTransform(QSize sheet, const QRect& printable)
{
    return CKSheetPainter::PageTransform(sheet, printable);
}
