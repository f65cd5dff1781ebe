// Export of our nets: our own import gives the same net back, other tools see a plain P/T net,
// and the headless tool's import and export commands.
#include "document/CTessellorDoc.h"
#include "interchange/CKPnmlExport.h"
#include "interchange/CKPnmlImport.h"
#include "model/CKConnector.h"
#include "model/CKGroup.h"
#include "model/CKLabel.h"
#include "model/CKPoly.h"
#include "model/CKPosition.h"
#include "model/CKRect.h"
#include "model/CKText.h"
#include "model/CKTransition.h"
#include "support/CliRunner.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <gtest/gtest.h>

#include <climits>

namespace {

// The data macro must expand to a string literal, because it is joined to the slash at compile
// time.
QString DataPath(const char* name) { return QStringLiteral(TESSELLOR_PNML_DATA "/") + QLatin1String(name); }

// A net with every kind of object and link our files hold, saved and loaded once so that it is
// numbered as every loaded net is.
void BuildRichNet(CTessellorDoc& loaded)
{
    // A scratch document: its contents reach the caller as saved bytes, so the pointers made below
    // serve to build the net and not to inspect the loaded one.
    CTessellorDoc doc;
    doc.OnNewDocument();
    auto* place = new CKPosition;
    place->m_center = Point(100, 120);
    place->m_size = 30;
    // Markup characters and a non-ASCII letter: the name survives only if the export escapes and
    // encodes it and the import undoes both.
    place->m_name = QStringLiteral("Lager <&> \u00e9");
    // The current count, 3, differs from the initial one, 2, so the plain-net test can tell them
    // apart: it expects 2 as the initial marking.
    place->m_tokens = 3;
    place->m_capacity = 9;
    place->m_initialTokens = 2;
    place->m_counter = 4;
    // Has no name and keeps the default capacity. That capacity still counts as limited, which is
    // why the export warning speaks of 2 places and not of 1.
    auto* empty = new CKPosition;
    empty->m_center = Point(400, 300);
    auto* transition = new CKTransition;
    transition->m_center = Point(300, 40);
    transition->m_name = QStringLiteral("T1");
    transition->m_timingKind = 3;
    transition->m_remaining = 17;
    transition->m_firstParam = 5;
    transition->m_secondParam = 50;
    transition->m_counter = 6;

    auto* bent = new CKConnector(Point(0, 0));
    // The outer vertices are placeholders that UpdateEnds moves to the outlines of the nodes. The
    // bend at (200, 60) belongs to neither end and has to come back unchanged even from the plain
    // file.
    bent->m_points = {Point(0, 0), Point(200, 60), Point(0, 0)};
    bent->m_kind = CKConnector::Inhibitor;
    bent->m_weight = 7;
    bent->SetSource(place, false);
    bent->SetTarget(transition, false);
    bent->UpdateEnds();
    auto* test = new CKConnector(Point(0, 0));
    test->m_kind = CKConnector::Test;
    test->m_weight = 0; // no PNML inscription can hold it
    test->SetSource(empty, false);
    test->SetTarget(transition, false);
    test->UpdateEnds();
    // Runs opposite to the test arc between the same two nodes. The pair differs in direction, so
    // both arcs are valid together.
    auto* back = new CKConnector(Point(0, 0));
    back->SetSource(transition, false);
    back->SetTarget(empty, false);
    back->UpdateEnds();
    // An arc with a loose end stays out of the PNML net.
    auto* loose = new CKConnector(Point(0, 0));
    loose->m_points = {Point(0, 0), Point(500, 500)};
    loose->SetSource(place, false);
    loose->UpdateEnds();

    auto* rect = new CKRect(Point(5, 6), CKRect::Ellipse);
    rect->m_rect = Rect(5, 6, 40, 50);
    rect->m_fillColor = 0xFF445566u;
    auto* poly = new CKPoly(Point(1, 1), true);
    poly->m_points = {Point(1, 1), Point(50, 3), Point(20, 40)};
    poly->m_rect = Rect(1, 1, 49, 39);
    auto* text = new CKText;
    text->m_rect = Rect(10, 20, 80, 30);
    text->m_text = QStringLiteral("Notiz");
    // No owner object, just a stored number: the round trip must carry the label although it hangs
    // on nothing.
    auto* orphan = new CKLabel(nullptr, 0, true);
    orphan->m_ownerId = 99;

    auto* placeName = new CKLabel(place, 0, true);
    placeName->m_rect = Rect(70, 60, 33, 14);
    // List order matters to the tests: the named place comes before the empty one, and the arcs
    // run bent, test, back, loose, which is how places[0] and arcs[0] to arcs[2] are told apart
    // later. Nothing here deletes the objects after the call.
    doc.AddObjects({rect, poly, placeName, new CKLabel(place, 1, true), place, new CKLabel(empty, 0, true), empty,
                    new CKLabel(transition, 0, false), transition, bent, new CKLabel(bent, 1, true), test, back, loose,
                    text, orphan, new CKGroup});
    // This is a copy, so the edits count once SetSettings is called. The values differ from one
    // another, which makes swapped fields show up in the byte comparison.
    CKDocumentSettings settings = doc.Settings();
    settings.sheetWidth = 2000;
    settings.sheetHeight = 900;
    settings.gridSpacing = 25;
    settings.showGrid = false;
    settings.paperColor = 0xFFABCDEFu;
    settings.placeCounter = 11;
    settings.transitionCounter = 12;
    settings.arcCounter = 13;
    doc.SetSettings(settings);
    doc.Simulation().SetPeriod(250);
    doc.Simulation().SetStepLimit(77);
    // ASSERT macros work only in functions returning void, hence the reference parameter. A
    // failure leaves this function, not the test that called it.
    ASSERT_TRUE(loaded.LoadFromBytes(doc.SaveToBytes())) << loaded.LastError().toStdString();
}

// The file as a tool that keeps nothing of ours would pass it on: without our elements.
QByteArray WithoutOurData(const QByteArray& pnml)
{
    QXmlStreamReader in(pnml);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter writer(&buffer);
    // atEnd also turns true on a parse error, so broken input ends the loop.
    while (!in.atEnd()) {
        in.readNext();
        // Skipping reads up to the matching end tag, so the writer gets neither the start, the
        // contents nor the end, and the tags that remain stay paired. The element is dropped
        // whatever tool it names.
        if (in.isStartElement() && in.name() == QLatin1String("toolspecific"))
            in.skipCurrentElement();
        else if (!in.isWhitespace())
            writer.writeCurrentToken(in);
    }
    return out;
}

} // namespace

TEST(PnmlRoundTrip, OurImportOfOurExportGivesTheSameNet)
{
    CTessellorDoc original;
    BuildRichNet(original);
    QStringList exportWarnings;
    const QByteArray pnml = CKPnmlExport::ToBytes(original, &exportWarnings);
    // One entry is for the weight of 0, the other sums up what else is lost on other tools.
    ASSERT_EQ(exportWarnings.size(), 2) << exportWarnings.join('|').toStdString();
    EXPECT_TRUE(exportWarnings[0].contains(QLatin1String("weight below 1")));
    // The inhibitor arc is the bent one, the two capacities are 9 and the default of the empty
    // place, and the last count is the loose arc, which has no target.
    EXPECT_EQ(exportWarnings[1],
              "other tools will not see 1 inhibitor arc (also written in PIPE's form, which not every tool reads), "
              "1 test arc (read as normal), the capacities of 2 places (read as unbounded), the timing of 1 "
              "transition (read as immediate), 4 shapes and text boxes, 1 arc without a place and a transition at "
              "its ends; Tessellor reads them back");

    CTessellorDoc imported;
    QStringList warnings;
    QString error;
    ASSERT_TRUE(CKPnmlImport::FromBytes(pnml, imported, warnings, error)) << error.toStdString();
    // Even the weight of 0 returns without a warning, because our own elements hold what the
    // inscription cannot.
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('|').toStdString();
    // The file bytes hold every stored field of every object and setting.
    EXPECT_EQ(imported.SaveToBytes(), original.SaveToBytes());
}

TEST(PnmlRoundTrip, OtherToolsSeeAPlainPlaceTransitionNet)
{
    CTessellorDoc original;
    BuildRichNet(original);
    const QByteArray plain = WithoutOurData(CKPnmlExport::ToBytes(original));
    // If our elements were still there, the import could read them, and the checks below would say
    // nothing about the plain net.
    ASSERT_FALSE(plain.contains("Tessellor"));

    CTessellorDoc doc;
    QStringList warnings;
    QString error;
    ASSERT_TRUE(CKPnmlImport::FromBytes(plain, doc, warnings, error)) << error.toStdString();
    std::vector<CKPosition*> places;
    std::vector<CKConnector*> arcs;
    // Each cast gives null for objects of other classes. Both vectors keep the list order, which
    // the indices below rely on.
    for (CKDrawObject* object : doc.GetObjectList()) {
        if (auto* p = dynamic_cast<CKPosition*>(object))
            places.push_back(p);
        if (auto* a = dynamic_cast<CKConnector*>(object))
            arcs.push_back(a);
    }
    ASSERT_EQ(places.size(), 2u);
    EXPECT_EQ(places[0]->m_name, QStringLiteral("Lager <&> \u00e9"));
    EXPECT_EQ(places[0]->m_initialTokens, 2);
    EXPECT_EQ(places[0]->m_center, Point(100, 120));
    EXPECT_EQ(places[1]->m_name, QString()); // an empty name stays empty
    ASSERT_EQ(arcs.size(), 3u); // the loose arc is ours alone
    EXPECT_EQ(arcs[0]->m_weight, 7);
    // The inhibitor arc keeps its kind through PIPE's arc type; the test arc has no common form.
    EXPECT_EQ(arcs[0]->m_kind, CKConnector::Inhibitor);
    EXPECT_EQ(arcs[0]->m_points[1], Point(200, 60));
    // The weight of 0 cannot be written as an inscription, so other tools get 1.
    EXPECT_EQ(arcs[1]->m_weight, 1);
    EXPECT_EQ(arcs[1]->m_kind, CKConnector::Normal);
    EXPECT_EQ(arcs[2]->m_kind, CKConnector::Normal);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('|').toStdString();
}

TEST(PnmlRoundTrip, OnlyInhibitorArcsCarryAnArcTypeAndANetOfOurDefaultsWarnsOfNothing)
{
    CTessellorDoc doc;
    doc.OnNewDocument();
    auto* place = new CKPosition;
    // INT_MAX counts as no limit. With the default capacity the export would warn, as it does for
    // the empty place of the rich net.
    place->m_capacity = INT_MAX;
    auto* transition = new CKTransition;
    transition->m_center = Point(200, 0);
    doc.AddObjects({place, transition});
    auto* arc = new CKConnector(Point(0, 0));
    arc->SetSource(place, false);
    arc->SetTarget(transition, false);
    arc->UpdateEnds();
    doc.AddObjects({arc});

    QStringList warnings;
    const QByteArray plain = CKPnmlExport::ToBytes(doc, &warnings);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('|').toStdString();
    // Leaving out the closing bracket makes the search match the element with or without
    // attributes.
    EXPECT_FALSE(plain.contains("<type"));

    // The document holds this same object, so a change through the pointer shows in the next
    // export.
    arc->m_kind = CKConnector::Inhibitor;
    const QByteArray inhibitor = CKPnmlExport::ToBytes(doc, &warnings);
    EXPECT_TRUE(inhibitor.contains("<type value=\"inhibitor\"/>"));
    // The list was empty after the first export, so this one entry stems from the second.
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].startsWith("other tools will not see 1 inhibitor arc")) << warnings[0].toStdString();
}

TEST(PnmlRoundTrip, NodesAndLabelsAtTheEndsOfTheIntRangeGoOutAndComeBack)
{
    CTessellorDoc doc;
    doc.OnNewDocument();
    auto* low = new CKPosition;
    low->m_center = Point(INT_MIN, INT_MIN);
    low->m_name = QStringLiteral("Low");
    auto* high = new CKTransition;
    high->m_center = Point(INT_MAX, INT_MAX);
    high->m_name = QStringLiteral("High");
    // Each name as far from its node as an int allows.
    auto* lowName = new CKLabel(low, 0, true);
    lowName->m_rect = Rect(INT_MAX, INT_MAX, 20, 14);
    auto* highName = new CKLabel(high, 0, true);
    highName->m_rect = Rect(INT_MIN, INT_MIN, 20, 14);
    auto* arc = new CKConnector(Point(0, 0));
    // UpdateEnds is not called on this arc, so its vertices are handed to the document as given,
    // with both segments 4294967295 long.
    arc->m_points = {Point(INT_MIN, INT_MIN), Point(INT_MIN, INT_MAX), Point(INT_MAX, INT_MAX)};
    arc->SetSource(low, false);
    arc->SetTarget(high, false);
    doc.AddObjects({lowName, low, highName, high, arc});

    const QByteArray pnml = CKPnmlExport::ToBytes(doc);
    // An offset is label minus node: 2147483647 - (-2147483648) = 4294967295 for the low node and
    // the negative of that for the high one. Neither fits an int, so the difference has to be
    // taken in a wider type.
    EXPECT_TRUE(pnml.contains("<offset x=\"4294967295\" y=\"4294967295\"/>")) << pnml.constData();
    EXPECT_TRUE(pnml.contains("<offset x=\"-4294967295\" y=\"-4294967295\"/>"));
    EXPECT_TRUE(pnml.contains("<position x=\"-2147483648\" y=\"-2147483648\"/>"));

    // Our own file and the plain net other tools see both come back.
    for (const QByteArray& file : {pnml, WithoutOurData(pnml)}) {
        CTessellorDoc imported;
        QStringList warnings;
        QString error;
        ASSERT_TRUE(CKPnmlImport::FromBytes(file, imported, warnings, error)) << error.toStdString();
        // Places and transitions are net members, while arcs and labels are not, so the low and
        // the high node make 2. Their positions are not compared.
        int members = 0;
        for (CKDrawObject* object : imported.GetObjectList())
            members += dynamic_cast<CKNetMember*>(object) ? 1 : 0;
        EXPECT_EQ(members, 2);
    }
}

TEST(PnmlRoundTrip, ToolImportsAndExportsWithWarningsOnStandardError)
{
    // The directory goes away with this object, together with the files the tool wrote into it.
    QTemporaryDir dir;
    const QString tlr = dir.filePath(QStringLiteral("net.tlr"));
    const QString pnml = dir.filePath(QStringLiteral("net.pnml"));
    const QString again = dir.filePath(QStringLiteral("again.tlr"));

    const CliRun imported = RunCli({QStringLiteral("import"), DataPath("pages.pnml"), tlr});
    EXPECT_EQ(imported.status, 0) << imported.err.toStdString();
    // Trimming drops the final newline. Otherwise split would give an empty last entry, which
    // fails the prefix check.
    const QList<QByteArray> lines = imported.err.trimmed().split('\n');
    EXPECT_GE(lines.size(), 4);
    for (const QByteArray& line : lines)
        EXPECT_TRUE(line.startsWith("tessellor-cli: ")) << line.toStdString();

    // The export names in one line what other tools will not see: its inhibitor and test arcs.
    const CliRun exported = RunCli({QStringLiteral("export"), tlr, pnml});
    EXPECT_EQ(exported.status, 0) << exported.err.toStdString();
    EXPECT_EQ(exported.err.count('\n'), 1) << exported.err.toStdString();
    EXPECT_TRUE(exported.err.startsWith("tessellor-cli: " + tlr.toLocal8Bit() + ": other tools will not see 1 inhibitor arc"))
        << exported.err.toStdString();
    EXPECT_TRUE(exported.err.contains("1 test arc (read as normal)")) << exported.err.toStdString();
    // Our own export carries the inhibitor and test arcs in full, so this import has nothing to
    // report, unlike the first one.
    const CliRun reimported = RunCli({QStringLiteral("import"), pnml, again});
    EXPECT_EQ(reimported.status, 0);
    EXPECT_TRUE(reimported.err.isEmpty()) << reimported.err.toStdString();
    const QByteArray first = RunCli({QStringLiteral("dump"), tlr}).out;
    const QByteArray second = RunCli({QStringLiteral("dump"), again}).out;
    // Two failed dumps could both be empty and thus equal, so the first must hold something.
    EXPECT_FALSE(first.isEmpty());
    EXPECT_EQ(first, second);
}

TEST(PnmlRoundTrip, ToolRefusesWithOneLineAndWritesNothing)
{
    QTemporaryDir dir;
    const QString bad = dir.filePath(QStringLiteral("bad.pnml"));
    const QString out = dir.filePath(QStringLiteral("out.tlr"));
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Well-formed XML with a net type the import does not take: the refusal has to come from the
    // type and not from the parser.
    file.write("<pnml><net id=\"n\" type=\"http://www.pnml.org/version-2009/grammar/symmetricnet\"/></pnml>");
    // Closing flushes the buffered bytes before the tool opens the file by name.
    file.close();

    const CliRun run = RunCli({QStringLiteral("import"), bad, out});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.count('\n'), 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("symmetric net")) << run.err.toStdString();
    EXPECT_FALSE(QFile::exists(out));

    // Status 2 marks a wrong call, here an import without an output name. Status 1 marks input
    // that cannot be used, such as the wrong net type above or the missing file below.
    EXPECT_EQ(RunCli({QStringLiteral("import"), bad}).status, 2);
    EXPECT_EQ(RunCli({QStringLiteral("export"), dir.filePath(QStringLiteral("missing.tlr")), out}).status, 1);
    EXPECT_FALSE(QFile::exists(out));
}
