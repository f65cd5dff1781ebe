// The sheet painter: the grid in device pixels, skipping what lies outside the painted area,
// painting dense polygons from fewer vertices without touching the net, plain lines and fewer
// labels in a window crowded with arcs, and the SVG and PDF pictures.
#include "render/CKGridPainter.h"
#include "render/CKSheetPainter.h"
#include "render/CKFillMask.h"
#include "render/CKVertexReducer.h"

#include "document/CTessellorDoc.h"
#include "model/CKConnector.h"
#include "model/CKLabel.h"
#include "model/CKPoly.h"
#include "model/CKPosition.h"
#include "model/CKRect.h"
#include "model/CKTransition.h"
#include "model/DrawResources.h"
#include "platform/MainWindowState.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QSet>
#include <QXmlStreamReader>

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace {

constexpr QRgb GridColor = 0xFFB0C4DE;

// The grid as it is defined: dotted lines of single device pixels at every multiple of the
// spacing, on at the logical origin, set one by one.
QImage ReferenceGrid(QSize size, const QTransform& world, const QRectF& area, int spacing)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    const QRect device = world.mapRect(area).toAlignedRect();
    const QPointF origin = world.map(QPointF(0, 0));
    const auto first = [](int from, double start) { return from + int((qint64(from) - std::llround(start)) & 1); };
    const auto set = [&](int x, int y) {
        if (image.rect().contains(x, y))
            image.setPixel(x, y, GridColor);
    };
    for (qint64 k = qint64(std::ceil(area.left() / spacing)); double(k) * spacing < area.right(); ++k) {
        const int x = int(std::lround(world.map(QPointF(double(k) * spacing, 0)).x()));
        for (int y = first(device.top(), origin.y()); y <= device.bottom(); y += 2)
            set(x, y);
    }
    for (qint64 k = qint64(std::ceil(area.top() / spacing)); double(k) * spacing < area.bottom(); ++k) {
        const int y = int(std::lround(world.map(QPointF(0, double(k) * spacing)).y()));
        for (int x = first(device.left(), origin.x()); x <= device.right(); x += 2)
            set(x, y);
    }
    return image;
}

TEST(GridPainter, MatchesTheDotsOfTheDefinitionAtEveryZoomAndScroll)
{
    struct Case { double scale; QPointF offset; QRectF area; int spacing; };
    const Case cases[] = {
        {1.0, {0, 0}, {0, 0, 200, 150}, 10},
        {1.0, {-37, -12}, {37, 12, 200, 150}, 10},        // scrolled by an odd amount
        {2.5, {-101, -55}, {40.4, 22, 80, 60}, 10},       // fractional positions
        {1.1, {13, 7}, {0, 0, 180, 130}, 5},              // sheet centred in the window
        {1.0, {0, 0}, {0, 0, 200, 150}, 1},               // every pixel a line
        {3.0, {-1, -2}, {0.5, 0.5, 66, 50}, 7},
    };
    const QSize size(200, 150);
    for (const Case& c : cases) {
        const QTransform world(c.scale, 0, 0, c.scale, c.offset.x(), c.offset.y());
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        {
            QPainter g(&image);
            g.setTransform(world);
            CKGridPainter::Paint(g, c.area, c.spacing, QColor::fromRgba(GridColor));
        }
        const QImage expected = ReferenceGrid(size, world, c.area, c.spacing);
        EXPECT_EQ(image, expected) << "scale " << c.scale << " spacing " << c.spacing;
    }
}

TEST(GridPainter, LinesOnTheSamePixelAreOneLine)
{
    struct Case { double from, to; int spacing; double scale, offset; std::vector<int> expected; };
    const Case cases[] = {
        {0, 30, 10, 1.0, 0, {0, 10, 20}},
        {0, 30.5, 10, 1.0, 0, {0, 10, 20, 30}},
        {5, 30, 10, 1.0, 0, {10, 20}},
        {-20, 0, 10, 1.0, 5, {-15, -5}},
        {0, 10, 5, 1.1, 0, {0, 6}},                  // 5.5 rounds away from zero
        {0, 10, 1, 0.5, 0, {0, 1, 2, 3, 4, 5}},      // closer than a pixel: each pixel once
        {0, 0, 10, 1.0, 0, {}},
        {0, 10, 0, 1.0, 0, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CKGridPainter::LinePositions(c.from, c.to, c.spacing, c.scale, c.offset), c.expected)
            << c.from << ".." << c.to << " spacing " << c.spacing << " scale " << c.scale;
}

std::vector<Point> Circle(int n, Point centre, double radius)
{
    std::vector<Point> points;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n;
        points.emplace_back(centre.x() + int(std::lround(radius * std::cos(a))),
                            centre.y() + int(std::lround(radius * std::sin(a))));
    }
    return points;
}

// Vertices jumping about a small square, in a fixed pseudo-random order.
std::vector<Point> Scribble(int n, Point corner, int side)
{
    std::vector<Point> points;
    for (int i = 0; i < n; ++i)
        points.emplace_back(corner.x() + int((qint64(i) * 7919 + i / 7 * 104729) % side),
                            corner.y() + int((qint64(i) * 6151 + i / 3 * 7907) % side));
    return points;
}

QRect BoundsOf(const std::vector<Point>& points)
{
    QRect bounds(points.front(), points.front());
    for (const Point& p : points)
        bounds |= QRect(p, p);
    return bounds;
}

TEST(VertexReducer, LeavesOrdinaryPathsAloneAndThinsDenseOnes)
{
    std::vector<Point> out;
    // Few vertices, or no more than the border of their box has pixels: drawn as they are.
    EXPECT_FALSE(CKVertexReducer::Reduce(Circle(60, {100, 100}, 50), true, 1.0, {100, 100}, out));
    EXPECT_FALSE(CKVertexReducer::Reduce(Circle(300, {100, 100}, 50), true, 1.0, {100, 100}, out));

    // A dense circle at 100 %: only repeated and straight-run vertices go, the box stays.
    const std::vector<Point> circle = Circle(20000, {500, 500}, 200);
    ASSERT_TRUE(CKVertexReducer::Reduce(circle, true, 1.0, {400, 400}, out));
    EXPECT_LT(out.size(), 2000u);
    EXPECT_EQ(BoundsOf(out), BoundsOf(circle));
    for (const Point& p : out)
        EXPECT_NE(std::find(circle.begin(), circle.end(), p), circle.end());

    // At 10 % a device pixel is ten units: vertices move to multiples of ten.
    ASSERT_TRUE(CKVertexReducer::Reduce(circle, true, 0.1, {40, 40}, out));
    EXPECT_LT(out.size(), 400u);
    for (const Point& p : out)
        EXPECT_TRUE(p.x() % 10 == 0 && p.y() % 10 == 0);

    // A scribble with more vertices than its box has pixels keeps a quarter of the border's
    // pixels, its extent, and for an open path both ends.
    const std::vector<Point> scribble = Scribble(100000, {1000, 1000}, 100);
    ASSERT_TRUE(CKVertexReducer::Reduce(scribble, false, 1.0, {100, 100}, out));
    EXPECT_LE(out.size(), (101 + 101) / 2 + 2);
    EXPECT_EQ(BoundsOf(out), BoundsOf(scribble));
    EXPECT_EQ(out.front(), scribble.front());
    EXPECT_EQ(out.back(), scribble.back());

    // Coordinates at the ends of the int range snap without overflow.
    std::vector<Point> extreme(1000, Point(INT_MAX, INT_MIN));
    for (size_t i = 0; i < extreme.size(); i += 2)
        extreme[i] = Point(INT_MIN, INT_MAX);
    ASSERT_TRUE(CKVertexReducer::Reduce(extreme, true, 0.1, {10, 10}, out));
    EXPECT_FALSE(out.empty());
}

// The alternate rule sampled at pixel centres: a square, a square with a hole (its connecting
// edge is walked there and back), and a triangle whose corners lie far beyond the int range.
TEST(FillMask, MarksThePixelCentresInsideByTheAlternateRule)
{
    struct Case {
        const char* name;
        std::vector<QPointF> points;
        int inside;
        QPoint in;
        QPoint out;
    };
    const std::vector<Case> cases = {
        {"square", {{2, 2}, {6, 2}, {6, 6}, {2, 6}}, 16, {2, 2}, {6, 6}},
        {"hole",
         {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {3, 3}, {3, 7}, {7, 7}, {7, 3}, {3, 3}},
         84, {1, 1}, {5, 5}},
        {"huge", {{-3e10, -3e10}, {3e10, -3e10}, {0, 3e10}}, 100, {9, 9}, {-1, -1}},
    };
    for (const Case& c : cases) {
        const QImage mask = CKFillMask::OddEven(c.points, QSize(10, 10));
        ASSERT_EQ(mask.format(), QImage::Format_Alpha8) << c.name;
        int inside = 0;
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
                inside += mask.constScanLine(y)[x] == 255;
        EXPECT_EQ(inside, c.inside) << c.name;
        EXPECT_EQ(mask.constScanLine(c.in.y())[c.in.x()], 255) << c.name;
        if (c.out.x() >= 0) {
            EXPECT_EQ(mask.constScanLine(c.out.y())[c.out.x()], 0) << c.name;
        }
    }
}

class SheetPainterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MainWindowState::SetExists(true);
        m_doc.OnNewDocument();
    }
    void TearDown() override { MainWindowState::SetExists(false); }

    CKPoly* AddPolygon(std::vector<Point> points)
    {
        auto* poly = new CKPoly(points.front(), true);
        poly->m_points = std::move(points);
        poly->RecalcBounds();
        m_doc.AddObjects({poly});
        return poly;
    }

    CKPosition* AddPlace(const QString& name, Point centre)
    {
        auto* place = new CKPosition;
        place->m_name = name;
        place->m_center = centre;
        auto* label = new CKLabel(place, 0, true);
        place->UpdateLabelSizes();
        place->UpdateLabelPositions();
        m_doc.AddObjects({place, label});
        return place;
    }

    QImage Paint(const QRectF& clip, int zoom = 100)
    {
        const double scale = zoom / 100.0;
        QImage image(QSize(int(clip.width() * scale), int(clip.height() * scale)), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter g(&image);
        g.setTransform(QTransform::fromScale(scale, scale).translate(-clip.left(), -clip.top()));
        CKSheetPainter::Options options;
        options.zoom = zoom;
        CKSheetPainter(m_doc).Paint(g, clip, options);
        return image;
    }

    CTessellorDoc m_doc;
};

// A rectangle that counts how often it is drawn.
class CountingRect : public CKRect {
public:
    explicit CountingRect(const Rect& rect) : CKRect(Point(rect.x, rect.y), CKRect::Rectangle) { SetPlacement(rect); }
    void Draw(QPainter& g, const DrawResources& res) override
    {
        ++draws;
        CKRect::Draw(g, res);
    }
    int draws = 0;
};

TEST_F(SheetPainterTest, OnlyObjectsReachingThePaintedAreaAreDrawn)
{
    auto* inside = new CountingRect(Rect(100, 100, 50, 50));
    auto* outside = new CountingRect(Rect(600, 600, 50, 50));
    auto* crossing = new CountingRect(Rect(-100, 190, 800, 0)); // flat, across the area
    m_doc.AddObjects({inside, outside, crossing});
    Paint(QRectF(0, 0, 300, 300));
    EXPECT_EQ(inside->draws, 1);
    EXPECT_EQ(outside->draws, 0);
    EXPECT_EQ(crossing->draws, 1);
}

// A place and an arc that count how often they are drawn.
class CountingPlace : public CKPosition {
public:
    void Draw(QPainter& g, const DrawResources& res) override
    {
        ++draws;
        CKPosition::Draw(g, res);
    }
    int draws = 0;
};

class CountingArc : public CKConnector {
public:
    void Draw(QPainter& g, const DrawResources& res) override
    {
        ++draws;
        CKConnector::Draw(g, res);
    }
    int draws = 0;
};

// A place's bounds take in its arcs, and an arc's bounds its whole polyline, so both may meet the
// painted area without drawing anything in it.
TEST_F(SheetPainterTest, PlacesAndArcsThatDrawNothingInTheAreaAreNotDrawn)
{
    auto* near = new CountingPlace;
    near->m_center = Point(150, 150);
    auto* far = new CountingPlace;
    far->m_center = Point(1000, 1000);
    auto* corner = new CountingPlace;
    corner->m_center = Point(1000, -700);
    const auto connect = [](CKConnector* arc, CKNetMember* from, CKNetMember* to) {
        arc->m_points = {from->m_center, to->m_center};
        if (from)
            arc->SetSource(from, true);
        if (to)
            arc->SetTarget(to, true);
        arc->UpdateEnds();
        return arc;
    };
    // Into the area, past it (its box covers the area, its line runs beside it), and one without
    // a target, which draws an icon beside its line.
    auto* crossing = static_cast<CountingArc*>(connect(new CountingArc, far, near));
    auto* passing = static_cast<CountingArc*>(connect(new CountingArc, far, corner));
    passing->m_points = {Point(1000, 1000), Point(-600, 1000), Point(-600, -700), Point(1000, -700)};
    auto* loose = new CountingArc;
    loose->m_points = {Point(1000, -700), Point(-600, 1000)};
    loose->SetSource(corner, true);
    loose->UpdateEnds();
    m_doc.AddObjects({near, far, corner, crossing, passing, loose});
    Paint(QRectF(0, 0, 300, 300));
    EXPECT_EQ(near->draws, 1);
    EXPECT_EQ(far->draws, 0);
    EXPECT_EQ(corner->draws, 0);
    EXPECT_EQ(crossing->draws, 1);
    EXPECT_EQ(passing->draws, 0);
    EXPECT_EQ(loose->draws, 1);
}

// Arcs fanning out of one place across a window: a few are drawn as always, many make the
// window crowded. Either way a window painted in parts equals the window painted whole.
TEST_F(SheetPainterTest, CrowdedWindowPaintsPlainLinesTheSameInPartsAndWhole)
{
    const QRectF window(0, 0, 400, 300);
    struct Case {
        int arcs;
        bool crowded;
    };
    for (const Case c : {Case{5, false}, Case{600, true}}) {
        SCOPED_TRACE(c.arcs);
        m_doc.DeleteContents();
        m_doc.OnNewDocument();
        auto* hub = new CKPosition;
        hub->m_center = Point(200, 150);
        std::vector<CKDrawObject*> objects{hub};
        for (int i = 0; i < c.arcs; ++i) {
            auto* end = new CKTransition;
            const double angle = 2 * M_PI * i / c.arcs;
            end->m_center = Point(200 + int(3000 * std::cos(angle)), 150 + int(3000 * std::sin(angle)));
            auto* arc = new CKConnector(hub->m_center);
            arc->m_points = {hub->m_center, end->m_center};
            arc->SetSource(hub, true);
            arc->SetTarget(end, true);
            arc->UpdateEnds();
            objects.push_back(end);
            objects.push_back(arc);
        }
        m_doc.AddObjects(objects);
        ASSERT_EQ(CKSheetPainter::IsCrowded(m_doc, window, 1.0), c.crowded);

        CKSheetPainter::Options options;
        options.crowded = c.crowded;
        options.window = window;
        const auto paint = [&](const std::vector<QRectF>& parts) {
            QImage image(window.size().toSize(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            QPainter g(&image);
            for (const QRectF& part : parts) {
                g.save();
                g.setClipRect(part);
                CKSheetPainter(m_doc).Paint(g, part, options);
                g.restore();
            }
            return image;
        };
        const QImage whole = paint({window});
        EXPECT_EQ(paint({QRectF(0, 0, 200, 150), QRectF(200, 0, 200, 150), QRectF(0, 150, 200, 150),
                         QRectF(200, 150, 200, 150)}),
                  whole);
        // Crowded, the arcs away from the hub are one pixel wide and of one grey, without smoothing.
        QSet<QRgb> colours;
        for (int y = 0; y < whole.height(); ++y)
            for (int x = 0; x < whole.width(); ++x)
                if (std::hypot(x - 200, y - 150) > 40)
                    colours.insert(whole.pixel(x, y));
        if (c.crowded)
            EXPECT_LE(colours.size(), 3) << "paper, grid and arcs only";
        else
            EXPECT_GT(colours.size(), 3) << "smoothed edges";
    }
}

// In a crowded window a label that would overlap one drawn before it is left out, decided for
// the whole window: two overlapping labels across the line between two painted parts leave out
// the same one in parts as whole. Places keep their tokens.
TEST_F(SheetPainterTest, CrowdedWindowLeavesOutOverlappingLabelsTheSameInPartsAndWhole)
{
    const QRectF window(0, 0, 400, 300);
    auto* hub = new CKPosition;
    hub->m_center = Point(200, 150);
    std::vector<CKDrawObject*> objects{hub};
    constexpr int Arcs = 600;
    for (int i = 0; i < Arcs; ++i) {
        auto* end = new CKTransition;
        const double angle = 2 * M_PI * i / Arcs;
        end->m_center = Point(200 + int(3000 * std::cos(angle)), 150 + int(3000 * std::sin(angle)));
        auto* arc = new CKConnector(hub->m_center);
        arc->m_points = {hub->m_center, end->m_center};
        arc->SetSource(hub, true);
        arc->SetTarget(end, true);
        arc->UpdateEnds();
        objects.push_back(end);
        objects.push_back(arc);
    }
    m_doc.AddObjects(objects);
    CKPosition* first = AddPlace(QStringLiteral("Overlapping"), Point(190, 60));
    CKPosition* second = AddPlace(QStringLiteral("Overlapping"), Point(210, 60));
    CKPosition* marked = AddPlace(QStringLiteral("Lone"), Point(80, 240));
    marked->m_tokens = 1;
    ASSERT_TRUE(CKSheetPainter::IsCrowded(m_doc, window, 1.0));
    ASSERT_TRUE(first->m_labels[0]->m_rect.ToQRectF().intersects(second->m_labels[0]->m_rect.ToQRectF()));

    CKSheetPainter::Options options;
    options.crowded = true;
    options.window = window;
    const auto paint = [&](const std::vector<QRectF>& parts) {
        QImage image(window.size().toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter g(&image);
        for (const QRectF& part : parts) {
            g.save();
            g.setClipRect(part);
            CKSheetPainter(m_doc).Paint(g, part, options);
            g.restore();
        }
        return image;
    };
    const QImage whole = paint({window});
    EXPECT_EQ(paint({QRectF(0, 0, 200, 150), QRectF(200, 0, 200, 150), QRectF(0, 150, 400, 150)}), whole);
    EXPECT_EQ(whole.pixel(80, 240), qRgb(0xA9, 0xA9, 0xA9)) << "the token";

    // The second label is the one left out: hiding it changes nothing, hiding the first does.
    second->m_labels[0]->m_visible = false;
    EXPECT_EQ(paint({window}), whole);
    first->m_labels[0]->m_visible = false;
    EXPECT_NE(paint({window}), whole);
    // Not crowded, both labels are drawn.
    options.crowded = false;
    const QImage oneLabel = paint({window});
    second->m_labels[0]->m_visible = true;
    first->m_labels[0]->m_visible = true;
    EXPECT_NE(paint({window}), oneLabel);
}

TEST_F(SheetPainterTest, DensePolygonIsPaintedAsBeforeAndKeepsItsVertices)
{
    const std::vector<Point> circle = Circle(50000, {200, 200}, 150);
    CKPoly* poly = AddPolygon(circle);
    const QImage painted = Paint(QRectF(0, 0, 400, 400));
    EXPECT_EQ(poly->m_points, circle);

    // The same polygon drawn from every vertex.
    QImage full(painted.size(), QImage::Format_ARGB32_Premultiplied);
    full.fill(Qt::white);
    {
        // The sheet alone first: a document with the same settings and no objects.
        CTessellorDoc sheet;
        sheet.SetSettings(m_doc.Settings());
        QPainter g(&full);
        CKSheetPainter::Options options;
        CKSheetPainter(sheet).Paint(g, QRectF(0, 0, 400, 400), options);
        g.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        DrawResources resources;
        poly->Draw(g, resources);
    }
    int differing = 0;
    for (int y = 0; y < full.height(); ++y)
        for (int x = 0; x < full.width(); ++x)
            differing += painted.pixel(x, y) != full.pixel(x, y);
    EXPECT_LT(differing, 400 * 400 / 100) << "pixels that differ";
}

// A filled polygon whose every edge crosses the painted area: its 20 000 edges zigzag between the
// left and the right side over the upper half of the area only. It is filled (Qt's own rasteriser
// gives up on it and fills nothing) and the lower half stays paper.
TEST_F(SheetPainterTest, PolygonWhoseEdgesCrossTheSheetIsFilledWhereItLies)
{
    constexpr int Side = 2000;
    std::vector<Point> zigzag;
    uint32_t random = 7;
    for (int i = 0; i < 20000; ++i) {
        random = random * 1103515245u + 12345u;
        zigzag.emplace_back(i % 2 ? Side - 1 : 0, 10 + int((random >> 8) % (Side / 2 - 20)));
    }
    CKDocumentSettings settings = m_doc.Settings();
    settings.sheetWidth = Side;
    settings.sheetHeight = Side;
    m_doc.SetSettings(settings);
    const QImage paper = Paint(QRectF(0, 0, Side, Side));
    CKPoly* poly = AddPolygon(zigzag);
    poly->m_fillStyle = CKRect::SolidFill;
    poly->m_fillColor = 0xFF0000FF;
    poly->m_noLine = true;
    const QImage painted = Paint(QRectF(0, 0, Side, Side));
    EXPECT_EQ(poly->m_points, zigzag);

    int blue = 0;
    for (int y = 100; y < Side / 2 - 100; y += 10)
        for (int x = 100; x < Side - 100; x += 10)
            blue += qBlue(painted.pixel(x, y)) > 200 && qRed(painted.pixel(x, y)) < 100;
    EXPECT_GT(blue, (Side / 2 - 200) / 10 * (Side - 200) / 10 / 5) << "filled samples in the upper half";
    for (const QPoint at : {QPoint(10, Side - 10), QPoint(Side / 2, Side * 3 / 4), QPoint(Side - 10, Side - 10)})
        EXPECT_EQ(painted.pixel(at), paper.pixel(at)) << at.x() << "," << at.y();
}

TEST_F(SheetPainterTest, SvgHasOneGroupPerPlaceAndTextAsText)
{
    AddPlace(QStringLiteral("P1"), Point(100, 100));
    AddPlace(QStringLiteral("P2"), Point(200, 100));
    AddPlace(QStringLiteral("P3"), Point(300, 100));
    auto* transition = new CKTransition;
    transition->m_center = Point(200, 300);
    m_doc.AddObjects({transition});
    AddPolygon(Circle(100, {500, 500}, 40));

    QByteArray svg;
    QString error;
    ASSERT_TRUE(CKSheetPainter(m_doc).RenderPicture(CKSheetPainter::Format::Svg, 100, svg, error)) << error.toStdString();
    QXmlStreamReader reader(svg);
    int places = 0, transitions = 0, shapes = 0;
    QStringList texts;
    QString root;
    QSet<QString> ids;
    bool duplicateId = false;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (root.isEmpty())
            root = reader.name().toString();
        const QString cls = reader.attributes().value(QStringLiteral("class")).toString();
        places += cls == QLatin1String("place");
        transitions += cls == QLatin1String("transition");
        shapes += cls == QLatin1String("shape");
        const QString id = reader.attributes().value(QStringLiteral("id")).toString();
        if (!id.isEmpty()) {
            duplicateId = duplicateId || ids.contains(id);
            ids.insert(id);
        }
        if (reader.name() == QLatin1String("text"))
            texts << reader.readElementText();
    }
    ASSERT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    EXPECT_EQ(root, QStringLiteral("svg"));
    EXPECT_EQ(places, 3);
    EXPECT_EQ(transitions, 1);
    EXPECT_EQ(shapes, 1);
    EXPECT_FALSE(duplicateId);
    EXPECT_TRUE(texts.contains(QStringLiteral("P2"))) << texts.join(QLatin1Char(',')).toStdString();
}

TEST_F(SheetPainterTest, PdfIsOneVectorPageOfTheSheet)
{
    AddPlace(QStringLiteral("P1"), Point(100, 100));
    AddPolygon(Circle(100, {500, 500}, 40));
    QByteArray pdf;
    QString error;
    ASSERT_TRUE(CKSheetPainter(m_doc).RenderPicture(CKSheetPainter::Format::Pdf, 100, pdf, error)) << error.toStdString();
    EXPECT_TRUE(pdf.startsWith("%PDF-"));
    EXPECT_EQ(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type /Page "), 1);
    EXPECT_TRUE(pdf.contains("/Font"));            // the label is text
    EXPECT_FALSE(pdf.contains("/Subtype /Image")); // nothing was turned into pixels
    // 1000 x 1500 units at 96 dpi: 750 x 1125 points.
    const qsizetype box = pdf.indexOf("/MediaBox");
    ASSERT_GE(box, 0);
    const qsizetype open = pdf.indexOf('[', box);
    const QList<QByteArray> numbers = pdf.mid(open + 1, pdf.indexOf(']', open) - open - 1).simplified().split(' ');
    ASSERT_EQ(numbers.size(), 4);
    EXPECT_DOUBLE_EQ(numbers[2].toDouble(), 750.0);
    EXPECT_DOUBLE_EQ(numbers[3].toDouble(), 1125.0);
}

TEST_F(SheetPainterTest, PicturesRefuseWhatTheImageRefuses)
{
    for (CKSheetPainter::Format format : {CKSheetPainter::Format::Png, CKSheetPainter::Format::Svg, CKSheetPainter::Format::Pdf}) {
        CKDocumentSettings settings = m_doc.Settings();
        settings.sheetWidth = 30000;
        m_doc.SetSettings(settings);
        QByteArray bytes;
        QString error;
        EXPECT_FALSE(CKSheetPainter(m_doc).RenderPicture(format, 100, bytes, error));
        EXPECT_TRUE(bytes.isEmpty());
        EXPECT_FALSE(error.isEmpty());
        settings.sheetWidth = 0;
        m_doc.SetSettings(settings);
        EXPECT_FALSE(CKSheetPainter(m_doc).RenderPicture(format, 100, bytes, error));
    }
    EXPECT_EQ(CKSheetPainter::FormatOfPath(QStringLiteral("a/b.SVG")), CKSheetPainter::Format::Svg);
    EXPECT_EQ(CKSheetPainter::FormatOfPath(QStringLiteral("b.pdf")), CKSheetPainter::Format::Pdf);
    EXPECT_EQ(CKSheetPainter::FormatOfPath(QStringLiteral("b.png")), CKSheetPainter::Format::Png);
    EXPECT_EQ(CKSheetPainter::FormatOfPath(QStringLiteral("b.svg.bak")), CKSheetPainter::Format::Png);
}

} // namespace
