// The text syntax for people: parsing and printing give back the same formula, errors say
// where, and the contest's formulas pass through text and XML unchanged.
#include "FormulaContestInstance.h"
#include "analysis/formula/CKFormulaNames.h"
#include "analysis/formula/CKFormulaText.h"
#include "analysis/formula/CKFormulaXml.h"

#include <gtest/gtest.h>

namespace {

using Op = CKFormula::Op;

// The names cover the hard cases: a space, a quote or a hyphen calls for quoting, A is also a
// quantifier, and Twin occurs twice so that looking it up is ambiguous. s.1 needs no quotes.
const CKFormulaNames& Names()
{
    static const CKFormulaNames names(
        {QStringLiteral("P1"), QStringLiteral("P2"), QStringLiteral("P3"), QStringLiteral("Done"),
         QStringLiteral("Buffer 1"), QStringLiteral("A"), QStringLiteral("q\"uote"), QStringLiteral("p-3"),
         QStringLiteral("Twin"), QStringLiteral("Twin"), QStringLiteral("s.1")},
        {QStringLiteral("T1"), QStringLiteral("T2"), QStringLiteral("fire it")});
    return names;
}

std::optional<CKFormula> Parse(const QString& text, QString* error = nullptr)
{
    return CKFormulaText::Parse(text, Names(), error);
}

QString Print(const CKFormula& formula)
{
    return CKFormulaText::Print(formula, Names());
}

} // namespace

TEST(FormulaTextTest, PrintsWhatItParsesInOneForm)
{
    // Printing normalises the spelling, not the logic: -> becomes not/or and groups to the right,
    // 3 + P1 + 2 becomes P1 + 5, but a double not and nested groups stay. A prefix operator takes
    // only the next operand, so A G P1 <= 3 and P2 >= 1 is a conjunction, while U binds more
    // loosely than or.
    const struct {
        const char* text;
        const char* printed;
    } cases[] = {
        {"AG (P1 + P2 <= 3)", "AG (P1 + P2 <= 3)"},
        {"EF (fireable(T1) and not deadlock)", "EF (fireable(T1) and not deadlock)"},
        {"A G F (Done >= 1)", "A G F (Done >= 1)"},
        {"E (P1 >= 1 U P2 >= 1)", "E (P1 >= 1 U P2 >= 1)"},
        {"bound(P1, P2)", "bound(P1, P2)"},
        {"bound()", "bound()"},
        {"A G P1 <= 3 and P2 >= 1", "AG (P1 <= 3) and P2 >= 1"},
        {"not not P1 < 2", "not not (P1 < 2)"},
        {"P1 >= 1 -> AF P2 >= 1", "not (P1 >= 1) or AF (P2 >= 1)"},
        {"P1 = 0 -> P2 = 0 -> P3 = 0", "not (P1 = 0) or (not (P2 = 0) or P3 = 0)"},
        {"P1 = 0 || P2 != 0 && P3 > 1", "P1 = 0 or P2 != 0 and P3 > 1"},
        {"(P1 = 0 | P2 = 0) & !P3 = 0", "(P1 = 0 or P2 = 0) and not (P3 = 0)"},
        {"((P1 = 0 and P2 = 0) and P3 = 0)", "(P1 = 0 and P2 = 0) and P3 = 0"},
        {"\"Buffer 1\" + \"A\" + \"q\\\"uote\" + \"p-3\" + s.1 - 2 == -7",
         "\"Buffer 1\" + \"A\" + \"q\\\"uote\" + \"p-3\" + s.1 - 2 = -7"},
        {"3 + P1 + 2 > P2 + P2", "P1 + 5 > P2 + P2"},
        {"-9223372036854775808 < P1 - 0", "-9223372036854775808 < P1"},
        {"fireable() or fireable(T1, \"fire it\")", "fireable() or fireable(T1, \"fire it\")"},
        {"AX EX true or AF EG false", "AX EX true or AF EG false"},
        {"A (G P1 >= 1 and F P2 >= 1)", "A (G (P1 >= 1) and F (P2 >= 1))"},
        {"A ((P1 >= 1 U P2 >= 1) U X deadlock)", "A ((P1 >= 1 U P2 >= 1) U X deadlock)"},
        {"E (P1 >= 1 or P2 >= 1 U deadlock)", "E ((P1 >= 1 or P2 >= 1) U deadlock)"},
        {"AG\n  (P1 <= 1)", "AG (P1 <= 1)"},
    };
    for (const auto& c : cases) {
        QString error;
        const std::optional<CKFormula> formula = Parse(QString::fromUtf8(c.text), &error);
        ASSERT_TRUE(formula) << c.text << ": " << error.toStdString();
        EXPECT_EQ(Print(*formula).toStdString(), c.printed);
        const std::optional<CKFormula> again = Parse(Print(*formula), &error);
        ASSERT_TRUE(again) << c.printed << ": " << error.toStdString();
        // Comparing the trees as well as the text catches a printed form whose parentheses would
        // regroup the operands.
        EXPECT_TRUE(*again == *formula) << c.text;
    }
    // The shapes behind the short forms.
    EXPECT_TRUE(*Parse(QStringLiteral("AG deadlock")) == *Parse(QStringLiteral("A G deadlock")));
    EXPECT_TRUE(*Parse(QStringLiteral("P1 >= 1 -> deadlock")) ==
                CKFormula::Nary(Op::Or, {CKFormula::Unary(Op::Not, *Parse(QStringLiteral("P1 >= 1"))),
                                         CKFormula::MakeDeadlock()}));
    // The parser keeps the until as written; turning E (true U p) into EF p is left to
    // CKFormulaSimplifier, so the kind is Ctl.
    EXPECT_EQ(Parse(QStringLiteral("E (true U deadlock)"))->Classify(), CKFormula::Kind::Ctl);
}

TEST(FormulaTextTest, ErrorsSayWhere)
{
    // Positions are line:column, both counted from 1. AG (P1 + P2 <= 3 has 16 characters, so the
    // missing parenthesis is reported at column 17. In the chain of negations 2000 copies of four
    // characters are accepted and the next one fails, at 2000 * 4 + 1 = 8001. A thousand AG make
    // 2000 levels and the leaf one more.
    const struct {
        // A QString, since the nesting cases build their input with repeated().
        QString text;
        const char* error;
    } cases[] = {
        {QStringLiteral("AG (P1 + P2 <= 3"), "1:17: expected ')' after '3'"},
        {QStringLiteral("EF P9 >= 1"), "1:4: no place or transition named 'P9'"},
        {QStringLiteral("EF (P1 + P2 3)"), "1:13: expected a comparison after 'P2'"},
        {QStringLiteral("fireable(P1)"), "1:10: 'P1' is a place, not a transition"},
        {QStringLiteral("fireable(T9)"), "1:10: no place or transition named 'T9'"},
        {QStringLiteral("T1 >= 1"), "1:1: 'T1' is a transition, not a place"},
        {QStringLiteral("Twin >= 1"), "1:1: several places are named 'Twin'"},
        {QStringLiteral(""), "1:1: expected a formula"},
        {QStringLiteral("AG"), "1:3: expected a formula after 'AG'"},
        {QStringLiteral("A >= 1"), "1:3: expected a formula after 'A'"},
        {QStringLiteral("P1 >= 1 U P2 >= 1"), "1:9: until is written in parentheses: (p U q)"},
        {QStringLiteral("P1 >= 1 P2"), "1:9: unexpected 'P2' after '1'"},
        {QStringLiteral("\"P1 >= 1"), "1:1: the quoted name has no closing '\"'"},
        {QStringLiteral("P1 >= 1 $"), "1:9: unexpected character '$'"},
        {QStringLiteral("P1 >= 99999999999999999999"),
         "1:7: the number '99999999999999999999' is out of range"},
        {QStringLiteral("P1 + 9223372036854775807 + 1 >= 0"), "1:28: the sum's constant is out of range"},
        {QStringLiteral("P1 - P2 >= 0"), "1:6: expected a number after '-'"},
        {QStringLiteral("bound(P1,)"), "1:10: expected a place after ','"},
        {QStringLiteral("AG (P1 <= 1)\n  and"), "2:6: expected a formula after 'and'"},
        {QStringLiteral("(").repeated(100000), "1:2001: parentheses nest deeper than 2000 levels"},
        {QStringLiteral("not ").repeated(100000) + QStringLiteral("true"),
         "1:8001: the formula nests deeper than 2000 levels"},
        // Each two-letter form is two levels.
        {QStringLiteral("AG ").repeated(1000) + QStringLiteral("true"),
         "1:1: the formula nests deeper than 2000 levels"},
    };
    for (const auto& c : cases) {
        QString error;
        // Expectations rather than assertions, so one wrong message does not hide the remaining
        // cases.
        EXPECT_FALSE(Parse(c.text, &error)) << c.error;
        EXPECT_EQ(error.toStdString(), c.error);
    }
}

TEST(FormulaTextTest, ReadsAndPrintsUpToTheNestingLimit)
{
    // Alternating and/or under negations: every level prints with parentheses.
    CKFormula deep = *Parse(QStringLiteral("P1 <= 1"));
    // Starts at depth 1 and adds one level in each of MaxDepth - 1 steps. Odd steps negate; even
    // ones alternate, 2 giving or, 4 and, 6 or again.
    for (int i = 1; i < CKFormula::MaxDepth; ++i) {
        if (i % 2 == 1)
            deep = CKFormula::Unary(Op::Not, std::move(deep));
        else
            deep =
                CKFormula::Nary(i % 4 == 0 ? Op::And : Op::Or, {std::move(deep), CKFormula::MakeDeadlock()});
    }
    ASSERT_EQ(deep.Depth(), CKFormula::MaxDepth);
    QString error;
    const std::optional<CKFormula> again = Parse(Print(deep), &error);
    ASSERT_TRUE(again) << error.toStdString();
    EXPECT_TRUE(*again == deep);
    // Parentheses have a count of their own, apart from formula depth: 2000 pairs round a single
    // leaf still parse, while the error table shows the 2001st opening one refused.
    EXPECT_TRUE(Parse(QStringLiteral("(").repeated(2000) + QStringLiteral("true") +
                      QStringLiteral(")").repeated(2000)));
    // One level past the limit Print gives an empty string instead of text that could not be read
    // back. deep is moved from here, so this must stay its last use.
    EXPECT_EQ(Print(CKFormula::Unary(Op::Not, std::move(deep))), QString());
}

TEST(FormulaTextTest, ContestFormulasPassThroughTextAndXmlUnchanged)
{
    const char* instances[] = {"AirplaneLD-PT-0010", "Peterson-PT-3", "TokenRing-PT-005"};
    const char* files[] = {
        "ReachabilityCardinality", "ReachabilityFireability", "CTLCardinality", "CTLFireability",
        "LTLCardinality",          "LTLFireability",          "UpperBounds"};
    // Counts the files checked, so the end of the test can tell a pass from having had nothing to
    // read.
    int read = 0;
    for (const char* name : instances) {
        // The unpacked folder belongs to this object and is deleted with it, so its files have to
        // be read within this turn of the loop. An instance that could not be unpacked is passed
        // over.
        const FormulaContestInstance instance(QString::fromLatin1(name));
        if (!instance.Unpacked())
            continue;
        const CKFormulaNames names = instance.Names();
        for (const char* file : files) {
            std::vector<CKProperty> properties;
            QString error;
            ASSERT_TRUE(CKFormulaXml::ReadFile(
                instance.File(QString::fromLatin1(file) + QStringLiteral(".xml")), names, properties, &error))
                << error.toStdString();
            for (const CKProperty& property : properties) {
                // XML -> formula -> text -> formula.
                const QString text = CKFormulaText::Print(property.formula, names);
                const std::optional<CKFormula> parsed = CKFormulaText::Parse(text, names, &error);
                ASSERT_TRUE(parsed) << property.id << ": " << error.toStdString();
                EXPECT_TRUE(*parsed == property.formula) << property.id;
                // text -> XML -> text.
                QByteArray xml;
                std::vector<CKProperty> back;
                // The && keeps Read from running on XML that Write failed to produce. One property
                // is written, so its counterpart is expected at index 0.
                ASSERT_TRUE(CKFormulaXml::Write({{property.id, *parsed}}, names, xml, &error) &&
                            CKFormulaXml::Read(xml, names, back, &error))
                    << property.id << ": " << error.toStdString();
                // at(0) throws on an empty result, which fails the test instead of reading past
                // the end.
                EXPECT_EQ(CKFormulaText::Print(back.at(0).formula, names), text) << property.id;
            }
            ++read;
        }
    }
    // One unpacked instance is enough for the test to count as run; it is skipped only when all
    // three are absent.
    if (read == 0)
        GTEST_SKIP() << "no contest instances in " << FormulaContestInstance::Folder().toStdString();
}
