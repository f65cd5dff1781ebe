// Import of PNML place/transition nets: what a foreign file becomes, what is refused, and what is
// reported as dropped.
#include "document/CTessellorDoc.h"
#include "interchange/CKPnmlImport.h"
#include "model/CKConnector.h"
#include "model/CKLabel.h"
#include "model/CKPosition.h"
#include "model/CKTransition.h"

#include <QFile>
#include <gtest/gtest.h>

#include <climits>

namespace {

// The directory macro has to expand to a quoted string literal, because it is joined to "/" at
// compile time. A build that defines it without quotes does not compile.
QString DataPath(const char* name) { return QStringLiteral(TESSELLOR_PNML_DATA "/") + QLatin1String(name); }

// Collects by dynamic_cast, so asking for a base class also returns the derived objects:
// All<CKNetMember> gives places and transitions together, which Named relies on. The result keeps
// the order of the document's list and holds plain pointers to objects that stay in the document,
// so it goes stale once an import replaces the contents.
template <typename T> std::vector<T*> All(const CTessellorDoc& doc)
{
    std::vector<T*> out;
    for (CKDrawObject* object : doc.GetObjectList())
        if (auto* typed = dynamic_cast<T*>(object))
            out.push_back(typed);
    return out;
}

// Places and transitions share this one lookup, and the comparison is exact, including case. If
// two members carry the same name, the first in the document's list is returned; without a match
// the result is nullptr.
CKNetMember* Named(const CTessellorDoc& doc, const QString& name)
{
    for (CKNetMember* member : All<CKNetMember>(doc))
        if (member->m_name == name)
            return member;
    return nullptr;
}

// Direction counts: Ready to consume and consume to Ready are two different arcs here. The ends
// are matched by the names shown in the document, not by the ids in the file, so an arc whose node
// was named by its id is found under that id. An arc without a source or target is passed over
// before any name is read. Of several parallel arcs the first is returned.
CKConnector* ArcBetween(const CTessellorDoc& doc, const QString& from, const QString& to)
{
    for (CKConnector* arc : All<CKConnector>(doc))
        if (arc->m_source && arc->m_target && arc->m_source->m_name == from && arc->m_target->m_name == to)
            return arc;
    return nullptr;
}

// A minimal P/T net file around the given page content.
QByteArray Net(const QByteArray& content, const QByteArray& type = "http://www.pnml.org/version-2009/grammar/ptnet")
{
    return "<?xml version=\"1.0\"?>\n<pnml xmlns=\"http://www.pnml.org/version-2009/grammar/pnml\">"
           "<net id=\"n\" type=\"" + type + "\"><page id=\"pg\">" + content + "</page></net></pnml>";
}

// The place gets no name element, so after the import it can be looked up by its id. The id goes
// into the markup unescaped and must therefore be plain text.
QByteArray PlaceAt(const char* id, int x, int y)
{
    return QStringLiteral("<place id=\"%1\"><graphics><position x=\"%2\" y=\"%3\"/></graphics></place>")
        .arg(QLatin1String(id)).arg(x).arg(y).toUtf8();
}

} // namespace

TEST(PnmlImport, FlattensPagesMergesReferencesAndKeepsNamesMarkingsAndPositions)
{
    CTessellorDoc doc;
    QStringList warnings;
    QString error;
    // A failed import ends the test here, since everything below reads the filled document; the
    // importer's own message is printed as the reason.
    ASSERT_TRUE(CKPnmlImport::FromFile(DataPath("pages.pnml"), doc, warnings, error)) << error.toStdString();

    EXPECT_EQ(All<CKPosition>(doc).size(), 3u); // the reference place is no place of its own
    EXPECT_EQ(All<CKTransition>(doc).size(), 2u);
    // The six arcs are the ones looked up by their ends further down: Buffer to consume, Produce
    // to Buffer, Stop to consume, Ready to consume, consume to Ready, and Ready to Produce.
    EXPECT_EQ(All<CKConnector>(doc).size(), 6u);

    auto* ready = dynamic_cast<CKPosition*>(Named(doc, QStringLiteral("Ready")));
    ASSERT_NE(ready, nullptr);
    // The marking has to arrive in both fields, the initial count and the current one. Setting one
    // alone would leave the place showing a state other than its starting state.
    EXPECT_EQ(ready->m_initialTokens, 2);
    EXPECT_EQ(ready->m_tokens, 2);
    EXPECT_EQ(ready->m_capacity, INT_MAX);
    EXPECT_EQ(ready->m_center, Point(100, 100));
    // The name label follows the file's offset; the capacity label is there but hidden.
    ASSERT_NE(ready->m_labels[0], nullptr);
    // With the centre at (100, 100), the label's corner at (80, 70) lies -20 in x and -30 in y
    // from it. The check is on the corner of the label's rectangle, not on its middle.
    EXPECT_EQ(Point(ready->m_labels[0]->m_rect.x, ready->m_labels[0]->m_rect.y), Point(80, 70));
    EXPECT_TRUE(ready->m_labels[0]->m_visible);
    ASSERT_NE(ready->m_labels[1], nullptr);
    EXPECT_FALSE(ready->m_labels[1]->m_visible);

    // A node without a name is named by its id.
    ASSERT_NE(Named(doc, QStringLiteral("consume")), nullptr);
    EXPECT_EQ(Named(doc, QStringLiteral("consume"))->m_center, Point(300, 200));

    // The arc from the reference place starts at the place it refers to.
    CKConnector* fromBuffer = ArcBetween(doc, QStringLiteral("Buffer"), QStringLiteral("consume"));
    ASSERT_NE(fromBuffer, nullptr);
    EXPECT_EQ(fromBuffer->m_weight, 2);

    CKConnector* produced = ArcBetween(doc, QStringLiteral("Produce"), QStringLiteral("Buffer"));
    ASSERT_NE(produced, nullptr);
    EXPECT_EQ(produced->m_weight, 3);
    // Three points are the start, one bend taken from the file, and the end. The size is asserted
    // because index 1 is read next, which would be out of bounds on an empty list.
    ASSERT_EQ(produced->m_points.size(), 3u);
    EXPECT_EQ(produced->m_points[1], Point(250, 60));
    // Ends sit on the members' outlines, not at their centres.
    EXPECT_NE(produced->m_points.front(), Point(200, 100));
    EXPECT_NE(produced->m_points.back(), Point(300, 100));

    struct KindCase { const char* from; const char* to; int kind; };
    // Ready and consume are joined in both directions with different kinds, Test one way and
    // Normal the other. An import that mixed up the two directions, or gave both arcs one kind,
    // would fail here.
    for (const KindCase& c : {KindCase{"Stop", "consume", CKConnector::Inhibitor}, KindCase{"Ready", "consume", CKConnector::Test},
                              KindCase{"consume", "Ready", CKConnector::Normal}, KindCase{"Ready", "Produce", CKConnector::Normal}}) {
        CKConnector* arc = ArcBetween(doc, QLatin1String(c.from), QLatin1String(c.to));
        ASSERT_NE(arc, nullptr) << c.from << " -> " << c.to;
        EXPECT_EQ(arc->m_kind, c.kind) << c.from << " -> " << c.to;
    }

    // Labels come before their owner in the drawing order, each owner with its own two.
    for (CKNetMember* member : All<CKNetMember>(doc)) {
        // Both iterators come from the same document list, so the distance from label to owner is
        // positive exactly when the label stands earlier in it.
        auto owner = doc.PositionOf(member);
        for (CKLabel* label : member->m_labels) {
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->m_owner, member);
            EXPECT_TRUE(std::distance(doc.PositionOf(label), owner) > 0);
        }
    }
    EXPECT_EQ(doc.Settings().placeCounter, 0); // no imported name looks like a default name
}

TEST(PnmlImport, ReportsEachKindOfDroppedDataOnOneLine)
{
    CTessellorDoc doc;
    QStringList warnings;
    QString error;
    ASSERT_TRUE(CKPnmlImport::FromFile(DataPath("pages.pnml"), doc, warnings, error));
    // Joining the warnings lets one search cover them all, whichever entry holds the text and in
    // whatever order they were added.
    const QString all = warnings.join(QLatin1Char('\n'));
    for (const char* expected : {"<capacity> in places", "<dimension> in graphics of places",
                                 "tool-specific data of \"Modeller\" in transitions", "reference node"})
        EXPECT_TRUE(all.contains(QLatin1String(expected))) << expected << "\n" << all.toStdString();
    // The arc's foreign element named its kind, so it is not reported as dropped; the net's name
    // titles the document.
    EXPECT_FALSE(all.contains(QLatin1String("in arcs")));
    // This looks for the bare word in all the warnings together. Any new warning that this data
    // file triggers and that contains "name", even inside a longer word, makes the check fail.
    EXPECT_FALSE(all.contains(QLatin1String("name")));
    // Checked entry by entry, because the joined text above contains line breaks of its own and
    // could not show one inside a single warning.
    for (const QString& line : warnings)
        EXPECT_FALSE(line.contains(QLatin1Char('\n')));
}

TEST(PnmlImport, TitleIsTheNetsNameOrTheContestFoldersOrTheFilesBaseName)
{
    CTessellorDoc doc;
    QStringList warnings;
    QString error;
    QString netName;
    CKPnmlImport::Options options;
    // The net's name comes back through this pointer, so the string it points to has to outlive
    // the call.
    options.netName = &netName;
    ASSERT_TRUE(CKPnmlImport::FromFile(DataPath("pages.pnml"), doc, warnings, error, options));
    EXPECT_EQ(netName, "Producer and consumer");

    struct Case {
        const char* path;
        const char* netName;
        const char* title;
    };
    // The net's name wins if anything is left of it after white space is collapsed: "  two\nlines
    // " becomes "two lines", while "   " counts as no name. Without a name, a file called
    // model.pnml in any case takes its folder's name, and other files take their own name without
    // the last extension, so ring.v2.pnml gives "ring.v2".
    const Case cases[] = {
        {"/mcc/Philosophers-PT-000005/model.pnml", "Philosophers-PT-000005", "Philosophers-PT-000005"},
        {"/mcc/Philosophers-PT-000005/model.pnml", "", "Philosophers-PT-000005"},
        {"/mcc/Philosophers-PT-000005/MODEL.PNML", "", "Philosophers-PT-000005"},
        {"/mcc/Philosophers-PT-000005/model.pnml", "  two\nlines  ", "two lines"},
        {"/nets/ring.pnml", "", "ring"},
        {"/nets/ring.v2.pnml", "   ", "ring.v2"},
        {"/nets/ring.pnml", "Token ring", "Token ring"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CKPnmlImport::Title(QLatin1String(c.path), QLatin1String(c.netName)), QLatin1String(c.title))
            << c.path << " " << c.netName;
}

TEST(PnmlImport, RefusesWhatCannotBeMeantWithOneLineNamingTheCause)
{
    // The cause is a part of the expected message, not the whole of it, so the rest of the wording
    // may change without touching the table. The first field only labels a failure.
    struct Case {
        const char* what;
        QByteArray file;
        const char* cause;
    };
    // The arcs in the table refer to the ids p and t. Changing an id here would make those arcs
    // end at unknown nodes, and the cases would be refused for a different cause than the one they
    // test.
    const QByteArray place = "<place id=\"p\"/>";
    const QByteArray transition = "<transition id=\"t\"/>";
    // The number cases sit just past a limit: 2147483648 is one above the largest int, -2147483649
    // one below the smallest, and 4294967296 one more than the distance between those two ends,
    // which is the farthest a name offset may reach. The nets of a foreign type are empty, so
    // their type alone causes the refusal. The two cases with Tessellor's own tool-specific data
    // show that its values are checked against the model's limits too, not taken over as they
    // stand.
    const Case cases[] = {
        {"malformed XML", "<pnml><net id=\"n\" type=\"x\"></pnml>", "line"},
        {"symmetric net", Net("", "http://www.pnml.org/version-2009/grammar/symmetricnet"), "symmetric net"},
        {"high-level net", Net("", "http://www.pnml.org/version-2009/grammar/highlevelnet"), "high-level"},
        {"other type", Net("", "urn:timed-arc-net"), "urn:timed-arc-net"},
        {"unknown arc end", Net(place + "<arc id=\"a\" source=\"p\" target=\"nowhere\"/>"), "\"nowhere\""},
        {"duplicate id", Net(place + "<transition id=\"p\"/>"), "duplicate id \"p\" (first used at line 2)"},
        {"two places", Net(place + "<place id=\"q\"/><arc id=\"a\" source=\"p\" target=\"q\"/>"), "joins two places"},
        {"two transitions", Net(transition + "<transition id=\"u\"/><arc id=\"a\" source=\"t\" target=\"u\"/>"),
         "joins two transitions"},
        {"negative marking", Net("<place id=\"p\"><initialMarking><text>-1</text></initialMarking></place>"), "negative"},
        {"fractional marking", Net("<place id=\"p\"><initialMarking><text>1.5</text></initialMarking></place>"),
         "not an integer"},
        {"fractional inscription",
         Net(place + transition + "<arc id=\"a\" source=\"p\" target=\"t\"><inscription><text>2.5</text></inscription></arc>"),
         "not an integer"},
        {"negative inscription",
         Net(place + transition + "<arc id=\"a\" source=\"p\" target=\"t\"><inscription><text>-2</text></inscription></arc>"),
         "negative"},
        {"marking beyond int", Net("<place id=\"p\"><initialMarking><text>2147483648</text></initialMarking></place>"),
         "beyond the int range"},
        {"position beyond int", Net("<place id=\"p\"><graphics><position x=\"1e12\" y=\"0\"/></graphics></place>"),
         "beyond the int range"},
        {"position below int", Net("<place id=\"p\"><graphics><position x=\"0\" y=\"-2147483649\"/></graphics></place>"),
         "the y coordinate \"-2147483649\", beyond the int range"},
        {"name offset beyond reach",
         Net("<place id=\"p\"><name><text>P</text><graphics><offset x=\"4294967296\" y=\"0\"/></graphics></name></place>"),
         "beyond the reach of the int range"},
        {"repeated marking",
         Net("<place id=\"p\"><initialMarking><text>1</text></initialMarking><initialMarking><text>2</text>"
             "</initialMarking></place>"),
         "line 2: place \"p\" has more than one <initialMarking>"},
        {"repeated inscription",
         Net(place + transition + "<arc id=\"a\" source=\"p\" target=\"t\"><inscription><text>2</text></inscription>"
                                  "<graphics/><inscription><text>3</text></inscription></arc>"),
         "arc \"a\" has more than one <inscription>"},
        {"reference to a transition", Net(transition + "<referencePlace id=\"r\" ref=\"t\"/>"), "refers to transition"},
        {"reference cycle", Net("<referencePlace id=\"r\" ref=\"s\"/><referencePlace id=\"s\" ref=\"r\"/>"), "cycle"},
        {"entity declarations",
         "<?xml version=\"1.0\"?><!DOCTYPE pnml [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;\">]>"
         "<pnml><net id=\"n\" type=\"http://www.pnml.org/version-2009/grammar/ptnet\"><page id=\"p\"><place id=\"x\">"
         "<name><text>&b;</text></name></place></page></net></pnml>",
         "entities"},
        {"external entity",
         "<?xml version=\"1.0\"?><!DOCTYPE pnml [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><pnml>&x;</pnml>", "entities"},
        {"own data with negative tokens",
         Net("<place id=\"p\"><name><text>P</text></name><toolspecific tool=\"Tessellor\" version=\"0.1.0\">"
             "<node size=\"25\" tokens=\"-5\" capacity=\"10\" counter=\"0\"/></toolspecific></place>"),
         "place \"P\" has -5 tokens, the least allowed is 0"},
        {"own data with capacity 0",
         Net("<place id=\"p\"><name><text>P</text></name><toolspecific tool=\"Tessellor\" version=\"0.1.0\">"
             "<node size=\"25\" tokens=\"0\" capacity=\"0\" counter=\"0\"/></toolspecific></place>"),
         "has capacity 0"},
        {"no net", "<pnml/>", "no net"},
        {"other root", "<net/>", "root element"},
    };
    for (const Case& c : cases) {
        CTessellorDoc doc;
        // Emptying the document first makes the later count of one exact, whatever a new document
        // may start with.
        doc.DeleteContents();
        // The pointer is kept so that the check after the import can tell this very object from an
        // equal one created anew.
        auto* kept = new CKPosition;
        doc.AddObjects({kept});
        QStringList warnings;
        QString error;
        EXPECT_FALSE(CKPnmlImport::FromBytes(c.file, doc, warnings, error)) << c.what;
        EXPECT_TRUE(error.contains(QLatin1String(c.cause))) << c.what << ": " << error.toStdString();
        EXPECT_FALSE(error.contains(QLatin1Char('\n'))) << c.what;
        // A refused file leaves the document as it was.
        ASSERT_EQ(doc.GetObjectList().size(), 1u) << c.what;
        // Reading the front needs a list that is not empty, which the size assertion before it
        // ensures.
        EXPECT_EQ(doc.GetObjectList().front(), kept) << c.what;
    }
}

// These values are the last ones accepted, one step inside those refused in the test above. The
// offset 4294967295 is 2147483647 - (-2147483648): added to Low's x of -2147483648 it gives
// 2147483647, and its negative takes Low's y from 2147483647 to -2147483648. High makes the same
// journey in the opposite direction. A sum or difference of this size does not fit into a 32-bit
// int on the way.
TEST(PnmlImport, CoordinatesAtTheEndsOfTheIntRangeAreAccepted)
{
    // Positions as far as an int goes, name offsets as far as the difference of two of them.
    const QByteArray file = Net(
        "<place id=\"low\"><name><text>Low</text><graphics><offset x=\"4294967295\" y=\"-4294967295\"/></graphics>"
        "</name><graphics><position x=\"-2147483648\" y=\"2147483647\"/></graphics></place>"
        "<place id=\"high\"><name><text>High</text><graphics><offset x=\"-4294967295\" y=\"4294967295\"/></graphics>"
        "</name><graphics><position x=\"2147483647.4\" y=\"-2147483648.4\"/></graphics></place>"
        "<transition id=\"t\"><graphics><position x=\"0\" y=\"0\"/></graphics></transition>"
        "<arc id=\"a\" source=\"low\" target=\"t\"><graphics><position x=\"-2147483648\" y=\"-2147483648\"/>"
        "</graphics></arc>");
    CTessellorDoc doc;
    QStringList warnings;
    QString error;
    // High's position of 2147483647.4 lies past the int range as a decimal number but inside it
    // once brought to a whole number. Comparing the raw value with the limit would refuse this
    // file.
    ASSERT_TRUE(CKPnmlImport::FromBytes(file, doc, warnings, error)) << error.toStdString();
    // Only the presence of the nodes and the arc is checked, not their coordinates, because the
    // new layout replaces the positions given in the file.
    EXPECT_NE(Named(doc, "Low"), nullptr);
    EXPECT_NE(Named(doc, "High"), nullptr);
    EXPECT_NE(ArcBetween(doc, "Low", "t"), nullptr);
    // Nets that reach so far are laid out anew, and say so.
    EXPECT_TRUE(warnings.join('|').contains("reach further than")) << warnings.join('|').toStdString();
}

// Besides the missing page, this file has no namespace, and its type is the plain text "P/T net"
// instead of an address. The importer must therefore not insist on any of the three.
TEST(PnmlImport, AcceptsOlderPlaceTransitionTypesAndNetsWithoutPages)
{
    // The layout of older tools: objects straight in the net, names and markings as <value>.
    const QByteArray file =
        "<pnml><net id=\"Net-One\" type=\"P/T net\">"
        "<place id=\"P0\"><graphics><position x=\"10\" y=\"10\"/></graphics><name><value>Start</value></name>"
        "<initialMarking><value>4</value></initialMarking></place>"
        "<transition id=\"T0\"><graphics><position x=\"110\" y=\"10\"/></graphics></transition>"
        "<arc id=\"A\" source=\"P0\" target=\"T0\"><inscription><value>1</value></inscription></arc>"
        "</net></pnml>";
    CTessellorDoc doc;
    QStringList warnings;
    QString error;
    ASSERT_TRUE(CKPnmlImport::FromBytes(file, doc, warnings, error)) << error.toStdString();
    auto* start = dynamic_cast<CKPosition*>(Named(doc, QStringLiteral("Start")));
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->m_initialTokens, 4);
    // The transition has no name element and is found by its id T0, while the place is found by
    // its name and not by its id P0.
    EXPECT_NE(ArcBetween(doc, QStringLiteral("Start"), QStringLiteral("T0")), nullptr);
}

TEST(PnmlImport, ArcTypesOnTheArcAreRecognisedAndUnknownOrContradictingOnesGiveNormalArcs)
{
    // Two separate pairs of nodes give each arc its own ends, so the unknown kind and the
    // contradiction are tested independently in one file.
    const QByteArray nodes = "<place id=\"p\"/><transition id=\"t\"/><place id=\"q\"/><transition id=\"u\"/>";
    const QByteArray file = Net(nodes +
                                "<arc id=\"a\" source=\"p\" target=\"t\"><type value=\"reset\"/></arc>"
                                "<arc id=\"b\" source=\"q\" target=\"u\"><type value=\"inhibitor\"/>"
                                "<toolspecific tool=\"X\" version=\"1\"><kind>read</kind></toolspecific></arc>");
    CTessellorDoc doc;
    QStringList warnings;
    QString error;
    ASSERT_TRUE(CKPnmlImport::FromBytes(file, doc, warnings, error)) << error.toStdString();
    // Arc a names a kind that is not known. Arc b names two known kinds that disagree, inhibitor
    // in its type element and read in the tool-specific data. Neither statement wins over the
    // other: the arc falls back to Normal and a warning says so.
    for (CKConnector* arc : All<CKConnector>(doc))
        EXPECT_EQ(arc->m_kind, CKConnector::Normal);
    const QString all = warnings.join(QLatin1Char('\n'));
    EXPECT_TRUE(all.contains(QLatin1String("\"reset\""))) << all.toStdString();
    EXPECT_TRUE(all.contains(QLatin1String("contradict"))) << all.toStdString();

    // The kind as an attribute of the arc element is recognised too.
    ASSERT_TRUE(CKPnmlImport::FromBytes(Net("<place id=\"p\"/><transition id=\"t\"/>"
                                            "<arc id=\"a\" source=\"p\" target=\"t\" type=\"inhibitor\"/>"),
                                        doc, warnings, error));
    // The same document held two arcs from the first file. Finding exactly one now shows that a
    // successful import replaces the contents instead of adding to them.
    ASSERT_EQ(All<CKConnector>(doc).size(), 1u);
    EXPECT_EQ(All<CKConnector>(doc)[0]->m_kind, CKConnector::Inhibitor);
}

TEST(PnmlImport, SpreadsCrowdedPositionsAndLaysOutPositionsThatCannotBeMeant)
{
    // Nodes 3 units apart: kept in their arrangement, spread so they no longer overlap.
    {
        CTessellorDoc doc;
        QStringList warnings;
        QString error;
        ASSERT_TRUE(CKPnmlImport::FromBytes(Net(PlaceAt("a", 0, 0) + PlaceAt("b", 3, 0) + PlaceAt("c", 3, 3)), doc,
                                            warnings, error));
        // The centres are copied out so that the relations between the three nodes can be
        // compared, since the exact coordinates after spreading are not fixed by this test.
        const Point a = Named(doc, QStringLiteral("a"))->m_center;
        const Point b = Named(doc, QStringLiteral("b"))->m_center;
        const Point c = Named(doc, QStringLiteral("c"))->m_center;
        // The arrangement survives if a and b still share a row and b and c still share a column.
        // The distance from a to b was 3 and must now be at least 40, a stretch of more than 13
        // times.
        EXPECT_EQ(a.y(), b.y());
        EXPECT_EQ(b.x(), c.x());
        EXPECT_GE(b.x() - a.x(), 40);
        EXPECT_GE(a.x(), 0);
        EXPECT_TRUE(warnings.join(QLatin1Char(' ')).contains(QLatin1String("spread"))) << warnings.join('|').toStdString();
    }
    // Every node at one point, or most nodes on one point: a layout replaces the positions.
    const QByteArray crowded[] = {Net(PlaceAt("a", 7, 7) + PlaceAt("b", 7, 7) + PlaceAt("c", 7, 7)),
                                  Net(PlaceAt("a", 0, 0) + PlaceAt("b", 0, 0) + PlaceAt("c", 0, 0) +
                                      PlaceAt("d", 500, 0) + PlaceAt("e", 0, 500))};
    // Spreading multiplies distances, and a distance of zero stays zero, so it cannot separate
    // nodes that share a point. In the second file three of the five nodes lie at the origin, and
    // the two distant ones do not save the given positions.
    for (const QByteArray& file : crowded) {
        CTessellorDoc doc;
        QStringList warnings;
        QString error;
        ASSERT_TRUE(CKPnmlImport::FromBytes(file, doc, warnings, error)) << error.toStdString();
        EXPECT_TRUE(warnings.join(QLatin1Char(' ')).contains(QLatin1String("laid out"))) << warnings.join('|').toStdString();
        // Comparing every pair once, ten pairs for five members, proves that no two nodes share a
        // centre after the layout.
        const auto members = All<CKNetMember>(doc);
        for (size_t i = 0; i < members.size(); ++i)
            for (size_t j = i + 1; j < members.size(); ++j)
                EXPECT_NE(members[i]->m_center, members[j]->m_center);
    }
}

TEST(PnmlImport, ShortensOverlongNamesAndReportsIt)
{
    // A node without a name element is named by its id, cut like any name; the arc still finds
    // the node by its whole id.
    const QByteArray longId(1000000, 'i');
    // The name is the one expected after the import, already cut, and the flag says whether the
    // warning about shortening must appear.
    struct Case {
        QByteArray content;
        QString name;
        bool shortened;
    };
    // The limit is 1000 characters: an id of exactly 1000 is kept whole and not reported, while
    // 200000 or 1000000 characters are cut to the first 1000. The limit holds for places and
    // transitions, and for names taken from an id as well as from a name element.
    const Case cases[] = {
        {"<place id=\"p\"><name><text>" + QByteArray(200000, 'n') + "</text></name></place>", QString(1000, 'n'), true},
        {"<place id=\"" + longId + "\"/>", QString(1000, 'i'), true},
        {"<transition id=\"" + longId + "\"/>", QString(1000, 'i'), true},
        {"<place id=\"" + QByteArray(1000, 'i') + "\"/>", QString(1000, 'i'), false},
        {"<place id=\"p7\"/>", QStringLiteral("p7"), false},
    };
    for (const Case& c : cases) {
        // The second node has to be of the other sort, because an arc that joins two places or two
        // transitions is refused.
        const bool isPlace = c.content.startsWith("<place");
        const QByteArray other = isPlace ? "<transition id=\"other\"/>" : "<place id=\"other\"/>";
        // Takes the text between the first id=" and the next quote. In <place id="p7"/> the match
        // is at index 7, so reading starts at 11 and stops before the quote, giving p7. This needs
        // the id to be the first attribute of that name in the content.
        const QByteArray id = c.content.mid(c.content.indexOf("id=\"") + 4).split('"').first();
        CTessellorDoc doc;
        QStringList warnings;
        QString error;
        ASSERT_TRUE(CKPnmlImport::FromBytes(
            Net(c.content + other + "<arc id=\"a\" source=\"" + id + "\" target=\"other\"/>"), doc, warnings, error))
            << error.toStdString();
        // Used in failure messages only, so that a name of 1000 characters does not flood the test
        // output.
        const QString text = c.name.left(10) + QStringLiteral("...");
        // The arc names its source by the uncut id, while the lookup here uses the cut name. Both
        // meet at one node only if ids are resolved whole and shortening touches nothing but the
        // displayed name.
        EXPECT_TRUE(ArcBetween(doc, c.name, QStringLiteral("other"))) << text.toStdString();
        // Comparing with the flag checks both directions: the warning must appear when a name was
        // cut and must be absent when none was. The count is 1 because the name "other" is short.
        EXPECT_EQ(warnings.join(QLatin1Char(' ')).contains(QLatin1String("shortened 1 name(s)")), c.shortened)
            << text.toStdString() << ": " << warnings.join('|').toStdString();
    }
}
