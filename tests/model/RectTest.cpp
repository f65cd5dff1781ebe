// Bounded shapes: properties, bounds, handles, hit testing, drawing and file records.
#include "model/CKRect.h"

#include "model/DrawResources.h"
#include "model/ModelClasses.h"
#include "model/SelectionStyle.h"
#include "platform/CArchive.h"
#include "support/PropertyValues.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <limits>
#include <memory>

namespace {

// The constructor takes only a corner and gives zero extents, so the whole rectangle is assigned
// afterwards without any clamping. That lets tests pass negative or extreme sizes. The default
// fill style and pen width equal those of a newly created shape.
std::unique_ptr<CKRect> MakeRect(Rect r, int shape = CKRect::Rectangle, int fillStyle = 200,
                                 float penWidth = 2.0f)
{
    auto rect = std::make_unique<CKRect>(Point(r.x, r.y), shape);
    rect->m_rect = r;
    rect->m_fillStyle = fillStyle;
    rect->m_penWidth = penWidth;
    return rect;
}

QImage Paint(CKRect& shape, int size = 200)
{
    // This format lets pixel() results be compared directly with 0xAARRGGBB constants.
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter g(&image);
    DrawResources res;
    shape.Draw(g, res);
    // The painter must finish with the image before the image is returned.
    g.end();
    return image;
}

} // namespace

TEST(Rect, CreationAndLoadingDefaults)
{
    // A shape created at a point starts with zero size and grey colours. The default constructor,
    // used before loading, starts with opaque black instead, which remains wherever a record
    // supplies no colour.
    const CKRect created(Point(30, 40), CKRect::Ellipse);
    EXPECT_EQ(created.m_rect, Rect(30, 40, 0, 0));
    EXPECT_EQ(created.m_shape, CKRect::Ellipse);
    EXPECT_FLOAT_EQ(created.m_penWidth, 2.0f);
    EXPECT_EQ(created.m_fillStyle, 200);
    EXPECT_EQ(created.m_lineColor, 0xFF808080u);
    EXPECT_EQ(created.m_fillColor, 0xFFD3D3D3u);
    EXPECT_EQ(created.m_backColor, 0xFFA9A9A9u);
    EXPECT_FALSE(created.m_noLine);

    const CKRect loading;
    EXPECT_TRUE(loading.m_rect.IsEmpty());
    EXPECT_EQ(loading.m_lineColor, 0xFF000000u);
    EXPECT_EQ(loading.m_fillColor, 0xFF000000u);
    EXPECT_EQ(loading.m_backColor, 0xFF000000u);
}

TEST(Rect, SetPropertiesClampsAndConverts)
{
    auto rect = MakeRect({10, 10, 50, 50});
    // Hidden beforehand, so that the check after the call can show the pen width bringing the
    // outline back.
    rect->m_noLine = true;
    CKPropertyValue width(506);
    width.SetText(QStringLiteral("0"));
    // Each value is limited on its own: the text "0" becomes pen width 1e-37, width 0 becomes 1,
    // height 40000 becomes 32000, x -5 becomes 0 and y 32001 becomes 32000. Positions may be 0 but
    // extents may not.
    EXPECT_TRUE(rect->SetProperties({width, IntValue(520, 0), IntValue(521, 40000), IntValue(518, -5),
                                    IntValue(519, 32001)}));
    EXPECT_FLOAT_EQ(rect->m_penWidth, 1e-37f);
    EXPECT_FALSE(rect->m_noLine); // a new pen width shows the outline again
    EXPECT_EQ(rect->m_rect, Rect(0, 32000, 1, 32000));

    CKPropertyValue hugeWidth(506);
    hugeWidth.SetFloat(1e38f);
    rect->SetProperties({hugeWidth});
    EXPECT_FLOAT_EQ(rect->m_penWidth, 1e37f);

    rect->m_noLine = true;
    rect->SetProperties({IntValue(524, 3)});
    EXPECT_EQ(rect->m_dashStyle, 3);
    EXPECT_FALSE(rect->m_noLine);

    // The fill style is stored as given, negative values included, since -2 stands for an unfilled
    // shape.
    rect->SetProperties({IntValue(509, -2)});
    EXPECT_EQ(rect->m_fillStyle, -2);

    // The text converts to true and hides the outline. The line colour that follows shows it
    // again, so the order in which these properties arrive decides the result.
    CKPropertyValue noLine(601);
    noLine.SetText(QStringLiteral("true"));
    rect->SetProperties({noLine});
    EXPECT_TRUE(rect->m_noLine);
    rect->SetProperties({ColorValue(504, 0xFF112233u)});
    EXPECT_EQ(rect->m_lineColor, 0xFF112233u);
    EXPECT_FALSE(rect->m_noLine);

    // The result is false because neither id is a property of the shape.
    EXPECT_FALSE(rect->SetProperties({IntValue(500, 3), IntValue(615, 1)}));
}

TEST(Rect, ColoursOfAnUnfilledShapeChooseAFill)
{
    // Only the unfilled style -2 is replaced when a colour arrives. Any other style stays, even
    // when the colour set is one that the style may not use.
    struct Case {
        int id;
        int fillBefore;
        int fillAfter;
    } const cases[] = {
        {505, -2, -1},  // fill colour of an unfilled shape: solid
        {508, -2, 200}, // back colour of an unfilled shape: horizontal gradient
        {505, 12, 12},  // an already filled shape keeps its style
        {508, 203, 203},
        {508, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " from " << c.fillBefore);
        auto rect = MakeRect({0, 0, 10, 10}, CKRect::Rectangle, c.fillBefore);
        rect->SetProperties({ColorValue(c.id, 0xFF0000FFu)});
        EXPECT_EQ(rect->m_fillStyle, c.fillAfter);
        EXPECT_EQ(c.id == 505 ? rect->m_fillColor : rect->m_backColor, 0xFF0000FFu);
    }
}

TEST(Rect, GetPropertiesFillsKnownEntriesWithMixedCheck)
{
    // Both shapes write into the same list in turn, so the second call compares its values with
    // those of the first. They differ in y, pen width and line colour.
    auto a = MakeRect({1, 2, 30, 40});
    auto b = MakeRect({1, 5, 30, 40}, CKRect::Rectangle, 200, 4.0f);
    b->m_lineColor = 0xFF010203u;
    PropertyList values;
    // The order of the ids fixes the indexes used below: values[0] is 500, values[2] is the pen
    // width 506, and values[10] is 601.
    for (int id : {500, 504, 506, 508, 509, 518, 519, 520, 521, 524, 601})
        values.emplace_back(id);
    EXPECT_TRUE(a->GetProperties(values));
    EXPECT_TRUE(b->GetProperties(values));

    EXPECT_EQ(values[0].m_type, CKPropertyValue::None); // 500 is not a shape's value
    EXPECT_EQ(values[1].m_color, 0xFF010203u);
    EXPECT_FALSE(values[1].m_mixed);                    // colours are written without the check
    EXPECT_FLOAT_EQ(values[2].m_value.f, 4.0f);
    EXPECT_TRUE(values[2].m_mixed);                     // pen widths 2 and 4
    EXPECT_EQ(values[3].m_color, 0xFFA9A9A9u);
    EXPECT_FALSE(values[4].m_mixed);                    // both fill style 200
    EXPECT_FALSE(values[5].m_mixed);                    // both x = 1
    EXPECT_TRUE(values[6].m_mixed);                     // y 2 and 5
    EXPECT_EQ(values[6].AsInt(), 5);
    EXPECT_EQ(values[7].AsInt(), 30);
    EXPECT_EQ(values[8].AsInt(), 40);
    EXPECT_EQ(values[9].m_type, CKPropertyValue::Int);
    EXPECT_EQ(values[10].m_type, CKPropertyValue::Bool);

    // False is returned only because no entry at all was known; above, the unknown 500 beside
    // known ids still gave true.
    PropertyList unknown{CKPropertyValue(500)};
    EXPECT_FALSE(a->GetProperties(unknown));
}

TEST(Rect, BoundsWithExtras)
{
    // The margin is the pen width cut to a whole number and held between 8 and 1000000. So 12.7
    // gives 12, 3 is raised to 8, 8.9 gives 8, and 1e37 is capped before it could overflow an int.
    struct Case {
        float penWidth;
        int margin;
    } const cases[] = {{12.7f, 12}, {3.0f, 8}, {9.0f, 9}, {8.9f, 8}, {1e37f, 1000000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.penWidth);
        auto rect = MakeRect({100, 200, 50, 60}, CKRect::Rectangle, 200, c.penWidth);
        Rect out;
        EXPECT_EQ(rect->GetBounds(out, false), Rect(100, 200, 50, 60));
        // With extras the returned reference is the caller's own rectangle, so it is valid only as
        // long as that variable lives.
        const Rect& extended = rect->GetBounds(out, true);
        EXPECT_EQ(&extended, &out);
        EXPECT_EQ(out, Rect(100 - c.margin, 200 - c.margin, 50 + 2 * c.margin, 60 + 2 * c.margin));
    }
}

TEST(Rect, MoveHandleKeepsNegativeExtents)
{
    // Handles run clockwise from 1 at the top left corner to 8 at the middle of the left side.
    // Each drag starts from the result of the one before, so the steps cannot be reordered.
    auto rect = MakeRect({10, 20, 100, 50});
    // Handle 5 moves the right and bottom edges: the width becomes 0 - 10 and the height 5 - 20.
    // The rectangle is not turned round, so the anchor corner (10, 20) survives and the next drag
    // can restore positive sizes.
    rect->MoveHandle(Point(0, 5), 5);
    EXPECT_EQ(rect->m_rect, Rect(10, 20, -10, -15));
    rect->MoveHandle(Point(40, 50), 0); // the creation handle acts as 5
    EXPECT_EQ(rect->m_rect, Rect(10, 20, 30, 30));
    // The opposite corner (40, 50) stays fixed while the top left moves, so the extents grow to 40
    // and 50.
    rect->MoveHandle(Point(0, 0), 1);
    EXPECT_EQ(rect->m_rect, Rect(0, 0, 40, 50));
    // A middle handle moves one edge only. The x of 99 is ignored, and the bottom edge at 50 gives
    // the height 50 - 99 = -49.
    rect->MoveHandle(Point(99, 99), 2);
    EXPECT_EQ(rect->m_rect, Rect(0, 99, 40, -49));
    rect->MoveHandle(Point(70, 10), 3);
    EXPECT_EQ(rect->m_rect, Rect(0, 10, 70, 40));
    rect->MoveHandle(Point(5, 80), 7);
    EXPECT_EQ(rect->m_rect, Rect(5, 10, 65, 70));
    // Three single edge moves in a row: left to 20, right to 60, bottom to 60. With the top still
    // at 10 this leaves 40 by 50.
    rect->MoveHandle(Point(20, 0), 8);
    rect->MoveHandle(Point(60, 0), 4);
    rect->MoveHandle(Point(0, 60), 6);
    EXPECT_EQ(rect->m_rect, Rect(20, 10, 40, 50));
    // A number beyond 8 is no handle and leaves the rectangle alone.
    rect->MoveHandle(Point(0, 0), 9);
    EXPECT_EQ(rect->m_rect, Rect(20, 10, 40, 50));
}

TEST(Rect, HandleSquaresAndCursors)
{
    // The odd sizes make the integer division visible: the middle of the left side is 20 + 51 / 2
    // = 45. Corner squares are 8 wide and middle squares 6, each centred on its point, so square 8
    // starts at 45 - 3 = 42.
    auto rect = MakeRect({10, 20, 101, 51});
    Rect out;
    EXPECT_TRUE(rect->GetHandleRect(out, 1));
    EXPECT_EQ(out, Rect(6, 16, 8, 8));
    EXPECT_TRUE(rect->GetHandleRect(out, 2));
    EXPECT_EQ(out, Rect(57, 17, 6, 6)); // cx = 10 + 101 / 2
    EXPECT_TRUE(rect->GetHandleRect(out, 5));
    EXPECT_EQ(out, Rect(107, 67, 8, 8));
    EXPECT_TRUE(rect->GetHandleRect(out, 8));
    EXPECT_EQ(out, Rect(7, 42, 6, 6));
    // Filled with a non-empty value first, to prove that an unknown handle resets the output as
    // well as returning false.
    out = Rect(1, 1, 1, 1);
    EXPECT_FALSE(rect->GetHandleRect(out, 9));
    EXPECT_EQ(out, Rect());
    EXPECT_FALSE(rect->GetHandleRect(out, 0));

    // The hit test and the cursor must agree at each point. Opposite handles share a cursor, and a
    // point outside all squares gives handle 0 and no cursor. Square 1 spans x from 6 up to but
    // not including 14.
    const struct {
        Point at;
        int handle;
        CursorShape cursor;
    } cases[] = {
        {Point(10, 20), 1, Qt::SizeFDiagCursor},  {Point(60, 20), 2, Qt::SizeVerCursor},
        {Point(111, 20), 3, Qt::SizeBDiagCursor}, {Point(111, 45), 4, Qt::SizeHorCursor},
        {Point(111, 71), 5, Qt::SizeFDiagCursor}, {Point(60, 71), 6, Qt::SizeVerCursor},
        {Point(10, 71), 7, Qt::SizeBDiagCursor},  {Point(10, 45), 8, Qt::SizeHorCursor},
        {Point(14, 20), 0, std::nullopt}, // just past the right side of square 1
        {Point(60, 45), 0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x() << "," << c.at.y());
        EXPECT_EQ(rect->HitTestHandle(c.at), c.handle);
        EXPECT_EQ(rect->GetHandleCursor(c.at), c.cursor);
    }
}

TEST(Rect, HitTestHandlePicksTheLowerNumberWhereSquaresOverlap)
{
    // In a 4 x 4 rectangle all squares overlap; the corner squares start at -4 and the middle
    // square of the top edge at -1.
    auto rect = MakeRect({0, 0, 4, 4});
    EXPECT_EQ(rect->HitTestHandle(Point(1, 1)), 1);
    EXPECT_EQ(rect->HitTestHandle(Point(4, 0)), 2);  // 2, 3 and 4 contain it; square 1 ends at x 4
    // This point and the next lie in one square each. Square 5 runs from 0 to 8 both ways, while
    // square 4 ends at x 7 and square 6 at y 7, both exclusive.
    EXPECT_EQ(rect->HitTestHandle(Point(7, 7)), 5);
    EXPECT_EQ(rect->HitTestHandle(Point(-4, 7)), 7);
}

TEST(Rect, HitTestFilledUnfilledAndNegative)
{
    // A filled shape is hit anywhere inside, with the left edge counted and the right edge not. An
    // unfilled one is hit only near its outline, within half the pen width to each side: pen 10 on
    // the edge at 10 reaches 14 but not 16. An ellipse is tested by its curve, so (12, 12) misses
    // although it lies in the box.
    struct Case {
        const char* name;
        int shape;
        int fillStyle;
        float penWidth;
        Point at;
        bool hit;
    } const cases[] = {
        {"filled rect centre", CKRect::Rectangle, 200, 2, {50, 50}, true},
        {"filled rect inside corner", CKRect::Rectangle, -1, 2, {10, 10}, true},
        {"filled rect just outside", CKRect::Rectangle, -1, 2, {9, 50}, false},
        {"filled rect far right edge excluded", CKRect::Rectangle, -1, 2, {90, 50}, false},
        {"unfilled rect centre", CKRect::Rectangle, -2, 2, {50, 50}, false},
        {"unfilled rect on left edge", CKRect::Rectangle, -2, 2, {10, 50}, true},
        {"unfilled rect just left of edge", CKRect::Rectangle, -2, 2, {9, 50}, true},
        {"unfilled rect two inside edge", CKRect::Rectangle, -2, 2, {12, 50}, false},
        {"unfilled thick pen reaches", CKRect::Rectangle, -2, 10, {14, 50}, true},
        {"unfilled thick pen ends", CKRect::Rectangle, -2, 10, {16, 50}, false},
        {"rounded like rect", CKRect::RoundRectangle, -1, 2, {11, 11}, true},
        {"filled ellipse centre", CKRect::Ellipse, -1, 2, {50, 50}, true},
        {"filled ellipse corner outside", CKRect::Ellipse, -1, 2, {12, 12}, false},
        {"unfilled ellipse centre", CKRect::Ellipse, -2, 2, {50, 50}, false},
        {"unfilled ellipse on outline", CKRect::Ellipse, -2, 2, {10, 50}, true},
        {"unfilled ellipse corner", CKRect::Ellipse, -2, 2, {11, 11}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto rect = MakeRect({10, 10, 80, 80}, c.shape, c.fillStyle, c.penWidth);
        EXPECT_EQ(rect->HitTest(c.at), c.hit);
    }

    // A negative width (a handle dragged across the opposite edge) rejects every point.
    auto negative = MakeRect({90, 10, -80, 80}, CKRect::Rectangle, -1);
    // The row of points crosses the whole span from 10 to 90 that the rectangle would cover if its
    // negative width were turned round.
    for (int x = -10; x < 110; x += 5)
        EXPECT_FALSE(negative->HitTest(Point(x, 50))) << x;
}

TEST(Rect, IntersectsRectAndTransformPoints)
{
    auto rect = MakeRect({10, 10, 20, 20});
    // The argument holds two corners, not a corner and a size. The shape ends at 30 exclusive, so
    // a start of 29 still overlaps and a start of 30 does not.
    EXPECT_TRUE(rect->IntersectsRect({29, 29, 40, 40}));
    EXPECT_FALSE(rect->IntersectsRect({30, 10, 40, 40})); // touching edges only

    PointList points;
    // The rectangle is handed out as its top left and bottom right corners. Moved by (5, -3) they
    // become (15, 7) and (35, 27), from which the size 20 by 20 is worked out again.
    rect->GetTransformPoints(points);
    ASSERT_EQ(points, (PointList{Point(10, 10), Point(30, 30)}));
    rect->SetTransformPoints(points, QTransform::fromTranslate(5, -3));
    EXPECT_EQ(rect->m_rect, Rect(15, 7, 20, 20));
    rect->SetTransformPoints({Point(1, 1)}, QTransform()); // too few points: unchanged
    EXPECT_EQ(rect->m_rect, Rect(15, 7, 20, 20));

    // The position is kept and only the extents are replaced, by 100 each.
    rect->SetDefaultGeometry();
    EXPECT_EQ(rect->m_rect, Rect(15, 7, 100, 100));
    rect->SetPlacement({1, 2, 3, 4});
    EXPECT_EQ(rect->m_rect, Rect(1, 2, 3, 4));
}

TEST(Rect, DrawFillsAndOutlines)
{
    // The pen is centred on the edge, so a width of 4 around x = 20 colours about 18 to 22. Pixel
    // 20 is therefore red here, and pixel 19 is a fair place to check that no outline is drawn
    // once m_noLine is set.
    auto rect = MakeRect({20, 20, 100, 100}, CKRect::Rectangle, -1, 4.0f);
    rect->m_fillColor = 0xFF00FF00u;
    rect->m_lineColor = 0xFFFF0000u;
    QImage image = Paint(*rect);
    EXPECT_EQ(image.pixel(70, 70), 0xFF00FF00u);
    EXPECT_EQ(image.pixel(20, 70), 0xFFFF0000u);
    EXPECT_EQ(image.pixel(150, 150), 0xFFFFFFFFu);

    rect->m_noLine = true;
    image = Paint(*rect);
    EXPECT_EQ(image.pixel(19, 70), 0xFFFFFFFFu);

    auto ellipse = MakeRect({20, 20, 100, 100}, CKRect::Ellipse, -2);
    ellipse->m_lineColor = 0xFF0000FFu;
    image = Paint(*ellipse);
    EXPECT_EQ(image.pixel(70, 70), 0xFFFFFFFFu); // unfilled
    EXPECT_EQ(image.pixel(22, 22), 0xFFFFFFFFu); // outside the ellipse, inside its box
    // The leftmost point of the ellipse, level with its centre at y 70, is where the curve touches
    // its box.
    EXPECT_EQ(image.pixel(20, 70), 0xFF0000FFu);
}

TEST(Rect, DrawSelectionHandlesOrOutline)
{
    auto rect = MakeRect({40, 40, 100, 100});
    SelectionStyle style;
    QImage image(200, 200, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the pixels are read.
        QPainter g(&image);
        rect->DrawSelection(g, style);
    }
    // Handle 1 is the 8 by 8 square starting at (36, 36), so this pixel lies on its left side,
    // outside the shape itself.
    EXPECT_EQ(image.pixel(36, 40), 0xFF0000FFu);     // left side of handle 1
    EXPECT_EQ(qBlue(image.pixel(90, 90)), 255);      // no mark inside
    EXPECT_NE(image.pixel(140, 140), 0xFFFFFFFFu);   // handle 5 filled grey
    EXPECT_EQ(image.pixel(0, 0), 0xFFFFFFFFu);       // nothing drawn at the origin

    // The handles from the first pass must be wiped, or the check for their absence would fail.
    image.fill(Qt::white);
    style.flags = SelectionStyle::OutlineOnly;
    {
        QPainter g(&image);
        rect->DrawSelection(g, style);
    }
    EXPECT_EQ(image.pixel(36, 40), 0xFFFFFFFFu); // no handles
    // A large outline is dotted only: along its top edge some pixels are violet, some are not.
    int violet = 0;
    for (int x = 40; x < 140; ++x)
        violet += image.pixel(x, 40) == 0xFFEE82EEu;
    // The limits are wide on purpose: they tell a dotted line from a solid or missing one without
    // depending on the exact dot pattern.
    EXPECT_GT(violet, 10);
    EXPECT_LT(violet, 90);

    // A small one gets the solid line under the dots.
    auto small = MakeRect({40, 40, 39, 100});
    image.fill(Qt::white);
    {
        QPainter g(&image);
        small->DrawSelection(g, style);
    }
    violet = 0;
    for (int x = 40; x < 79; ++x)
        violet += image.pixel(x, 40) == 0xFFEE82EEu;
    EXPECT_EQ(violet, 39);
}

TEST(Rect, SerializeCurrentLayoutRoundTrip)
{
    // The values set here differ from those of a default constructed shape, so a field that was
    // skipped on saving or loading would show up in the comparisons.
    auto rect = MakeRect({1, -2, 300, 400}, CKRect::Ellipse, 37, 2.5f);
    rect->m_fillColor = 0x80112233u;
    rect->m_backColor = 0xFF445566u;
    rect->m_lineColor = 0xFF778899u;
    rect->m_dashStyle = 4;
    rect->m_noLine = true;

    CArchive out(CArchive::store);
    rect->Serialize(out);
    // Numbers are stored with the low byte first: 300 is 0x12C and becomes 2c010000, and -2
    // becomes feffffff. The colours keep their alpha byte, here 0x80 for the fill. Changing the
    // order or size of a field breaks this text and with it the reading of saved files.
    const QByteArray expected = QByteArray::fromHex(
        "01000000" "feffffff" "2c010000" "90010000" // rectangle
        "33221180" "665544ff" "998877ff"            // fill, back, line colours
        "00002040"                                  // pen width 2.5
        "04000000" "25000000" "02000000" "01");     // dash, fill style, shape, no line
    EXPECT_EQ(out.Data().toHex(), expected.toHex());

    CArchive in(CArchive::load, out.Data());
    // The schema has to be set before the record is read, because it selects the layout: 2 for
    // this one, 1 for the older one tested below.
    in.SetObjectSchema(2);
    CKRect loaded;
    loaded.Serialize(in);
    // Nothing left over means that loading consumed exactly the bytes that saving wrote.
    EXPECT_EQ(in.Remaining(), 0);
    EXPECT_EQ(loaded.m_rect, rect->m_rect);
    EXPECT_EQ(loaded.m_fillColor, rect->m_fillColor);
    EXPECT_EQ(loaded.m_backColor, rect->m_backColor);
    EXPECT_EQ(loaded.m_lineColor, rect->m_lineColor);
    EXPECT_FLOAT_EQ(loaded.m_penWidth, 2.5f);
    EXPECT_EQ(loaded.m_dashStyle, 4);
    EXPECT_EQ(loaded.m_fillStyle, 37);
    EXPECT_EQ(loaded.m_shape, CKRect::Ellipse);
    EXPECT_TRUE(loaded.m_noLine);
}

TEST(Rect, SerializeThroughObjectRecord)
{
    // Registered first, so that the class named in the record can be found when the object is read
    // back.
    RegisterModelClasses();
    auto rect = MakeRect({5, 6, 7, 8});
    CArchive out(CArchive::store);
    out.WriteObject(rect.get());
    ASSERT_TRUE(out.Data().startsWith(QByteArray::fromHex("ffff02000600434b52656374")));
    // A class header of 12 bytes comes before the shape's own 45: 16 for the rectangle, 12 for
    // three colours, 4 for the pen width, 12 for three ints and 1 for the flag.
    EXPECT_EQ(out.Data().size(), 12 + 45);

    CArchive in(CArchive::load, out.Data());
    // The object read is owned by the caller, hence the unique_ptr; the cast pointer below only
    // borrows it.
    const std::unique_ptr<CObject> object(in.ReadObject(RUNTIME_CLASS(CKRect)));
    const auto* loaded = dynamic_cast<CKRect*>(object.get());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->m_rect, Rect(5, 6, 7, 8));
    EXPECT_EQ(loaded->m_fillStyle, 200);
}

TEST(Rect, SerializeLegacyLayout)
{
    // The older layout stores two corners in either order, so (100, 200) and (10, 20) load as
    // position (10, 20) with size 90 by 180. A width of 0 turns into a hidden outline with pen
    // width 1, dash 7 falls back to 0, and the last byte chooses between unfilled -2 and solid -1.
    struct Case {
        const char* name;
        QByteArray bytes;
        Rect rect;
        float penWidth;
        bool noLine;
        int dashStyle;
        int shape;
        int fillStyle;
    } const cases[] = {
        {"corners swapped, dash kept, hollow",
         QByteArray::fromHex("64000000" "c8000000" "0a000000" "14000000" // a b c d
                             "112233" "00" "445566" "00"              // fill, line (0x00BBGGRR)
                             "0300" "0500" "0200" "aaaabbbb" "01"),   // dash, width, shape, skip, hollow
         Rect(10, 20, 90, 180), 5.0f, false, 3, 2, -2},
        {"width 0 means no line, odd dash solid, filled",
         QByteArray::fromHex("00000000" "00000000" "0a000000" "0a000000"
                             "000000" "00" "ffffff" "00"
                             "0700" "0000" "0000" "00000000" "00"),
         Rect(0, 0, 10, 10), 1.0f, true, 0, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Guards the hand-written bytes: corners, colours, three 16-bit values, the skipped part
        // and the flag make 35. A typing slip then stops here instead of failing as a confusing
        // load.
        ASSERT_EQ(c.bytes.size(), 16 + 8 + 6 + 4 + 1);
        CArchive in(CArchive::load, c.bytes);
        in.SetObjectSchema(1);
        CKRect rect;
        rect.Serialize(in);
        EXPECT_EQ(in.Remaining(), 0);
        EXPECT_EQ(rect.m_rect, c.rect);
        EXPECT_FLOAT_EQ(rect.m_penWidth, c.penWidth);
        EXPECT_EQ(rect.m_noLine, c.noLine);
        EXPECT_EQ(rect.m_dashStyle, c.dashStyle);
        EXPECT_EQ(rect.m_shape, c.shape);
        EXPECT_EQ(rect.m_fillStyle, c.fillStyle);
        // This layout carries no back colour, so the black from the default constructor remains.
        EXPECT_EQ(rect.m_backColor, 0xFF000000u);
    }
    // The first record is loaded again for its colours, which the table has no columns for. The
    // stored bytes run red, green, blue and a zero, and loading makes the colour opaque.
    CArchive in(CArchive::load, cases[0].bytes);
    in.SetObjectSchema(1);
    CKRect rect;
    rect.Serialize(in);
    EXPECT_EQ(rect.m_fillColor, 0xFF112233u);
    EXPECT_EQ(rect.m_lineColor, 0xFF445566u);
}

TEST(Rect, TruncatedRecordEndsLoadingWithTheArchiveError)
{
    // Twenty bytes cover the rectangle and the first colour, so the data runs out at the second
    // colour. The exception must reach the caller and not leave a half-filled shape that looks
    // loaded.
    CArchive in(CArchive::load, QByteArray(20, '\0'));
    in.SetObjectSchema(2);
    CKRect rect;
    EXPECT_THROW(rect.Serialize(in), CArchiveException);
}

TEST(Rect, ExtremeLoadedValuesDrawAndHitSafely)
{
    // A damaged file may hold any rectangle and any float; nothing may overflow or hang.
    const float widths[] = {1e37f, std::nanf(""), -5.0f, std::numeric_limits<float>::infinity()};
    // The first rectangle starts at the lowest int, where subtracting a margin would wrap. The
    // second has its right edge exactly at the highest int, where adding anything would.
    const Rect rects[] = {Rect(std::numeric_limits<int>::min(), std::numeric_limits<int>::min(),
                               std::numeric_limits<int>::max(), std::numeric_limits<int>::max()),
                          Rect(std::numeric_limits<int>::max() - 10, 5, 10, 5)};
    for (float width : widths)
        for (const Rect& r : rects)
            for (int fill : {-2, 200, 204, 7}) {
                auto rect = MakeRect(r, CKRect::Ellipse, fill, width);
                // The painting and the hit test have no expected result here; what counts is that
                // they return for each combination.
                Paint(*rect, 50);
                rect->HitTest(Point(10, 10));
                Rect out;
                rect->GetBounds(out, true);
                // Extending the bounds may only move the left edge outwards or leave it at the
                // limit. A wrapped subtraction would give a large positive x and fail.
                EXPECT_LE(out.x, r.x);
            }
}

// A rectangle from a damaged file that reaches past the int range: its far edges, handles and
// drags saturate at the range instead of wrapping round to the other side of the sheet.
TEST(Rect, GeometryBeyondTheIntRangeSaturates)
{
    const int big = std::numeric_limits<int>::max();
    const int small = std::numeric_limits<int>::min();
    // The right edge would be 90 past the highest int, so it is held at big and the shape acts as
    // if it were 10 wide.
    auto rect = MakeRect(Rect(big - 10, 0, 100, 50));

    // The top middle would be at big - 10 + 50, which is held at big, so square 2 starts at big -
    // 3. The squares keep their full size even though their right sides lie beyond the range.
    const std::pair<int, Rect> squares[] = {
        {2, Rect(big - 3, -3, 6, 6)}, {3, Rect(big - 4, -4, 8, 8)}, {4, Rect(big - 3, 22, 6, 6)},
        {5, Rect(big - 4, 46, 8, 8)}};
    for (const auto& [handle, expected] : squares) {
        Rect square;
        ASSERT_TRUE(rect->GetHandleRect(square, handle));
        EXPECT_EQ(square, expected) << handle;
    }
    // Square 5 starts at big - 4 and is 8 wide, so a plain sum for its right side would wrap and
    // the point would be missed.
    EXPECT_EQ(rect->HitTestHandle(Point(big, 49)), 5);
    EXPECT_TRUE(rect->IntersectsRect(RECT{big - 1, 10, big, 20}));

    PointList points;
    rect->GetTransformPoints(points);
    EXPECT_EQ(points, (PointList{{big - 10, 0}, {big, 50}}));

    // The far corner is taken as (big, 50). Its distance to the new corner exceeds an int in both
    // directions, so both extents stop at big.
    rect->MoveHandle(Point(small, small), 1);
    EXPECT_EQ(rect->m_rect, Rect(small, small, big, big));

    // The second point lies far to the left of the first, so the width is negative and stops at
    // small, while the ordinary height of 10 is unaffected.
    rect->SetTransformPoints({Point(big, 0), Point(small, 10)}, QTransform());
    EXPECT_EQ(rect->m_rect, Rect(big, 0, small, 10));
}
