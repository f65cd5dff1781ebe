// Conversions, the mixed check and the copy rule of property values.
#include "model/CKPropertyValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The conversion table expects these two for input beyond the int range: an oversized float gives
// kMin, while text with too many digits stops at kMax.
constexpr int kMin = std::numeric_limits<int>::min();
constexpr int kMax = std::numeric_limits<int>::max();

// Only the argument that belongs to the chosen type is used; the others are ignored. The table
// below passes the type as a bare number, from 1 for bool to 5 for text, and 0 leaves the record
// without a value.
CKPropertyValue Make(int type, float f = 0, int i = 0, bool b = false, const char* text = "")
{
    CKPropertyValue v(500);
    switch (type) {
    case CKPropertyValue::Bool: v.SetBool(b); break;
    case CKPropertyValue::Float: v.SetFloat(f); break;
    case CKPropertyValue::Int: v.SetIntUnchecked(i); break;
    case CKPropertyValue::Color: v.SetColor(0xFF123456u); break;
    case CKPropertyValue::Text: v.SetText(QString::fromLatin1(text)); break;
    default: break;
    }
    return v;
}

// One record with the result expected from each of its four conversions. The name is only used to
// label a failing row.
struct Conversion {
    const char* name;
    CKPropertyValue value;
    bool asBool;
    int asInt;
    float asFloat;
    const char* asText;
};

} // namespace

TEST(PropertyValue, FreshRecord)
{
    // A record without a value still holds a colour, and it is opaque black rather than 0.
    const CKPropertyValue v(808);
    EXPECT_EQ(v.m_type, CKPropertyValue::None);
    EXPECT_EQ(v.m_id, 808);
    EXPECT_EQ(v.m_color, 0xFF000000u);
    EXPECT_TRUE(v.m_text.isEmpty());
    EXPECT_FALSE(v.m_mixed);
}

TEST(PropertyValue, ConversionsByType)
{
    // The rows pin down where conversions of one value part ways. "2.5e1pt" gives int 2, because
    // integer reading stops at the point, but float 25, because the exponent counts. Text is true
    // only when it is exactly "true", so "12abc" is false although its number is 12.
    const Conversion cases[] = {
        {"none", Make(0), false, 0, 0.0f, ""},
        {"bool true", Make(1, 0, 0, true), true, 1, 1.0f, "true"},
        {"bool false", Make(1, 0, 0, false), false, 0, 0.0f, "false"},
        {"float truncates toward zero", Make(2, -2.75f), true, -2, -2.75f, "-2.750000"},
        {"float zero", Make(2, 0.0f), false, 0, 0.0f, "0.000000"},
        {"float 3e9 out of int range", Make(2, 3e9f), true, kMin, 3e9f, "3000000000.000000"},
        {"float -2^31 in range", Make(2, -2147483648.0f), true, kMin, -2147483648.0f, "-2147483648.000000"},
        {"float 2^31 out of range", Make(2, 2147483648.0f), true, kMin, 2147483648.0f, "2147483648.000000"},
        {"int", Make(3, 0, -42), true, -42, -42.0f, "-42"},
        {"int zero", Make(3, 0, 0), false, 0, 0.0f, "0"},
        {"colour", Make(4), false, 0, 0.0f, ""},
        {"text true", Make(5, 0, 0, false, "true"), true, 0, 0.0f, "true"},
        {"text True differs in case", Make(5, 0, 0, false, "True"), false, 0, 0.0f, "True"},
        {"text digits then letters", Make(5, 0, 0, false, "12abc"), false, 12, 12.0f, "12abc"},
        {"text letters only", Make(5, 0, 0, false, "abc"), false, 0, 0.0f, "abc"},
        {"text spaces and sign", Make(5, 0, 0, false, "  -7x"), false, -7, -7.0f, "  -7x"},
        {"text decimal", Make(5, 0, 0, false, "2.5e1pt"), false, 2, 25.0f, "2.5e1pt"},
        {"text int overflow saturates", Make(5, 0, 0, false, "99999999999"), false, kMax, 99999999999.0f,
         "99999999999"},
        {"empty text", Make(5, 0, 0, false, ""), false, 0, 0.0f, ""},
    };
    for (const Conversion& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.AsBool(), c.asBool);
        EXPECT_EQ(c.value.AsInt(), c.asInt);
        // This comparison allows a few units in the last place, which suits values such as
        // 99999999999 that a float cannot hold exactly.
        EXPECT_FLOAT_EQ(c.value.AsFloat(), c.asFloat);
        EXPECT_EQ(c.value.AsText(), QString::fromLatin1(c.asText));
    }
}

TEST(PropertyValue, BoundsLimitUpperFirstThenRaiseToLower)
{
    // 50 is cut to the upper bound 10 and then already lies above 0. In the crossed case below, 5
    // is first cut to 0 and then raised to 10.
    EXPECT_EQ(Make(3, 0, 50).AsInt(0, 10), 10);
    EXPECT_EQ(Make(3, 0, -5).AsInt(0, 32000), 0);
    EXPECT_EQ(Make(5, 0, 0, false, "abc").AsInt(1, 32000), 1); // no number, raised to the lower bound
    // Crossed bounds: the lower bound wins because it is applied last.
    EXPECT_EQ(Make(3, 0, 5).AsInt(10, 0), 10);

    EXPECT_FLOAT_EQ(Make(3, 0, 0).AsFloat(1e-37f, 1e37f), 1e-37f);
    EXPECT_FLOAT_EQ(Make(2, 1e38f).AsFloat(1e-37f, 1e37f), 1e37f);
    EXPECT_FLOAT_EQ(Make(2, 6.0f).AsFloat(6.0f, 1e37f), 6.0f); // "not greater than" the lower bound
    // NaN compares false with every number, so a "not greater than" test on the lower bound
    // catches it and no NaN gets through.
    EXPECT_FLOAT_EQ(Make(2, std::nanf("")).AsFloat(1e-37f, 1e37f), 1e-37f);
}

TEST(PropertyValue, MixedCheckOnlyAgainstSameTypeAndDifferentValue)
{
    // The second SetInt(1) finds an equal value and leaves the mark off; SetInt(2) finds a
    // different int and sets it.
    CKPropertyValue kind(513);
    kind.SetInt(1);
    kind.SetInt(1);
    EXPECT_FALSE(kind.m_mixed);
    kind.SetInt(2);
    EXPECT_TRUE(kind.m_mixed);
    EXPECT_EQ(kind.AsInt(), 2); // the last value is kept

    // The record holds a float when the int arrives, so there is nothing comparable and 7 simply
    // replaces 1.5.
    CKPropertyValue fromOtherType(513);
    fromOtherType.SetFloat(1.5f);
    fromOtherType.SetInt(7);
    EXPECT_FALSE(fromOtherType.m_mixed);

    CKPropertyValue unchecked(500);
    unchecked.SetIntUnchecked(1);
    unchecked.SetIntUnchecked(2);
    EXPECT_FALSE(unchecked.m_mixed);

    // For floats, bools and colours the check sits in a separate setter, while for ints the plain
    // setter checks.
    CKPropertyValue width(506);
    width.SetFloatChecked(2.0f);
    width.SetFloatChecked(3.0f);
    EXPECT_TRUE(width.m_mixed);

    CKPropertyValue noLine(601);
    noLine.SetBoolChecked(false);
    noLine.SetBoolChecked(true);
    EXPECT_TRUE(noLine.m_mixed);

    CKPropertyValue colour(504);
    colour.SetColorChecked(0xFF000000u);
    colour.SetColorChecked(0xFF0000FFu);
    EXPECT_TRUE(colour.m_mixed);
    CKPropertyValue plainColour(504);
    plainColour.SetColor(1);
    plainColour.SetColor(2);
    EXPECT_FALSE(plainColour.m_mixed);

    CKPropertyValue text(517);
    text.SetText(QStringLiteral("a"));
    text.SetText(QStringLiteral("b"));
    EXPECT_FALSE(text.m_mixed);
}

TEST(PropertyValue, CopyAssignmentKeepsTargetFieldsAndMixedMark)
{
    // The order builds a target with leftovers: 41 then 42 sets the mark, SetColor stores a
    // colour, and the unchecked int makes the type Int again without clearing either.
    CKPropertyValue target(500);
    target.SetInt(41);
    target.SetInt(42);
    target.SetColor(0xFF00FF00u);
    target.SetIntUnchecked(42);
    ASSERT_TRUE(target.m_mixed);

    CKPropertyValue source(517);
    source.SetText(QStringLiteral("hello"));
    // Written directly, because SetColor would change the type from Text and the assignment would
    // then copy the colour.
    source.m_color = 0xFFFF0000u;
    target = source;

    EXPECT_EQ(target.m_type, CKPropertyValue::Text);
    EXPECT_EQ(target.m_id, 517);
    EXPECT_EQ(target.m_text, QStringLiteral("hello"));
    EXPECT_EQ(target.m_value.i, 42);            // the old int stays in the value field
    EXPECT_EQ(target.m_color, 0xFF00FF00u);     // the colour of another type is not copied
    EXPECT_TRUE(target.m_mixed);                // the target's mark is kept
}

TEST(PropertyValue, CopyConstructedRecordStartsFresh)
{
    // The text is set before the last colour, so the type ends as Color with stale text beside it.
    // Copy construction takes only the field of the current type and leaves the mark behind.
    CKPropertyValue source(505);
    source.SetColorChecked(0xFF000001u);
    source.SetColorChecked(0xFF000002u);
    source.SetText(QStringLiteral("left over"));
    source.SetColor(0xFF000003u);
    ASSERT_TRUE(source.m_mixed);

    const CKPropertyValue copy(source);
    EXPECT_EQ(copy.m_type, CKPropertyValue::Color);
    EXPECT_EQ(copy.m_id, 505);
    EXPECT_EQ(copy.m_color, 0xFF000003u);
    EXPECT_TRUE(copy.m_text.isEmpty());
    EXPECT_FALSE(copy.m_mixed);
}

TEST(PropertyValue, ListOperationsKeepWholeEntries)
{
    // Growing and erasing move entries; they must arrive with their mixed mark and all fields.
    PropertyList list;
    for (int id = 500; id < 526; ++id) {
        list.emplace_back(id);
        // The 1 differs from each id, so the next SetInt sets the mark. The text comes last and
        // makes the type Text, which leaves the int as a field that the copy rules would drop.
        list.back().SetInt(1);
        list.back().SetInt(id);
        list.back().SetText(QString::number(id));
    }
    // Erasing the first entry shifts the other 25 down by one. Under the copy assignment rule the
    // old ints would stay in place, and the entry with id 501 would still show 500.
    list.erase(list.begin());
    ASSERT_EQ(list.size(), 25u);
    for (const CKPropertyValue& v : list) {
        SCOPED_TRACE(v.m_id);
        EXPECT_TRUE(v.m_mixed);
        EXPECT_EQ(v.m_value.i, v.m_id);
        EXPECT_EQ(v.m_text, QString::number(v.m_id));
    }
}
