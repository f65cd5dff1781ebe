// The "render" subcommand: a picture of the whole sheet in the format of the file's extension,
// or one line and status 1 when the picture cannot be made; an unknown extension or a zoom the
// window does not offer is a usage error.
#include "support/CliRunner.h"
#include "document/CTessellorDoc.h"

#include <QFile>
#include <QImage>

namespace {

using RenderCommand = CliFiles;

TEST_F(RenderCommand, WritesAPngOrFailsWithOneLine)
{
    CTessellorDoc doc;
    doc.OnNewDocument();
    const QString net = Path("net.tlr");
    ASSERT_TRUE(doc.OnSaveDocument(net));

    const QString png = Path("net.png");
    EXPECT_EQ(RunCli({"render", net, png, "--zoom", "10"}).status, 0);
    EXPECT_EQ(QImage(png).size(), QSize(100, 150));
    // The extension chooses the format, in any case.
    const auto head = [&](const char* name) {
        EXPECT_EQ(RunCli({"render", net, Path(name)}).status, 0) << name;
        QFile file(Path(name));
        return file.open(QIODevice::ReadOnly) ? file.read(8) : QByteArray();
    };
    EXPECT_TRUE(head("net.svg").startsWith("<?xml"));
    EXPECT_TRUE(head("net.PDF").startsWith("%PDF"));
    EXPECT_TRUE(head("net.Png").startsWith("\x89PNG"));
    // The editing grid only with --grid.
    const auto svg = [&](std::initializer_list<QString> extra) {
        QStringList args{"render", net, Path("grid.svg")};
        args.append(QStringList(extra));
        EXPECT_EQ(RunCli(args).status, 0);
        QFile file(Path("grid.svg"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    EXPECT_FALSE(svg({}).contains("#b0c4de"));
    EXPECT_TRUE(svg({"--grid"}).contains("#b0c4de"));

    CKDocumentSettings settings = doc.Settings();
    settings.sheetWidth = 30000;
    doc.SetSettings(settings);
    ASSERT_TRUE(doc.OnSaveDocument(net));
    const CliRun tooLarge = RunCli({"render", net, png});
    EXPECT_EQ(tooLarge.status, 1);
    EXPECT_EQ(tooLarge.err.count('\n'), 1) << tooLarge.err.constData();
    EXPECT_EQ(QImage(png).size(), QSize(100, 150)); // the earlier picture stays
    EXPECT_EQ(RunCli({"render", net}).status, 2);
}

TEST_F(RenderCommand, RefusesUnknownExtensionsAndZoomsOutOfRange)
{
    CTessellorDoc doc;
    doc.OnNewDocument();
    const QString net = Path("net.tlr");
    ASSERT_TRUE(doc.OnSaveDocument(net));
    struct Case {
        const char* out;
        const char* zoom;
        int status;
        const char* message; // in the first line of standard error
    };
    const Case cases[] = {
        {"out.bmp", nullptr, 2, "out.bmp does not end in a picture extension the tool knows (png, svg, pdf)"},
        {"out", nullptr, 2, "(png, svg, pdf)"},
        {"out.svg.bak", nullptr, 2, "(png, svg, pdf)"},
        {"out.png", "0", 2, "--zoom must be between 10 and 1000 percent, not 0"},
        {"out.png", "-100", 2, "not -100"},
        {"out.png", "9", 2, "not 9"},
        {"out.svg", "1001", 2, "not 1001"},
        {"out.png", "ten", 2, "a whole number of percent"},
        {"out.svg", "1000", 0, nullptr},
        {"out.png", "10", 0, nullptr},
    };
    for (const Case& c : cases) {
        const QString out = Path(c.out);
        QFile::remove(out);
        QStringList args{"render", net, out};
        if (c.zoom)
            args << "--zoom" << c.zoom;
        const CliRun run = RunCli(args);
        EXPECT_EQ(run.status, c.status) << c.out << " " << (c.zoom ? c.zoom : "");
        EXPECT_EQ(QFile::exists(out), c.status == 0) << c.out;
        if (c.message) {
            const QByteArray first = run.err.left(run.err.indexOf('\n'));
            EXPECT_TRUE(first.contains(c.message)) << run.err.constData();
        }
    }
}

} // namespace
