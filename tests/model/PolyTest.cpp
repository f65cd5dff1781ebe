// Polylines, polygons and the old two-point line: handles, vertex editing, hit testing, fill
// properties, drawing and their file records.
#include "model/CKLine.h"
#include "model/CKPoly.h"
#include "model/DrawResources.h"
#include "model/ModelClasses.h"
#include "model/SelectionStyle.h"
#include "platform/CArchive.h"
#include "support/ArchiveBytes.h"
#include "support/PropertyValues.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

namespace {

// Writing m_points does not touch m_rect, hence the RecalcBounds at the end; without it the box
// would still be that of the constructor's two coincident vertices. The front point is read before
// the list is moved away, and an empty list falls back to a default Point. The fill style is set
// for open shapes too, so a test can show that it has no effect there.
std::unique_ptr<CKPoly> MakePoly(std::vector<Point> points, bool closed, int fillStyle = 200)
{
    auto poly = std::make_unique<CKPoly>(points.empty() ? Point() : points.front(), closed);
    poly->m_points = std::move(points);
    poly->m_fillStyle = fillStyle;
    poly->RecalcBounds();
    return poly;
}

// Carries an identifier and no value, as a question for GetProperties to fill in.
CKPropertyValue Value(int id)
{
    return CKPropertyValue(id);
}

// Three vertices whose segment midpoints differ between min + (max - min) / 2 and (a + b) / 2.
const std::vector<Point> kTriangle{{0, 0}, {10, 0}, {-11, 20}};

// The centre is only looked at when exists is true, so rows for missing handles leave it empty.
struct HandleCase {
    bool closed;
    int handle;
    bool exists;
    Point centre;
};

} // namespace

// Odd handles are vertices and even ones the midpoints between them: handle 2i + 1 is vertex i,
// counted from 0. With n vertices an open shape has 2n - 1 handles and a closed one 2n, here 5 and
// 6. Midpoints round from the smaller coordinate: handle 4 lies between x = 10 and x = -11, so -11
// + 21 / 2 = -1, and handle 6 gives -11 + 11 / 2 = -6.
TEST(PolyHandles, NumberingOfOpenAndClosedShapes)
{
    const HandleCase cases[] = {
        {false, 0, false, {}},
        {false, -1, false, {}},
        {false, 1, true, {0, 0}},
        {false, 2, true, {5, 0}},
        {false, 3, true, {10, 0}},
        {false, 4, true, {-1, 10}},
        {false, 5, true, {-11, 20}},
        {false, 6, false, {}},
        // The closed polygon adds the midpoint of its closing segment from the last vertex to the first.
        {true, 5, true, {-11, 20}},
        {true, 6, true, {-6, 10}},
        {true, 7, false, {}},
    };
    for (const HandleCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "closed " << c.closed << " handle " << c.handle);
        auto poly = MakePoly(kTriangle, c.closed);
        // Starts with a value that is neither a handle nor empty, so the check below proves that a
        // missing handle clears the rectangle instead of leaving it as it was.
        Rect square(1, 1, 1, 1);
        ASSERT_EQ(poly->GetHandleRect(square, c.handle), c.exists);
        if (!c.exists) {
            EXPECT_EQ(square, Rect());
            continue;
        }
        // Vertex squares are 8 wide and midpoint squares 6, so the two kinds can be told apart on
        // screen.
        const int half = c.handle % 2 == 1 ? 4 : 3;
        EXPECT_EQ(square, Rect(c.centre.x() - half, c.centre.y() - half, 2 * half, 2 * half));
        EXPECT_EQ(poly->HitTestHandle(c.centre), c.handle);
        EXPECT_EQ(poly->GetHandleCursor(c.centre), c.handle % 2 == 1 ? Qt::SizeAllCursor : Qt::ArrowCursor);
    }
}

TEST(PolyHandles, OverlappingSquaresAnswerTheLowerHandle)
{
    // The squares cover x from -4 to 3, from -1 to 4 and from 0 to 7. Point (1, 0) lies in all
    // three and (4, 0) in the last two; (7, 3) is the last pixel of the third square. The search
    // therefore has to run upwards from handle 1.
    auto poly = MakePoly({{0, 0}, {4, 0}}, false);
    EXPECT_EQ(poly->HitTestHandle({1, 0}), 1);
    EXPECT_EQ(poly->HitTestHandle({4, 0}), 2);
    EXPECT_EQ(poly->HitTestHandle({7, 3}), 3);
    EXPECT_EQ(poly->HitTestHandle({20, 20}), 0);
    EXPECT_EQ(poly->GetHandleCursor({20, 20}), std::nullopt);
}

TEST(PolyHandles, MoveHandleMovesVerticesOnlyAndKeepsTheBounds)
{
    auto poly = MakePoly({{5, 300}, {50, 400}}, false);
    EXPECT_EQ(poly->m_rect, Rect(5, 300, 45, 100));

    poly->MoveHandle({60, 410}, 0); // the creation handle drags the second vertex
    EXPECT_EQ(poly->m_points[1], Point(60, 410));
    // Handle 1 is the first vertex. The box follows within the same call: 60 - 0 = 60 wide and 410
    // - 290 = 120 high.
    poly->MoveHandle({0, 290}, 1);
    EXPECT_EQ(poly->m_points[0], Point(0, 290));
    EXPECT_EQ(poly->m_rect, Rect(0, 290, 60, 120));

    const std::vector<Point> before = poly->m_points;
    // Midpoints move nothing here; dragging one starts with InsertPoint. The negative numbers
    // matter because -1 / 2 is 0 in C++, so an unchecked division would turn handle -1 into the
    // first vertex.
    for (int handle : {2, 4, 5, -1, -2})
        poly->MoveHandle({999, 999}, handle);
    EXPECT_EQ(poly->m_points, before);
    EXPECT_EQ(poly->m_rect, Rect(0, 290, 60, 120));
}

// Such shapes cannot come from the constructor, which makes two vertices, so the fields are filled
// by hand. Several calls have no expectation: they only have to return without reaching past the
// end of the vertex list.
TEST(PolyHandles, ShapesWithFewerThanTwoVerticesAreHarmless)
{
    for (bool closed : {false, true}) {
        for (size_t count : {size_t{0}, size_t{1}}) {
            SCOPED_TRACE(testing::Message() << "closed " << closed << " vertices " << count);
            CKPoly poly;
            poly.m_closed = closed;
            poly.m_points.assign(count, Point(7, 8));
            poly.RecalcBounds();
            poly.MoveHandle({1, 1}, 0);
            poly.MoveHandle({1, 1}, 3);
            int handle = 2;
            // A closed shape with one vertex has a closing segment from that vertex to itself, and
            // its midpoint is handle 2, so the insertion succeeds. In the other three combinations
            // handle 2 does not exist.
            EXPECT_EQ(poly.InsertPoint(handle, {1, 1}), closed && count == 1);
            // Takes out the vertex that may just have been inserted, so the remaining checks run
            // with the intended count again.
            poly.m_points.resize(count);
            EXPECT_FALSE(poly.RemovePoint(1));
            // With one closed vertex, handles 1 and 2 share the centre (7, 8); the lower number
            // wins.
            EXPECT_EQ(poly.HitTestHandle({7, 8}), count == 0 ? 0 : 1);
            EXPECT_FALSE(poly.HitTest({50, 50}));

            QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
            QPainter painter(&image);
            poly.Draw(painter, DrawResources());
            poly.DrawSelection(painter, SelectionStyle());
        }
    }
}

TEST(PolyVertices, InsertPointAtMidpointHandles)
{
    auto open = MakePoly({{0, 0}, {100, 0}}, false);
    // The handle is passed by reference and renumbered on success: the new vertex gets index 1 and
    // so handle 3. A drag that began on the midpoint can go on with MoveHandle under the new
    // number.
    int handle = 2;
    ASSERT_TRUE(open->InsertPoint(handle, {50, 30}));
    EXPECT_EQ(handle, 3); // now the handle of the new vertex
    EXPECT_EQ(open->m_points, (std::vector<Point>{{0, 0}, {50, 30}, {100, 0}}));
    EXPECT_EQ(open->m_rect, Rect(0, 0, 100, 30));

    // A closed polygon of three vertices has handles 1 to 6; 6 appends after the last vertex.
    auto closed = MakePoly({{0, 0}, {100, 0}, {100, 100}}, true);
    handle = 6;
    ASSERT_TRUE(closed->InsertPoint(handle, {0, 120}));
    // The vertex is appended at index 3, and 2 * 3 + 1 = 7.
    EXPECT_EQ(handle, 7);
    EXPECT_EQ(closed->m_points.back(), Point(0, 120));
    EXPECT_EQ(closed->m_rect, Rect(0, 0, 100, 120));

    // Vertex handles, the creation handle and handles past the last midpoint insert nothing.
    auto line = MakePoly({{0, 0}, {100, 0}}, false);
    for (int refused : {0, 1, 3, 4, 6, -2}) {
        handle = refused;
        EXPECT_FALSE(line->InsertPoint(handle, {1, 1})) << refused;
        // A refusal leaves the caller's number as it was. The line has a single midpoint, handle
        // 2, so every other number is refused; 4 would exist only if the line were closed.
        EXPECT_EQ(handle, refused);
    }
    EXPECT_EQ(line->m_points.size(), 2u);
}

TEST(PolyVertices, RemovePointKeepsAtLeastTwoVertices)
{
    // The limit of two holds for closed shapes as well, so a polygon may shrink to a shape without
    // an inside; drawing and hit testing have to cope with that.
    for (bool closed : {false, true}) {
        auto poly = MakePoly({{0, 0}, {100, 0}, {100, 100}}, closed);
        EXPECT_FALSE(poly->RemovePoint(2)); // a midpoint
        EXPECT_FALSE(poly->RemovePoint(7)); // no fourth vertex
        EXPECT_FALSE(poly->RemovePoint(-1));
        // Handle 3 is the vertex at index 1, (100, 0). The box stays the same because the other
        // two vertices already span it.
        ASSERT_TRUE(poly->RemovePoint(3));
        EXPECT_EQ(poly->m_points, (std::vector<Point>{{0, 0}, {100, 100}}));
        EXPECT_EQ(poly->m_rect, Rect(0, 0, 100, 100));
        EXPECT_FALSE(poly->RemovePoint(1));
        EXPECT_EQ(poly->m_points.size(), 2u);
    }
}

TEST(PolyGeometry, CreationPlacementAndTransform)
{
    // Both vertices start at the same point, and the second one is what the creation handle 0
    // drags away. The starting fill style depends on the closed flag.
    const CKPoly line(Point(10, 20), false);
    EXPECT_EQ(line.m_points, (std::vector<Point>{{10, 20}, {10, 20}}));
    EXPECT_EQ(line.m_rect, Rect(10, 20, 0, 0));
    EXPECT_EQ(line.m_fillStyle, -2);
    const CKPoly polygon(Point(10, 20), true);
    EXPECT_EQ(polygon.m_fillStyle, 200);

    CKPoly clicked(Point(10, 20), true);
    // For a click without a drag: the second vertex goes 100 to the right of the first at the same
    // height, so the shape gets a visible length. A closed shape also has just these two vertices.
    clicked.SetDefaultGeometry();
    EXPECT_EQ(clicked.m_points, (std::vector<Point>{{10, 20}, {110, 20}}));

    auto poly = MakePoly({{5, 300}, {50, 400}, {20, 350}}, true);
    // The shift is the difference between the new corner and the old box, (25 - 5, 310 - 300) =
    // (20, 10), and it is added to every vertex. The vertices are therefore only as right as
    // m_rect is before the call.
    poly->SetPlacement(Rect(25, 310, 45, 100));
    EXPECT_EQ(poly->m_points, (std::vector<Point>{{25, 310}, {70, 410}, {40, 360}}));
    EXPECT_EQ(poly->m_rect, Rect(25, 310, 45, 100));
    poly->SetPlacement(Rect(0, 0, 45, 0)); // not positive: ignored
    EXPECT_EQ(poly->m_rect, Rect(25, 310, 45, 100));

    PointList saved;
    poly->GetTransformPoints(saved);
    // The saved points are the vertices themselves, so each moves by (-5, 10), and the box is
    // recalculated from the result.
    poly->SetTransformPoints(saved, QTransform::fromTranslate(-5, 10));
    EXPECT_EQ(poly->m_points, (std::vector<Point>{{20, 320}, {65, 420}, {35, 370}}));
    EXPECT_EQ(poly->m_rect, Rect(20, 320, 45, 100));
}

TEST(PolyHitTest, OpenLineIsHitNearItsStroke)
{
    auto line = MakePoly({{10, 50}, {110, 50}}, false, -2);
    // The box of a horizontal line has no height and so contains no pixel. A hit test that first
    // asked the plain box would never find this line.
    EXPECT_EQ(line->m_rect, Rect(10, 50, 100, 0));
    EXPECT_TRUE(line->HitTest({60, 50}));
    EXPECT_TRUE(line->HitTest({60, 49}));
    EXPECT_FALSE(line->HitTest({60, 52}));
    EXPECT_FALSE(line->HitTest({60, 46}));
    EXPECT_FALSE(line->HitTest({5, 50})); // beyond the flat end

    // A width of 10 reaches 5 to either side of y = 50, so 53 is on the stroke and 57 is beyond
    // it.
    line->m_penWidth = 10;
    EXPECT_TRUE(line->HitTest({60, 53}));
    EXPECT_FALSE(line->HitTest({60, 57}));

    // A rubber band that only touches the line still selects it.
    EXPECT_TRUE(line->IntersectsRect(RECT{60, 50, 70, 60}));
    EXPECT_TRUE(line->IntersectsRect(RECT{110, 0, 130, 60}));
    // The stroke now reaches down to y = 55, yet a band starting at 52 misses: the band is
    // compared with the line itself and not with its width.
    EXPECT_FALSE(line->IntersectsRect(RECT{60, 52, 70, 60}));
}

TEST(PolyHitTest, FilledPolygonsHitInsideUnfilledOnlyOnTheOutline)
{
    const std::vector<Point> triangle{{0, 0}, {100, 0}, {0, 100}};
    auto filled = MakePoly(triangle, true, 200);
    EXPECT_TRUE(filled->HitTest({20, 20}));
    // The slanted side is where x + y = 100. Point (20, 20) adds up to 40 and is inside, (80, 80)
    // to 160 and is outside, although the box holds both.
    EXPECT_FALSE(filled->HitTest({80, 80})); // inside the box, outside the triangle

    auto hollow = MakePoly(triangle, true, -2);
    EXPECT_FALSE(hollow->HitTest({20, 20}));
    EXPECT_TRUE(hollow->HitTest({50, 0}));
    EXPECT_TRUE(hollow->HitTest({0, 50})); // the closing segment

    // The fill style alone is not enough: without the closed flag there is neither an inside nor
    // the segment from (0, 100) back to (0, 0). Point (50, 50) lies on a segment that exists
    // either way.
    auto open = MakePoly(triangle, false, 200);
    EXPECT_FALSE(open->HitTest({20, 20}));
    EXPECT_FALSE(open->HitTest({0, 50}));
    EXPECT_TRUE(open->HitTest({50, 50}));

    // Two vertices have no inside: closed and filled, still only the line hits.
    auto flat = MakePoly({{0, 0}, {100, 100}}, true, 200);
    EXPECT_TRUE(flat->HitTest({50, 50}));
    EXPECT_FALSE(flat->HitTest({50, 10}));
}

TEST(PolyProperties, FillValuesApplyOnlyToShapesWithAnInside)
{
    auto line = MakePoly({{10, 50}, {110, 50}}, false, -2);
    // A shape that cannot answer must leave the type at None and return false, so a list handed
    // from shape to shape keeps only real answers.
    for (int id : {505, 508, 509, 615}) {
        PropertyList values{Value(id)};
        EXPECT_FALSE(line->GetProperties(values)) << id;
        EXPECT_EQ(values[0].m_type, CKPropertyValue::None) << id;
    }
    // Here the box is readable although the line has no fill to report: 518 gives the left edge,
    // 520 the width and 521 the height, which is 0 for a horizontal line.
    PropertyList box{Value(518), Value(519), Value(520), Value(521)};
    ASSERT_TRUE(line->GetProperties(box));
    EXPECT_EQ(box[0].m_value.i, 10);
    EXPECT_EQ(box[2].m_value.i, 100);
    EXPECT_EQ(box[3].m_value.i, 0);

    auto polygon = MakePoly({{0, 0}, {100, 0}, {0, 100}}, true, 7);
    // 509 is answered with the fill style itself and 615 with the closed flag.
    PropertyList fill{Value(509), Value(615)};
    ASSERT_TRUE(polygon->GetProperties(fill));
    EXPECT_EQ(fill[0].m_value.i, 7);
    EXPECT_TRUE(fill[1].m_value.b);
}

// Each case starts from a fresh unfilled line with style -2. Setting colour 505 selects style -1,
// colour 508 selects 200, and 509 stores the given number. All three also set the closed flag,
// since a fill needs an inside.
TEST(PolyProperties, AnyFillSettingClosesAPolyline)
{
    struct Case {
        CKPropertyValue value;
        int fillStyle;
    };
    const Case cases[] = {
        {ColorValue(505, 0xFF112233u), -1},
        {ColorValue(508, 0xFF112233u), 200},
        {IntValue(509, 12), 12},
    };
    for (const Case& c : cases) {
        auto line = MakePoly({{10, 50}, {110, 50}}, false, -2);
        ASSERT_TRUE(line->SetProperties({c.value})) << c.value.m_id;
        EXPECT_TRUE(line->m_closed) << c.value.m_id;
        EXPECT_EQ(line->m_fillStyle, c.fillStyle) << c.value.m_id;
    }

    // The colours choose a style only when the shape had none. This polygon has style 3, so both
    // colours are stored and the style stays.
    auto filled = MakePoly({{0, 0}, {100, 0}, {0, 100}}, true, 3);
    filled->SetProperties({ColorValue(505, 0xFF112233u), ColorValue(508, 0xFF445566u)});
    EXPECT_EQ(filled->m_fillStyle, 3);
    EXPECT_EQ(filled->m_fillColor, 0xFF112233u);
    EXPECT_EQ(filled->m_backColor, 0xFF445566u);
}

TEST(PolyProperties, OutlineValuesClampAndShowTheOutline)
{
    auto poly = MakePoly({{0, 0}, {100, 0}, {0, 100}}, true);
    poly->m_noLine = true;
    CKPropertyValue width(506);
    // Zero is raised to 1e-37, so the width stays positive. The float comparison allows a relative
    // error of only a few steps and would not accept a plain 0 here. Giving a width also brings
    // back the hidden outline.
    width.SetFloat(0.0f);
    ASSERT_TRUE(poly->SetProperties({width}));
    EXPECT_FLOAT_EQ(poly->m_penWidth, 1e-37f);
    EXPECT_FALSE(poly->m_noLine);

    CKPropertyValue open(615);
    open.SetBool(false);
    // Two unrelated values in one call are both applied: 615 opens the shape again and 524 sets
    // the dash style.
    poly->SetProperties({open, IntValue(524, 3)});
    EXPECT_FALSE(poly->m_closed);
    EXPECT_EQ(poly->m_dashStyle, 3);

    // The box is read only.
    EXPECT_FALSE(poly->SetProperties({IntValue(518, 500), IntValue(520, 7)}));
    EXPECT_EQ(poly->m_rect, Rect(0, 0, 100, 100));

    // Two shapes of different widths mark the width mixed.
    auto other = MakePoly({{0, 0}, {10, 10}}, false);
    other->m_penWidth = 5.0f;
    // The same list passes through both shapes, as for a selection of several. The first fills in
    // its width, the second finds a different one, marks the entry mixed and leaves its own 5.0
    // behind.
    PropertyList widths{Value(506)};
    poly->GetProperties(widths);
    other->GetProperties(widths);
    EXPECT_TRUE(widths[0].m_mixed);
    EXPECT_FLOAT_EQ(widths[0].m_value.f, 5.0f);
}

namespace {

// An opaque white start means that any pixel still 0xFFFFFFFF was not painted. It also serves as
// the picture to compare with when nothing may be drawn.
QImage Blank()
{
    QImage image(120, 120, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

} // namespace

TEST(PolyDraw, FillsOnlyAClosedShapeWithAnInside)
{
    // The vertices leave a slanted side where x + y = 120. Point (30, 30) is inside and gets the
    // fill colour, (90, 90) is outside, and (10, 60) lies on the closing segment from (10, 110) to
    // (10, 10).
    auto polygon = MakePoly({{10, 10}, {110, 10}, {10, 110}}, true, -1);
    polygon->m_fillColor = 0xFFFF0000u;
    polygon->m_lineColor = 0xFF0000FFu;
    QImage image = Blank();
    {
        QPainter painter(&image);
        polygon->Draw(painter, DrawResources());
    }
    EXPECT_EQ(image.pixel(30, 30), 0xFFFF0000u);
    EXPECT_EQ(image.pixel(90, 90), 0xFFFFFFFFu);
    EXPECT_EQ(image.pixel(10, 60), 0xFF0000FFu); // the closing segment is drawn

    // Only the flag changes, the fill style stays -1. Inside and closing segment must both
    // disappear, while (60, 10) on the first segment keeps its line colour.
    polygon->m_closed = false;
    image = Blank();
    {
        QPainter painter(&image);
        polygon->Draw(painter, DrawResources());
    }
    EXPECT_EQ(image.pixel(30, 30), 0xFFFFFFFFu);
    EXPECT_EQ(image.pixel(10, 60), 0xFFFFFFFFu);
    EXPECT_EQ(image.pixel(60, 10), 0xFF0000FFu);
}

TEST(PolyDraw, InvisiblePolygonStillShowsItsHandles)
{
    // Without fill and outline, Draw must leave the image untouched. The handles are then drawn on
    // that same image, so each changed pixel belongs to DrawSelection; (40, 40) is clear of all
    // six squares.
    auto polygon = MakePoly({{10, 10}, {110, 10}, {10, 110}}, true, -2);
    polygon->m_noLine = true;
    QImage image = Blank();
    {
        QPainter painter(&image);
        polygon->Draw(painter, DrawResources());
    }
    EXPECT_EQ(image, Blank());
    {
        QPainter painter(&image);
        polygon->DrawSelection(painter, SelectionStyle());
    }
    EXPECT_NE(image.pixel(10, 10), 0xFFFFFFFFu); // vertex 1
    EXPECT_NE(image.pixel(10, 60), 0xFFFFFFFFu); // the closing midpoint
    EXPECT_EQ(image.pixel(40, 40), 0xFFFFFFFFu);
}

class PolySerialize : public ::testing::Test {
protected:
    // Runs once before the first test of this suite, so that ReadObject can find the classes by
    // the names stored in the records.
    static void SetUpTestSuite() { RegisterModelClasses(); }

    template <typename T> static std::unique_ptr<T> ReadBack(const QByteArray& bytes)
    {
        // Starts at -1, so the check also fails if the count is never written. The checks use
        // EXPECT because an ASSERT cannot leave a function that returns a value; callers must
        // therefore test the pointer themselves before using it.
        qsizetype remaining = -1;
        auto typed = ReadObjectAs<T>(bytes, &remaining);
        EXPECT_EQ(remaining, 0);
        EXPECT_NE(typed, nullptr);
        return typed;
    }
};

TEST_F(PolySerialize, CurrentRecordRoundTrips)
{
    auto poly = MakePoly({{5, 300}, {50, 400}, {-3, 350}}, true, 12);
    poly->m_penWidth = 3.5f;
    poly->m_dashStyle = 2;
    poly->m_noLine = true;
    // The alpha byte 0x80 differs from the full 0xFF of the other colours, so a record that
    // dropped alpha would be noticed.
    poly->m_lineColor = 0x80112233u;
    poly->m_fillColor = 0xFF445566u;
    poly->m_backColor = 0xFF778899u;
    CArchive out(CArchive::store);
    out.WriteObject(poly.get());
    // Class record (6 + 6 bytes of "CKPoly"), 45 bytes of the rectangle part, 2 + 3 * 8 bytes of
    // vertices, 1 byte closed flag.
    EXPECT_EQ(out.Data().size(), 12 + 45 + 26 + 1);
    // The tag ffff announces a new class and 0200 is schema 2 in little-endian order; the
    // hand-made legacy records below use schema 1.
    EXPECT_EQ(out.Data().left(4), QByteArray::fromHex("ffff0200"));

    auto back = ReadBack<CKPoly>(out.Data());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetRuntimeClass(), RUNTIME_CLASS(CKPoly));
    EXPECT_EQ(back->m_points, poly->m_points);
    EXPECT_EQ(back->m_rect, Rect(-3, 300, 53, 100));
    EXPECT_TRUE(back->m_closed);
    EXPECT_EQ(back->m_fillStyle, 12);
    EXPECT_FLOAT_EQ(back->m_penWidth, 3.5f);
    EXPECT_EQ(back->m_dashStyle, 2);
    EXPECT_TRUE(back->m_noLine);
    EXPECT_EQ(back->m_lineColor, 0x80112233u);
    EXPECT_EQ(back->m_fillColor, 0xFF445566u);
    EXPECT_EQ(back->m_backColor, 0xFF778899u);
}

TEST_F(PolySerialize, LineKeepsItsClassName)
{
    CKLine line;
    line.m_points = {{1, 2}, {30, 40}};
    line.m_fillStyle = -2;
    line.RecalcBounds();
    CArchive out(CArchive::store);
    out.WriteObject(&line);
    // Skips tag and schema and compares the 16-bit length 6 and the name. The literal is split
    // because C is a hexadecimal digit and would otherwise become part of the \x00 escape. The
    // explicit size 8 is needed because of the zero byte inside.
    EXPECT_EQ(out.Data().mid(4, 8), QByteArray("\x06\x00"
                                               "CKLine",
                                               8));
    auto back = ReadBack<CKLine>(out.Data());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->m_points, line.m_points);
    EXPECT_FALSE(back->m_closed);
}

TEST_F(PolySerialize, LegacyPolygonRecord)
{
    // The four leading ints contradict the vertices on purpose: the expected box (5, 300, 45, 100)
    // can only come from the points. Colours are stored with red in the lowest byte, so 0x00332211
    // becomes 0xFF112233, with full alpha added.
    CArchive data(CArchive::store);
    data << int32_t(1) << int32_t(2) << int32_t(3) << int32_t(4); // ignored
    data << uint32_t(0x00332211) << uint32_t(0x00665544);         // line, fill (0x00BBGGRR)
    data << uint16_t(1) << uint16_t(7) << uint16_t(4) << uint8_t(0);
    data.WritePoints({{5, 300}, {50, 400}, {20, 310}});
    auto poly = ReadBack<CKPoly>(ClassRecord("CKPoly", 1) + data.Data());
    ASSERT_TRUE(poly);
    EXPECT_EQ(poly->m_lineColor, 0xFF112233u);
    EXPECT_EQ(poly->m_fillColor, 0xFF445566u);
    EXPECT_TRUE(poly->m_closed);
    EXPECT_EQ(poly->m_dashStyle, 0); // 7 is not an old dash style
    EXPECT_FLOAT_EQ(poly->m_penWidth, 4.0f);
    EXPECT_EQ(poly->m_fillStyle, -1);
    EXPECT_FALSE(poly->m_noLine);
    EXPECT_EQ(poly->m_rect, Rect(5, 300, 45, 100));
    EXPECT_EQ(poly->m_points.size(), 3u);
}

TEST_F(PolySerialize, LegacyLineRecord)
{
    CArchive data(CArchive::store);
    // The two end points as x, y, x, y. They run from right to left, and the vertices keep that
    // order, while the box is normalised to start at x = 10. Dash style, width and colour follow;
    // 0x000000FF is pure red.
    data << int32_t(110) << int32_t(50) << int32_t(10) << int32_t(60);
    data << uint16_t(3) << uint16_t(5) << uint32_t(0x000000FF);
    auto line = ReadBack<CKLine>(ClassRecord("CKLine", 1) + data.Data());
    ASSERT_TRUE(line);
    EXPECT_EQ(line->m_points, (std::vector<Point>{{110, 50}, {10, 60}}));
    EXPECT_EQ(line->m_rect, Rect(10, 50, 100, 10));
    EXPECT_EQ(line->m_dashStyle, 3);
    EXPECT_FLOAT_EQ(line->m_penWidth, 5.0f);
    EXPECT_EQ(line->m_lineColor, 0xFFFF0000u);
    EXPECT_EQ(line->m_fillStyle, -2);
    EXPECT_FALSE(line->m_closed);
    EXPECT_FALSE(line->m_noLine);
}

TEST_F(PolySerialize, TruncatedRecordFailsWithTheArchiveError)
{
    auto poly = MakePoly({{5, 300}, {50, 400}}, false);
    CArchive out(CArchive::store);
    out.WriteObject(poly.get());
    // Five bytes are the closed flag and the last coordinate, so reading stops in the middle of
    // the vertex list.
    CArchive in(CArchive::load, out.Data().chopped(5));
    // The delete takes care of the object should no exception come, so that a failing test does
    // not leak as well.
    EXPECT_THROW(delete in.ReadObject(RUNTIME_CLASS(CObject)), CArchiveException);
}

TEST(PolyRobustness, ValuesFromADamagedFileAreHarmless)
{
    const int lo = std::numeric_limits<int>::min();
    const int hi = std::numeric_limits<int>::max();
    // A width that is no number, one close to the largest float and a negative one: each must pass
    // through hit testing, bounds and drawing without an undefined conversion.
    for (float width : {std::numeric_limits<float>::quiet_NaN(), 3e38f, -5.0f}) {
        SCOPED_TRACE(width);
        auto poly = MakePoly({{lo, lo}, {hi, hi}, {lo, hi}}, true, -2);
        poly->m_penWidth = width;
        EXPECT_FALSE(poly->HitTest({hi, lo}));
        Rect square;
        EXPECT_TRUE(poly->GetHandleRect(square, 2));
        // The midpoint needs arithmetic wider than int, since hi - lo is 4294967295. Half of that,
        // rounded down, added to lo gives -1, and the midpoint square starts 3 before it at -4.
        EXPECT_EQ(square, Rect(-4, -4, 6, 6));
        Rect bounds;
        poly->GetBounds(bounds, true);
        QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        poly->Draw(painter, DrawResources());
    }
}

// A pasted polygon whose stored box disagrees with its vertices: the shift to the new place can
// exceed the int range. Every vertex stops at the end of the range instead of wrapping round.
TEST(PolyRobustness, PlacementWithABoxThatDisagreesWithTheVertices)
{
    const int lo = std::numeric_limits<int>::min();
    const int hi = std::numeric_limits<int>::max();
    // The shift is 100 - lo = 2147483748, more than an int holds. Even the vertex with y = 0 ends
    // 101 beyond the range, so all coordinates stop at hi and the shape collapses to one point.
    auto poly = MakePoly({{hi - 10, 0}, {hi, 10}, {hi - 5, 20}}, true);
    poly->m_rect = Rect(lo, lo, 5, 5); // as a damaged clipboard record may carry it
    poly->SetPlacement(Rect(100, 100, 5, 5));
    EXPECT_EQ(poly->m_points, (std::vector<Point>{{hi, hi}, {hi, hi}, {hi, hi}}));
    EXPECT_EQ(poly->m_rect, Rect(hi, hi, 0, 0));

    // The same in the other direction: the shift of -hi takes both vertices below lo, where they
    // stop.
    auto far = MakePoly({{lo, lo}, {lo + 10, lo + 5}}, false);
    far->m_rect = Rect(hi, hi, 1, 1);
    far->SetPlacement(Rect(0, 0, 1, 1));
    EXPECT_EQ(far->m_points, (std::vector<Point>{{lo, lo}, {lo, lo}}));
}

TEST(PolyRobustness, BoundsOfVerticesSpanningTheWholeRangeSaturate)
{
    const int lo = std::numeric_limits<int>::min();
    const int hi = std::numeric_limits<int>::max();
    auto poly = MakePoly({{lo, 0}, {hi, 10}}, false);
    // The true width is 4294967295 and is held at the largest int; the height of 10 is not
    // affected.
    EXPECT_EQ(poly->m_rect, Rect(lo, 0, hi, 10));
    poly->SetDefaultGeometry();
    EXPECT_EQ(poly->m_points, (std::vector<Point>{{lo, 0}, {lo + 100, 0}}));
    // The usual 100 to the right would pass the end of the range, so the second vertex stops at
    // hi, just one step from the first.
    CKPoly edge(Point(hi - 1, 5), false);
    edge.SetDefaultGeometry();
    EXPECT_EQ(edge.m_points, (std::vector<Point>{{hi - 1, 5}, {hi, 5}}));
}
