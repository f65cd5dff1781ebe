// Places and the member behaviour they share with transitions: token drawing, geometry, border
// points, properties, reset, identifier propagation, attached arcs and storage.
#include "model/CKConnector.h"
#include "model/CKLabel.h"
#include "model/CKPosition.h"
#include "model/DrawResources.h"
#include "model/ModelClasses.h"
#include "platform/CArchive.h"
#include "support/ArchiveBytes.h"
#include "support/PropertyValues.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <climits>
#include <cstdint>
#include <memory>
#include <unordered_map>

namespace {

// Magenta appears in neither the white circle nor the grey dots, so a pixel tells whether it is
// outside the place, inside it or on a token.
constexpr QRgb kBackground = 0xFFFF00FF;
// The same grey is expected for the outline, which is why the dot tests only probe offsets well
// inside the circle.
constexpr QRgb kToken = 0xFFA9A9A9;
constexpr QRgb kWhite = 0xFFFFFFFF;
const Point kCenter(50, 50);

// Writes the fields directly, past the clamping and the updates of SetProperties. That allows
// negative counts and sizes, and the initial token count keeps its default even when tokens is
// given.
std::unique_ptr<CKPosition> MakePlace(int tokens, int size = 25)
{
    auto place = std::make_unique<CKPosition>();
    place->m_center = kCenter;
    place->m_size = size;
    place->m_tokens = tokens;
    return place;
}

// A size 25 place at kCenter covers 38 to 61 and fits well into the image. The test with extreme
// values ignores the returned picture and only needs the Draw call to complete.
QImage Paint(CKDrawObject& object)
{
    QImage image(100, 100, QImage::Format_ARGB32);
    image.fill(kBackground);
    QPainter g(&image);
    DrawResources res;
    object.Draw(g, res);
    return image;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Drawing

struct TokenCase {
    int tokens;
    std::vector<Point> dotCentres; // offsets from the centre where a dot must be
    std::vector<Point> gaps;       // offsets inside the circle where no dot may be
};

// Every token count becomes a test of its own, so a failure names the count and does not stop the
// others.
class PositionTokenDotsTest : public ::testing::TestWithParam<TokenCase> {};

TEST_P(PositionTokenDotsTest, DotsSitWhereTheCountPutsThem)
{
    const TokenCase& c = GetParam();
    auto place = MakePlace(c.tokens);
    const QImage image = Paint(*place);
    // The offsets are measured from the centre. For two tokens the dots reach from 1 to 9 on
    // either side, so 8 is still painted and 0 is free; for one token of diameter 12, offset 5 is
    // painted while 7 and 8 are free.
    for (Point d : c.dotCentres)
        EXPECT_EQ(image.pixel(kCenter + d), kToken) << "dot expected at offset " << d.x() << "," << d.y();
    for (Point d : c.gaps)
        EXPECT_EQ(image.pixel(kCenter + d), kWhite) << "no dot expected at offset " << d.x() << "," << d.y();
}

// Size 25: one dot of diameter 12 around the centre; two of diameter 8 five to either side; three
// with the third above; four of diameter 6 in a square.
INSTANTIATE_TEST_SUITE_P(
    Counts, PositionTokenDotsTest,
    ::testing::Values(TokenCase{0, {}, {{0, 0}, {-5, 0}, {5, 0}}},
                      TokenCase{1, {{0, 0}, {-5, 0}, {5, 0}, {0, -5}}, {{0, -8}, {-8, 0}, {7, 0}}},
                      TokenCase{2, {{-5, 0}, {5, 0}, {-8, 0}, {8, 0}}, {{0, 0}, {-5, -6}, {5, 6}}},
                      TokenCase{3, {{-5, 4}, {5, 4}, {0, -4}}, {{0, 4}, {-5, -4}, {5, -4}}},
                      TokenCase{4, {{-4, 4}, {4, 4}, {4, -4}, {-4, -4}}, {{0, 0}, {0, 4}, {-4, 0}}}));

TEST(PositionDrawTest, CircleIsWhiteWithGreyOutline)
{
    auto place = MakePlace(0);
    const QImage image = Paint(*place);
    EXPECT_EQ(image.pixel(kCenter), kWhite);
    // The box starts at 50 - 12 = 38, and the outline runs along that edge. Offset 16 is four
    // pixels further out and must show the background.
    EXPECT_EQ(image.pixel(kCenter.x() - 12, kCenter.y()), kToken); // outline on the left edge
    EXPECT_EQ(image.pixel(kCenter.x() - 16, kCenter.y()), kBackground);
}

// Five or more tokens, and negative counts, show the count as a bold number centred in the box.
TEST(PositionDrawTest, LargeAndNegativeCountsShowTheNumber)
{
    for (int tokens : {5, 123, -3}) {
        auto place = MakePlace(tokens);
        const QImage drawn = Paint(*place);

        // The expected picture is built from an empty place with the number drawn over it, using
        // the same font, brush and format from DrawResources. The comparison is therefore exact
        // whatever font the machine has.
        auto empty = MakePlace(0);
        QImage expected = Paint(*empty);
        {
            QPainter g(&expected);
            DrawResources res;
            g.setFont(res.boldFont);
            g.setPen(QPen(res.tokenBrush, 1));
            g.drawText(place->GetBox().ToQRectF(), QString::number(tokens), res.centredFormat);
        }
        // Guards the comparison below: if the text painted nothing at all, the two pictures would
        // agree without a number being shown.
        EXPECT_NE(drawn, Paint(*empty)) << tokens;
        EXPECT_EQ(drawn, expected) << tokens;
    }
}

// ---------------------------------------------------------------------------------------------
// Geometry

TEST(PositionGeometryTest, BoxIsTheEvenSquareAroundTheCentre)
{
    Rect out;
    // Half the size is an integer: 25 / 2 = 12, so the box is 24 wide and starts at 50 - 12 = 38.
    // An odd size thus gives the same box as the even number below it.
    EXPECT_EQ(MakePlace(0, 25)->GetBounds(out, false), Rect(38, 38, 24, 24));
    EXPECT_EQ(MakePlace(0, 20)->GetBounds(out, false), Rect(40, 40, 20, 20));
    // With true the box grows by 5 on each side, 38 - 5 = 33 and 24 + 10 = 34. This place has no
    // arcs or labels that could widen it further.
    EXPECT_EQ(MakePlace(0, 25)->GetBounds(out, true), Rect(33, 33, 34, 34));
}

TEST(PositionGeometryTest, HitTestExcludesRightAndBottomEdges)
{
    auto place = MakePlace(0, 20); // box (40, 40, 20, 20)
    // The corner (40, 40) lies outside the drawn circle and still counts as a hit: the test goes
    // by the box and not by the circle.
    EXPECT_TRUE(place->HitTest({40, 40}));
    EXPECT_TRUE(place->HitTest({59, 59}));
    EXPECT_FALSE(place->HitTest({60, 50}));
    EXPECT_FALSE(place->HitTest({50, 60}));
    EXPECT_TRUE(place->IntersectsRect(RECT{55, 55, 70, 70}));
    // The band begins in column 60, the first one outside the box, so the two only share an edge.
    EXPECT_FALSE(place->IntersectsRect(RECT{60, 0, 70, 100}));
}

TEST(PositionGeometryTest, BorderPoint)
{
    auto place = MakePlace(0, 25);
    struct Case {
        Point from;
        Point expected;
    };
    const Case cases[] = {
        {{80, 50}, {62, 50}}, // straight right: the integer half
        {{0, 50}, {38, 50}},
        {{50, 90}, {50, 62}},
        {{50, 0}, {50, 38}},
        // Diagonal: 12.5 / sqrt(2) = 8.84 on each axis, truncated toward zero.
        {{80, 80}, {58, 58}},
        {{20, 20}, {41, 41}},
        {{20, 80}, {41, 58}},
    };
    for (const Case& c : cases) {
        // A value no case expects, so a call that wrote nothing would be noticed.
        Point out(-1, -1);
        place->GetBorderPoint(c.from, out);
        EXPECT_EQ(out, c.expected) << c.from.x() << "," << c.from.y();
    }
    Point untouched(7, 9);
    // From the centre itself there is no direction to follow, so the point is left as the caller
    // set it. Callers have to put a sensible value there first.
    place->GetBorderPoint(kCenter, untouched);
    EXPECT_EQ(untouched, Point(7, 9));
}

TEST(PositionGeometryTest, LabelsSitAboveLeftAndBelowLeft)
{
    auto place = MakePlace(0, 25);
    CKLabel name(place.get(), 0, true);
    CKLabel property(place.get(), 1, false);
    // Labels are placed by the full size, not by half of it. Both have x = 50 - 25 = 25; the name
    // has y = 50 - 25 = 25 and the property label y = 50 + 25 - 14 = 61.
    place->UpdateLabelPositions();
    EXPECT_EQ(name.m_rect.x, 25);
    EXPECT_EQ(name.m_rect.y, 25);
    EXPECT_EQ(property.m_rect.x, 25);
    EXPECT_EQ(property.m_rect.y, 61);
    // Moving the place drags its labels along.
    place->SetTransformPoints({kCenter}, QTransform::fromTranslate(10, -5));
    EXPECT_EQ(place->m_center, Point(60, 45));
    EXPECT_EQ(name.m_rect.x, 35);
    EXPECT_EQ(name.m_rect.y, 20);
}

// ---------------------------------------------------------------------------------------------
// Properties and reset

TEST(PositionPropertyTest, SettingClampsAndCouples)
{
    auto place = MakePlace(2);
    // Setting the initial count also sets the current one, so the 2 tokens given above are
    // replaced.
    EXPECT_TRUE(place->SetProperties({IntValue(501, 4)}));
    EXPECT_EQ(place->m_initialTokens, 4);
    EXPECT_EQ(int(place->m_tokens), 4);

    // The lower limits differ: a token count stops at 0, while a capacity stops at 1.
    place->SetProperties({IntValue(500, -1), IntValue(502, 0)});
    EXPECT_EQ(int(place->m_tokens), 0);
    EXPECT_EQ(place->m_capacity, 1);

    place->SetProperties({IntValue(501, -7)});
    EXPECT_EQ(place->m_initialTokens, 0);

    // Neither identifier belongs to a place. The result is true only if at least one value was
    // used, so it is false here.
    EXPECT_FALSE(place->SetProperties({IntValue(513, 1), IntValue(999, 1)}));
}

TEST(PositionPropertyTest, GetFillsKnownIdsAndLeavesOthers)
{
    auto place = MakePlace(3);
    place->m_capacity = 7;
    place->m_initialTokens = 2;
    place->m_name = "P1";
    PropertyList values{CKPropertyValue(500), CKPropertyValue(501), CKPropertyValue(502), CKPropertyValue(507),
                        CKPropertyValue(525), CKPropertyValue(616), CKPropertyValue(514)};
    // One answered entry is enough for true; entries the place cannot answer keep the type None
    // within the same list.
    EXPECT_TRUE(place->GetProperties(values));
    EXPECT_EQ(values[0].AsInt(), 3);
    EXPECT_EQ(values[1].AsInt(), 2);
    EXPECT_EQ(values[2].AsInt(), 7);
    EXPECT_EQ(values[3].AsInt(), 25);
    EXPECT_EQ(values[4].AsText(), "P1");
    EXPECT_EQ(values[5].m_type, CKPropertyValue::None) << "616 needs a name label";
    EXPECT_EQ(values[6].m_type, CKPropertyValue::None) << "514 belongs to transitions";
}

// Token counts are filled without the mixed check: several places never mark 500 mixed.
TEST(PositionPropertyTest, TokenCountsAreNotMixedChecked)
{
    auto a = MakePlace(1);
    auto b = MakePlace(2);
    PropertyList values{CKPropertyValue(500), CKPropertyValue(507)};
    a->GetProperties(values);
    b->m_size = 30;
    b->GetProperties(values);
    EXPECT_FALSE(values[0].m_mixed);
    // The entry holds the count of the place asked last, as there is no mark to say that the two
    // differ.
    EXPECT_EQ(values[0].AsInt(), 2);
    EXPECT_TRUE(values[1].m_mixed) << "the size is mixed-checked";
}

TEST(PositionPropertyTest, SizeAndNameUpdateLabelsAndArcs)
{
    auto place = MakePlace(0, 25);
    CKLabel name(place.get(), 0, true);
    CKConnector arc;
    arc.m_points = {{150, 50}, {100, 50}};
    arc.SetTarget(place.get(), false);

    CKPropertyValue size(507);
    // The size arrives as text, as typed into an edit field, and has to be converted to the number
    // 41.
    size.SetText("41");
    CKPropertyValue text(525);
    text.SetText("Buffer");
    EXPECT_TRUE(place->SetProperties({size, text}));
    EXPECT_EQ(place->m_size, 41);
    EXPECT_EQ(place->m_name, "Buffer");
    // Label and arc use the size differently. The label is the full 41 left of the centre, while
    // the arc ends on the outline at 50 + 41 / 2 = 70, since its other point lies straight to the
    // right.
    EXPECT_EQ(name.m_rect.x, 50 - 41);
    EXPECT_EQ(arc.m_points.back(), Point(70, 50)) << "the arc end follows the new outline";
}

TEST(PositionPropertyTest, LabelShownFlags)
{
    auto place = MakePlace(0);
    auto other = MakePlace(0);
    CKLabel name(place.get(), 0, true);
    CKLabel property(place.get(), 1, false);
    CKLabel otherName(other.get(), 0, false);

    PropertyList values{CKPropertyValue(616), CKPropertyValue(617)};
    EXPECT_TRUE(place->GetProperties(values));
    EXPECT_TRUE(values[0].AsBool());
    EXPECT_FALSE(values[1].AsBool());
    // The second place answers only 616, with false after the first place's true, hence mixed. It
    // has no property label, so the first answer to 617 stands unmarked.
    other->GetProperties(values); // no property label: 617 untouched
    EXPECT_TRUE(values[0].m_mixed);
    EXPECT_FALSE(values[1].m_mixed);

    CKPropertyValue hide(616);
    hide.SetBool(false);
    CKPropertyValue show(617);
    show.SetBool(true);
    // Both flags go out in one call and must reach the right label each: 616 the one in slot 0,
    // 617 the one in slot 1.
    place->SetProperties({hide, show});
    EXPECT_FALSE(name.m_visible);
    EXPECT_TRUE(property.m_visible);
    EXPECT_FALSE(other->SetProperties({show})) << "617 needs both labels";
    EXPECT_FALSE(otherName.m_visible);
}

TEST(PositionResetTest, RestoresInitialTokensAndClearsCounter)
{
    auto place = MakePlace(9);
    place->m_initialTokens = 3;
    place->m_counter = 5;
    // The current count returns to the initial 3 whatever it has become, and the counter starts
    // again at 0.
    EXPECT_TRUE(place->Reset());
    EXPECT_EQ(int(place->m_tokens), 3);
    EXPECT_EQ(int(place->m_counter), 0);
}

// ---------------------------------------------------------------------------------------------
// Identifiers and attached arcs

TEST(NetMemberArcsTest, SetIdPropagatesToArcEndsAndLabels)
{
    auto place = MakePlace(0);
    CKLabel name(place.get(), 0, true);
    CKLabel property(place.get(), 1, false);
    CKConnector in, out, other;
    in.m_points = {{0, 0}, {50, 50}};
    out.m_points = {{50, 50}, {90, 90}};
    in.SetTarget(place.get(), false);
    out.SetSource(place.get(), false);
    other.m_sourceId = 3;
    other.m_targetId = 4;
    // Stands for an arc leading to another member. Only the identifier is set, without a pointer,
    // so nothing but SetID on this place could change it.
    out.m_targetId = 4;

    // The new identifier has to go through SetID: arcs and labels hold copies of it, and a direct
    // write to m_id would leave those copies behind.
    place->SetID(17);
    EXPECT_EQ(place->GetID(), 17);
    EXPECT_EQ(in.m_targetId, 17);
    EXPECT_EQ(out.m_sourceId, 17);
    EXPECT_EQ(out.m_targetId, 4) << "the far end is another member's";
    EXPECT_EQ(name.m_ownerId, 17);
    EXPECT_EQ(property.m_ownerId, 17);
}

TEST(NetMemberArcsTest, DetachConnectorsKeepsIdentifiers)
{
    auto place = MakePlace(0);
    place->m_id = 8;
    CKConnector a, b, c;
    for (CKConnector* arc : {&a, &b, &c})
        arc->m_points = {{0, 0}, {50, 50}};
    a.SetTarget(place.get(), false);
    b.SetTarget(place.get(), false);
    c.SetSource(place.get(), false);

    // Two incoming arcs make sure that the walk also empties a list with more than one entry. The
    // arcs lose their pointers but keep the 8, so they can still be matched to the member later.
    place->DetachConnectors();
    EXPECT_TRUE(place->m_inputArcs.empty());
    EXPECT_TRUE(place->m_outputArcs.empty());
    for (CKConnector* arc : {&a, &b}) {
        EXPECT_EQ(arc->m_target, nullptr);
        EXPECT_EQ(arc->m_targetId, 8);
    }
    EXPECT_EQ(c.m_source, nullptr);
    EXPECT_EQ(c.m_sourceId, 8);
}

TEST(NetMemberArcsTest, BoundsWithExtrasCoverArcsAndLabels)
{
    auto place = MakePlace(0, 20); // box (40, 40, 20, 20)
    CKConnector arc;
    arc.m_points = {{200, 50}, {60, 50}};
    arc.SetTarget(place.get(), false);
    CKLabel name(place.get(), 0, true);
    // Set after attaching and without a call that places labels, so the label stays at the origin
    // and pulls the expected bounds up and to the left.
    name.m_rect = Rect(0, 0, 10, 10);

    Rect arcBounds;
    arc.GetBounds(arcBounds, true);
    Rect out;
    // Every part brings its own margin of 5: the place grows from 40 to 35, the label from 0 to
    // -5, and the arc's share is taken from the arc itself.
    const Rect expected = Rect(35, 35, 30, 30).Union(arcBounds).Union(Rect(-5, -5, 20, 20));
    EXPECT_EQ(place->GetBounds(out, true), expected);
    EXPECT_EQ(place->GetConnectorsBounds(out), arcBounds);
}

// ---------------------------------------------------------------------------------------------
// Storage

class PositionStorageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterModelClasses(); }
};

TEST_F(PositionStorageTest, CurrentLayoutBytesAndRoundTrip)
{
    // The stored numbers differ from field to field, so two exchanged counts would show both in
    // the bytes and after reading back.
    auto place = MakePlace(4, 35);
    place->m_id = 12;
    place->m_name = "P7";
    place->m_capacity = 9;
    place->m_initialTokens = 2;
    place->m_counter = 6;

    CArchive ar(CArchive::store);
    place->Serialize(ar);
    // id, centre, size, then the tagged string "P7" and four ints.
    const QByteArray expected = QByteArray::fromHex("0c000000" "32000000" "32000000" "23000000"
                                                    "fffeff02" "50003700"
                                                    "04000000" "09000000" "02000000" "06000000");
    // 12, 50, 50 and 35 appear as 0c, 32, 32 and 23 in little-endian order. The string begins with
    // the marker fffeff and its length in characters, followed by two bytes each for P and 7.
    EXPECT_EQ(ar.Data().toHex(), expected.toHex());

    auto copy = ReadObjectAs<CKPosition>(StoreObject(*place));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->m_id, 12);
    EXPECT_EQ(copy->m_center, kCenter);
    EXPECT_EQ(copy->m_size, 35);
    EXPECT_EQ(copy->m_name, "P7");
    EXPECT_EQ(int(copy->m_tokens), 4);
    EXPECT_EQ(copy->m_capacity, 9);
    EXPECT_EQ(copy->m_initialTokens, 2);
    EXPECT_EQ(int(copy->m_counter), 6);
}

TEST_F(PositionStorageTest, LegacyLayout)
{
    CArchive body(CArchive::store);
    body << int32_t(3) << int32_t(5) << int32_t(1) << int32_t(2);         // tokens, capacity, initial, counter
    body << int32_t(10) << int32_t(21) << int32_t(-31) << int32_t(40);    // a, b, c, d
    body << int32_t(30) << int32_t(77);                                   // size, identifier
    // The 19 closing bytes hold a filler that would stand out in any field. They must be read
    // past, which the check for no remaining bytes proves, and none of them may reach the place.
    const QByteArray bytes = ClassRecord("CKPosition", 1) + body.Data() + QByteArray(4 + 7 + 8, '\x5a');

    CArchive in(CArchive::load, bytes);
    std::unique_ptr<CObject> loaded(in.ReadObject(RUNTIME_CLASS(CKDrawObject)));
    auto* place = dynamic_cast<CKPosition*>(loaded.get());
    ASSERT_NE(place, nullptr);
    EXPECT_EQ(in.Remaining(), 0);
    EXPECT_EQ(int(place->m_tokens), 3);
    EXPECT_EQ(place->m_capacity, 5);
    EXPECT_EQ(place->m_initialTokens, 1);
    EXPECT_EQ(int(place->m_counter), 2);
    // The centre is the middle of two stored corners: x from the first and third value, y from the
    // second and fourth, (21 + 40) / 2 = 30. Rounding down would give -11 for x instead.
    EXPECT_EQ(place->m_center, Point(-10, 30)) << "(10 - 31) / 2 truncates toward zero";
    EXPECT_EQ(place->m_size, 30);
    EXPECT_EQ(place->m_id, 77);
    EXPECT_TRUE(place->m_name.isEmpty());
}

TEST_F(PositionStorageTest, TruncatedDataFailsWithArchiveError)
{
    auto place = MakePlace(1);
    CArchive out(CArchive::store);
    out.WriteObject(place.get());
    // Three bytes less cut into the last int, so everything before it reads normally and the
    // failure comes at the very end of the record.
    const QByteArray bytes = out.Data().left(out.Data().size() - 3);
    CArchive in(CArchive::load, bytes);
    EXPECT_THROW(delete in.ReadObject(RUNTIME_CLASS(CKDrawObject)), CArchiveException);
}

// Values from a damaged file: a negative size and a centre at the edge of the int range. The
// size counts as unsigned, so the box of a negative size wraps; the border points straight above,
// below, left and right of the centre lie on that box's edges all the same. Drawing and the
// other directions must simply stay defined (the sanitizer build checks that).
TEST(PositionGeometryTest, ExtremeValuesKeepBorderPointsOnTheBox)
{
    // The sum is formed unsigned because signed overflow is undefined, while unsigned addition
    // wraps. It gives the right and bottom edge of a box that itself wraps round.
    const auto wrappedSum = [](int a, int b) { return int(uint32_t(a) + uint32_t(b)); };
    for (int size : {-1, 0, INT_MAX}) {
        for (Point center : {Point(INT_MAX - 1, INT_MIN + 1), Point(INT_MIN, INT_MAX), Point(7, -9)}) {
            SCOPED_TRACE(testing::Message() << size << " at " << center.x() << "," << center.y());
            CKPosition place;
            place.m_size = size;
            place.m_center = center;
            // Runs through one to four dots and, with five, the number, so each way of drawing
            // tokens meets the extreme box.
            for (int tokens = 1; tokens <= 5; ++tokens) {
                place.m_tokens = tokens;
                Paint(place);
            }
            const Rect box = place.GetBox();
            // Steps large enough to survive the float arithmetic at the ends of the range.
            const int below = center.y() <= INT_MAX - 1000 ? 1000 : -1000;
            // The step turns back where adding 1000 would overflow, and the expected edge changes
            // with it. A step of 1 would be lost: floats between 2^30 and 2^31 lie 128 apart.
            const int right = center.x() <= INT_MAX - 1000 ? 1000 : -1000;
            Point out;
            place.GetBorderPoint(center + Point(0, below), out);
            EXPECT_EQ(out, Point(center.x(), below > 0 ? wrappedSum(box.y, box.height) : box.y));
            place.GetBorderPoint(center + Point(right, 0), out);
            // For a horizontal direction y must come back as exactly the centre's own, with no
            // rounding through float; the vertical case above asks the same of x.
            EXPECT_EQ(out, Point(right > 0 ? wrappedSum(box.x, box.width) : box.x, center.y()));
            for (Point from : {Point(0, 0), Point(center.x(), 0), Point(0, center.y())})
                place.GetBorderPoint(from, out);
        }
    }
}

// Labels sit at size distance from the centre; near the ends of the int range they stop there
// instead of wrapping round to the far side of the sheet.
TEST(PositionGeometryTest, LabelsOfAnExtremeMemberStayAtTheEndOfTheRange)
{
    struct Case {
        Point center;
        int size;
        Point name;
        Point property;
    };
    // The first row stops x at INT_MIN and has name y = INT_MAX - INT_MAX = 0. In the second,
    // INT_MIN + 1 + INT_MAX is 0, and less 14 that is -14. The third shows that a negative size
    // counts as signed here, unlike in the box: x = INT_MAX - 1 + 1. The last row is an ordinary
    // place for comparison.
    const Case cases[] = {
        {Point(INT_MIN, INT_MAX), INT_MAX, Point(INT_MIN, 0), Point(INT_MIN, INT_MAX)},
        {Point(INT_MAX - 1, INT_MIN + 1), INT_MAX, Point(-1, INT_MIN), Point(-1, -14)},
        {Point(INT_MAX - 1, INT_MIN + 1), -1, Point(INT_MAX, INT_MIN + 2), Point(INT_MAX, INT_MIN)},
        {Point(100, 50), 25, Point(75, 25), Point(75, 61)},
    };
    for (const Case& c : cases) {
        CKPosition place;
        place.m_center = c.center;
        place.m_size = c.size;
        CKLabel name(&place, 0, true);
        CKLabel property(&place, 1, true);
        place.UpdateLabelPositions();
        EXPECT_EQ(Point(name.m_rect.x, name.m_rect.y), c.name) << c.size;
        EXPECT_EQ(Point(property.m_rect.x, property.m_rect.y), c.property) << c.size;
    }
}
