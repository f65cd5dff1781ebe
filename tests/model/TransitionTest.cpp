// Transitions: the bar and how it shows the simulation state, border points, properties, reset
// and storage.
#include "model/CKLabel.h"
#include "model/CKTransition.h"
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

namespace {

// The background colour differs from the bar's grey and white and from the icon's blue, so a
// single pixel tells which part was painted there last, or that nothing was.
constexpr QRgb kBackground = 0xFFFF00FF;
constexpr QRgb kGrey = 0xFFA9A9A9;
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kIcon = 0xFF0000FF;
const Point kCenter(50, 50);

std::unique_ptr<CKTransition> MakeTransition(int size = 25)
{
    auto transition = std::make_unique<CKTransition>();
    transition->m_center = kCenter;
    transition->m_size = size;
    return transition;
}

// Paints with a plain blue stand-in for the timer icon so that its presence is easy to see.
QImage Paint(CKTransition& transition, bool simulation)
{
    QImage image(100, 100, QImage::Format_ARGB32);
    image.fill(kBackground);
    QPainter g(&image);
    DrawResources res;
    // The simulation state reaches the drawing through the resources, not through the transition,
    // so the same transition can be painted in either mode.
    res.simulation = simulation;
    res.timerIcon = QImage(16, 16, QImage::Format_ARGB32);
    res.timerIcon.fill(kIcon);
    transition.Draw(g, res);
    return image;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Geometry

TEST(TransitionGeometryTest, BarIsAThirdAsHighAsItIsWide)
{
    Rect out;
    // Halves are cut to whole units on both sides of the centre. Size 25 gives 12 to the left and
    // right and 4 above and below, so the bar is 24 by 8 and not 25 wide.
    EXPECT_EQ(MakeTransition(25)->GetBounds(out, false), Rect(38, 46, 24, 8));
    EXPECT_EQ(MakeTransition(50)->GetBounds(out, false), Rect(25, 42, 50, 16));
    // With the flag set, the bounds grow by 5 on each side: 38 - 5 = 33 and 24 + 10 = 34.
    EXPECT_EQ(MakeTransition(25)->GetBounds(out, true), Rect(33, 41, 34, 18));
    auto t = MakeTransition(25);
    // The top-left corner belongs to the bar, but the bottom edge does not: the bar covers y from
    // 46 to 53, so 54 already misses.
    EXPECT_TRUE(t->HitTest({38, 46}));
    EXPECT_FALSE(t->HitTest({50, 54}));
    EXPECT_FALSE(t->HitTest({50, 45}));
}

TEST(TransitionGeometryTest, BorderPoint)
{
    auto t = MakeTransition(25); // box (38, 46, 24, 8)
    struct Case {
        Point from;
        Point expected;
    };
    // A direction leaves through the top or bottom when its vertical part is more than a third of
    // the horizontal one. From (80, 80) both parts are 30, so it meets the bottom; from (100, 60)
    // they are 50 and 10, so it meets the right edge. There the offset is 10 x 12.5 / 50 = 2.5,
    // and 52.5 is cut to 52, just as 47.5 becomes 47 on the left.
    const Case cases[] = {
        {{50, 0}, {50, 46}},   // from above: middle of the top edge
        {{50, 100}, {50, 54}}, // from below: middle of the bottom edge
        {{0, 50}, {38, 50}},   // from the left: middle of the left edge
        {{100, 50}, {62, 50}}, // from the right
        {{80, 80}, {54, 54}},  // steep: bottom edge, 4.17 right of the middle
        {{100, 60}, {62, 52}}, // shallow: right edge, 2.5 below the middle
        {{0, 40}, {38, 47}},   // shallow up-left: left edge, 2.5 above the middle
    };
    for (const Case& c : cases) {
        // The start value lies off the bar, so a call that leaves the point unset fails the
        // comparison.
        Point out(-1, -1);
        t->GetBorderPoint(c.from, out);
        EXPECT_EQ(out, c.expected) << c.from.x() << "," << c.from.y();
    }
    Point untouched(7, 9);
    t->GetBorderPoint(kCenter, untouched);
    EXPECT_EQ(untouched, Point(7, 9)) << "no direction from the centre itself";

    // With no extent in either direction, the slope must not lead to a division that moves the
    // point away from the centre.
    auto empty = MakeTransition(0);
    for (Point from : {Point(50, 0), Point(0, 50), Point(80, 90)}) {
        Point out(-1, -1);
        empty->GetBorderPoint(from, out);
        EXPECT_EQ(out, kCenter) << "a bar of size 0 has only its centre";
    }
}

TEST(TransitionGeometryTest, LabelsShowNameAndFirstParameter)
{
    auto t = MakeTransition(25);
    t->m_name = "T3";
    t->m_firstParam = 750;
    // The labels are not passed to the update below, so it reaches them through the owner given
    // here. They are declared after the transition and therefore destroyed before it.
    CKLabel name(t.get(), 0, true);
    CKLabel property(t.get(), 1, false);
    t->UpdateLabelPositions();
    EXPECT_EQ(name.m_rect.x, 25);
    EXPECT_EQ(name.m_rect.y, 25);
    EXPECT_EQ(property.m_rect.y, 61);
    QString text;
    EXPECT_TRUE(t->GetLabelText(text, 0));
    EXPECT_EQ(text, "T3");
    EXPECT_TRUE(t->GetLabelText(text, 1));
    EXPECT_EQ(text, "750");
    // The transition has text for the indices 0 and 1; for 2 the call reports that there is none.
    EXPECT_FALSE(t->GetLabelText(text, 2));
}

// ---------------------------------------------------------------------------------------------
// Drawing

struct StateCase {
    // The first four fields are the inputs for the transition and for painting; the last two are
    // what the image must show.
    bool simulation;
    int timingKind;
    bool enabled;
    bool timerRunning;
    bool greyFill;
    bool icon;
};

class TransitionStateDrawTest : public ::testing::TestWithParam<StateCase> {};

TEST_P(TransitionStateDrawTest, FillAndTimerIconFollowTheState)
{
    const StateCase& c = GetParam();
    auto t = MakeTransition(25);
    t->m_timingKind = c.timingKind;
    t->m_enabled = c.enabled;
    t->m_timerRunning = c.timerRunning;
    const QImage image = Paint(*t, c.simulation);

    // The bar starts at x = 38 and the icon at x = 42, so x = 40 shows the fill whether or not the
    // icon is drawn.
    EXPECT_EQ(image.pixel(40, 50), c.greyFill ? kGrey : kWhite) << "inside the bar, left of the icon";
    EXPECT_EQ(image.pixel(38, 46), kGrey) << "outline";
    // The icon's square is (42, 42, 16, 16), reaching above and below the bar.
    EXPECT_EQ(image.pixel(42, 42), c.icon ? kIcon : kBackground);
    EXPECT_EQ(image.pixel(57, 57), c.icon ? kIcon : kBackground);
    // One pixel to the left of the icon's corner must stay background, which pins the icon's left
    // edge to x = 42.
    EXPECT_EQ(image.pixel(41, 42), kBackground);
}

// While editing, a timing kind other than 0 brings the icon. In simulation the kind no longer
// counts: kind 0 with a running timer has the icon, and kind 1 without one doesn't. Enabled takes
// precedence, so a transition that is both enabled and running is grey without an icon.
INSTANTIATE_TEST_SUITE_P(
    States, TransitionStateDrawTest,
    ::testing::Values(
        // Editing: the icon marks timed transitions; the run flags are ignored.
        StateCase{false, 0, false, false, false, false}, StateCase{false, 2, false, false, false, true},
        StateCase{false, 0, true, true, false, false},
        // Simulation: enabled is grey, a running timer shows the icon, otherwise plain.
        StateCase{true, 1, true, true, true, false}, StateCase{true, 0, false, true, false, true},
        StateCase{true, 1, false, false, false, false}));

// ---------------------------------------------------------------------------------------------
// Properties and reset

TEST(TransitionPropertyTest, TimingKindIsMixedAcrossTransitions)
{
    auto a = MakeTransition();
    auto b = MakeTransition();
    a->m_timingKind = 1;
    b->m_timingKind = 1;
    a->m_firstParam = 10;
    b->m_firstParam = 20;

    // Both transitions fill the same list in turn, so the second call can compare its value with
    // the one the first call left there. For 514 no comparison takes place, and the later 20
    // simply replaces the 10.
    PropertyList same{CKPropertyValue(513), CKPropertyValue(514)};
    a->GetProperties(same);
    b->GetProperties(same);
    EXPECT_FALSE(same[0].m_mixed);
    EXPECT_FALSE(same[1].m_mixed) << "514 is written without the mixed check";
    EXPECT_EQ(same[1].AsInt(), 20);

    b->m_timingKind = 3;
    // A new list is needed because the old one still holds the values of the previous round.
    PropertyList mixed{CKPropertyValue(513)};
    a->GetProperties(mixed);
    b->GetProperties(mixed);
    EXPECT_TRUE(mixed[0].m_mixed);
}

TEST(TransitionPropertyTest, GetAndSetParameters)
{
    auto t = MakeTransition();
    CKPropertyValue first(514);
    // The parameter is given as text, the way an edit field might supply it, and is stored as the
    // number 250.
    first.SetText("250");
    EXPECT_TRUE(t->SetProperties({IntValue(513, 2), first, IntValue(515, -40), IntValue(516, 7)}));
    EXPECT_EQ(t->m_timingKind, 2);
    EXPECT_EQ(t->m_firstParam, 250);
    EXPECT_EQ(t->m_secondParam, -40) << "no range check";
    EXPECT_EQ(int(t->m_counter), 7);

    PropertyList values{CKPropertyValue(513), CKPropertyValue(514), CKPropertyValue(515), CKPropertyValue(516),
                        CKPropertyValue(500)};
    // The call returns true because it could answer some of the ids. The entry for 500 is left
    // without a type, so callers have to look at each entry.
    EXPECT_TRUE(t->GetProperties(values));
    EXPECT_EQ(values[0].AsInt(), 2);
    EXPECT_EQ(values[1].AsInt(), 250);
    EXPECT_EQ(values[2].AsInt(), -40);
    EXPECT_EQ(values[3].AsInt(), 7);
    EXPECT_EQ(values[4].m_type, CKPropertyValue::None) << "500 belongs to places";
}

TEST(TransitionResetTest, RemainingTimeOnlyForImmediateTransitions)
{
    for (int kind : {0, 1}) {
        auto t = MakeTransition();
        t->m_timingKind = kind;
        t->m_firstParam = 300;
        t->m_remaining = 120;
        t->m_counter = 4;
        t->m_enabled = true;
        t->m_timerRunning = true;
        EXPECT_TRUE(t->Reset());
        // Only kind 0 gets its remaining time back from the first parameter, 300. Kind 1 keeps the
        // old 120, although its counter and run flags are cleared in the same way.
        EXPECT_EQ(int(t->m_remaining), kind == 0 ? 300 : 120) << kind;
        EXPECT_EQ(int(t->m_counter), 0);
        EXPECT_FALSE(t->m_enabled);
        EXPECT_FALSE(t->m_timerRunning);
    }
}

// ---------------------------------------------------------------------------------------------
// Storage

class TransitionStorageTest : public ::testing::Test {
protected:
    // The tests below read objects back by class name, which works only once the classes are
    // registered.
    static void SetUpTestSuite() { RegisterModelClasses(); }
};

TEST_F(TransitionStorageTest, CurrentLayoutBytesAndRoundTrip)
{
    auto t = MakeTransition(20);
    t->m_id = 3;
    t->m_name = "T";
    // The numbers differ from field to field, so two fields stored in the wrong order would show
    // up in the bytes.
    t->m_remaining = 11;
    t->m_firstParam = 22;
    t->m_counter = 33;
    t->m_secondParam = 44;
    t->m_timingKind = 2;
    t->m_enabled = true;
    t->m_timerRunning = true;

    CArchive body(CArchive::store);
    // Serialising directly writes only the object's own fields, without the class record that
    // StoreObject adds for reading back below.
    t->Serialize(body);
    // Integers are stored as four bytes with the lowest first: identifier 3, centre 50 and 50
    // (0x32), size 20 (0x14). Then come the tagged one-character name and the values 11, 22, 33,
    // 44 and the timing kind 2.
    const QByteArray expected = QByteArray::fromHex("03000000" "32000000" "32000000" "14000000" "fffeff01" "5400"
                                                    "0b000000" "16000000" "21000000" "2c000000" "02000000");
    EXPECT_EQ(body.Data().toHex(), expected.toHex());

    auto copy = ReadObjectAs<CKTransition>(StoreObject(*t));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->m_id, 3);
    EXPECT_EQ(copy->m_center, kCenter);
    EXPECT_EQ(copy->m_size, 20);
    EXPECT_EQ(copy->m_name, "T");
    EXPECT_EQ(int(copy->m_remaining), 11);
    EXPECT_EQ(copy->m_firstParam, 22);
    EXPECT_EQ(int(copy->m_counter), 33);
    EXPECT_EQ(copy->m_secondParam, 44);
    EXPECT_EQ(copy->m_timingKind, 2);
    EXPECT_FALSE(copy->m_enabled) << "run flags are not stored";
    EXPECT_FALSE(copy->m_timerRunning);
}

TEST_F(TransitionStorageTest, LegacyLayout)
{
    QByteArray bytes = ClassRecord("CKTransition", 1);
    CArchive body(CArchive::store);
    body << int32_t(35);                                                 // size
    // The centre is the midpoint of these corners, cut to whole units: (100 + 131) / 2 = 115 and
    // (200 + 241) / 2 = 220. The odd sums show that halves are dropped.
    body << int32_t(100) << int32_t(200) << int32_t(131) << int32_t(241); // a, b, c, d
    body << int32_t(9);                                                  // identifier
    body << int32_t(5) << int32_t(600) << int32_t(2) << int32_t(900);    // remaining, first, counter, second
    body << int32_t(-1) << int32_t(-1) << uint16_t(0xAAAA);              // ignored
    body << uint8_t(3);                                                  // timing kind
    // The 14 filler bytes carry nothing that is checked, but the reader has to consume them.
    // Otherwise the remaining count would not be 0 and a following object would be read from the
    // wrong place.
    bytes += body.Data() + QByteArray(6 + 8, '\x5a');

    qsizetype remaining = -1;
    auto t = ReadObjectAs<CKTransition>(bytes, &remaining);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(remaining, 0);
    EXPECT_EQ(t->m_size, 35);
    EXPECT_EQ(t->m_center, Point(115, 220));
    EXPECT_EQ(t->m_id, 9);
    EXPECT_EQ(int(t->m_remaining), 5);
    EXPECT_EQ(t->m_firstParam, 600);
    EXPECT_EQ(int(t->m_counter), 2);
    EXPECT_EQ(t->m_secondParam, 900);
    EXPECT_EQ(t->m_timingKind, 3);
    // This layout has no name, so the field stays empty.
    EXPECT_TRUE(t->m_name.isEmpty());
}

// Values from a damaged file. The size counts as unsigned, so the bar of a negative size wraps;
// border points straight above, below, left and right of the centre still lie on the edges of
// that bar. Drawing and other directions must simply stay defined (the sanitizer build checks).
TEST(TransitionGeometryTest, ExtremeValuesKeepBorderPointsOnTheBar)
{
    // The sum is formed in unsigned arithmetic because a signed overflow is undefined. It wraps
    // instead: INT_MAX plus 1 becomes INT_MIN.
    const auto wrappedSum = [](int a, int b) { return int(uint32_t(a) + uint32_t(b)); };
    for (int size : {-1, 1, INT_MAX}) {
        for (Point center : {Point(INT_MAX - 1, INT_MIN + 1), Point(INT_MIN, INT_MAX), Point(7, -9)}) {
            SCOPED_TRACE(testing::Message() << size << " at " << center.x() << "," << center.y());
            CKTransition t;
            t.m_size = size;
            t.m_center = center;
            // A kind other than 0 makes the edit view draw the timer icon too, so its position is
            // also computed from the extreme centre.
            t.m_timingKind = 1;
            Paint(t, false);
            const Rect bar = t.GetBox();
            // Steps large enough to survive the float arithmetic at the ends of the range.
            const int below = center.y() <= INT_MAX - 1000 ? 1000 : -1000;
            const int right = center.x() <= INT_MAX - 1000 ? 1000 : -1000;
            Point out;
            t.GetBorderPoint(center + Point(0, below), out);
            // The lower edge is the bar's y plus its height, which can pass the int range, so the
            // expected value wraps in the same way. The upper edge needs no sum.
            EXPECT_EQ(out.y(), below > 0 ? wrappedSum(bar.y, bar.height) : bar.y);
            t.GetBorderPoint(center + Point(right, 0), out);
            EXPECT_EQ(out.x(), right > 0 ? wrappedSum(bar.x, bar.width) : bar.x);
            // These directions have no expected result. From a centre at INT_MIN, the distance to
            // 0 is already larger than an int can hold.
            for (Point from : {Point(0, 0), Point(center.x(), 0), Point(0, center.y()), Point(5, -7)})
                t.GetBorderPoint(from, out);
        }
    }
}
