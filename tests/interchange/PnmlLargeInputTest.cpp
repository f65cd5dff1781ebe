// Import of files built to be expensive: long chains of references and elements with very many
// attributes. These check the results; the time they take is measured in bench/InterchangeBench.
#include "document/CTessellorDoc.h"
#include "interchange/CKPnmlImport.h"
#include "interchange/PnmlNames.h"
#include "model/CKConnector.h"
#include "model/CKNetMember.h"

#include <gtest/gtest.h>

namespace {

// The content on a page of a net, after the prolog (the XML declaration on a line of its own).
QByteArray Net(const QByteArray& content, const QByteArray& prolog = "<?xml version=\"1.0\"?>\n")
{
    return prolog + "<pnml xmlns=\"http://www.pnml.org/version-2009/grammar/pnml\">"
           "<net id=\"n\" type=\"http://www.pnml.org/version-2009/grammar/ptnet\"><page id=\"pg\">\n" +
           content + "</page></net></pnml>";
}

// References r0 -> target, r1 -> r0, ..., each on a line of its own (line i + 3 holds r<i>).
QByteArray Chain(int length, const QByteArray& target)
{
    QByteArray out;
    for (int i = 0; i < length; ++i)
        out += "<referencePlace id=\"r" + QByteArray::number(i) + "\" ref=\"" +
               (i == 0 ? target : "r" + QByteArray::number(i - 1)) + "\"/>\n";
    return out;
}

// An element carrying `count` attributes a0="" ... in the place p.
QByteArray PlaceWithAttributes(int count)
{
    QByteArray tag = "<place id=\"p\"";
    for (int i = 0; i < count; ++i)
        tag += " a" + QByteArray::number(i) + "=\"\"";
    return tag + "/>\n";
}

} // namespace

TEST(PnmlLargeInput, LongReferenceChainsResolveToTheirNode)
{
    const int n = 20000;
    // Arcs through the deepest reference and through one in the middle both reach p.
    const QByteArray file = Net("<place id=\"p\"/><transition id=\"t\"/>\n" + Chain(n, "p") +
                                "<arc id=\"a\" source=\"r19999\" target=\"t\"/><arc id=\"b\" source=\"t\" target=\"r7000\"/>");
    CTessellorDoc doc;
    QStringList warnings;
    QString error;
    ASSERT_TRUE(CKPnmlImport::FromBytes(file, doc, warnings, error)) << error.toStdString();
    int arcs = 0;
    for (CKDrawObject* object : doc.GetObjectList())
        if (auto* arc = dynamic_cast<CKConnector*>(object)) {
            ++arcs;
            const CKNetMember* place = arc->m_source->m_name == QLatin1String("p") ? arc->m_source : arc->m_target;
            EXPECT_EQ(place->m_name, QStringLiteral("p"));
        }
    EXPECT_EQ(arcs, 2);
    EXPECT_TRUE(warnings.join('|').contains(QStringLiteral("merged 20000 reference node(s)"))) << warnings.join('|').toStdString();
}

TEST(PnmlLargeInput, ChainsEndingInACycleOrNowhereAreRefusedNamingTheFirstReference)
{
    struct Case {
        const char* what;
        QByteArray content;
        const char* error;
    };
    // The chain's first reference r0 points into a cycle s -> u -> s, or to an unknown id. The
    // reference named is the first in the file whose chain fails: r0, on line 3.
    const Case cases[] = {
        {"cycle", Chain(20000, "s") + "<referencePlace id=\"s\" ref=\"u\"/><referencePlace id=\"u\" ref=\"s\"/>",
         "line 3: reference place \"r0\" is part of a cycle of references"},
        {"unknown", Chain(20000, "nowhere"), "line 3: reference place \"r0\" refers to the unknown id \"nowhere\""},
        {"wrong kind", "<transition id=\"t\"/>\n" + Chain(20000, "t"),
         "reference place \"r0\" refers to transition \"t\""},
    };
    for (const Case& c : cases) {
        CTessellorDoc doc;
        QStringList warnings;
        QString error;
        EXPECT_FALSE(CKPnmlImport::FromBytes(Net(c.content), doc, warnings, error)) << c.what;
        EXPECT_TRUE(error.contains(QLatin1String(c.error)))
            << c.what << ": " << error.toStdString();
        EXPECT_FALSE(error.contains(QLatin1Char('\n'))) << c.what;
    }
}

TEST(PnmlLargeInput, ElementsWithTooManyAttributesAreRefusedInOneLine)
{
    CTessellorDoc doc;
    QStringList warnings;
    QString error;
    // 100 000 attributes, about 1 MB: refused at once, naming the element's line.
    EXPECT_FALSE(CKPnmlImport::FromBytes(Net("<transition id=\"t\"/>\n" + PlaceWithAttributes(100000)), doc, warnings, error));
    EXPECT_EQ(error, QStringLiteral("line 4: an element has more than %1 attributes").arg(Pnml::MaxAttributes));

    // As many as allowed are read (and the unknown ones ignored).
    error.clear();
    EXPECT_TRUE(CKPnmlImport::FromBytes(Net(PlaceWithAttributes(Pnml::MaxAttributes - 1)), doc, warnings, error))
        << error.toStdString();
}

TEST(PnmlLargeInput, EqualsSignsOutsideStartTagsAreNotCountedAsAttributes)
{
    // Comments, processing instructions, CDATA, quoted values, end tags, text and the document
    // type declaration may all hold '=' (and quotes and '>') without being attributes.
    const QByteArray many(3 * Pnml::MaxAttributes, '=');
    const QByteArray prolog = "<?xml version=\"1.0\"?>\n<!DOCTYPE pnml [<!-- " + many + " ' --> <!ATTLIST x y CDATA \"" +
                              many + "\">]>\n<?note " + many + " ?>\n";
    const QByteArray file = Net("<!-- " + many + " -> ' \" --><place id=\"p\" x='" + many + "\"'><name><text><![CDATA[" +
                                many + "<a b=c> ]] ]]]]></text></name></place>\n<place id=\"q\" v=\">" + many +
                                "\"><name><text>" + many + "</text></name></place>",
                                prolog);
    CTessellorDoc doc;
    QStringList warnings;
    QString error;
    ASSERT_TRUE(CKPnmlImport::FromBytes(file, doc, warnings, error)) << error.toStdString();
    int members = 0;
    for (CKDrawObject* object : doc.GetObjectList())
        members += dynamic_cast<CKNetMember*>(object) ? 1 : 0;
    EXPECT_EQ(members, 2);
}
