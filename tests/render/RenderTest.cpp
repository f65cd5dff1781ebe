// Rendering a whole sheet into an image, as "tessellor-cli render" does: size by zoom, the grid
// rule, objects, and refusal of images too large to allocate.
#include "render/CKSheetPainter.h"

#include "document/CTessellorDoc.h"
#include "model/CKRect.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>

#include <climits>

namespace {

// Opaque ARGB, the form in which QImage::pixel returns a colour, so the two can be compared
// directly.
constexpr QRgb Grid = 0xFFB0C4DE;

class RenderTest : public ::testing::Test {
protected:
    void SetUp() override { m_doc.OnNewDocument(); }

    bool Render(int zoom)
    {
        // Cleared so that a message from an earlier call cannot pass for one from this call.
        m_error.clear();
        return CKSheetPainter(m_doc).RenderImage(zoom, m_image, m_error);
    }

    // Looks only at the top left 40 by 40 pixels, so the image must be at least that large.
    bool HasGrid() const
    {
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                if (m_image.pixel(x, y) == Grid)
                    return true;
        return false;
    }

    CTessellorDoc m_doc;
    QImage m_image;
    QString m_error;
};

TEST_F(RenderTest, WholeSheetAtTheZoomWithTheGridRule)
{
    ASSERT_TRUE(Render(100));
    EXPECT_EQ(m_image.size(), QSize(1000, 1500));
    EXPECT_TRUE(HasGrid());
    ASSERT_TRUE(Render(50));
    EXPECT_EQ(m_image.size(), QSize(500, 750));
    EXPECT_FALSE(HasGrid());
    // Out-of-range zooms are clamped.
    ASSERT_TRUE(Render(1));
    // A zoom of 1 is raised to 10, which gives a tenth of the 1000 by 1500 sheet.
    EXPECT_EQ(m_image.size(), QSize(100, 150));
}

TEST_F(RenderTest, ObjectsArePainted)
{
    auto* shape = new CKRect(Point(100, 100), CKRect::Rectangle);
    shape->SetPlacement(Rect(100, 100, 200, 100));
    m_doc.AddObjects({shape});
    ASSERT_TRUE(Render(100));
    // The point is the centre of the shape, which covers x from 100 to 300 and y from 100 to 200.
    // The point 505, 505 lies outside it and shows blank paper.
    EXPECT_NE(m_image.pixel(200, 150), 0xFFFFFFFFu);
    EXPECT_NE(m_image.pixel(200, 150), Grid);
    EXPECT_EQ(m_image.pixel(505, 505), 0xFFFFFFFFu);
}

TEST_F(RenderTest, RefusesImagesItCannotAllocate)
{
    // One sheet is slightly too wide, one has a height at the end of the int range, and two have a
    // width that is zero or negative.
    const QSize sheets[] = {{20001, 10}, {10, INT_MAX}, {0, 100}, {-5, 100}};
    for (const QSize& sheet : sheets) {
        CKDocumentSettings settings = m_doc.Settings();
        settings.sheetWidth = sheet.width();
        settings.sheetHeight = sheet.height();
        m_doc.SetSettings(settings);
        EXPECT_FALSE(Render(100)) << sheet.width() << " x " << sheet.height();
        EXPECT_FALSE(m_error.isEmpty());
        // The message has to fit on a single line.
        EXPECT_FALSE(m_error.contains(QLatin1Char('\n')));
    }
    CKDocumentSettings settings = m_doc.Settings();
    // The same sheet is tried on both sides of the limit: at zoom 999 it is just under 19 990
    // pixels wide and is painted. This also shows that the limit applies to the scaled size, not
    // to the sheet's own.
    settings.sheetWidth = 2001;
    settings.sheetHeight = 100;
    m_doc.SetSettings(settings);
    EXPECT_FALSE(Render(1000)); // 20 010 pixels wide
    EXPECT_TRUE(Render(999));
}

} // namespace
