#include "model/CKTextMetrics.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>

namespace {

// Logical units are pixels at 96 dots per inch.
constexpr int kDotsPerMeter96 = 3780;
// Wide enough for any text a file can hold, small enough for the layout's arithmetic.
constexpr qreal kLayoutExtent = 64000.0;

// A device at the sheet's resolution; one a thread, as paint devices are not shared.
const QImage& SheetDevice()
{
    thread_local const QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        image.setDotsPerMeterX(kDotsPerMeter96);
        image.setDotsPerMeterY(kDotsPerMeter96);
        return image;
    }();
    return device;
}

} // namespace

bool CKTextMetrics::Available()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

QRectF CKTextMetrics::BoundingRect(const QFont& font, const QString& text, int flags)
{
    if (!Available())
        return {};
    const QFontMetricsF metrics(font, &SheetDevice());
    return metrics.boundingRect(QRectF(0, 0, kLayoutExtent, kLayoutExtent), flags, text);
}
