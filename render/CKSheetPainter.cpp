#include "render/CKSheetPainter.h"

#include "document/CKSpatialIndex.h"
#include "document/CTessellorDoc.h"
#include "model/CKConnector.h"
#include "model/CKLabel.h"
#include "model/CKNetMember.h"
#include "model/CKPoly.h"
#include "model/CKPosition.h"
#include "model/CKTransition.h"
#include "model/DrawResources.h"
#include "render/CKFillMask.h"
#include "render/CKGridPainter.h"
#include "render/CKVertexReducer.h"
#include "simulation/CKFireCheck.h"

#include <QBuffer>
#include <QImage>
#include <QPaintEngine>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSet>
#include <QSvgGenerator>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <cmath>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t GridColor = 0xFFB0C4DE;
constexpr uint32_t TokenDotColor = 0xFFA9A9A9;
constexpr double TokenDotDiameter = 10.0;
// Grid spacings larger than this come only from a damaged file (the settings allow 5..50);
// such a sheet is shown as plain paper.
constexpr int MaxGridCell = 1024;
// Dots per metre of the sheet resolution, for the images.
constexpr int SheetDotsPerMeter = 3780;
// PDF points per logical unit at 100 %.
constexpr double PointsPerUnit = 72.0 / CKSheetPainter::SheetDpi;

// Level of detail far out: what cannot be read on the device is left out or simplified, so a
// fitted view of a large net costs about what a window full of it costs at 100 %.
// A label whose text is lower than this many pixels is left out.
constexpr double MinLabelPixels = 6.0;
// A place or transition smaller than this many pixels is a filled square.
constexpr double MinMemberPixels = 8.0;
// Below this scale an arrow head (8 units long) is under 4 pixels: arcs become plain lines.
constexpr double MinArrowScale = 0.5;
// Marks and plain arcs take the outline colour of the objects; a marked place and an enabled
// transition are darker, so that the token game stays visible far out.
constexpr uint32_t MarkColor = 0xFFA9A9A9;
constexpr uint32_t ActiveMarkColor = 0xFF404040;

// A fireable transition's frame lies this many units outside its bar, drawn with a pen this many
// device pixels wide.
constexpr double FireableMarkMargin = 3.0;
constexpr double FireableMarkPen = 3.0;
// Device pixels an antialiased edge may reach beyond an object's bounds.
constexpr double EdgePixels = 2.0;
// An arc's stroke with its smoothing covers about this many pixels across.
constexpr double ArcInkPixels = 3.0;
// Beyond this share of a window inked by arcs, neighbouring arcs run into one another and
// their caps into other arcs: the window is crowded and its arcs become plain lines.
constexpr double CrowdedInk = 0.5;
// How far an arc's stroke, its mitred bends and its end cap reach from its line, in units (four
// widths of the 2-unit pen), and in device pixels for the smoothing.
constexpr double ArcReach = 8.0;
// The outline pen of places and transitions, in units.
constexpr double MemberPen = 2.0;

enum class Detail { Full, Omitted, Mark, Line };

Detail DetailOf(CKDrawObject* object, double scale)
{
    // Down to half size everything is drawn as it is.
    if (scale >= MinArrowScale)
        return Detail::Full;
    if (object->IsKindOf(RUNTIME_CLASS(CKLabel)))
        return static_cast<CKLabel*>(object)->m_rect.height * scale < MinLabelPixels ? Detail::Omitted
                                                                                      : Detail::Full;
    if (object->IsKindOf(RUNTIME_CLASS(CKConnector)))
        return Detail::Line;
    if (object->IsKindOf(RUNTIME_CLASS(CKNetMember)))
        return static_cast<CKNetMember*>(object)->m_size * scale < MinMemberPixels ? Detail::Mark : Detail::Full;
    return Detail::Full;
}

// A place or transition as a square of its size.
void PaintMark(QPainter& g, CKNetMember* member, bool simulation)
{
    bool active = false;
    if (member->IsKindOf(RUNTIME_CLASS(CKPosition)))
        active = static_cast<CKPosition*>(member)->m_tokens != 0;
    else if (member->IsKindOf(RUNTIME_CLASS(CKTransition)))
        active = simulation && static_cast<CKTransition*>(member)->m_enabled;
    const double size = member->m_size;
    const QPointF centre(member->m_center);
    g.fillRect(QRectF(centre.x() - size / 2, centre.y() - size / 2, size, size),
               ArgbColor(active ? ActiveMarkColor : MarkColor));
}

// The plain lines of a crowded window, collected in window pixels and drawn in runs between
// the other objects, each line once.
class PlainLines {
public:
    PlainLines(QPainter& g, const QRectF& window, const QPen& pen) : m_g(g), m_window(window), m_pen(pen) {}
    ~PlainLines() { Flush(); }

    void Add(const CKConnector* arc)
    {
        const QTransform& world = m_g.worldTransform();
        for (size_t i = 0; i + 1 < arc->m_points.size(); ++i) {
            QPointF a(arc->m_points[i]);
            QPointF b(arc->m_points[i + 1]);
            if (!CutSegment(a, b, m_window))
                continue;
            QPoint p = world.map(a).toPoint();
            QPoint q = world.map(b).toPoint();
            if (std::pair(q.x(), q.y()) < std::pair(p.x(), p.y()))
                std::swap(p, q);
            if (m_drawn.insert(Key(p, q)).second)
                m_lines.emplace_back(p, q);
        }
    }

    void Flush()
    {
        if (m_lines.empty())
            return;
        m_g.save();
        m_g.resetTransform();
        m_g.setRenderHint(QPainter::Antialiasing, false);
        m_g.setPen(m_pen);
        m_g.drawLines(m_lines.data(), int(m_lines.size()));
        m_g.restore();
        m_lines.clear();
    }

private:
    // Window pixels fit in 16 bits each: the window is cut to at most a few thousand a side.
    static uint64_t Key(QPoint p, QPoint q)
    {
        const auto bits = [](int v) { return uint64_t(uint16_t(v)); };
        return bits(p.x()) | bits(p.y()) << 16 | bits(q.x()) << 32 | bits(q.y()) << 48;
    }

    QPainter& m_g;
    QRectF m_window;
    QPen m_pen;
    std::vector<QLine> m_lines;
    std::unordered_set<uint64_t> m_drawn;
};

// The labels of a crowded window that are left out: each label that would overlap one drawn
// before it (in drawing order). Decided over the whole window, so that a part of it painted alone
// leaves out the same labels as a paint of all of it.
class CrowdedLabels {
public:
    // `objects` holds, in drawing order, at least every object meeting the window: the objects
    // of a paint of the whole window, or those of the window asked for anew. Only labels whose
    // rectangles meet the window take part, so both give the same answer.
    CrowdedLabels(const std::vector<CKDrawObject*>& objects, const QRectF& window)
    {
        for (CKDrawObject* object : objects) {
            if (!object->IsKindOf(RUNTIME_CLASS(CKLabel)))
                continue;
            auto* label = static_cast<CKLabel*>(object);
            const QRectF rect = label->m_rect.ToQRectF();
            const bool meets = rect.left() <= window.right() && rect.right() >= window.left() &&
                               rect.top() <= window.bottom() && rect.bottom() >= window.top();
            if (label->m_visible && meets && Overlaps(rect))
                m_hidden.insert(label);
        }
    }

    bool IsHidden(const CKDrawObject* label) const { return m_hidden.contains(label); }

private:
    // Cells of the grid the kept labels are filed in, in units: about a label's height.
    static constexpr double Cell = 16.0;

    // Whether the rectangle overlaps a kept one; files it as kept when it does not.
    bool Overlaps(const QRectF& rect)
    {
        const int x0 = int(std::floor(rect.left() / Cell)), x1 = int(std::floor(rect.right() / Cell));
        const int y0 = int(std::floor(rect.top() / Cell)), y1 = int(std::floor(rect.bottom() / Cell));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (const auto cell = m_kept.find(Key(x, y)); cell != m_kept.end())
                    for (const QRectF& kept : cell->second)
                        if (kept.intersects(rect))
                            return true;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                m_kept[Key(x, y)].push_back(rect);
        return false;
    }

    static uint64_t Key(int x, int y) { return uint64_t(uint32_t(x)) | uint64_t(uint32_t(y)) << 32; }

    std::unordered_map<uint64_t, std::vector<QRectF>> m_kept;
    std::unordered_set<const CKDrawObject*> m_hidden;
};

// The places and transitions of a crowded window that look alike, drawn once each into an image
// without smoothing and copied onto whole device pixels: an empty place, or a transition that is
// neither enabled nor showing its timer, of one box size at one scale. Anything else is drawn as
// it is, so tokens, enabled transitions and timers show as always.
class MemberStamps {
public:
    explicit MemberStamps(double scale) : m_scale(scale) {}

    // Copies the member's stamp onto the painter; false when the member needs drawing itself.
    bool Paint(QPainter& g, CKNetMember* member, const DrawResources& resources)
    {
        Rect box;
        int kind = 0;
        if (member->IsKindOf(RUNTIME_CLASS(CKPosition))) {
            auto* place = static_cast<CKPosition*>(member);
            if (place->m_tokens != 0)
                return false;
            box = place->GetBox();
        } else if (member->IsKindOf(RUNTIME_CLASS(CKTransition))) {
            auto* transition = static_cast<CKTransition*>(member);
            const bool timer = resources.simulation ? bool(transition->m_timerRunning) : transition->m_timingKind != 0;
            if ((resources.simulation && transition->m_enabled) || timer)
                return false;
            box = transition->GetBox();
            kind = 1;
        } else {
            return false;
        }
        // Wider than a sheet can be: a damaged size is drawn as it is.
        if (box.width <= 0 || box.height <= 0 || box.width > MaxBox || box.height > MaxBox)
            return false;
        const QImage& stamp = Stamp(member, kind, box, resources);
        const QTransform world = g.worldTransform();
        const QPointF corner = world.map(QPointF(box.x - Margin, box.y - Margin));
        g.setTransform(QTransform());
        g.drawImage(QPoint(int(std::lround(corner.x())), int(std::lround(corner.y()))), stamp);
        g.setTransform(world);
        return true;
    }

private:
    // Units around the box that the outline pen reaches into.
    static constexpr int Margin = 2;
    static constexpr int MaxBox = 4096;

    const QImage& Stamp(CKNetMember* member, int kind, const Rect& box, const DrawResources& resources)
    {
        const uint64_t key = uint64_t(kind) | uint64_t(box.width) << 8 | uint64_t(box.height) << 32;
        auto found = m_stamps.find(key);
        if (found != m_stamps.end())
            return found->second;
        const int w = int(std::ceil((box.width + 2 * Margin) * m_scale)) + 1;
        const int h = int(std::ceil((box.height + 2 * Margin) * m_scale)) + 1;
        QImage stamp(w, h, QImage::Format_ARGB32_Premultiplied);
        stamp.fill(Qt::transparent);
        {
            QPainter p(&stamp);
            p.setRenderHint(QPainter::Antialiasing, false);
            p.scale(m_scale, m_scale);
            p.translate(Margin - box.x, Margin - box.y);
            member->Draw(p, resources);
        }
        return m_stamps.emplace(key, std::move(stamp)).first->second;
    }

    double m_scale;
    std::unordered_map<uint64_t, QImage> m_stamps;
};

// An arc as its polyline one pixel wide, without its end cap.
void PaintLine(QPainter& g, CKConnector* arc)
{
    if (arc->m_points.size() < 2)
        return;
    g.drawPolyline(arc->m_points.data(), int(arc->m_points.size()));
}

// Whether an arc draws nothing inside the clip: every segment of it passes outside, and it has
// both ends (a loose arc draws an icon beside its last segment).
bool ArcMisses(const CKConnector* arc, const QRectF& clip, double scale)
{
    if (!arc->m_source || !arc->m_target || arc->m_points.size() < 2)
        return false;
    const double reach = ArcReach + EdgePixels / std::max(scale, 1e-9);
    const QRectF area = clip.adjusted(-reach, -reach, reach, reach);
    for (size_t i = 0; i + 1 < arc->m_points.size(); ++i)
        if (SegmentMeets(QPointF(arc->m_points[i]), QPointF(arc->m_points[i + 1]), area))
            return false;
    return true;
}

// Whether a place or transition draws nothing inside the clip. Its bounds with extras take in
// its arcs and labels, which are painted as objects of their own; what it draws itself lies in
// its box, with the outline's pen and smoothing around it.
bool MemberMisses(CKDrawObject* object, const QRectF& clip, double scale)
{
    if (!object->IsKindOf(RUNTIME_CLASS(CKNetMember)))
        return false;
    Rect own;
    object->GetBounds(own, false);
    if (own.IsEmpty())
        return false;
    const double reach = MemberPen + EdgePixels / std::max(scale, 1e-9);
    return !own.ToQRectF().adjusted(-reach, -reach, reach, reach).intersects(clip);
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

// The class of an object's group in an SVG picture.
QString SvgClass(const CKDrawObject* object)
{
    if (object->IsKindOf(RUNTIME_CLASS(CKPosition)))
        return QStringLiteral("place");
    if (object->IsKindOf(RUNTIME_CLASS(CKTransition)))
        return QStringLiteral("transition");
    if (object->IsKindOf(RUNTIME_CLASS(CKConnector)))
        return QStringLiteral("arc");
    if (IsLabel(object))
        return QStringLiteral("label");
    return QStringLiteral("shape");
}

// ---- SVG ------------------------------------------------------------------------------------
//
// Qt's SVG generator has no way to name what it writes, so each object is painted by a generator
// of its own and its elements are copied into one document inside a group that names the object.
// Identifiers of gradients and the references to them get the group's prefix, so that the pieces
// never clash.

class SvgAssembler {
public:
    SvgAssembler(QSize size, double scale, QPoint origin) : m_size(size), m_scale(scale), m_origin(origin), m_writer(&m_bytes)
    {
        m_writer.writeStartDocument();
        m_writer.writeStartElement(QStringLiteral("svg"));
        m_writer.writeAttribute(QStringLiteral("xmlns"), QStringLiteral("http://www.w3.org/2000/svg"));
        m_writer.writeAttribute(QStringLiteral("xmlns:xlink"), QStringLiteral("http://www.w3.org/1999/xlink"));
        m_writer.writeAttribute(QStringLiteral("version"), QStringLiteral("1.2"));
        m_writer.writeAttribute(QStringLiteral("baseProfile"), QStringLiteral("tiny"));
        m_writer.writeAttribute(QStringLiteral("width"), QStringLiteral("%1px").arg(size.width()));
        m_writer.writeAttribute(QStringLiteral("height"), QStringLiteral("%1px").arg(size.height()));
        m_writer.writeAttribute(QStringLiteral("viewBox"),
                                QStringLiteral("0 0 %1 %2").arg(size.width()).arg(size.height()));
    }

    // Paints one piece and adds it as a group with the identifier and class.
    void Add(const QString& id, const QString& cls, const std::function<void(QPainter&)>& paint)
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        {
            QSvgGenerator generator;
            generator.setOutputDevice(&buffer);
            generator.setSize(m_size);
            generator.setViewBox(QRect(QPoint(0, 0), m_size));
            generator.setResolution(CKSheetPainter::SheetDpi);
            QPainter g(&generator);
            g.setTransform(QTransform::fromScale(m_scale, m_scale));
            g.translate(-m_origin);
            paint(g);
        }
        m_writer.writeStartElement(QStringLiteral("g"));
        m_writer.writeAttribute(QStringLiteral("id"), id);
        m_writer.writeAttribute(QStringLiteral("class"), cls);
        Copy(buffer.data(), id + QLatin1Char('-'));
        m_writer.writeEndElement();
    }

    QByteArray Finish()
    {
        m_writer.writeEndElement();
        m_writer.writeEndDocument();
        return std::move(m_bytes);
    }

private:
    // Copies everything below the generator's root element except its title and description.
    void Copy(const QByteArray& piece, const QString& prefix)
    {
        QXmlStreamReader reader(piece);
        int depth = 0;       // elements open in the piece, the root included
        int skipping = 0;    // depth of a skipped element while inside it
        int textDepth = 0;   // depth of an open <text>, whose white space counts
        while (!reader.atEnd()) {
            switch (reader.readNext()) {
            case QXmlStreamReader::StartElement: {
                ++depth;
                if (skipping)
                    break;
                const QStringView name = reader.qualifiedName();
                if (depth == 1)
                    break;
                if (depth == 2 && (name == u"title" || name == u"desc")) {
                    skipping = depth;
                    break;
                }
                if (name == u"text")
                    textDepth = depth;
                m_writer.writeStartElement(name.toString());
                for (const QXmlStreamAttribute& attribute : reader.attributes())
                    m_writer.writeAttribute(attribute.qualifiedName().toString(),
                                            Renamed(attribute.qualifiedName(), attribute.value(), prefix));
                break;
            }
            case QXmlStreamReader::EndElement:
                if (skipping == depth)
                    skipping = 0;
                else if (!skipping && depth > 1)
                    m_writer.writeEndElement();
                if (textDepth == depth)
                    textDepth = 0;
                --depth;
                break;
            case QXmlStreamReader::Characters:
                if (!skipping && depth > 1 && (textDepth || !reader.isWhitespace()))
                    m_writer.writeCharacters(reader.text().toString());
                break;
            default:
                break;
            }
        }
    }

    static QString Renamed(QStringView name, QStringView value, const QString& prefix)
    {
        QString text = value.toString();
        if (name == u"id")
            return prefix + text;
        if (name == u"xlink:href" && text.startsWith(QLatin1Char('#')))
            return QLatin1Char('#') + prefix + text.mid(1);
        text.replace(QLatin1String("url(#"), QLatin1String("url(#") + prefix);
        return text;
    }

    QSize m_size;
    double m_scale;
    QPoint m_origin;
    QByteArray m_bytes;
    QXmlStreamWriter m_writer;
};

} // namespace

QColor CKSheetPainter::WorkspaceColor()
{
    return QColor(0xAB, 0xAB, 0xAB);
}

// ---- Painting -------------------------------------------------------------------------------

void CKSheetPainter::Paint(QPainter& g, const QRectF& logicalClip, const Options& options) const
{
    PaintSheet(g, logicalClip, options);
    PaintOverlay(g, logicalClip, options);
}

void CKSheetPainter::PaintSheet(QPainter& g, const QRectF& logicalClip, const Options& options) const
{
    const QRectF clip = logicalClip.adjusted(-1, -1, 1, 1);
    g.save();
    g.setClipRect(clip, Qt::IntersectClip);
    if (!options.printing && options.workspace)
        g.fillRect(clip, WorkspaceColor());
    PaintPaper(g, clip, options);
    g.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);

    DrawResources resources;
    resources.simulation = m_document.Simulation().IsRunning();
    const QTransform& world = g.worldTransform();
    const double scale = std::hypot(world.m11(), world.m12());
    // Simplified objects are drawn without smoothing, with a pen set once for a run of them.
    QPen linePen(ArgbColor(MarkColor), 0);
    bool simplified = false;
    const auto simplify = [&](bool on) {
        if (on == simplified)
            return;
        simplified = on;
        g.setRenderHint(QPainter::Antialiasing, !on);
        if (on) {
            g.setPen(linePen);
            g.setBrush(Qt::NoBrush);
        }
    };
    // The objects whose bounds with extras meet the clip, in drawing order. The margin takes in
    // what reaches the clip only with its antialiased edge or its fireable mark, so that a part
    // of the sheet painted alone looks as it does in a paint of the whole.
    const double margin = FireableMarkMargin + EdgePixels / std::max(scale, 1e-9);
    const std::vector<CKDrawObject*> near = m_document.ObjectsMeeting(clip.left() - margin, clip.top() - margin,
                                                                      clip.right() + margin, clip.bottom() + margin);
    // A crowded window's arcs: one pixel from the window's edge is enough to end a line.
    const double edge = 1.0 / std::max(scale, 1e-9);
    std::optional<PlainLines> plain;
    std::optional<CrowdedLabels> crowdedLabels;
    MemberStamps stamps(scale);
    if (options.crowded && !options.window.isEmpty()) {
        plain.emplace(g, options.window.adjusted(-edge, -edge, edge, edge), linePen);
        const QRectF& w = options.window;
        if (!m_document.Settings().showLabels)
            crowdedLabels.emplace(std::vector<CKDrawObject*>(), w);
        else if (clip.contains(w))
            crowdedLabels.emplace(near, w);
        else
            crowdedLabels.emplace(m_document.ObjectsMeeting(w.left(), w.top(), w.right(), w.bottom()), w);
    }
    for (CKDrawObject* object : near) {
        // A hidden label draws nothing; an arc's labels are hidden unless asked for.
        if (IsLabel(object) && (!m_document.Settings().showLabels || !static_cast<CKLabel*>(object)->m_visible))
            continue;
        if (crowdedLabels && IsLabel(object) && crowdedLabels->IsHidden(object))
            continue;
        const bool arc = object->IsKindOf(RUNTIME_CLASS(CKConnector));
        if (arc ? ArcMisses(static_cast<CKConnector*>(object), clip, scale) : MemberMisses(object, clip, scale))
            continue;
        if (arc && plain) {
            plain->Add(static_cast<CKConnector*>(object));
            continue;
        }
        if (plain)
            plain->Flush();
        switch (arc && options.crowded ? Detail::Line : DetailOf(object, scale)) {
        case Detail::Full:
            simplify(false);
            // In a crowded window places and transitions lose their smoothing: their outlines,
            // fills and tokens stay, at a fraction of the cost of antialiased edges.
            if (plain && object->IsKindOf(RUNTIME_CLASS(CKNetMember))) {
                if (stamps.Paint(g, static_cast<CKNetMember*>(object), resources))
                    break;
                g.setRenderHint(QPainter::Antialiasing, false);
                PaintObject(g, object, resources);
                g.setRenderHint(QPainter::Antialiasing, true);
            } else {
                PaintObject(g, object, resources);
            }
            break;
        case Detail::Omitted:
            break;
        case Detail::Mark:
            simplify(true);
            PaintMark(g, static_cast<CKNetMember*>(object), resources.simulation);
            break;
        case Detail::Line:
            simplify(true);
            PaintLine(g, static_cast<CKConnector*>(object));
            break;
        }
    }
    if (plain)
        plain->Flush();
    simplify(false);
    if (!options.printing && options.fireableMarks && resources.simulation)
        PaintFireableMarks(g, near, clip, scale);
    g.restore();
}

void CKSheetPainter::PaintOverlay(QPainter& g, const QRectF& logicalClip, const Options& options) const
{
    if (options.printing)
        return;
    g.save();
    g.setClipRect(logicalClip.adjusted(-1, -1, 1, 1), Qt::IntersectClip);
    g.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    if (options.feedback)
        options.feedback(g);
    PaintTokenDots(g);
    g.restore();
}

double CKSheetPainter::ArcInk(CTessellorDoc& document, const QRectF& window, double scale)
{
    const double area = window.width() * window.height();
    if (area <= 0)
        return 0;
    const double length =
        document.SpatialIndex().ArcLengthWithin(window.left(), window.top(), window.right(), window.bottom());
    // Length and width both in units: the ink's width is its pixels over the scale.
    return length * ArcInkPixels / std::max(scale, 1e-9) / area;
}

bool CKSheetPainter::IsCrowded(CTessellorDoc& document, const QRectF& window, double scale)
{
    return ArcInk(document, window, scale) > CrowdedInk;
}

double CKSheetPainter::FireableMarkReach(double scale)
{
    // The frame lies FireableMarkMargin units outside the bar; its pen is FireableMarkPen device
    // pixels wide, and smoothing adds one more.
    return FireableMarkMargin + (FireableMarkPen / 2.0 + 1.0) / std::max(scale, 1e-9);
}

QRectF CKSheetPainter::FireableMarkArea(const CKTransition& transition, double scale)
{
    const double m = FireableMarkReach(scale);
    return transition.GetBox().ToQRectF().adjusted(-m, -m, m, m);
}

void CKSheetPainter::PaintFireableMarks(QPainter& g, const std::vector<CKDrawObject*>& near, const QRectF& clip,
                                        double scale) const
{
    QPen pen(QColor(0x1b, 0x9e, 0x3e), FireableMarkPen);
    pen.setCosmetic(true);
    g.save();
    g.setPen(pen);
    g.setBrush(Qt::NoBrush);
    for (CKDrawObject* object : near) {
        if (!object->IsKindOf(RUNTIME_CLASS(CKTransition)))
            continue;
        const auto* transition = static_cast<const CKTransition*>(object);
        if (!clip.intersects(FireableMarkArea(*transition, scale)) || !CKFireCheck::ArcsAllow(*transition))
            continue;
        const double m = FireableMarkMargin;
        g.drawRect(transition->GetBox().ToQRectF().adjusted(-m, -m, m, m));
    }
    g.restore();
}

bool CKSheetPainter::IsShown(CKDrawObject* object, const QRectF& clip) const
{
    if (!m_document.Settings().showLabels && IsLabel(object))
        return false;
    // Closed intervals, so that a line without width or height still counts where it crosses.
    const Rect bounds = BoundsWithExtras(object);
    const double left = std::min<double>(bounds.x, double(bounds.x) + bounds.width);
    const double right = std::max<double>(bounds.x, double(bounds.x) + bounds.width);
    const double top = std::min<double>(bounds.y, double(bounds.y) + bounds.height);
    const double bottom = std::max<double>(bounds.y, double(bounds.y) + bounds.height);
    return left <= clip.right() && right >= clip.left() && top <= clip.bottom() && bottom >= clip.top();
}

void CKSheetPainter::PaintObject(QPainter& g, CKDrawObject* object, const DrawResources& resources) const
{
    g.save();
    const std::vector<Point>* vertices = nullptr;
    bool closed = false;
    auto* poly = dynamic_cast<CKPoly*>(object);
    if (poly) {
        vertices = &poly->m_points;
        closed = poly->m_closed;
    } else if (auto* arc = dynamic_cast<CKConnector*>(object)) {
        vertices = &arc->m_points;
    }
    std::vector<Point> reduced;
    double standInScale = 1.0;
    QRect standInArea;
    if (vertices) {
        const QTransform world = g.worldTransform();
        const QRectF device = world.mapRect(BoundsWithExtras(object).ToQRectF());
        if (poly && CKVertexReducer::Reduce(poly->m_points, poly->m_closed, world.m11(), device.size(), reduced))
            vertices = &reduced;
        else
            poly = nullptr;
        // Vector pictures keep every edge: writing one costs nothing per pixel.
        const QPaintEngine* engine = g.paintEngine();
        if (engine && engine->type() == QPaintEngine::Raster && vertices->size() > CKVertexReducer::MinReducedCount) {
            QRectF area = device.intersected(QRectF(0, 0, g.device()->width(), g.device()->height()));
            if (g.hasClipping())
                area = area.intersected(world.mapRect(g.clipBoundingRect()));
            const double cost = CKVertexReducer::RasterCost(*vertices, closed, world, area);
            standInScale = CKVertexReducer::StandInScale(cost, vertices->size(), area);
            standInArea = area.toAlignedRect();
        }
    }
    auto draw = [&](QPainter& painter) {
        if (!poly) {
            object->Draw(painter, resources);
            return;
        }
        // The reduced vertices stand in for the object's own for this one call only; the bounds
        // (and the fill that spans them) stay those of every vertex.
        std::swap(poly->m_points, reduced);
        object->Draw(painter, resources);
        std::swap(poly->m_points, reduced);
    };
    if (standInScale < 1.0 && !standInArea.isEmpty()) {
        // A polygon's fill is computed here; Qt's rasteriser gives up on such outlines.
        auto* filled = dynamic_cast<CKPoly*>(object);
        if (filled && !(filled->m_closed && vertices->size() > 2 && filled->m_fillStyle != CKRect::NoFill))
            filled = nullptr;
        PaintThroughImage(g, draw, filled, *vertices, standInArea, standInScale);
    }
    else
        draw(g);
    g.restore();
}

void CKSheetPainter::PaintThroughImage(QPainter& g, const std::function<void(QPainter&)>& draw, CKPoly* filled,
                                       const std::vector<Point>& vertices, const QRect& area, double scale)
{
    const QSize size(std::max(1, int(std::ceil(area.width() * scale))),
                     std::max(1, int(std::ceil(area.height() * scale))));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return;
    image.fill(Qt::transparent);
    const QTransform transform = g.worldTransform() * QTransform::fromTranslate(-area.x(), -area.y()) *
                                 QTransform::fromScale(double(size.width()) / area.width(),
                                                       double(size.height()) / area.height());
    QPainter painter(&image);
    painter.setRenderHints(g.renderHints());
    painter.setTransform(transform);
    if (filled) {
        // The brush over the whole box, then cleared outside the polygon.
        std::vector<QPointF> points;
        points.reserve(vertices.size());
        for (const Point& p : vertices)
            points.push_back(transform.map(QPointF(p.x(), p.y())));
        const QImage mask = CKFillMask::OddEven(points, size);
        painter.fillRect(filled->m_rect.ToQRectF(),
                         CreateFillBrush(filled->m_fillColor, filled->m_backColor, filled->m_rect, filled->m_fillStyle));
        for (int y = 0; y < size.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            const uchar* inside = mask.isNull() ? nullptr : mask.constScanLine(y);
            for (int x = 0; x < size.width(); ++x)
                if (!inside || !inside[x])
                    line[x] = 0;
        }
        // The outline is drawn by the object itself, without its fill.
        const int fillStyle = filled->m_fillStyle;
        filled->m_fillStyle = CKRect::NoFill;
        draw(painter);
        filled->m_fillStyle = fillStyle;
    } else {
        draw(painter);
    }
    painter.end();
    // The clip set through the world transform stays in device pixels.
    g.resetTransform();
    g.setRenderHint(QPainter::SmoothPixmapTransform);
    g.drawImage(QRectF(area), image);
}

void CKSheetPainter::PaintPaper(QPainter& g, const QRectF& clip, const Options& options) const
{
    const QRectF sheet(0, 0, m_document.Settings().sheetWidth, m_document.Settings().sheetHeight);
    const QRectF sheetArea = clip.intersected(sheet);
    const bool plain = m_document.Simulation().IsRunning() || !m_document.Settings().showGrid || !options.grid ||
                       options.zoom < 100;
    const int spacing = m_document.Settings().gridSpacing;
    const QColor paper = ArgbColor(m_document.Settings().paperColor);
    if (plain || spacing <= 0 || spacing > MaxGridCell) {
        const QRectF area = options.printing ? clip : sheetArea;
        if (!area.isEmpty())
            g.fillRect(area, paper);
        return;
    }
    if (sheetArea.isEmpty())
        return;
    g.fillRect(sheetArea, paper);
    CKGridPainter::Paint(g, sheetArea, spacing, ArgbColor(GridColor));
}

void CKSheetPainter::PaintTokenDots(QPainter& g) const
{
    const CKSimulation& simulation = m_document.Simulation();
    const int phase = simulation.AnimationState();
    if (phase != 1 && phase != 3)
        return;
    const std::vector<CKConnector*>& arcs = simulation.MovingTokenArcs();
    g.save();
    g.setPen(Qt::NoPen);
    g.setBrush(ArgbColor(TokenDotColor));
    for (const CKConnector* arc : arcs) {
        const Point centre = arc->GetTokenPosition();
        g.drawEllipse(QPointF(centre), TokenDotDiameter / 2, TokenDotDiameter / 2);
    }
    g.restore();
}

void CKSheetPainter::PaintPage(QPainter& g, const QRect& page) const
{
    PaintArea(g, page, QRect(0, 0, m_document.Settings().sheetWidth, m_document.Settings().sheetHeight));
}

void CKSheetPainter::PaintArea(QPainter& g, const QRect& page, const QRect& area, bool grid, int zoom) const
{
    const QTransform transform = QTransform::fromTranslate(-area.x(), -area.y()) * PageTransform(area.size(), page);
    g.save();
    g.setTransform(transform);
    Options options;
    options.printing = true;
    options.grid = grid;
    options.zoom = zoom;
    bool invertible = false;
    const QTransform inverse = transform.inverted(&invertible);
    Paint(g, invertible ? inverse.mapRect(QRectF(page)) : QRectF(area), options);
    g.restore();
}

QRect CKSheetPainter::PictureArea() const
{
    return m_pictureArea.isEmpty() ? QRect(0, 0, m_document.Settings().sheetWidth, m_document.Settings().sheetHeight) : m_pictureArea;
}

QRect CKSheetPainter::ContentArea(CTessellorDoc& document, int margin)
{
    const QRect sheet(0, 0, document.Settings().sheetWidth, document.Settings().sheetHeight);
    Rect content;
    for (CKDrawObject* object : document.GetObjectList()) {
        Rect bounds;
        object->GetBounds(bounds, true);
        content = content.Union(bounds);
    }
    const QRect area = content.IsEmpty() ? QRect() : content.Inflated(margin, margin).ToQRect().intersected(sheet);
    return area.isEmpty() ? sheet : area;
}

// ---- Pictures -------------------------------------------------------------------------------

bool CKSheetPainter::PictureSize(int zoom, QSize& size, QString& error) const
{
    zoom = std::clamp(zoom, MinZoom, MaxZoom);
    const QRect area = PictureArea();
    const qint64 width = (qint64(area.width()) * zoom + 99) / 100;
    const qint64 height = (qint64(area.height()) * zoom + 99) / 100;
    if (width <= 0 || height <= 0) {
        error = QStringLiteral("the sheet is empty (%1 x %2)").arg(m_document.Settings().sheetWidth).arg(m_document.Settings().sheetHeight);
        return false;
    }
    if (width > MaxRenderExtent || height > MaxRenderExtent) {
        error = QStringLiteral("the image would be %1 x %2 pixels; at most %3 pixels a side can be rendered")
                    .arg(width).arg(height).arg(MaxRenderExtent);
        return false;
    }
    size = QSize(int(width), int(height));
    return true;
}

bool CKSheetPainter::RenderImage(int zoom, QImage& image, QString& error) const
{
    QSize size;
    if (!PictureSize(zoom, size, error))
        return false;
    zoom = std::clamp(zoom, MinZoom, MaxZoom);
    image = QImage(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        error = QStringLiteral("not enough memory for a %1 x %2 image").arg(size.width()).arg(size.height());
        return false;
    }
    // Text is measured at the sheet resolution; the image must lay it out at the same one.
    image.setDotsPerMeterX(SheetDotsPerMeter);
    image.setDotsPerMeterY(SheetDotsPerMeter);
    image.fill(Qt::white);
    QPainter g(&image);
    const double scale = zoom / 100.0;
    const QRect area = PictureArea();
    g.setTransform(QTransform::fromScale(scale, scale));
    g.translate(-area.topLeft());
    Options options;
    options.workspace = false;
    options.zoom = zoom;
    options.grid = m_pictureGrid;
    Paint(g, QRectF(area), options);
    return true;
}

bool CKSheetPainter::RenderPicture(Format format, int zoom, QByteArray& bytes, QString& error) const
{
    bytes.clear();
    if (format == Format::Png) {
        QImage image;
        if (!RenderImage(zoom, image, error))
            return false;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG")) {
            error = QStringLiteral("the image could not be encoded as PNG");
            return false;
        }
        return true;
    }
    QSize size;
    if (!PictureSize(zoom, size, error))
        return false;
    zoom = std::clamp(zoom, MinZoom, MaxZoom);
    bytes = format == Format::Svg ? RenderSvg(zoom) : RenderPdf(zoom);
    if (bytes.isEmpty()) {
        error = QStringLiteral("the picture could not be made");
        return false;
    }
    return true;
}

namespace {

struct PictureExtension {
    const char* name;
    CKSheetPainter::Format format;
};
constexpr PictureExtension PictureExtensions[] = {
    {"png", CKSheetPainter::Format::Png},
    {"svg", CKSheetPainter::Format::Svg},
    {"pdf", CKSheetPainter::Format::Pdf},
};

} // namespace

CKSheetPainter::Format CKSheetPainter::FormatOfPath(const QString& path)
{
    return FormatOfExtension(path).value_or(Format::Png);
}

std::optional<CKSheetPainter::Format> CKSheetPainter::FormatOfExtension(const QString& path)
{
    for (const PictureExtension& extension : PictureExtensions)
        if (path.endsWith(QLatin1Char('.') + QLatin1String(extension.name), Qt::CaseInsensitive))
            return extension.format;
    return std::nullopt;
}

QString CKSheetPainter::KnownExtensions()
{
    QStringList names;
    for (const PictureExtension& extension : PictureExtensions)
        names << QLatin1String(extension.name);
    return names.join(QStringLiteral(", "));
}

QByteArray CKSheetPainter::RenderSvg(int zoom) const
{
    QSize size;
    QString error;
    PictureSize(zoom, size, error);
    const double scale = zoom / 100.0;
    const QRect area = PictureArea();
    const QRectF clip = QRectF(area).adjusted(-1, -1, 1, 1);
    Options options;
    options.workspace = false;
    options.zoom = zoom;
    options.grid = m_pictureGrid;

    SvgAssembler svg(size, scale, area.topLeft());
    svg.Add(QStringLiteral("sheet"), QStringLiteral("sheet"),
            [&](QPainter& g) { PaintPaper(g, clip, options); });
    DrawResources resources;
    resources.simulation = m_document.Simulation().IsRunning();
    QSet<QString> ids;
    int index = 0;
    for (CKDrawObject* object : m_document.GetObjectList()) {
        ++index;
        if (!IsShown(object, clip))
            continue;
        const QString cls = SvgClass(object);
        const int objectId = object->GetID();
        QString id = QStringLiteral("%1-%2").arg(cls).arg(objectId);
        if (objectId <= 0 || ids.contains(id))
            id = QStringLiteral("object-%1").arg(index);
        ids.insert(id);
        svg.Add(id, cls, [&](QPainter& g) {
            g.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
            PaintObject(g, object, resources);
        });
    }
    const int phase = m_document.Simulation().AnimationState();
    if (phase == 1 || phase == 3)
        svg.Add(QStringLiteral("tokens"), QStringLiteral("tokens"), [&](QPainter& g) { PaintTokenDots(g); });
    return svg.Finish();
}

QByteArray CKSheetPainter::RenderPdf(int zoom) const
{
    // A page of the area's proportions and size at the zoom, shrunk to what PDF readers accept.
    const double scale = zoom / 100.0 * PointsPerUnit;
    const QRect area = PictureArea();
    QSizeF points(area.width() * scale, area.height() * scale);
    const double largest = std::max(points.width(), points.height());
    if (largest > MaxPageSide)
        points *= MaxPageSide / largest;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        // Text is measured at the sheet resolution; the page must lay it out at the same one.
        writer.setResolution(SheetDpi);
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setPageSize(QPageSize(points, QPageSize::Point, QString(), QPageSize::ExactMatch));
        writer.setCreator(QStringLiteral("Tessellor"));
        QPainter g;
        if (!g.begin(&writer))
            return QByteArray();
        PaintArea(g, QRect(0, 0, writer.width(), writer.height()), area, m_pictureGrid, zoom);
        g.end();
    }
    return bytes;
}

// ---- Printing fit ---------------------------------------------------------------------------

QSize CKSheetPainter::PageExtent(QSize sheet, QSize printable)
{
    const int w = printable.width();
    const int h = printable.height();
    if (sheet.width() <= 0 || sheet.height() <= 0 || w <= 0 || h <= 0)
        return QSize(std::max(w, 0), std::max(h, 0));
    const float aspect = float(sheet.width()) / float(sheet.height());
    const float pageAspect = float(w) / float(h);
    if (aspect > pageAspect)
        return QSize(w, int(float(w) / aspect));
    if (aspect < pageAspect)
        return QSize(int(float(h) * aspect), h);
    return QSize(w, h);
}

QTransform CKSheetPainter::PageTransform(QSize sheet, const QRect& printable)
{
    const QSize extent = PageExtent(sheet, printable.size());
    const double sx = sheet.width() > 0 ? double(extent.width()) / sheet.width() : 1.0;
    const double sy = sheet.height() > 0 ? double(extent.height()) / sheet.height() : 1.0;
    return QTransform(sx, 0, 0, sy, printable.x(), printable.y());
}
