/*
 * Paint compares the view and document state with the copies stored at the last whole paint, then
 * calls PaintWhole or PaintChanged, copies m_image to the target and draws the overlay on top.
 * PaintWhole also rebuilds m_watched, the list of members and states that PaintChanged later
 * compares against. Both read m_key and m_pictureOptions, so Paint stores new values before it
 * calls PaintWhole. A null m_image means there is no picture: it forces a whole paint next time
 * and, if that yields none, direct painting.
 */
#include "render/CKSheetCache.h"

#include "document/CTessellorDoc.h"
#include "model/CKNetMember.h"
#include "model/CKPosition.h"
#include "model/CKTransition.h"
#include "simulation/CKFireCheck.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <cmath>

namespace {

// Device-independent pixels around a watched member's area, for the pens and the smoothing that
// reach past its bounds.
constexpr int WatchMargin = 3;
// Device pixels of the image painted again around a changed part, so that everything reaching
// into the part is found and painted.
constexpr int RepaintMargin = 2;

// Transition state bits.
constexpr uint32_t Enabled = 1;
constexpr uint32_t TimerRunning = 2;
constexpr uint32_t Fireable = 4;

} // namespace

void CKSheetCache::Clear()
{
    // Dropping the image is enough to invalidate the stored key and states, because Paint tests
    // for a null image first.
    m_image = QImage();
    m_watched.clear();
    m_watched.shrink_to_fit();
    m_wholePaints = 0;
    m_partPaints = 0;
}

CKSheetCache::DocumentState CKSheetCache::ReadDocument() const
{
    DocumentState state;
    state.changeCount = m_document.ChangeCount();
    state.objectCount = m_document.GetObjectList().size();
    state.sheetWidth = m_document.Settings().sheetWidth;
    state.sheetHeight = m_document.Settings().sheetHeight;
    state.gridSpacing = m_document.Settings().gridSpacing;
    state.paperColor = m_document.Settings().paperColor;
    state.showGrid = m_document.Settings().showGrid;
    state.showLabels = m_document.Settings().showLabels;
    state.simulation = m_document.Simulation().IsRunning();
    return state;
}

CKSheetCache::PictureOptions CKSheetCache::ReadOptions(const CKSheetPainter::Options& options)
{
    PictureOptions picture;
    picture.workspace = options.workspace;
    picture.zoom = options.zoom;
    picture.fireableMarks = options.fireableMarks;
    picture.crowded = options.crowded;
    return picture;
}

// The result is only compared with an earlier one of the same member, so a place's token count and
// a transition's bits may share values. An enabled, fireable transition without a running timer
// gives 1 | 4 = 5. Whatever is not a CKPosition is cast to CKTransition unchecked, so callers must
// pass one of the two.
uint32_t CKSheetCache::StateOf(CKNetMember* member)
{
    if (member->IsKindOf(RUNTIME_CLASS(CKPosition)))
        return uint32_t(int(static_cast<CKPosition*>(member)->m_tokens));
    const auto* transition = static_cast<CKTransition*>(member);
    uint32_t state = 0;
    if (transition->m_enabled)
        state |= Enabled;
    if (transition->m_timerRunning)
        state |= TimerRunning;
    if (CKFireCheck::ArcsAllow(*transition))
        state |= Fireable;
    return state;
}

void CKSheetCache::Paint(QPainter& g, const QRect& area, const Key& key, const CKSheetPainter::Options& options)
{
    // The image takes the target's format, so that blending gives the same pixels in both.
    QImage::Format format = QImage::Format_ARGB32_Premultiplied;
    // While a widget repaints, g.device() can be the widget itself; the engine knows the device
    // that really receives the pixels, whose format and ratio matter here.
    const QPaintEngine* engine = g.paintEngine();
    const QPaintDevice* target = engine ? engine->paintDevice() : g.device();
    if (target && target->devType() == QInternal::Image)
        format = static_cast<const QImage*>(target)->format();
    const qreal ratio = target ? target->devicePixelRatioF() : 1.0;
    const DocumentState document = ReadDocument();
    const PictureOptions picture = ReadOptions(options);
    if (m_image.isNull() || m_image.format() != format || ratio != m_pixelRatio || !(key == m_key) ||
        !(document == m_documentState) || !(picture == m_pictureOptions)) {
        m_key = key;
        m_documentState = document;
        m_pictureOptions = picture;
        PaintWhole(format, ratio);
    } else {
        PaintChanged();
    }
    if (m_image.isNull()) {
        // No picture (an empty client area, or no memory for it): everything is painted as usual.
        g.save();
        g.setTransform(key.transform);
        CKSheetPainter(m_document).Paint(g, key.transform.inverted().mapRect(QRectF(area)), options);
        g.restore();
        return;
    }

    // The target rectangle is in device-independent pixels, the source rectangle in image pixels:
    // at ratio 1.5, x = 10 and width 100 read from x = 15 and width 150.
    const QRect shown = area.intersected(QRect(QPoint(0, 0), key.size));
    g.save();
    g.resetTransform();
    g.drawImage(QRectF(shown), m_image,
                QRectF(shown.x() * ratio, shown.y() * ratio, shown.width() * ratio, shown.height() * ratio));
    g.restore();
    g.save();
    g.setTransform(key.transform);
    CKSheetPainter(m_document).PaintOverlay(g, key.transform.inverted().mapRect(QRectF(area)), options);
    g.restore();
}

void CKSheetCache::PaintWhole(QImage::Format format, qreal pixelRatio)
{
    m_watched.clear();
    m_pixelRatio = pixelRatio;
    // Rounded up so that a fractional ratio still covers the last column and row: 101 at ratio 1.5
    // gives 152 pixels.
    const QSize pixels(int(std::ceil(m_key.size.width() * pixelRatio)),
                       int(std::ceil(m_key.size.height() * pixelRatio)));
    if (m_image.size() != pixels || m_image.format() != format)
        m_image = QImage(pixels, format);
    if (m_image.isNull() || m_key.size.isEmpty()) {
        m_image = QImage();
        return;
    }
    // Set before a painter opens on the image, so that the painter's coordinates are
    // device-independent pixels like m_key and the watched areas.
    m_image.setDevicePixelRatio(pixelRatio);
    ++m_wholePaints;

    // The places and transitions in sight, with their states as they are painted now; a state
    // that changes while painting shows as a change at the next paint.
    const QRect client(QPoint(0, 0), m_key.size);
    const double scale = std::hypot(m_key.transform.m11(), m_key.transform.m12());
    // The members whose bounds, fireable mark or margin can reach the client area.
    const double reach = CKSheetPainter::FireableMarkReach(scale) + WatchMargin / std::max(scale, 1e-9);
    const QRectF sight = m_key.transform.inverted().mapRect(QRectF(client)).adjusted(-reach, -reach, reach, reach);
    for (CKDrawObject* object : m_document.ObjectsMeeting(sight.left(), sight.top(), sight.right(), sight.bottom())) {
        if (!object->IsKindOf(RUNTIME_CLASS(CKNetMember)))
            continue;
        auto* member = static_cast<CKNetMember*>(object);
        Rect bounds;
        member->GetBounds(bounds, true);
        QRectF logical = bounds.ToQRectF();
        // The mark's area is included even while the transition is not fireable, so that a mark
        // appearing later falls inside the repainted part.
        if (member->IsKindOf(RUNTIME_CLASS(CKTransition)))
            logical = logical.united(CKSheetPainter::FireableMarkArea(*static_cast<CKTransition*>(member), scale));
        const QRect area =
            m_key.transform.mapRect(logical).toAlignedRect().adjusted(-WatchMargin, -WatchMargin, WatchMargin, WatchMargin);
        // The member pointer is not owned. PaintChanged follows it only while the document's
        // change count and object count equal those of this paint.
        if (area.intersects(client))
            m_watched.push_back({member, area, StateOf(member)});
    }

    const CKSheetPainter::Options options = SheetOptions();
    QPainter p(&m_image);
    p.setClipRect(client);
    // A new QImage holds undefined pixels and a reused one the old picture, so the background is
    // laid down whether or not the options ask for the workspace.
    p.fillRect(client, CKSheetPainter::WorkspaceColor());
    p.setTransform(m_key.transform);
    CKSheetPainter(m_document).PaintSheet(p, m_key.transform.inverted().mapRect(QRectF(client)), options);
}

CKSheetPainter::Options CKSheetCache::SheetOptions() const
{
    CKSheetPainter::Options options;
    options.workspace = m_pictureOptions.workspace;
    options.zoom = m_pictureOptions.zoom;
    options.fireableMarks = m_pictureOptions.fireableMarks;
    options.crowded = m_pictureOptions.crowded;
    // The window is the whole client area even for a part paint, so a crowded view hides the same
    // labels in both.
    options.window = m_key.transform.inverted().mapRect(QRectF(QRect(QPoint(0, 0), m_key.size)));
    return options;
}

void CKSheetCache::PaintChanged()
{
    QRegion changed;
    for (Watched& watched : m_watched) {
        const uint32_t state = StateOf(watched.member);
        if (state == watched.state)
            continue;
        watched.state = state;
        changed += watched.area;
    }
    const QRect client(QPoint(0, 0), m_key.size);
    // Watched areas include margins and may stick out of the client area.
    changed &= client;
    if (changed.isEmpty())
        return;
    ++m_partPaints;
    const CKSheetPainter::Options options = SheetOptions();
    QPainter p(&m_image);
    // Set before the transform, since the region is in device-independent pixels. PaintSheet only
    // intersects its own clip with this one, so pixels outside the changed parts stay untouched.
    p.setClipRegion(changed);
    // Without this fill, smoothed edges would blend with their own earlier pixels and a vanished
    // mark could remain.
    for (const QRect& rect : changed)
        p.fillRect(rect, CKSheetPainter::WorkspaceColor());
    p.setTransform(m_key.transform);
    // One rectangle around all changed parts selects what is painted. Two distant members make it
    // span everything between them, but the clip region still limits which pixels change.
    const QRect reach = changed.boundingRect().adjusted(-RepaintMargin, -RepaintMargin, RepaintMargin, RepaintMargin);
    CKSheetPainter(m_document).PaintSheet(p, m_key.transform.inverted().mapRect(QRectF(reach)), options);
}
