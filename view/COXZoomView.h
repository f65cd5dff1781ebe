// The scrolling, zooming window a sheet is drawn on.
//
// Maps the sheet (logical units, one unit = one pixel at 100 %) onto the viewport: a logical
// point p is shown at p * zoom / 100 + viewport origin. The origin is minus the scroll position,
// or centres the sheet along an axis where the zoomed sheet is smaller than the client area.
// Keeps the scroll bars in step with the zoom and scrolls by lines, pages and the wheel.
//
// Sheet sizes come from files and may be anything: every product of a coordinate and the zoom is
// computed in 64 bits and the zoomed size is capped, so that no mapping or scroll range overflows.
#pragma once

#include "platform/Geometry.h"
#include "render/CKSheetPainter.h"

#include <QAbstractScrollArea>
#include <QSize>
#include <QTransform>

class QPainter;

class COXZoomView : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int MinZoom = CKSheetPainter::MinZoom;
    static constexpr int MaxZoom = CKSheetPainter::MaxZoom;
    // Largest zoomed sheet extent in device pixels; larger sheets scroll up to this extent.
    static constexpr int MaxZoomedExtent = 1 << 30;

    explicit COXZoomView(QWidget* parent = nullptr);
    ~COXZoomView() override;

    // Sheet size in logical units; recomputes the zoomed size, page and line amounts and bars.
    void SetSheetSize(int width, int height);
    QSize GetSheetSize() const { return m_sheetSize; }
    Rect GetSheetRect() const { return m_sheetRect; }

    // Clamps to 10..1000 and keeps the logical point under the client's top-left in place.
    // Returns the previous zoom (the current one when nothing changed).
    int SetZoomPercent(int percent);
    int GetZoomPercent() const { return m_zoom; }
    // Zooms so that the rectangle (client pixels) fills the client area; nothing for an empty
    // or degenerate rectangle or one entirely outside the sheet.
    void ZoomToDeviceRect(const QRect& rect);
    // Zooms so that the whole sheet fits the full client area.
    void ZoomToFit();

    // Scrolls, without zooming, so that the logical rectangle is in view: nothing when it is
    // already whole in the client area, else its centre comes to the client's centre.
    void EnsureVisible(const Rect& logical);

    // Device position of the logical origin in client pixels.
    QPoint GetViewportOrigin() const;
    // The mapping used for painting on screen: logical units -> client pixels.
    QTransform GetDeviceTransform() const;
    // Client pixels <-> logical units, rounded to the nearest unit / pixel.
    Point DeviceToLogical(QPoint client) const;
    QPoint LogicalToDevice(Point logical) const;

    QSize GetZoomedSheetSize() const { return m_zoomedSize; }
    QSize GetPageAmount() const { return m_pageAmount; }
    QSize GetLineAmount() const { return m_lineAmount; }
    QPoint GetScrollPosition() const;
    // The client area plus the room of the scroll bars that are shown.
    QSize GetFullClientSize() const;
    // The client area without the scroll bars that are shown.
    QSize GetClientSize() const;

    // Printing: the viewport extent that fits the whole sheet uniformly on a printable area of
    // the given size; the sheet is drawn from the page's top-left corner.
    static QSize PrintViewportExtent(QSize sheet, QSize printable);
    // Logical units -> printer pixels for that fit.
    static QTransform PrintTransform(QSize sheet, const QRect& printable);

    // Lines scrolled per wheel notch, from the platform's setting (3 when it has none).
    static int WheelScrollLines();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent* event) override;

    // Shows or hides the bars by the zoomed size and sets their ranges and page lengths.
    void UpdateScrollBars();
    // Scrolls so that the client's top-left shows this device position of the zoomed sheet.
    void ScrollToDevicePosition(qint64 x, qint64 y);
    // Scrolls for a wheel without modifiers; true when it scrolled.
    bool ScrollByWheel(int delta);

private:
    void OnBarAction(Qt::Orientation orientation, int action);
    void RecomputeZoomedSize();
    bool IsBarShown(Qt::Orientation orientation) const;

    QSize m_sheetSize;
    Rect m_sheetRect;
    QSize m_zoomedSize;
    QSize m_pageAmount;
    QSize m_lineAmount;
    bool m_center = true;
    bool m_inUpdate = false;
    int m_zoom = 100;
};
