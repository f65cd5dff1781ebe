/*
 * Loads ribbon pictures from the resources by name or paints them in code, and returns each as a
 * QIcon. Painted pictures are made once for each entry of Ratios, in the same logical coordinates,
 * so the painting code needs the ratio only where device pixels matter.
 */
#include "app/ribbon/CKRibbonImages.h"

#include "model/DrawResources.h"

#include <QPainter>
#include <QPixmap>

namespace {

constexpr qreal Ratios[] = {1.0, 2.0};
constexpr uint32_t LineColor = 0xFF202124;
constexpr uint32_t GalleryFore = 0xFF4F81BD; // "Blue, Accent 1"
constexpr uint32_t GalleryBack = 0xFFFFFFFF;

// The pixmap has size * ratio pixels but is painted in units of size: 40 x 40 at ratio 2 is an 80
// x 80 pixmap drawn as 40 x 40. paint runs once per ratio and must draw the same picture each
// time.
template <typename Paint>
QIcon Drawn(QSize size, Paint paint)
{
    QIcon icon;
    for (qreal ratio : Ratios) {
        QPixmap pixmap(size * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter g(&pixmap);
        g.setRenderHint(QPainter::Antialiasing);
        paint(g, ratio);
        g.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

namespace CKRibbonImages {

QIcon Icon(const QString& name)
{
    return QIcon(QStringLiteral(":/ribbon/%1.svg").arg(name));
}

QIcon WithColorBar(const QIcon& base, const QColor& color)
{
    QIcon icon;
    for (int side : {16, 32}) {
        for (qreal ratio : Ratios) {
            QPixmap pixmap(QSize(side, side) * ratio);
            pixmap.setDevicePixelRatio(ratio);
            pixmap.fill(Qt::transparent);
            QPainter g(&pixmap);
            base.paint(&g, QRect(0, 0, side, side));
            // The bar is 3 units high at side 16 and 6 at side 32.
            const qreal bar = side * 3.0 / 16.0;
            const QRectF strip(1, side - bar, side - 2, bar);
            if (color.isValid()) {
                g.fillRect(strip, color);
            } else {
                g.setPen(QPen(QColor(0x9a, 0xa0, 0xa6), 1.0 / ratio));
                // The pen is one device pixel wide, and moving the outline in by half of that
                // keeps it inside the strip: at 2x the pen is 0.5 and the inset 0.25.
                g.drawRect(strip.adjusted(0.5 / ratio, 0.5 / ratio, -0.5 / ratio, -0.5 / ratio));
            }
            g.end();
            icon.addPixmap(pixmap);
        }
    }
    return icon;
}

QIcon LineWeight(int index)
{
    return Drawn(LineWeightSize, [index](QPainter& g, qreal) {
        // Index 2 is 3 points, so 3 * 96 / 72 = 4 units high, from y 4.5 to 8.5 in the height of
        // 13.
        const qreal width = (index + 1) * 96.0 / 72.0; // points at 96 dots per inch
        g.fillRect(QRectF(4, (13 - width) / 2, 88, width), ArgbColor(LineColor));
    });
}

QIcon LineStyle(int index)
{
    return Drawn(LineStyleSize, [index](QPainter& g, qreal) {
        QPen pen = MakePen(LineColor, 2.0f, index);
        // A cosmetic pen keeps its width in device pixels and would look half as thick at 2x.
        pen.setCosmetic(false);
        g.setPen(pen);
        g.drawLine(QPointF(3, 6.5), QPointF(47, 6.5));
    });
}

QIcon FillStyle(int value)
{
    return Drawn(FillStyleSize, [value](QPainter& g, qreal ratio) {
        const QRectF square(3.5, 3.5, 33, 33);
        const Rect rect{4, 4, 32, 32};
        QBrush brush = CreateFillBrush(GalleryFore, GalleryBack, rect, value);
        if (brush.style() != Qt::NoBrush) {
            // Hatch tiles are device pixels, as on the sheet.
            if (brush.style() == Qt::TexturePattern) {
                // This cancels the painter's own scaling: at 2x a tile pixel measures 0.5 units,
                // which is one device pixel.
                QTransform scale;
                scale.scale(1 / ratio, 1 / ratio);
                brush.setTransform(scale);
            }
            g.fillRect(square, brush);
        }
        g.setPen(QPen(QColor(0x80, 0x86, 0x8b), 1));
        g.setBrush(Qt::NoBrush);
        g.drawRect(square);
        if (value == -2) { // no fill: a red diagonal says so
            g.setPen(QPen(QColor(0xd9, 0x30, 0x25), 1.5));
            g.drawLine(square.bottomLeft(), square.topRight());
        }
    });
}

} // namespace CKRibbonImages
