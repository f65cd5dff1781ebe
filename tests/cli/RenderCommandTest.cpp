// The "render" subcommand: a PNG of the whole sheet, or one line and status 1 when the picture
// cannot be made.
#include "cli/CliTestSupport.h"
#include "document/CTessellorDoc.h"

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

    doc.m_sheetWidth = 30000;
    ASSERT_TRUE(doc.OnSaveDocument(net));
    const CliRun tooLarge = RunCli({"render", net, png});
    EXPECT_EQ(tooLarge.status, 1);
    EXPECT_EQ(tooLarge.err.count('\n'), 1) << tooLarge.err.constData();
    EXPECT_EQ(QImage(png).size(), QSize(100, 150)); // the earlier picture stays
    EXPECT_EQ(RunCli({"render", net}).status, 2);
}

} // namespace
