// The contest's property files: reading every element into formulas bound to a net, the
// contest's own files, and the refusal of broken and hostile input.
#include "FormulaContestInstance.h"
#include "analysis/CKAnalysisNet.h"
#include "analysis/formula/CKFormulaNames.h"
#include "analysis/formula/CKFormulaXml.h"

#include <QTemporaryFile>
#include <algorithm>
#include <gtest/gtest.h>
#include <set>

namespace {

using Op = CKFormula::Op;

// All tests resolve names against this one list, and the indices in the expected formulas are
// positions in it: P1 is place 0, P2 is 1, P3 is 2, T1 is transition 0 and T2 is 1. Reordering the
// names changes what those numbers mean.
const CKFormulaNames& Names()
{
    // Twin stands for two places, 3 and 4, so looking it up by name is ambiguous; the "shared
    // name" case depends on that.
    static const CKFormulaNames names({QStringLiteral("P1"), QStringLiteral("P2"), QStringLiteral("P3"),
                                       QStringLiteral("Twin"), QStringLiteral("Twin")},
                                      {QStringLiteral("T1"), QStringLiteral("T2")});
    return names;
}

QByteArray PropertySet(const QByteArray& formulas)
{
    return "<?xml version=\"1.0\"?>\n<property-set xmlns=\"http://mcc.lip6.fr/\">\n" + formulas +
           "</property-set>\n";
}

// Both arguments go in unescaped, which lets a test pass an entity reference as the id or
// unbalanced tags as the formula.
QByteArray Property(const QByteArray& id, const QByteArray& formula)
{
    return "<property><id>" + id + "</id><description>d</description><formula>" + formula +
           "</formula></property>\n";
}

// All at the top and no quantifier below it.
bool IsLtl(const CKFormula& formula)
{
    // A lambda has no name for itself inside its own body, so it gets itself as the second
    // argument to recurse. A leaf has no children, and all_of over an empty range is true, which
    // ends the recursion.
    const auto noQuantifier = [](const CKFormula& f, auto& self) -> bool {
        return !f.IsQuantifier() && std::all_of(f.children.begin(), f.children.end(),
                                                [&](const CKFormula& c) { return self(c, self); });
    };
    // The operator is tested first, so front() is reached only for All, which has an operand; on a
    // leaf it would read from an empty vector.
    return formula.op == Op::All && noQuantifier(formula.children.front(), noQuantifier);
}

// Writes the properties and reads them back.
bool ReadBack(const std::vector<CKProperty>& properties, std::vector<CKProperty>& back,
              QString* error = nullptr)
{
    QByteArray xml;
    // A failed write skips the read, so back stays as the caller passed it and the error is the
    // writer's.
    return CKFormulaXml::Write(properties, Names(), xml, error) &&
           CKFormulaXml::Read(xml, Names(), back, error);
}

// The list may repeat a place, and each mention counts: {0, 1, 0} is twice the tokens of place 0
// plus those of place 1.
CKIntExpr Places(std::vector<int> places)
{
    return CKIntExpr{std::move(places), 0};
}
CKIntExpr Number(int64_t value)
{
    return CKIntExpr{{}, value};
}

} // namespace

TEST(FormulaXmlTest, ReadsEveryElementOfTheLanguage)
{
    // Besides the plain elements, the input holds forms that need care: a place listed twice, a
    // disjunction of a single operand, a place name with blanks around it, a negative constant and
    // an is-fireable without transitions.
    const QByteArray xml = PropertySet(
        Property(
            "reach",
            "<exists-path><finally><conjunction>"
            "<integer-le><tokens-count><place>P1</place><place>P2</place><place>P1</place></tokens-count>"
            "<integer-constant>3</integer-constant></integer-le>"
            "<negation><is-fireable><transition>T1</transition><transition>T2</transition></is-fireable></"
            "negation>"
            "<disjunction><deadlock/></disjunction>"
            "</conjunction></finally></exists-path>") +
        Property("ctl", "<all-paths><until><before><true/></before><reach><disjunction><false/>"
                        "<all-paths><next><integer-le><integer-constant>-2</integer-constant><tokens-count>"
                        "<place> P3 </place></tokens-count></integer-le></next></all-paths>"
                        "</disjunction></reach></until></all-paths>") +
        Property("ltl", "<all-paths><globally><finally><is-fireable/></finally></globally></all-paths>") +
        Property("bound", "<place-bound><place>P2</place><place>P3</place></place-bound>"));
    std::vector<CKProperty> properties;
    QString error;
    ASSERT_TRUE(CKFormulaXml::Read(xml, Names(), properties, &error)) << error.toStdString();
    ASSERT_EQ(properties.size(), 4u);

    // The disjunction around the deadlock leaves no node: with one operand it reads as that
    // operand. The repeated P1 stays in the sum as {0, 1, 0}.
    const CKFormula reach = CKFormula::Unary(
        Op::Exists,
        CKFormula::Unary(Op::Finally,
                         CKFormula::Nary(Op::And, {CKFormula::MakeCompare(Places({0, 1, 0}),
                                                                          CKCompare::LessEqual, Number(3)),
                                                   CKFormula::Unary(Op::Not, CKFormula::MakeFireable({0, 1})),
                                                   CKFormula::MakeDeadlock()})));
    // The before and reach elements have no node of their own either; they only say which child of
    // the until comes first and which second. The name " P3 " resolves to place 2, so the blanks
    // are trimmed.
    const CKFormula ctl = CKFormula::Unary(
        Op::All,
        CKFormula::Nary(
            Op::Until,
            {CKFormula::Constant(true),
             CKFormula::Nary(
                 Op::Or,
                 {CKFormula::Constant(false),
                  CKFormula::Unary(Op::All, CKFormula::Unary(Op::Next, CKFormula::MakeCompare(
                                                                           Number(-2), CKCompare::LessEqual,
                                                                           Places({2}))))})}));
    const CKFormula ltl = CKFormula::Unary(
        Op::All, CKFormula::Unary(Op::Globally, CKFormula::Unary(Op::Finally, CKFormula::MakeFireable({}))));
    const CKFormula bound = CKFormula::MakeBound({1, 2});
    // The pairs point at the formulas above, which must outlive this array.
    const std::pair<std::string, const CKFormula*> expected[] = {
        {"reach", &reach}, {"ctl", &ctl}, {"ltl", &ltl}, {"bound", &bound}};
    // The size was asserted to be 4 above, so the index stays within expected.
    for (size_t i = 0; i < properties.size(); ++i) {
        EXPECT_EQ(properties[i].id, expected[i].first);
        EXPECT_TRUE(properties[i].formula == *expected[i].second) << expected[i].first;
    }
    EXPECT_EQ(properties[0].formula.Classify(), CKFormula::Kind::Reachability);
    // The second quantifier, below the until, is what keeps this formula from being an LTL one,
    // which has a single All at the top.
    EXPECT_EQ(properties[1].formula.Classify(), CKFormula::Kind::Ctl);
    EXPECT_EQ(properties[2].formula.Classify(), CKFormula::Kind::Ltl);
    EXPECT_EQ(properties[3].formula.Classify(), CKFormula::Kind::Bound);

    // Writing what was read and reading it again must change nothing, even where the XML differs
    // from the input, as with the dropped disjunction.
    std::vector<CKProperty> again;
    ASSERT_TRUE(ReadBack(properties, again, &error)) << error.toStdString();
    EXPECT_TRUE(again == properties);
}

TEST(FormulaXmlTest, WritesComparisonsWithLessEqualAloneAndTheSameMeaning)
{
    // Every comparison of two sides from the list, each read back from its XML and evaluated on
    // every marking of three places with up to three tokens.
    const CKIntExpr sides[] = {
        Number(-1),     Number(2),         Places({0}),      CKIntExpr{{0}, 2}, CKIntExpr{{0, 1}, -1},
        Places({1, 2}), CKIntExpr{{1}, 1}, CKIntExpr{{2}, 5}};
    const CKCompare compares[] = {CKCompare::Less,     CKCompare::LessEqual,    CKCompare::Equal,
                                  CKCompare::NotEqual, CKCompare::GreaterEqual, CKCompare::Greater};
    // An empty net is enough: the formulas here are built from comparisons, and the token counts
    // come from the marking passed along with it.
    const CKAnalysisNet net;
    for (const CKIntExpr& left : sides)
        for (const CKIntExpr& right : sides)
            for (CKCompare compare : compares) {
                // Eight sides on the left, eight on the right and six operators give 384
                // comparisons.
                const CKFormula original = CKFormula::MakeCompare(left, compare, right);
                std::vector<CKProperty> back;
                QString error;
                // An example that is refused is P1 + 2 <= P3 + 5: the difference of 3 neither
                // cancels nor turns into a negation, and a side in XML is either a sum of places
                // or a constant, not both.
                if (!ReadBack({{"c", original}}, back, &error)) {
                    // Only places on both sides with constants too far apart cannot be written.
                    EXPECT_FALSE(left.places.empty() || right.places.empty()) << error.toStdString();
                    // The message must name the property, here 'c', as well as the reason.
                    EXPECT_TRUE(error.startsWith(
                        QLatin1String("property 'c': a comparison with places on both sides")))
                        << error.toStdString();
                    continue;
                }
                for (int m = 0; m < 64; ++m) {
                    // The digits of m in base 4 are the token counts, so 0 to 63 covers each
                    // marking once. For m = 27 they are 27 % 4 = 3, 6 % 4 = 2 and 27 / 16 = 1.
                    const int64_t marking[] = {m % 4, m / 4 % 4, m / 16};
                    // Meaning is compared rather than structure, since the comparison read back
                    // may be a negation or a conjunction.
                    EXPECT_EQ(back.at(0).formula.Holds(net, marking), original.Holds(net, marking));
                }
            }
    // Equal constants cancel; constants one apart become a negation.
    std::vector<CKProperty> back;
    // P1 + 1 <= P2 says P1 < P2, which is the negation of P2 <= P1. With one token in P1 and two
    // in P2, 2 <= 2 holds and 2 <= 1 does not, so both forms are true.
    ASSERT_TRUE(ReadBack(
        {{"a", CKFormula::MakeCompare(CKIntExpr{{0}, 1}, CKCompare::LessEqual, CKIntExpr{{1}, 0})}}, back));
    EXPECT_TRUE(
        back.at(0).formula ==
        CKFormula::Unary(Op::Not, CKFormula::MakeCompare(Places({1}), CKCompare::LessEqual, Places({0}))));
    // The constant moves across first, 5 - 2 = 3, and the equality then becomes two bounds that
    // meet at 3. As back still holds property 'a', the check of at(0) also shows that reading
    // replaces the earlier content.
    ASSERT_TRUE(
        ReadBack({{"b", CKFormula::MakeCompare(CKIntExpr{{0}, 2}, CKCompare::Equal, Number(5))}}, back));
    EXPECT_TRUE(
        back.at(0).formula ==
        CKFormula::Nary(Op::And, {CKFormula::MakeCompare(Places({0}), CKCompare::LessEqual, Number(3)),
                                  CKFormula::MakeCompare(Number(3), CKCompare::LessEqual, Places({0}))}));
}

TEST(FormulaXmlTest, RefusesToWriteWhatCannotBeReadBack)
{
    // The constant is one level and each negation adds another, so this formula has 2001 levels,
    // one more than allowed.
    CKFormula deep = CKFormula::Constant(true);
    for (int i = 0; i < CKFormula::MaxDepth; ++i)
        deep = CKFormula::Unary(Op::Not, std::move(deep));
    // The second case takes three negations off, leaving 1998 levels: allowed for a formula by
    // itself, but 2001 once the three enclosing elements are counted. Place 7 lies outside the
    // five names.
    const struct {
        const char* what;
        CKFormula formula;
        const char* error;
    } cases[] = {
        {"deep", deep, "property 'a': the formula nests deeper than 2000 levels"},
        // Property-set, property and formula take three levels above it.
        {"deep in XML", deep.children.front().children.front().children.front(),
         "the formula would nest deeper than 2000 levels in XML"},
        {"no such place", CKFormula::MakeBound({7}), "place 7 is not in the net"},
    };
    for (const auto& c : cases) {
        std::vector<CKProperty> back;
        QString error;
        EXPECT_FALSE(ReadBack({{"a", c.formula}}, back, &error)) << c.what;
        EXPECT_TRUE(error.contains(QLatin1String(c.error))) << c.what << ": " << error.toStdString();
    }
    // At the limit: three levels above, the comparison's three (integer-le, tokens-count, place).
    deep = CKFormula::MakeCompare(Places({0}), CKCompare::LessEqual, Number(1));
    // That makes 1994 negations, and with the six levels around them exactly 2000. The cases above
    // hold copies, so deep can be reused here.
    for (int i = 0; i < CKFormula::MaxDepth - 6; ++i)
        deep = CKFormula::Unary(Op::Not, std::move(deep));
    std::vector<CKProperty> back;
    EXPECT_TRUE(ReadBack({{"a", deep}}, back));
    EXPECT_TRUE(back.at(0).formula == deep);
}

TEST(FormulaXmlTest, RefusesBrokenAndHostileInputInOneLine)
{
    // The tags balance, so depth is the only ground for refusal. A reader that recursed once per
    // element without a limit could run out of stack here.
    const QByteArray deep =
        QByteArray("<negation>").repeated(100000) + "<true/>" + QByteArray("</negation>").repeated(100000);
    QByteArray attributes = "<property-set xmlns=\"http://mcc.lip6.fr/\"";
    for (int i = 0; i < 100000; ++i)
        attributes += " a" + QByteArray::number(i) + "=\"\"";
    attributes += "/>";
    const struct {
        const char* what;
        QByteArray xml;
        const char* error;
    } cases[] = {
        {"unknown place", PropertySet(Property("a", "<place-bound>\n<place>P9</place></place-bound>")),
         "line 4, column 8: no place named 'P9'"},
        {"unknown transition",
         PropertySet(Property("a", "<is-fireable><transition>P1</transition></is-fireable>")),
         "no transition named 'P1'"},
        {"shared name", PropertySet(Property("a", "<place-bound><place>Twin</place></place-bound>")),
         "several places are named 'Twin'"},
        {"entity declaration",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE property-set [<!ENTITY a \"aaaa\">]>\n" + PropertySet(""),
         "line 2, column 1: document type and entity declarations are not accepted"},
        {"entity reference", PropertySet(Property("&a;", "<true/>")), "line 3"},
        {"not well-formed", PropertySet(Property("a", "<negation><true/></conjunction>")), "line 3"},
        {"cut short", PropertySet(Property("a", "<true/>")).left(60), "Premature end of document"},
        {"deep nesting", PropertySet(Property("a", deep)), "elements nest deeper than 2000 levels"},
        {"many attributes", attributes, "line 1, column 1: an element has more than 64 attributes"},
        {"two operands", PropertySet(Property("a", "<negation><true/><false/></negation>")),
         "<negation> takes one operand, not 2"},
        {"one side",
         PropertySet(Property("a", "<integer-le><integer-constant>1</integer-constant></integer-le>")),
         "<integer-le> compares two values, found 1"},
        {"no number",
         PropertySet(Property("a", "<integer-le><integer-constant>1e3</integer-constant>"
                                   "<tokens-count/></integer-le>")),
         "'1e3' is not an integer"},
        {"text", PropertySet(Property("a", "<negation>yes<true/></negation>")),
         "unexpected text in <negation>"},
        {"misplaced", PropertySet(Property("a", "<tokens-count/>")),
         "expected a formula, found <tokens-count>"},
        {"unknown operator", PropertySet(Property("a", "<integer-sum/>")),
         "expected a formula, found <integer-sum>"},
        {"until", PropertySet(Property("a", "<until><before><true/></before></until>")),
         "<until> needs both <before> and <reach>"},
        {"root", "<pnml/>", "expected <property-set>, found <pnml>"},
        {"namespace", "<property-set xmlns=\"http://example.org/\"/>",
         "not in the namespace http://mcc.lip6.fr/"},
        {"no id", PropertySet("<property><formula><true/></formula></property>"), "a property has no <id>"},
        {"no formula", PropertySet("<property><id>a</id></property>"), "the property 'a' has no <formula>"},
        {"same id", PropertySet(Property("a", "<true/>") + Property("a", "<true/>")),
         "a second property with the id 'a'"},
        {"empty", "", "line 1, column 1"},
    };
    for (const auto& c : cases) {
        // Both are fresh for each case, so neither a message nor a property can carry over from
        // the case before.
        std::vector<CKProperty> properties;
        QString error;
        EXPECT_FALSE(CKFormulaXml::Read(c.xml, Names(), properties, &error)) << c.what;
        EXPECT_TRUE(error.contains(QLatin1String(c.error))) << c.what << ": " << error.toStdString();
        // The position is required also for errors of meaning, such as an absent id or a repeated
        // one, not just for malformed XML.
        EXPECT_TRUE(error.startsWith(QLatin1String("line "))) << c.what << ": " << error.toStdString();
        EXPECT_FALSE(error.contains(QLatin1Char('\n'))) << c.what;
        // A failure must not hand over part of the file: in "same id" the first property is valid,
        // yet nothing may be returned.
        EXPECT_TRUE(properties.empty()) << c.what;
    }
}

TEST(FormulaXmlTest, ReadsNestingUpToTheLimit)
{
    // property-set, property and formula take three levels, the atom one.
    const int negations = CKFormula::MaxDepth - 4;
    // With 1996 negations the count is 3 + 1996 + 1 = 2000.
    const QByteArray formula = QByteArray("<negation>").repeated(negations) + "<true/>" +
                               QByteArray("</negation>").repeated(negations);
    std::vector<CKProperty> properties;
    QString error;
    ASSERT_TRUE(CKFormulaXml::Read(PropertySet(Property("a", formula)), Names(), properties, &error))
        << error.toStdString();
    // Depth() counts the formula alone, 1997 levels, without the three elements around it.
    EXPECT_EQ(properties.at(0).formula.Depth(), negations + 1);
    EXPECT_EQ(properties.at(0).formula.Classify(), CKFormula::Kind::StatePredicate);

    // Every kind of operator in turn, to exactly the deepest file: three levels above the
    // formula, three for the comparison (integer-le, tokens-count, place), two for an until
    // (until, before), one for any other operator.
    CKFormula deep = CKFormula::MakeCompare(Places({0}), CKCompare::LessEqual, Number(1));
    static const Op ops[] = {Op::Not, Op::And, Op::Until, Op::Exists, Op::Or, Op::Globally};
    // One round of the six operators adds 7 levels. From 6, 284 rounds reach 1994, and the next
    // Not, And, Until, Exists and Or add 6 more, to exactly 2000; the Globally after them would
    // make 2001 and ends the loop. With another limit or order, an until could step over the last
    // level and leave the file one short.
    for (int i = 0, levels = 6;; ++i) {
        const Op op = ops[i % 6];
        levels += op == Op::Until ? 2 : 1;
        // The check comes before the wrapping, so the operator that would pass the limit is not
        // added.
        if (levels > CKFormula::MaxDepth)
            break;
        // The second operand is needed for the comparison below: an And or Or of one operand would
        // read back as the operand alone. The deadlock is shallower than deep, so it does not
        // affect the depth.
        if (op == Op::And || op == Op::Or || op == Op::Until)
            deep = CKFormula::Nary(op, {std::move(deep), CKFormula::MakeDeadlock()});
        else
            deep = CKFormula::Unary(op, std::move(deep));
    }
    const std::vector<CKProperty> written{{"a", deep}};
    ASSERT_TRUE(ReadBack(written, properties, &error)) << error.toStdString();
    // The vector still held the property from the first half, so equality also requires that
    // reading replaced it.
    EXPECT_TRUE(properties == written);
}

TEST(FormulaXmlTest, ChecksTheFileBeforeReadingIt)
{
    std::vector<CKProperty> properties;
    QString error;
    // A file that cannot be opened must give false and some message; its wording is left open.
    EXPECT_FALSE(
        CKFormulaXml::ReadFile(QStringLiteral("/nonexistent/formulas.xml"), Names(), properties, &error));
    EXPECT_FALSE(error.isEmpty());

    // A sparse file one byte past the limit: refused by its size, without reading it.
    QTemporaryFile large;
    // QTemporaryFile gets its name when it is opened, so fileName() is of use only after this.
    ASSERT_TRUE(large.open());
    ASSERT_TRUE(large.resize(CKFormulaXml::MaxFileBytes + 1));
    EXPECT_FALSE(CKFormulaXml::ReadFile(large.fileName(), Names(), properties, &error));
    // The whole message is compared: no position stands in front of it, as no XML has been parsed.
    EXPECT_EQ(error, QStringLiteral("the file is larger than 64 MB"));

    QTemporaryFile small;
    ASSERT_TRUE(small.open());
    small.write(PropertySet(Property("a", "<true/>")));
    // Closing flushes the buffered bytes, without which the reader could find an empty file. The
    // file itself stays until the object is destroyed.
    small.close();
    EXPECT_TRUE(CKFormulaXml::ReadFile(small.fileName(), Names(), properties, &error)) << error.toStdString();
    EXPECT_EQ(properties.size(), 1u);
}

TEST(FormulaXmlTest, ReadsTheContestFiles)
{
    // A few families: fireability over many transitions, long sums of places, a file above a
    // megabyte.
    const char* instances[] = {"AirplaneLD-PT-0010", "Peterson-PT-3", "SafeBus-PT-06", "TokenRing-PT-005"};
    // Classify() names the narrowest kind: a CTL formula may be a reachability one, an LTL
    // formula such as A G p or A X p a CTL one.
    using Kind = CKFormula::Kind;
    const std::set<Kind> reachability{Kind::Reachability};
    const std::set<Kind> ctl{Kind::Ctl, Kind::Reachability};
    const std::set<Kind> ltl{Kind::Ltl, Kind::Ctl, Kind::Reachability};
    const std::set<Kind> bound{Kind::Bound};
    // The table points at the sets above, and the check for LTL further down compares these
    // addresses. A copy of the set with equal content would not be recognised there.
    const std::pair<const char*, const std::set<Kind>*> files[] = {
        {"ReachabilityCardinality", &reachability},
        {"ReachabilityFireability", &reachability},
        {"CTLCardinality", &ctl},
        {"CTLFireability", &ctl},
        {"LTLCardinality", &ltl},
        {"LTLFireability", &ltl},
        {"UpperBounds", &bound},
    };
    int read = 0;
    for (const char* name : instances) {
        const FormulaContestInstance instance(QString::fromLatin1(name));
        // An instance that is not unpacked is passed over, but once it is, each of the seven files
        // must be readable.
        if (!instance.Unpacked())
            continue;
        const CKFormulaNames names = instance.Names();
        for (const auto& [file, kinds] : files) {
            std::vector<CKProperty> properties;
            QString error;
            const QString path = instance.File(QString::fromLatin1(file) + QStringLiteral(".xml"));
            // A failure here ends the whole test, not just this file.
            ASSERT_TRUE(CKFormulaXml::ReadFile(path, names, properties, &error))
                << name << " " << file << ": " << error.toStdString();
            EXPECT_EQ(properties.size(), 16u) << name << " " << file;
            QByteArray xml;
            std::vector<CKProperty> again;
            // The chain stops at the first step that fails. If only the last comparison fails, the
            // error printed is empty.
            EXPECT_TRUE(CKFormulaXml::Write(properties, names, xml, &error) &&
                        CKFormulaXml::Read(xml, names, again, &error) && again == properties)
                << name << " " << file << ": " << error.toStdString();
            for (const CKProperty& property : properties) {
                // Searching backwards from position 0 can match only at the start, so this is a
                // prefix test: 0 on a match, npos otherwise. For Peterson-PT-3 and CTLFireability
                // the id must begin with "Peterson-PT-3-CTLFireability-".
                EXPECT_EQ(property.id.rfind(std::string(name) + "-" + file + "-", 0), 0u) << property.id;
                EXPECT_TRUE(kinds->contains(property.formula.Classify())) << property.id;
                // The kind alone cannot show the LTL form, since the set also admits CTL and
                // reachability formulas, so the structure is checked as well.
                if (kinds == &ltl) {
                    EXPECT_TRUE(IsLtl(property.formula)) << property.id;
                }
            }
            ++read;
        }
    }
    // Without any instance the loops check nothing, and the test is reported as skipped instead of
    // passed. A single unpacked instance is enough to count as a run.
    if (read == 0)
        GTEST_SKIP() << "no contest instances in " << FormulaContestInstance::Folder().toStdString();
}
