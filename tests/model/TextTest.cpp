// Text boxes: font and alignment properties, measuring with and without a main window,
// auto-size behaviour, drawing and their file records.
#include "model/CKText.h"
#include "model/DrawResources.h"
#include "model/ModelClasses.h"
#include "model/SelectionStyle.h"
#include "platform/CArchive.h"
#include "support/ArchiveBytes.h"
#include "support/PropertyValues.h"
#include "platform/MainWindowState.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

namespace {

// Sets whether the application has a main window for the lifetime of the object.
class MainWindowScope {
public:
    explicit MainWindowScope(bool exists) : m_previous(MainWindowState::Exists())
    {
        MainWindowState::SetExists(exists);
    }
    ~MainWindowScope() { MainWindowState::SetExists(m_previous); }

private:
    bool m_previous;
};

// Carries only an identifier, with no value set: enough to ask GetProperties for a property or to
// press a button that needs no value.
CKPropertyValue Value(int id)
{
    return CKPropertyValue(id);
}

// A box that keeps its size: no measuring gets in the way of the property checks.
std::unique_ptr<CKText> FixedBox()
{
    MainWindowScope headless(false);
    auto text = std::make_unique<CKText>(Point(10, 20));
    // The constructor has already measured the box. Auto-size goes off first, and the rectangle
    // then replaces the measured one: x 10 to 89 and y 20 to 59.
    text->m_autoSize = false;
    text->m_rect = Rect(10, 20, 80, 40);
    return text;
}

} // namespace

TEST(TextProperties, FontSizeStepsAndLimits)
{
    struct Case {
        float from;
        int id;
        float to;
    };
    // 613 steps up by one and 614 down by one. At the ends the size jumps to a limit instead: 72
    // still reaches 73, but 73 and 200 go to 72; 4 still reaches 3, but 3 and 0.5 go to 4.
    const Case cases[] = {
        {11, 613, 12}, {72, 613, 73}, {73, 613, 72}, {200, 613, 72},
        {11, 614, 10}, {4, 614, 3},   {3, 614, 4},   {0.5f, 614, 4},
    };
    for (const Case& c : cases) {
        auto text = FixedBox();
        text->m_fontSize = c.from;
        EXPECT_TRUE(text->SetProperties({Value(c.id)}));
        EXPECT_FLOAT_EQ(text->m_fontSize, c.to) << c.from << " with " << c.id;
    }

    // The steps are actions: they apply but report no value.
    auto text = FixedBox();
    PropertyList steps{Value(613), Value(614)};
    // The result is true although neither entry receives a value, so callers must look at m_type
    // as well.
    EXPECT_TRUE(text->GetProperties(steps));
    EXPECT_EQ(steps[0].m_type, CKPropertyValue::None);
    EXPECT_EQ(steps[1].m_type, CKPropertyValue::None);
}

TEST(TextProperties, FontSizeReadsAsIntAndWritesAsClampedFloat)
{
    auto text = FixedBox();
    // Reading cuts off the fraction rather than rounding it, so 11.7 is reported as 11.
    text->m_fontSize = 11.7f;
    PropertyList size{Value(511)};
    ASSERT_TRUE(text->GetProperties(size));
    EXPECT_EQ(size[0].m_type, CKPropertyValue::Int);
    EXPECT_EQ(size[0].m_value.i, 11);

    auto other = FixedBox();
    other->m_fontSize = 14.0f;
    // The same list is passed on to a second box. It already holds 11, and the 14 found here
    // disagrees, which marks the entry as mixed.
    other->GetProperties(size);
    EXPECT_TRUE(size[0].m_mixed);

    // 2 is raised to 6 and 1e38 cut to 1e37, while 13.5 keeps its fraction. A text entry counts by
    // its leading number, so 24pt gives 24. The lower limit differs from that of the step buttons,
    // which can reach 3.
    const std::pair<CKPropertyValue, float> cases[] = {
        {FloatValue(511, 2.0f), 6.0f},
        {FloatValue(511, 13.5f), 13.5f},
        {FloatValue(511, 1e38f), 1e37f},
        {TextValue(511, "24pt"), 24.0f},
    };
    for (const auto& [value, expected] : cases) {
        text->SetProperties({value});
        EXPECT_FLOAT_EQ(text->m_fontSize, expected);
    }
}

TEST(TextProperties, StyleButtonsSetAndClearTheirBitOnly)
{
    auto text = FixedBox();
    text->m_fontStyle = CKText::Bold | CKText::Italic;
    text->SetProperties({BoolValue(602, false)});
    EXPECT_EQ(text->m_fontStyle, CKText::Italic);
    text->SetProperties({BoolValue(604, true), BoolValue(605, true), BoolValue(603, false)});
    EXPECT_EQ(text->m_fontStyle, CKText::Underline | CKText::StrikeOut);

    PropertyList styles{Value(602), Value(603), Value(604), Value(605)};
    ASSERT_TRUE(text->GetProperties(styles));
    EXPECT_FALSE(styles[0].m_value.b);
    EXPECT_FALSE(styles[1].m_value.b);
    EXPECT_TRUE(styles[2].m_value.b);
    EXPECT_TRUE(styles[3].m_value.b);

    const QFont font = text->CreateFont();
    EXPECT_FALSE(font.bold());
    EXPECT_TRUE(font.underline());
    EXPECT_TRUE(font.strikeOut());
}

TEST(TextProperties, AlignmentButtonsActAsRadioGroups)
{
    for (int id = 607; id <= 612; ++id) {
        // A fresh box for each button starts centred both ways, so the axis the button does not
        // belong to must still read Centre.
        auto text = FixedBox();
        // The button itself is the value: even a "false" entry selects it.
        ASSERT_TRUE(text->SetProperties({BoolValue(id, false)}));
        const bool horizontal = id <= 609;
        // Each group's value is the offset from its first identifier: 609 gives m_hAlign 609 - 607
        // = 2, and 610 gives m_vAlign 0.
        EXPECT_EQ(horizontal ? text->m_hAlign : text->m_vAlign, horizontal ? id - 607 : id - 610);
        EXPECT_EQ(horizontal ? text->m_vAlign : text->m_hAlign, CKText::Centre);

        const int first = horizontal ? 607 : 610;
        PropertyList group{Value(first), Value(first + 1), Value(first + 2)};
        text->GetProperties(group);
        for (const CKPropertyValue& button : group)
            EXPECT_EQ(button.m_value.b, button.m_id == id) << button.m_id << " after " << id;
    }
}

TEST(TextProperties, TextFontAndColourAfterTheRectangleValues)
{
    auto text = FixedBox();
    CKPropertyValue colour(512);
    colour.SetColor(0xFF123456u);
    CKPropertyValue width(520);
    width.SetIntUnchecked(0);
    // One list mixes the text's own properties with those of the rectangle beneath it. 520 asks
    // for width 0 and gets 1, and the false for 601 clears m_noLine, which is set when a box is
    // created.
    ASSERT_TRUE(text->SetProperties(
        {TextValue(517, "Hello"), TextValue(510, "Liberation Serif"), colour, width, BoolValue(601, false)}));
    EXPECT_EQ(text->m_text, "Hello");
    EXPECT_EQ(text->m_fontName, "Liberation Serif");
    EXPECT_EQ(text->m_textColor, 0xFF123456u);
    EXPECT_EQ(text->m_rect.width, 1); // the rectangle's own clamping
    EXPECT_FALSE(text->m_noLine);

    PropertyList values{Value(517), Value(510), Value(512), Value(518)};
    ASSERT_TRUE(text->GetProperties(values));
    EXPECT_EQ(values[0].m_text, "Hello");
    EXPECT_EQ(values[1].m_text, "Liberation Serif");
    EXPECT_EQ(values[2].m_color, 0xFF123456u);
    EXPECT_EQ(values[3].m_value.i, 10);
    EXPECT_FALSE(text->SetProperties({Value(500), Value(615)}));
}

TEST(TextMeasure, CreationMeasuresTheSameWithOrWithoutMainWindow)
{
    Rect measured[2];
    for (bool window : {false, true}) {
        MainWindowScope scope(window);
        CKText text(Point(10, 20));
        EXPECT_EQ(text.m_text, "Text");
        EXPECT_EQ(text.m_fontName, "Arial");
        EXPECT_FLOAT_EQ(text.m_fontSize, 11.0f);
        EXPECT_EQ(text.m_textColor, 0xFFA9A9A9u);
        EXPECT_EQ(text.m_fillStyle, -2);
        EXPECT_TRUE(text.m_noLine);
        EXPECT_TRUE(text.m_autoSize);
        measured[window] = text.m_rect;
    }
    EXPECT_EQ(measured[0], measured[1]);
    EXPECT_GT(measured[0].width, 0);
}

TEST(TextMeasure, BoxFollowsItsText)
{
    CKText text(Point(10, 20));
    // "Text" in 11 pt Arial at 96 dots per inch is about 30 x 17 units.
    EXPECT_EQ(text.m_rect.x, 10);
    EXPECT_EQ(text.m_rect.y, 20);
    EXPECT_GE(text.m_rect.width, 20);
    EXPECT_LE(text.m_rect.width, 40);
    EXPECT_GE(text.m_rect.height, 12);
    EXPECT_LE(text.m_rect.height, 24);
    const Rect small = text.m_rect;

    text.SetProperties({FloatValue(511, 22.0f)});
    // Doubling the font size need not double the box exactly, as glyph sizes are rounded, so
    // growth by more than half is enough: from width 30 to above 45.
    EXPECT_GT(text.m_rect.width, small.width + small.width / 2);
    EXPECT_GT(text.m_rect.height, small.height + small.height / 2);

    // Two equal lines are as wide as one, so only the height may grow. The size is put back to 11
    // in the same call to make the widths comparable.
    text.SetProperties({FloatValue(511, 11.0f), TextValue(517, "Text\nText")});
    EXPECT_EQ(text.m_rect.width, small.width);
    EXPECT_GT(text.m_rect.height, small.height + small.height / 2);
    EXPECT_EQ(text.m_rect.x, 10);
    EXPECT_EQ(text.m_rect.y, 20);
}

TEST(TextMeasure, AutoSizeBoxHasNoHandlesAndCannotBeResized)
{
    MainWindowScope windowed(true);
    CKText text(Point(10, 20));
    const Rect measured = text.m_rect;
    Rect square;
    EXPECT_FALSE(text.GetHandleRect(square, 1));
    EXPECT_EQ(text.HitTestHandle({10, 20}), 0);
    text.MoveHandle({300, 300}, 5);
    EXPECT_EQ(text.m_rect, measured);

    // A size set through the ribbon is replaced by the measured one at once.
    CKPropertyValue width(520);
    width.SetIntUnchecked(300);
    text.SetProperties({width});
    EXPECT_EQ(text.m_rect, measured);

    // Moving keeps the measured size.
    text.SetPlacement(Rect(50, 60, measured.width, measured.height));
    EXPECT_EQ(text.m_rect, Rect(50, 60, measured.width, measured.height));
    // A placement with zero width is ignored, so the box stays at x = 50 instead of moving to 0.
    text.SetPlacement(Rect(0, 0, 0, 10));
    EXPECT_EQ(text.m_rect.x, 50);
    PointList points;
    text.GetTransformPoints(points);
    text.SetTransformPoints(points, QTransform::fromTranslate(5, -10));
    EXPECT_EQ(text.m_rect, Rect(55, 50, measured.width, measured.height));
}

TEST(TextMeasure, TurningAutoSizeOffKeepsTheSizeAndOnMeasuresAgain)
{
    MainWindowScope windowed(true);
    CKText text(Point(10, 20));
    const Rect measured = text.m_rect;
    text.SetProperties({BoolValue(606, false)});
    EXPECT_EQ(text.m_rect, measured);
    Rect square;
    EXPECT_TRUE(text.GetHandleRect(square, 8));
    EXPECT_FALSE(text.GetHandleRect(square, 9));

    // Handle 5 is the bottom-right corner. It follows the point while (10, 20) stays: 200 - 10 =
    // 190 wide and 100 - 20 = 80 high.
    text.MoveHandle({200, 100}, 5);
    EXPECT_EQ(text.m_rect, Rect(10, 20, 190, 80));
    text.SetPlacement(Rect(0, 0, 0, 0)); // as a rectangle: taken as it is
    EXPECT_EQ(text.m_rect, Rect());

    // Measuring starts from the current corner, (0, 0) after the placement above, and does not
    // bring back (10, 20).
    text.SetProperties({BoolValue(606, true)});
    EXPECT_EQ(text.m_rect, Rect(0, 0, measured.width, measured.height));
}

TEST(TextHitTest, WholeBoxWidenedByThePenWidth)
{
    auto text = FixedBox(); // (10, 20, 80, 40), pen width 2
    // The margin is the pen width cut to a whole number, 2.9 to 2, so hits run over x 8 to 91 and
    // y 18 to 61. With the full 2.9 the point at x = 92 would still be inside, as 90 + 2.9 = 92.9.
    text->m_penWidth = 2.9f;
    EXPECT_TRUE(text->HitTest({50, 40}));
    EXPECT_TRUE(text->HitTest({8, 18}));
    EXPECT_FALSE(text->HitTest({7, 40}));
    EXPECT_TRUE(text->HitTest({91, 61}));
    EXPECT_FALSE(text->HitTest({92, 40}));
    EXPECT_FALSE(text->HitTest({50, 62}));
}

namespace {

QImage Canvas()
{
    QImage image(200, 120, QImage::Format_ARGB32_Premultiplied);
    // 3780 dots per metre are 3780 * 0.0254 = 96 dots per inch, so font sizes in points come out
    // the same whatever screen the test runs on: 14 pt is about 18.7 pixels.
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    image.fill(Qt::white);
    return image;
}

// Whether any pixel of the image, inside or outside the rectangle, is far from white.
bool HasInk(const QImage& image, const Rect& area, bool inside)
{
    // Grey levels of 200 and above are passed over, so faint smoothing at an edge does not count
    // as ink.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (area.Contains({x, y}) == inside && qGray(image.pixel(x, y)) < 200)
                return true;
    return false;
}

} // namespace

TEST(TextDraw, TextStaysInsideItsBox)
{
    auto text = FixedBox();
    text->m_rect = Rect(20, 20, 60, 40);
    text->m_textColor = 0xFF000000u;
    text->m_fontSize = 14.0f;
    text->m_text = "A text far too long for its little box";
    QImage image = Canvas();
    {
        QPainter painter(&image);
        text->Draw(painter, DrawResources());
    }
    EXPECT_TRUE(HasInk(image, text->m_rect, true));
    EXPECT_FALSE(HasInk(image, text->m_rect, false));
}

TEST(TextDraw, SelectionOfAnAutoSizeBoxIsItsOutlineOnly)
{
    for (bool autoSize : {true, false}) {
        auto text = FixedBox();
        text->m_autoSize = autoSize;
        QImage image = Canvas();
        {
            QPainter painter(&image);
            text->DrawSelection(painter, SelectionStyle());
        }
        // Outside the outline, 3 units beyond the bottom-right corner, only a handle paints.
        EXPECT_EQ(image.pixel(93, 63) != 0xFFFFFFFFu, !autoSize) << autoSize;
        // The strip covers y 19 and 20 around the top edge at y = 20, and is 20 wide so that a gap
        // between dots cannot hide the outline.
        EXPECT_TRUE(HasInk(image, Rect(40, 19, 20, 2), true)); // the dotted outline
    }
}

class TextSerialize : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterModelClasses(); }

    static std::unique_ptr<CKText> ReadBack(const QByteArray& bytes)
    {
        qsizetype remaining = -1;
        auto text = ReadObjectAs<CKText>(bytes, &remaining);
        EXPECT_EQ(remaining, 0);
        return text;
    }

    // An old text box: rectangle ints, COLORREF text colour, font description, 8-bit text.
    static QByteArray LegacyRecord(int32_t a = 20, int32_t b = 10, int32_t c = 5, int32_t d = 100,
                                   int32_t height = -16)
    {
        CArchive data(CArchive::store);
        // The edges come as bottom, left, top, right: by default 20, 10, 5, 100, so x = 10, y = 5
        // and the stored width is 90.
        data << a << b << c << d << uint32_t(0x0000FF00);
        // A height of -16 is a character height of 16 pixels, which at 96 dots per inch is 16 * 72
        // / 96 = 12 pt. The last value, weight 700, turns into the Bold bit.
        data << height << int32_t(0) << int32_t(0) << int32_t(0) << int32_t(700);
        for (uint8_t byte : {1, 0, 1, 0, 0, 0, 0, 0}) // italic, underline, strike-out, ...
            data << byte;
        QByteArray face("Ari\xE9l");
        // The face name field has a fixed length of 32 bytes; zeros pad it, and the name ends at
        // the first one.
        face.resize(32, '\0');
        face[10] = 'x'; // after the terminator: ignored
        return ClassRecord("CKText", 1) + data.Data() + face + QByteArray("\x05Hello", 6);
    }
};

TEST_F(TextSerialize, CurrentRecordRoundTrips)
{
    auto text = FixedBox();
    text->m_fillStyle = 5;
    text->m_textColor = 0x80102030u;
    text->m_text = QString::fromUtf8("Zwei\nZeilen – ü");
    text->m_fontName = "Liberation Serif";
    text->m_fontStyle = CKText::Italic | CKText::StrikeOut;
    text->m_fontSize = 17.5f;
    text->m_hAlign = CKText::Far;
    text->m_vAlign = CKText::Near;
    CArchive out(CArchive::store);
    out.WriteObject(text.get());
    // The text's own part: colour 4, two tagged strings, style 1, size 4, alignments 2, auto-size 1.
    const int strings = (3 + 1 + 2 * int(text->m_text.size())) + (3 + 1 + 2 * int(text->m_fontName.size()));
    // The text has 15 characters and takes 4 + 30 = 34 bytes, the font name has 16 and takes 4 +
    // 32 = 36, so strings is 70 and the whole record 139.
    EXPECT_EQ(out.Data().size(), 12 + 45 + 4 + strings + 1 + 4 + 2 + 1);

    MainWindowScope windowed(true); // a current box keeps its stored size even with a window
    auto back = ReadBack(out.Data());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->m_rect, text->m_rect);
    EXPECT_EQ(back->m_fillStyle, 5);
    EXPECT_EQ(back->m_textColor, 0x80102030u);
    EXPECT_EQ(back->m_text, text->m_text);
    EXPECT_EQ(back->m_fontName, "Liberation Serif");
    EXPECT_EQ(back->m_fontStyle, CKText::Italic | CKText::StrikeOut);
    EXPECT_FLOAT_EQ(back->m_fontSize, 17.5f);
    EXPECT_EQ(back->m_hAlign, CKText::Far);
    EXPECT_EQ(back->m_vAlign, CKText::Near);
    EXPECT_FALSE(back->m_autoSize);
}

TEST_F(TextSerialize, LegacyRecordGivesFixedAttributes)
{
    MainWindowScope headless(false);
    auto text = ReadBack(LegacyRecord());
    ASSERT_TRUE(text);
    EXPECT_EQ(text->m_textColor, 0xFF00FF00u);
    EXPECT_FLOAT_EQ(text->m_fontSize, 12.0f);
    EXPECT_EQ(text->m_fontStyle, CKText::Bold | CKText::Italic | CKText::StrikeOut);
    // The byte E9 is widened as a signed value and so becomes U+FFE9, not U+00E9.
    EXPECT_EQ(text->m_fontName, QString("Ari") + QChar(0xFFE9) + "l");
    EXPECT_EQ(text->m_text, "Hello");
    // From here on the old record has no matching field, so the values are fixed ones given on
    // reading.
    EXPECT_EQ(text->m_hAlign, CKText::Centre);
    EXPECT_EQ(text->m_vAlign, CKText::Centre);
    EXPECT_EQ(text->m_fillColor, 0xFF7FFFD4u);
    EXPECT_EQ(text->m_lineColor, 0xFF808080u);
    EXPECT_EQ(text->m_backColor, 0xFF000000u);
    EXPECT_FLOAT_EQ(text->m_penWidth, 2.0f);
    EXPECT_EQ(text->m_fillStyle, -2);
    EXPECT_TRUE(text->m_noLine);
    EXPECT_TRUE(text->m_autoSize);
}

TEST_F(TextSerialize, LegacyRecordIsMeasured)
{
    auto text = ReadBack(LegacyRecord());
    ASSERT_TRUE(text);
    EXPECT_EQ(text->m_rect.x, 10);
    EXPECT_EQ(text->m_rect.y, 5);
    // 90 is the stored width, 100 - 10. Reading an old record switches auto-size on, so it has to
    // give way to the measured one.
    EXPECT_NE(text->m_rect.width, 90);
    EXPECT_GT(text->m_rect.width, 0);
}

TEST_F(TextSerialize, ExtremeLegacyValuesAreHarmless)
{
    const int32_t lo = std::numeric_limits<int32_t>::min();
    const int32_t hi = std::numeric_limits<int32_t>::max();
    // The edges are swapped, left at the maximum and right at the minimum, so x and y must take
    // the smaller value of each pair. The lowest height cannot be negated in 32 bits; as
    // 2147483648 pixels it gives about 1.6e9 pt.
    auto text = ReadBack(LegacyRecord(lo, hi, hi, lo, lo));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->m_rect.x, lo);
    EXPECT_EQ(text->m_rect.y, lo);
    // The box is measured in a font far too large for any screen, without harm.
    EXPECT_GE(text->m_rect.width, 0);
    EXPECT_GT(text->m_fontSize, 1e9f);
    EXPECT_FALSE(text->HitTest({5, 5}));
    QImage image = Canvas();
    QPainter painter(&image);
    text->Draw(painter, DrawResources());

}
