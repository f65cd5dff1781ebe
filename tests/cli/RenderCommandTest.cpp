// The "render" subcommand: a picture of the whole sheet in the format of the file's extension,
// or one line and status 1 when the picture cannot be made.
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
    EXPECT_EQ(RunCli({"render", net, png, "--zoom", "5"}).status, 0);
    EXPECT_EQ(QImage(png).size(), QSize(100, 150));
    // The extension chooses the format; any other than .svg and .pdf gives PNG as before.
    const auto head = [&](const char* name) {
        EXPECT_EQ(RunCli({"render", net, Path(name)}).status, 0) << name;
        QFile file(Path(name));
        return file.open(QIODevice::ReadOnly) ? file.read(8) : QByteArray();
    };
    EXPECT_TRUE(head("net.svg").startsWith("<?xml"));
    EXPECT_TRUE(head("net.PDF").startsWith("%PDF"));
    EXPECT_TRUE(head("net.img").startsWith("\x89PNG"));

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

} // namespace
