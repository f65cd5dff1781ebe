// The fill-brush rule: no fill, hatches, gradients and solid brushes, checked by painting.
#include "model/DrawResources.h"
#include "model/HatchPatterns.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <set>

namespace {

// Fill and back share no red or blue and both have zero green, so in a blend the blue channel
// alone gives the fill's share: 255 is pure fill, 0 pure back, about 128 halfway.
constexpr uint32_t kFill = 0xFF0000FFu; // blue
constexpr uint32_t kBack = 0xFFFF0000u; // red

// Paints one rectangle on a white canvas. White is neither test colour, so a pixel the brush left
// alone can be told from a painted one.
QImage Fill(int style, const Rect& rect, uint32_t fill = kFill, uint32_t back = kBack)
{
    QImage image(100, 100, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter g(&image);
    g.fillRect(rect.ToQRectF(), CreateFillBrush(fill, back, rect, style));
    g.end();
    return image;
}

// Share of the fill colour (blue) in a pixel of a red-blue blend, 0..255.
int Blue(const QImage& image, int x, int y) { return qBlue(image.pixel(x, y)); }

} // namespace

TEST(FillBrush, NoFillSolidAndOtherCodes)
{
    EXPECT_EQ(CreateFillBrush(kFill, kBack, Rect(0, 0, 10, 10), -2).style(), Qt::NoBrush);
    // These codes sit outside the pattern ranges: 53 follows the last hatch (52), while 199 and
    // 206 flank the gradients (200 to 205). Negative codes other than -2 also give the solid fill.
    for (int style : {-1, -3, 53, 199, 206, 1000}) {
        SCOPED_TRACE(style);
        const QBrush brush = CreateFillBrush(kFill, kBack, Rect(0, 0, 10, 10), style);
        EXPECT_EQ(brush.style(), Qt::SolidPattern);
        EXPECT_EQ(brush.color().rgba(), kFill);
    }
}

TEST(FillBrush, HatchesUseBackOnFillAndDifferFromEachOther)
{
    std::set<HatchPatterns::Pattern> seen;
    for (int style = 0; style <= 52; ++style) {
        SCOPED_TRACE(style);
        const HatchPatterns::Pattern rows = HatchPatterns::Rows(style);
        // The insert reports false when an equal pattern is already in the set, so two styles
        // sharing rows fail here.
        EXPECT_TRUE(seen.insert(rows).second) << "same pattern as an earlier style";
        const QImage image = Fill(style, Rect(0, 0, 64, 64));
        int back = 0, fill = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const QRgb p = image.pixel(x, y);
                back += p == kBack;
                fill += p == kFill;
            }
        // A sum of 4096 means each pixel is exactly one of the two colours, with no blended edge
        // and no white gap. The next two checks rule out a pattern that is one flat colour.
        EXPECT_EQ(back + fill, 64 * 64);
        EXPECT_GT(back, 0);
        EXPECT_GT(fill, 0);
    }
    // Horizontal lines: whole rows of the back colour every 8 pixels.
    const QImage horizontal = Fill(0, Rect(0, 0, 64, 64));
    for (int x = 0; x < 64; ++x) {
        EXPECT_EQ(horizontal.pixel(x, 0), kBack);
        EXPECT_EQ(horizontal.pixel(x, 8), kBack);
        EXPECT_EQ(horizontal.pixel(x, 4), kFill);
    }
}

TEST(FillBrush, LinearGradientsRunAtTheirAngles)
{
    // The square covers pixels 10 to 89, so samples at 11 and 88 lie just inside its edges. The
    // centre of pixel 11 is 1.5/80 of the way along, which leaves blue near 250; hence limits of
    // 240 and 15 instead of exact colours.
    const Rect rect(10, 10, 80, 80);
    const QImage horizontal = Fill(200, rect);
    EXPECT_GT(Blue(horizontal, 11, 50), 240);
    EXPECT_LT(Blue(horizontal, 88, 50), 15);
    EXPECT_EQ(horizontal.pixel(50, 12), horizontal.pixel(50, 88)); // constant down a column

    const QImage vertical = Fill(202, rect);
    EXPECT_GT(Blue(vertical, 50, 11), 240);
    EXPECT_LT(Blue(vertical, 50, 88), 15);
    EXPECT_EQ(vertical.pixel(12, 50), vertical.pixel(88, 50));

    const QImage down = Fill(201, rect); // 45 degrees: top-left to bottom-right
    EXPECT_GT(Blue(down, 11, 11), 240);
    EXPECT_LT(Blue(down, 88, 88), 15);
    // The other two corners lie halfway along the diagonal: (78.5 + 1.5) / 160 = 0.5, so blue is
    // about 128.
    EXPECT_NEAR(Blue(down, 88, 11), 128, 10);

    const QImage up = Fill(203, rect); // 135 degrees: top-right to bottom-left
    EXPECT_GT(Blue(up, 88, 11), 240);
    EXPECT_LT(Blue(up, 11, 88), 15);
}

TEST(FillBrush, SigmaBlendHasTheFillColourInTheMiddle)
{
    const Rect rect(0, 0, 100, 100);
    const QImage across = Fill(204, rect);
    EXPECT_LT(Blue(across, 0, 50), 15);
    EXPECT_LT(Blue(across, 99, 50), 15);
    EXPECT_GT(Blue(across, 50, 50), 240);
    // Comparing two samples checks the rise without fixing the exact shape of the curve.
    EXPECT_GT(Blue(across, 30, 50), Blue(across, 10, 50)); // rises towards the middle

    const QImage down = Fill(205, rect);
    EXPECT_LT(Blue(down, 50, 0), 15);
    EXPECT_GT(Blue(down, 50, 50), 240);
    EXPECT_LT(Blue(down, 50, 99), 15);
}

TEST(FillBrush, GradientOverAnEmptyRectangleFillsNothing)
{
    // Zero width, zero height and negative width must each give no brush, for every gradient code.
    for (int style = 200; style <= 205; ++style)
        for (const Rect& empty : {Rect(10, 10, 0, 50), Rect(10, 10, 50, 0), Rect(10, 10, -5, 50)}) {
            SCOPED_TRACE(style);
            EXPECT_EQ(CreateFillBrush(kFill, kBack, empty, style).style(), Qt::NoBrush);
            const QImage image = Fill(style, empty);
            EXPECT_EQ(image.pixel(10, 10), 0xFFFFFFFFu);
        }
}

TEST(FillBrush, HatchKeepsItsDeviceGrainWhenZoomed)
{
    // Painted at 200 % and moved by an odd amount, horizontal hatch lines still come every 8
    // device pixels from the device origin.
    QImage image(100, 100, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter g(&image);
    // The scale applies first, then the shift: logical y lands on device 2y + 5, so the rectangle
    // spans device rows 5 to 84. A hatch that followed this transform would repeat every 16
    // pixels, not 8.
    g.setTransform(QTransform::fromTranslate(3, 5).scale(2, 2));
    const Rect rect(0, 0, 40, 40);
    g.fillRect(rect.ToQRectF(), DeviceAlignedBrush(CreateFillBrush(kFill, kBack, rect, 0), g));
    g.end();
    for (int y = 8; y < 80; ++y)
        EXPECT_EQ(image.pixel(40, y), y % 8 == 0 ? kBack : kFill) << y;

    // A solid brush has no grain to align, so it must come back without a transform even under a
    // scaled painter.
    const QBrush solid = CreateFillBrush(kFill, kBack, rect, -1);
    QPainter other(&image);
    other.scale(3, 3);
    EXPECT_TRUE(DeviceAlignedBrush(solid, other).transform().isIdentity());
}
