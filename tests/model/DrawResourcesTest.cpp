// Per-paint resources: fonts, pens with their end caps, icons and the selection marks.
#include "model/DrawResources.h"

#include "model/SelectionStyle.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QImage>
#include <QPainter>

namespace {

QImage Blank(int w = 100, int h = 100)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::white);
    return image;
}

int CountNonWhite(const QImage& image, const QRect& area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += image.pixel(x, y) != 0xFFFFFFFFu;
    return count;
}

} // namespace

TEST(DrawResources, RecordContents)
{
    const DrawResources res;
    EXPECT_EQ(res.regularFont.family(), QStringLiteral("Arial"));
    EXPECT_DOUBLE_EQ(res.regularFont.pointSizeF(), 8.0);
    EXPECT_FALSE(res.regularFont.bold());
    EXPECT_TRUE(res.boldFont.bold());
    EXPECT_EQ(res.blackBrush.color().rgba(), 0xFF000000u);
    EXPECT_EQ(res.tokenBrush.color().rgba(), 0xFFA9A9A9u);
    EXPECT_EQ(res.centredFormat.alignment(), Qt::AlignCenter);
    EXPECT_FALSE(res.simulation);

    const struct {
        const CapPen& pen;
        Qt::PenStyle style;
        LineCap cap;
    } pens[] = {
        {res.arrowPen, Qt::SolidLine, LineCap::Arrow},      {res.plainPen, Qt::SolidLine, LineCap::Flat},
        {res.dashedArrowPen, Qt::DashLine, LineCap::Arrow}, {res.dashedPen, Qt::DashLine, LineCap::Flat},
        {res.circlePen, Qt::SolidLine, LineCap::Circle},
    };
    for (const auto& p : pens) {
        EXPECT_EQ(p.pen.pen.color().rgba(), 0xFFA9A9A9u);
        EXPECT_DOUBLE_EQ(p.pen.pen.widthF(), 2.0);
        EXPECT_EQ(p.pen.pen.style(), p.style);
        EXPECT_EQ(p.pen.endCap, p.cap);
    }
}

TEST(DrawResources, IconsAreLoaded)
{
    const DrawResources res;
    ASSERT_EQ(res.unconnectedIcon.size(), QSize(16, 16));
    ASSERT_EQ(res.timerIcon.size(), QSize(16, 16));
    // The unconnected icon carries its red cross in the lower right, the clock is white inside.
    const QColor cross = res.unconnectedIcon.pixelColor(12, 12);
    EXPECT_GT(cross.red(), 150);
    EXPECT_LT(cross.green(), 80);
    EXPECT_EQ(res.timerIcon.pixelColor(5, 10), QColor(Qt::white));
    EXPECT_EQ(res.timerIcon.pixelColor(0, 0).alpha(), 0);
}

TEST(DrawResources, MakePenDashStyles)
{
    const struct {
        int dash;
        Qt::PenStyle style;
    } cases[] = {{0, Qt::SolidLine},     {1, Qt::DashLine},       {2, Qt::DotLine}, {3, Qt::DashDotLine},
                 {4, Qt::DashDotDotLine}, {5, Qt::SolidLine},     {-1, Qt::SolidLine}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dash);
        const QPen pen = MakePen(0x80102030u, 3.5f, c.dash);
        EXPECT_EQ(pen.style(), c.style);
        EXPECT_EQ(pen.color().rgba(), 0x80102030u);
        EXPECT_DOUBLE_EQ(pen.widthF(), 3.5);
        EXPECT_EQ(pen.capStyle(), Qt::FlatCap);
    }
}

TEST(DrawResources, EndCapGeometry)
{
    // A line running right to (100, 50) with width 2: the arrow's base lies 12 units back and is
    // 4 wide, its tip 4 units before the end; the circle of radius 2 touches the end point.
    const QPainterPath arrow = EndCapPath(LineCap::Arrow, QPointF(0, 50), QPointF(100, 50), 2.0);
    EXPECT_EQ(arrow.boundingRect(), QRectF(88, 48, 8, 4));
    const QPainterPath circle = EndCapPath(LineCap::Circle, QPointF(100, 0), QPointF(100, 50), 2.0);
    EXPECT_EQ(circle.boundingRect(), QRectF(98, 46, 4, 4));
    EXPECT_TRUE(EndCapPath(LineCap::Flat, QPointF(0, 0), QPointF(1, 1), 2.0).isEmpty());
    EXPECT_TRUE(EndCapPath(LineCap::Arrow, QPointF(5, 5), QPointF(5, 5), 2.0).isEmpty());
}

TEST(DrawResources, CappedPolylineDrawsTheCapAtTheEnd)
{
    const DrawResources res;
    // A vertical line downwards ending at (50, 90): the arrow sits just before the end, wider
    // than the line itself; the plain pen leaves the same place as narrow as the line.
    const QRect besideLine(44, 76, 4, 10); // left of the 2-wide line at x 49..51
    for (const CapPen* pen : {&res.arrowPen, &res.plainPen}) {
        QImage image = Blank();
        QPainter g(&image);
        DrawCappedPolyline(g, *pen, {Point(50, 10), Point(50, 50), Point(50, 90), Point(50, 90)});
        g.end();
        EXPECT_EQ(CountNonWhite(image, besideLine) > 0, pen->endCap == LineCap::Arrow);
        EXPECT_NE(image.pixel(50, 30), 0xFFFFFFFFu);
    }

    QImage image = Blank();
    QPainter g(&image);
    DrawCappedPolyline(g, res.arrowPen, {Point(50, 50), Point(50, 50)}); // no direction, no cap
    DrawCappedPolyline(g, res.arrowPen, {});
    g.end();
    EXPECT_EQ(CountNonWhite(image, QRect(30, 30, 40, 40)), CountNonWhite(image, QRect(45, 45, 10, 10)));
}

TEST(SelectionStyleTest, RecordContents)
{
    const SelectionStyle style;
    EXPECT_EQ(style.flags, 0);
    EXPECT_FALSE(style.IsOutlineOnly());
    EXPECT_EQ(style.handlePen.color().rgba(), 0xFF0000FFu);
    EXPECT_DOUBLE_EQ(style.handlePen.widthF(), 1.0);
    EXPECT_EQ(style.handleBrush.color().rgba(), 0x32000000u);
    EXPECT_EQ(style.dottedOutlinePen.style(), Qt::DotLine);
    EXPECT_EQ(style.dottedOutlinePen.color().rgba(), 0xFFEE82EEu);
    EXPECT_EQ(style.solidOutlinePen.style(), Qt::SolidLine);
    EXPECT_DOUBLE_EQ(style.solidOutlinePen.widthF(), 2.0);
}

// A line running far out of the picture and back is cut to what the picture shows, for speed;
// the pixels must stay those of the whole line, dashes included. The reference is the same
// window cut out of a picture that holds the whole line, where nothing is cut.
TEST(DrawResources, LinesLeavingThePictureLookAsIfDrawnWhole)
{
    const DrawResources res;
    const std::vector<Point> line = {Point(20, 30), Point(4000, 60), Point(3900, 3000), Point(70, 80), Point(90, 3500)};
    const struct {
        double scale;
        QPointF offset;
    } views[] = {{1.0, QPointF(0, 0)}, {1.5, QPointF(-7.25, -3.5)}, {0.75, QPointF(11, 5)}};
    const QSize window(160, 120);
    for (const CapPen* pen : {&res.arrowPen, &res.dashedArrowPen}) {
        for (const auto& view : views) {
            SCOPED_TRACE(testing::Message() << "dashed " << (pen == &res.dashedArrowPen) << " scale " << view.scale);
            const QTransform transform = QTransform::fromTranslate(view.offset.x(), view.offset.y()).scale(view.scale, view.scale);
            const auto paint = [&](QImage& image) {
                image.fill(Qt::white);
                QPainter g(&image);
                g.setRenderHint(QPainter::Antialiasing);
                g.setTransform(transform);
                DrawCappedPolyline(g, *pen, line);
            };
            QImage whole(int(4100 * view.scale) + 20, int(3600 * view.scale) + 20, QImage::Format_ARGB32);
            paint(whole);
            QImage cut(window, QImage::Format_ARGB32);
            paint(cut);
            int worst = 0;
            int inked = 0;
            for (int y = 0; y < window.height(); ++y) {
                for (int x = 0; x < window.width(); ++x) {
                    const QColor a = whole.pixelColor(x, y);
                    const QColor b = cut.pixelColor(x, y);
                    worst = std::max({worst, std::abs(a.red() - b.red()), std::abs(a.alpha() - b.alpha())});
                    inked += a != QColor(Qt::white);
                }
            }
            EXPECT_GT(inked, 100);
            EXPECT_LE(worst, 2); // rounding of the smoothed edges
        }
    }
}
