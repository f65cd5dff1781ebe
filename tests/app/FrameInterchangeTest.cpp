// The frame's interchange commands and the analysis dock: a PNML net opened from the command line
// or imported, a refused file, PNML and picture exports through the checked writer, and the
// analysis pane that follows the active document.
#include "WindowTestSupport.h"

#include "app/ribbon/CKApplicationMenu.h"

#include "app/AppIds.h"
#include "app/CAnalysisPane.h"
#include "app/CKMdiTabArea.h"
#include "interchange/CKPnmlImport.h"
#include "support/CliRunner.h"
#include "view/CTessellorView.h"

#include <gtest/gtest.h>

#include <QImage>

#include <QToolButton>

#include <QDockWidget>
#include <QFile>
#include <QMenu>
#include <QMenuBar>

namespace {

// Two places in a ring, without positions (so the import lays it out and says so); the second
// place has no name and takes its id.
const char RingPnml[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<pnml xmlns="http://www.pnml.org/version-2009/grammar/pnml">
  <net id="ring" type="http://www.pnml.org/version-2009/grammar/ptnet">
    <page id="page">
      <place id="p1"><name><text>ready</text></name><initialMarking><text>1</text></initialMarking></place>
      <place id="p2"/>
      <transition id="t1"/>
      <transition id="t2"/>
      <arc id="a1" source="p1" target="t1"/>
      <arc id="a2" source="t1" target="p2"/>
      <arc id="a3" source="p2" target="t2"/>
      <arc id="a4" source="t2" target="p1"/>
    </page>
  </net>
</pnml>
)";

// A place and a transition with positions, so that both programs place them alike.
const char PlacedPnml[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<pnml xmlns="http://www.pnml.org/version-2009/grammar/pnml">
  <net id="placed" type="http://www.pnml.org/version-2009/grammar/ptnet">
    <page id="page">
      <place id="p1"><name><text>Buffer</text></name><graphics><position x="100" y="100"/></graphics></place>
      <transition id="t1"><name><text>Take</text></name><graphics><position x="200" y="100"/></graphics></transition>
      <arc id="a1" source="p1" target="t1"><inscription><text>2</text></inscription></arc>
    </page>
  </net>
</pnml>
)";

std::vector<Rect> LabelRects(const CTessellorDoc& doc)
{
    std::vector<Rect> rects;
    for (CKDrawObject* object : doc.GetObjectList())
        if (auto* label = dynamic_cast<CKLabel*>(object))
            rects.push_back(label->m_rect);
    return rects;
}

QStringList PlaceNames(const CTessellorDoc& doc)
{
    QStringList names;
    for (CKDrawObject* object : doc.GetObjectList())
        if (auto* place = dynamic_cast<CKPosition*>(object))
            names.push_back(place->m_name);
    names.sort();
    return names;
}

class FrameInterchange : public ::testing::Test {
protected:
    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    QByteArray Read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    SettingsSandbox m_settings;
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(FrameInterchange, PnmlOpensAsAnUnsavedDocumentAndRefusalsAreReported)
{
    const QString ring = Write(QStringLiteral("ring.pnml"), RingPnml);
    TestApp app;
    // A PNML file on the command line is imported.
    ASSERT_TRUE(app.InitInstance({ring}));
    TestFrame& frame = *app.Frame();
    CTessellorDoc* doc = frame.GetActiveDocument();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(PlaceNames(*doc), QStringList({"p2", "ready"}));
    // It is not stored in our format: Save asks for a name, and closing asks first.
    EXPECT_EQ(doc->GetTitle(), "ring");
    EXPECT_TRUE(doc->GetPathName().isEmpty());
    EXPECT_TRUE(doc->IsModified());
    // The automatic layout is told, under a title naming the file.
    ASSERT_GE(frame.m_warnings.size(), 2);
    EXPECT_TRUE(frame.m_warnings.front().contains(QLatin1String("ring.pnml")));
    EXPECT_TRUE(frame.m_errors.isEmpty());

    // The import command opens a second document; a broken file adds none and says why.
    frame.m_importName = ring;
    frame.GetCommand(AppId::ID_FILE_IMPORT_PNML)->trigger();
    EXPECT_EQ(frame.GetChildFrames().size(), 2u);
    EXPECT_NE(frame.GetActiveDocument(), doc);

    frame.m_importName = Write(QStringLiteral("broken.pnml"), "<pnml><net id=\"n\"");
    frame.GetCommand(AppId::ID_FILE_IMPORT_PNML)->trigger();
    EXPECT_EQ(frame.GetChildFrames().size(), 2u);
    ASSERT_EQ(frame.m_errors.size(), 1);
    EXPECT_TRUE(frame.m_errors.front().startsWith(QLatin1String("Cannot import")));
    EXPECT_EQ(frame.m_errors.front().count(QLatin1Char('\n')), 1); // the path, then one line of cause

    // Open takes the PNML file too.
    frame.m_openNames = {ring};
    frame.GetCommand(AppId::ID_FILE_OPEN)->trigger();
    EXPECT_EQ(frame.GetChildFrames().size(), 3u);
}

TEST_F(FrameInterchange, TheToolImportsLabelsOfTheSameSizesAsTheWindow)
{
    const QString pnml = Write(QStringLiteral("placed.pnml"), PlacedPnml);
    const QString net = m_dir.filePath(QStringLiteral("placed.tlr"));
    const CliRun run = RunCli({QStringLiteral("import"), pnml, net});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    CTessellorDoc byTool;
    ASSERT_TRUE(byTool.OnOpenDocument(net));

    TestApp app;
    ASSERT_TRUE(app.InitInstance({}));
    CTessellorDoc* inWindow = app.Frame()->Documents().ImportPnml(pnml);
    ASSERT_NE(inWindow, nullptr);
    const std::vector<Rect> expected = LabelRects(*inWindow);
    ASSERT_EQ(expected.size(), 6u); // a name and a value label for each of the three objects
    EXPECT_EQ(LabelRects(byTool), expected);
    for (CKDrawObject* object : byTool.GetObjectList()) {
        auto* label = dynamic_cast<CKLabel*>(object);
        if (label && label->m_visible) {
            EXPECT_TRUE(label->HitTest(Point(label->m_rect.x + 1, label->m_rect.y + 1)));
        }
    }
}

TEST_F(FrameInterchange, ExportsWritePnmlAndPicturesOfTheActiveDocument)
{
    TestApp app;
    ASSERT_TRUE(app.InitInstance({}));
    TestFrame& frame = *app.Frame();
    SmallNet net(*frame.GetActiveDocument());

    // A name without extension gets ".pnml"; the file reads back as the same places.
    frame.m_exportName = m_dir.filePath(QStringLiteral("net"));
    frame.GetCommand(AppId::ID_FILE_EXPORT_PNML)->trigger();
    CTessellorDoc back;
    back.OnNewDocument();
    QStringList warnings;
    QString error;
    ASSERT_TRUE(CKPnmlImport::FromFile(m_dir.filePath(QStringLiteral("net.pnml")), back, warnings, error)) << error.toStdString();
    EXPECT_EQ(PlaceNames(back), QStringList({"P1", "P2", "P3"}));
    // Exporting does not save the document.
    EXPECT_FALSE(frame.GetActiveDocument()->IsModified());

    // The extension chooses the picture's format.
    frame.m_exportName = m_dir.filePath(QStringLiteral("net.svg"));
    frame.GetCommand(AppId::ID_FILE_EXPORT_PICTURE)->trigger();
    const QByteArray svg = Read(frame.m_exportName);
    EXPECT_TRUE(svg.contains("<svg")) << svg.left(200).toStdString();
    EXPECT_TRUE(svg.contains("class=\"place\""));
    frame.m_exportName = m_dir.filePath(QStringLiteral("net"));
    frame.GetCommand(AppId::ID_FILE_EXPORT_PICTURE)->trigger();
    EXPECT_TRUE(Read(m_dir.filePath(QStringLiteral("net.png"))).startsWith("\x89PNG"));
    EXPECT_TRUE(frame.m_errors.isEmpty());
    // The net only by default, cut to the objects with a margin; the whole sheet when asked.
    const QImage netOnly(m_dir.filePath(QStringLiteral("net.png")));
    frame.m_pictureArea = TestFrame::PictureWholeSheet;
    frame.m_exportName = m_dir.filePath(QStringLiteral("sheet.png"));
    frame.GetCommand(AppId::ID_FILE_EXPORT_PICTURE)->trigger();
    const QImage sheet(frame.m_exportName);
    const CTessellorDoc* exported = frame.GetActiveDocument();
    const int zoom = frame.GetActiveView()->GetZoomPercent();
    EXPECT_EQ(sheet.size(), QSize((exported->Settings().sheetWidth * zoom + 99) / 100, (exported->Settings().sheetHeight * zoom + 99) / 100));
    EXPECT_LT(netOnly.width(), sheet.width());
    EXPECT_LT(netOnly.height(), sheet.height());
    frame.m_pictureArea = TestFrame::PictureCancelled;
    frame.m_exportName = m_dir.filePath(QStringLiteral("cancelled.png"));
    frame.GetCommand(AppId::ID_FILE_EXPORT_PICTURE)->trigger();
    EXPECT_FALSE(QFile::exists(frame.m_exportName));

    // A target that cannot be written is reported, and nothing is left behind.
    const QString missing = m_dir.filePath(QStringLiteral("missing/net.pnml"));
    EXPECT_FALSE(frame.Documents().ExportPnml(frame.GetActiveDocument(), missing));
    EXPECT_FALSE(frame.Documents().ExportPicture(frame.GetActiveDocument(), m_dir.filePath(QStringLiteral("missing/net.pdf"))));
    EXPECT_EQ(frame.m_errors.size(), 2);
    EXPECT_FALSE(QFile::exists(missing));
}

TEST_F(FrameInterchange, CommandsAreInTheMenusWithMnemonics)
{
    TestApp app;
    ASSERT_TRUE(app.InitInstance({}));
    TestFrame& frame = *app.Frame();
    // The application menu and the ribbon offer them.
    auto* menu = frame.findChild<CKApplicationMenu*>();
    ASSERT_NE(menu, nullptr);
    for (int id : {AppId::ID_FILE_IMPORT_PNML, AppId::ID_FILE_EXPORT_PNML, AppId::ID_FILE_EXPORT_PICTURE,
                   AppId::ID_VIEW_ANALYSISWND}) {
        QAction* action = frame.GetCommand(id);
        ASSERT_NE(action, nullptr) << id;
        EXPECT_TRUE(action->text().contains(QLatin1Char('&'))) << action->text().toStdString();
        EXPECT_FALSE(action->statusTip().isEmpty());
        EXPECT_TRUE(menu->findChild<QToolButton*>(QStringLiteral("menu%1").arg(id)) || RibbonButton(frame, id)) << id;
    }
    EXPECT_FALSE(frame.GetCommand(AppId::ID_VIEW_ANALYSISWND)->shortcut().isEmpty());
}

TEST_F(FrameInterchange, AnalysisDockFollowsTheActiveDocument)
{
    const QString ring = Write(QStringLiteral("ring.pnml"), RingPnml);
    TestApp app;
    ASSERT_TRUE(app.InitInstance({}));
    TestFrame& frame = *app.Frame();
    frame.show();
    SmallNet net(*frame.GetActiveDocument());
    QDockWidget* dock = frame.GetAnalysisDock();
    CAnalysisPane* pane = frame.GetAnalysisPane();
    EXPECT_EQ(dock->windowTitle(), "Analysis");
    EXPECT_FALSE(dock->isVisible());
    frame.GetCommand(AppId::ID_VIEW_ANALYSISWND)->trigger();
    EXPECT_TRUE(dock->isVisible());

    const auto analyse = [pane] {
        return pane->Start() && ProcessUntil([pane] { return pane->LastResult() != nullptr && !pane->IsRunning(); });
    };
    ASSERT_TRUE(analyse());
    EXPECT_EQ(pane->LastResult()->coveredByPlaceInvariants.size(), 3u);

    // Another document drops the answers; the next run reads that document's net.
    ASSERT_NE(frame.Documents().ImportPnml(ring), nullptr);
    EXPECT_EQ(pane->LastResult(), nullptr);
    ASSERT_TRUE(analyse());
    EXPECT_EQ(pane->LastResult()->coveredByPlaceInvariants.size(), 2u);

    // Back on the first tab, and with every document closed, while a run may be going on.
    frame.GetTabArea()->SetActiveChild(frame.GetChildFrames().front());
    EXPECT_EQ(pane->LastResult(), nullptr);
    pane->Start();
    ASSERT_TRUE(frame.Documents().CloseAllDocuments());
    EXPECT_FALSE(pane->IsRunning());
    EXPECT_FALSE(pane->Start());
}
