// tessellor-cli run as a program: usage, dump as JSON, convert, and damaged or missing files.
#include "support/CliRunner.h"
#include "document/DocumentTestSupport.h"

#include "model/CKConnector.h"
#include "model/CKLabel.h"
#include "model/CKPoly.h"
#include "model/CKPosition.h"
#include "model/CKText.h"
#include "model/CKTransition.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <limits>
#include <string_view>

#include <sys/stat.h>

namespace {

using Cli = CliFiles;

} // namespace

// Three outcomes are kept apart: a request for information answers on standard output with status
// 0, while a command line the tool can't accept gives status 2, the usage text on standard error
// and nothing on standard output. Status 1 is left for files that fail, as the tests further down
// expect.
TEST_F(Cli, UsageHelpAndVersion)
{
    const CliRun version = RunCli({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, QByteArray("tessellor-cli ") + TESSELLOR_VERSION + "\n");
    const CliRun help = RunCli({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.startsWith("usage: tessellor-cli"));

    // In order: no command at all, an unknown command, dump with no file, dump with two files, and
    // convert without its output file. Too many arguments are refused just like too few.
    const QStringList bad[] = {{}, {"frobnicate"}, {"dump"}, {"dump", "a", "b"}, {"convert", "a"}};
    for (const QStringList& args : bad) {
        const CliRun run = RunCli(args);
        EXPECT_EQ(run.status, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains("usage: tessellor-cli")) << args.join(' ').toStdString();
        EXPECT_TRUE(run.out.isEmpty());
    }
}

// Builds a net in memory, saves it and lets the separate process read it back, so the expected
// values check the saved file and the JSON writer together.
TEST_F(Cli, DumpPrintsTheNetAsJson)
{
    CTessellorDoc doc;
    doc.OnNewDocument();
    auto* place = new CKPosition;
    place->m_name = QStringLiteral("P\"1");
    place->m_center = Point(10, -20);
    auto* transition = new CKTransition;
    // The connector starts with both ends at (1, 2). The JSON is expected to show exactly these
    // two points, although the place sits at (10, -20): attaching the ends with false must not
    // move them.
    auto* arc = new CKConnector(Point(1, 2));
    arc->SetSource(place, false);
    arc->SetTarget(transition, false);
    auto* text = new CKText;
    text->m_fontSize = 10.5f;
    // The leading 0A is deliberate input: the color must come out with all eight digits, as
    // #0AB0C0D0, and a writer that drops leading zeros would fail.
    text->m_lineColor = 0x0AB0C0D0u;
    // The order in this list fixes the ids and the array positions used below: place 1, transition
    // 2, arc 3, label 4, text 5. Inserting an object anywhere but at the end shifts the expected
    // numbers.
    doc.AddObjects({place, transition, arc, new CKLabel(place, 1, true), text});
    CKDocumentSettings settings = doc.Settings();
    settings.paperColor = 0xFFABCDEFu;
    doc.SetSettings(settings);
    ASSERT_TRUE(doc.OnSaveDocument(Path("net.tlr")));

    const CliRun run = RunCli({"dump", Path("net.tlr")});
    ASSERT_EQ(run.status, 0) << run.err.constData();
    QJsonParseError error{};
    const QJsonObject json = QJsonDocument::fromJson(run.out, &error).object();
    // On a parse error fromJson yields a null document and object() an empty object, so this has
    // to stop the test before the lookups below report misleading zeros and empty strings.
    ASSERT_EQ(error.error, QJsonParseError::NoError) << run.out.constData();
    EXPECT_EQ(json["version"].toInt(), 2);
    EXPECT_FALSE(json["oldFormat"].toBool());
    EXPECT_EQ(json["settings"]["paperColor"].toString(), "#FFABCDEF");
    // The counter holds the last id given out, not the next free one: five objects give 5, and the
    // empty document in the next test gives 0.
    EXPECT_EQ(json["settings"]["nextId"].toInt(), 5);
    EXPECT_EQ(json["simulation"]["period"].toInt(), 1000);

    const QJsonArray objects = json["objects"].toArray();
    ASSERT_EQ(objects.size(), 5);
    const QJsonObject p = objects[0].toObject();
    EXPECT_EQ(p["class"].toString(), "CKPosition");
    EXPECT_EQ(p["id"].toInt(), 1);
    EXPECT_EQ(p["name"].toString(), "P\"1");
    EXPECT_EQ(p["center"].toArray(), (QJsonArray{10, -20}));
    // Labels are listed by slot, each as the id of the label object. The only label was made for
    // index 1, so slot 0 is null and slot 1 holds 4, the label's id.
    EXPECT_EQ(p["labels"].toArray(), (QJsonArray{QJsonValue(), 4}));
    const QJsonObject a = objects[2].toObject();
    EXPECT_EQ(a["class"].toString(), "CKConnector");
    // Arc ends are written as object ids, here the place (1) and the transition (2), not as
    // positions in the objects array.
    EXPECT_EQ(a["source"].toInt(), 1);
    EXPECT_EQ(a["target"].toInt(), 2);
    EXPECT_EQ(a["name"].toString(), "");
    EXPECT_EQ(a["points"].toArray(), (QJsonArray{QJsonArray{1, 2}, QJsonArray{1, 2}}));
    const QJsonObject label = objects[3].toObject();
    EXPECT_EQ(label["owner"].toInt(), 1);
    EXPECT_EQ(label["index"].toInt(), 1);
    EXPECT_TRUE(label["visible"].toBool());
    const QJsonObject t = objects[4].toObject();
    EXPECT_EQ(t["class"].toString(), "CKText");
    // Comparing for equality is fine here because 10.5 has an exact binary form, so going from
    // float to double changes nothing.
    EXPECT_EQ(t["fontSize"].toDouble(), 10.5);
    EXPECT_EQ(t["lineColor"].toString(), "#0AB0C0D0");
    EXPECT_EQ(t["rect"].toArray().size(), 4);
    EXPECT_TRUE(t["autoSize"].isBool());
    // Keys appear in a fixed order: class and id first.
    EXPECT_LT(run.out.indexOf("\"class\""), run.out.indexOf("\"id\""));
    // Order can only be checked on the raw text: QJsonObject sorts its keys, so the parsed form
    // has lost the order in which they were printed.
    EXPECT_LT(run.out.indexOf("\"version\""), run.out.indexOf("\"objects\""));
}

// Works on the raw bytes, since a parser would accept any indentation and hide how a character was
// escaped.
TEST_F(Cli, DumpEscapesTextAndKeepsItsLayout)
{
    CTessellorDoc doc;
    doc.OnNewDocument();
    ASSERT_TRUE(doc.OnSaveDocument(Path("empty.tlr")));
    const CliRun empty = RunCli({"dump", Path("empty.tlr")});
    // This pins the whole text for a new document: key order, two-space steps, default values, and
    // an empty array closed on its own line. A new setting or a changed default has to be entered
    // here as well.
    EXPECT_EQ(empty.out, "{\n"
                         "  \"version\": 2,\n"
                         "  \"oldFormat\": false,\n"
                         "  \"settings\": {\n"
                         "    \"sheetWidth\": 1000,\n"
                         "    \"sheetHeight\": 1500,\n"
                         "    \"gridSpacing\": 10,\n"
                         "    \"showGrid\": true,\n"
                         "    \"alignToGrid\": true,\n"
                         "    \"showLabels\": true,\n"
                         "    \"paperColor\": \"#FFFFFFFF\",\n"
                         "    \"nextId\": 0,\n"
                         "    \"placeCounter\": 0,\n"
                         "    \"transitionCounter\": 0,\n"
                         "    \"arcCounter\": 0\n"
                         "  },\n"
                         "  \"simulation\": {\n"
                         "    \"period\": 1000,\n"
                         "    \"time\": 0,\n"
                         "    \"sampleTime\": 1,\n"
                         "    \"timeLimit\": 1000,\n"
                         "    \"stepLimit\": 1000,\n"
                         "    \"stepCount\": 0\n"
                         "  },\n"
                         "  \"objects\": []\n"
                         "}\n");

    auto* place = new CKPosition;
    // Covers the quote and backslash, the controls with a short escape, two without one (U+0001
    // and U+001F), and characters of two, three and four UTF-8 bytes.
    place->m_name = QString::fromUtf8("q\"\\\n\r\t\x01\x1f \xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80");
    auto* text = new CKText;
    // JSON has no notation for NaN, so the dump is expected to write null and remain parseable.
    text->m_fontSize = std::numeric_limits<float>::quiet_NaN();
    // As a float, 0.1 is slightly off; widened to double and printed in full it would read
    // 0.10000000149011612. The expected 0.1 requires the shortest text that suits a float.
    text->m_penWidth = 0.1f;
    auto* poly = new CKPoly(Point(-3, 4), true);
    doc.AddObjects({place, text, poly});
    ASSERT_TRUE(doc.OnSaveDocument(Path("net.tlr")));
    const CliRun run = RunCli({"dump", Path("net.tlr")});
    ASSERT_EQ(run.status, 0) << run.err.constData();
    EXPECT_TRUE(run.out.contains("      \"name\": \"q\\\"\\\\\\n\\r\\t\\u0001\\u001f \xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\",\n"))
        << run.out.constData();
    EXPECT_TRUE(run.out.contains("\"fontSize\": null,"));
    EXPECT_TRUE(run.out.contains("\"penWidth\": 0.1,"));
    // A point list stays on one line, unlike the objects around it. A polygon made from one point
    // is written with that point twice.
    EXPECT_TRUE(run.out.contains("\"points\": [[-3, 4], [-3, 4]],\n"));
    EXPECT_TRUE(run.out.endsWith("    }\n  ]\n}\n"));
    // The reverse check: undoing the escapes must give back exactly the name that was set, control
    // characters included.
    EXPECT_EQ(QJsonDocument::fromJson(run.out).object()["objects"].toArray()[0].toObject()["name"].toString(),
              place->m_name);
}

TEST_F(Cli, ConvertWritesTheCurrentLayout)
{
    ASSERT_TRUE(WriteFile(Path("old.tlr"), LegacyNet()));
    const CliRun legacy = RunCli({"dump", Path("old.tlr")});
    ASSERT_EQ(legacy.status, 0);
    const QJsonObject before = QJsonDocument::fromJson(legacy.out).object();
    EXPECT_EQ(before["version"].toInt(), 1);
    EXPECT_TRUE(before["oldFormat"].toBool());

    // The input is named first and the output second; the old file is only read, and the result
    // goes to a new name so that both can be compared.
    const CliRun convert = RunCli({"convert", Path("old.tlr"), Path("new.tlr")});
    ASSERT_EQ(convert.status, 0) << convert.err.constData();
    const CliRun dumped = RunCli({"dump", Path("new.tlr")});
    const QJsonObject after = QJsonDocument::fromJson(dumped.out).object();
    // This also catches a failed second dump, whose status isn't checked: empty output parses to
    // an empty object, and its version would read as 0.
    EXPECT_EQ(after["version"].toInt(), 2);
    EXPECT_FALSE(after["oldFormat"].toBool());
    EXPECT_EQ(after["objects"].toArray().size(), before["objects"].toArray().size());
    EXPECT_EQ(after["objects"].toArray()[0].toObject()["name"], before["objects"].toArray()[0].toObject()["name"]);
}

TEST_F(Cli, DamagedOrMissingFilesFailWithOneLine)
{
    ASSERT_TRUE(WriteFile(Path("bad.tlr"), QByteArray::fromHex("ffffffffffff02000100ffff02000500") + "CKFoo"));
    // Cutting a valid file to its first 100 bytes gives input that starts correctly and ends too
    // early, unlike bad.tlr.
    ASSERT_TRUE(WriteFile(Path("cut.tlr"), LegacyNet().left(100)));
    const struct {
        QStringList args;
        const char* named;
    } cases[] = {
        {{"dump", Path("bad.tlr")}, "bad.tlr"},
        {{"dump", Path("missing.tlr")}, "missing.tlr"},
        {{"convert", Path("bad.tlr"), Path("out.tlr")}, "bad.tlr"},
        {{"convert", Path("cut.tlr"), Path("out.tlr")}, "cut.tlr"},
    };
    // For each case the single line must name the input at fault, even for convert, where an
    // output path was given too.
    for (const auto& c : cases) {
        const CliRun run = RunCli(c.args);
        EXPECT_EQ(run.status, 1) << c.args.join(' ').toStdString();
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_EQ(run.err.count('\n'), 1) << run.err.constData();
        EXPECT_TRUE(run.err.contains(c.named)) << run.err.constData();
    }
    // Both convert cases above aim at this path, so one check after the loop shows that neither
    // left even a partial output.
    EXPECT_FALSE(QFile::exists(Path("out.tlr")));

    ASSERT_TRUE(WriteFile(Path("old.tlr"), LegacyNet()));
    // Here the input is good and the output's folder is missing, so the message has to name the
    // output instead.
    const CliRun unwritable = RunCli({"convert", Path("old.tlr"), Path("no/such/dir/out.tlr")});
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_TRUE(unwritable.err.contains("out.tlr"));
}

TEST_F(Cli, RefusedNetFilesNameTheirCauseAndNothingIsWritten)
{
    // Runs one command and requires the exact error line, not just a part of it. The two-argument
    // form of arg() fills both places in one pass, so a percent sign in the path can't be taken
    // for a placeholder.
    const auto expectRefused = [this](const QStringList& args, const QString& path, const QString& message) {
        const CliRun run = RunCli(args);
        const std::string what = args.join(' ').toStdString();
        EXPECT_EQ(run.status, 1) << what;
        EXPECT_TRUE(run.out.isEmpty()) << what;
        EXPECT_EQ(QString::fromLocal8Bit(run.err), QStringLiteral("tessellor-cli: %1: %2\n").arg(path, message)) << what;
        // Matches any name containing "out.", so it covers out.tlr, out.png and out.pnml as well
        // as leftovers whose names are built on them. Output files in this test must keep that
        // prefix, and inputs must avoid it.
        EXPECT_TRUE(FilesIn(Folder()).filter(QStringLiteral("out.")).isEmpty()) << what;
    };
    for (const HostileFile& file : HostileNetFiles()) {
        const QString path = Path("net.tlr");
        ASSERT_TRUE(WriteFile(path, file.bytes));
        expectRefused({"dump", path}, path, file.message);
        expectRefused({"convert", path, Path("out.tlr")}, path, file.message);
    }

    // Every command that reads a net file tells a PNML file from a damaged one.
    const QString pnml = Path("model.pnml");
    for (const HostileFile& file : HostileNetFiles()) {
        // The string_view makes this compare characters, not the addresses of two literals.
        if (file.what == std::string_view("PNML")) {
            ASSERT_TRUE(WriteFile(pnml, file.bytes));
        }
    }
    const QString isPnml = QStringLiteral("this is a PNML file: import it first");
    // The commands are otherwise complete, stats with its required --runs and --steps, because a
    // usage error would end with status 2 before the file mattered.
    const QList<QStringList> readers = {
        {"dump", pnml},
        {"convert", pnml, Path("out.tlr")},
        {"simulate", pnml},
        {"render", pnml, Path("out.png")},
        {"analyse", pnml},
        {"stats", pnml, "--runs", "2", "--steps", "5"},
        {"export", pnml, Path("out.pnml")},
    };
    for (const QStringList& args : readers)
        expectRefused(args, pnml, isPnml);

    // Nothing but a regular file is read: a device would never end.
    for (const QString& path : {Folder(), QStringLiteral("/dev/zero")})
        if (QFileInfo::exists(path))
            expectRefused({"analyse", path}, path, QStringLiteral("not a regular file"));
    // Nor by import, where a FIFO would block the open itself.
    const QString fifo = Path("fifo.pnml");
    // Mode 0600 lets the owner read the FIFO, so the refusal must come from the kind of file and
    // not from its permissions.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString& path : {fifo, QStringLiteral("/dev/zero")})
        expectRefused({"import", path, Path("out.tlr")}, path, QStringLiteral("not a regular file"));
}

// Converts twice on purpose: the second run reads what the first one wrote, so a loose end has to
// survive both the writing and the reading of the current layout.
TEST_F(Cli, ALooseArcEndStaysLooseThroughConvert)
{
    ASSERT_TRUE(WriteFile(Path("loose.tlr"), LooseArcNet()));
    const CliRun before = RunCli({"analyse", Path("loose.tlr")});
    ASSERT_EQ(before.status, 0) << before.err.constData();
    ASSERT_EQ(RunCli({"convert", Path("loose.tlr"), Path("once.tlr")}).status, 0);
    ASSERT_EQ(RunCli({"convert", Path("once.tlr"), Path("twice.tlr")}).status, 0);
    const CliRun after = RunCli({"analyse", Path("twice.tlr")});
    ASSERT_EQ(after.status, 0) << after.err.constData();
    // P's token is used up by T: two markings and a deadlock, before and after.
    const QJsonObject answer = QJsonDocument::fromJson(after.out).object();
    // Fixes the answer itself; comparing the two outputs alone would also pass if both were wrong
    // in the same way.
    EXPECT_EQ(answer["states"].toInt(), 2) << after.out.constData();
    EXPECT_EQ(after.out, before.out);
}
