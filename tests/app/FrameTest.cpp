// The main frame and the start-up: documents in tabs with their output tabs, windows and split
// panes of one document, tab groups, closing with the save questions, recent files and the
// window layout across a restart, dropped files, the command line, and the About box.
#include "WindowTestSupport.h"

#include "app/ribbon/CKApplicationMenu.h"

#include "app/AppIds.h"
#include "app/CAboutDlg.h"
#include "app/CChildFrame.h"
#include "app/CKMdiTabArea.h"
#include "app/CKMultiDocTemplate.h"
#include "app/COutputWnd.h"
#include "app/COutputWndTab.h"
#include "app/CWindowsDialog.h"
#include "view/CSelectTool.h"
#include "view/CTessellorView.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDataStream>
#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QUrl>

namespace {

// Receives the addresses the About box hands to the desktop.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // QDesktopServices looks up a handler by scheme and calls the slot by its name, so Open has to
    // stay a slot of a Q_OBJECT class and be spelled as in the string.
    UrlCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("mailto"), this, "Open"); }
    // The handler table belongs to the whole process. Left registered, it would send a later
    // mailto address to an object that is gone.
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("mailto")); }
    QList<QUrl> m_urls;
public Q_SLOTS:
    void Open(const QUrl& url) { m_urls.push_back(url); }
};

// Each test gets its own fixture, so settings and files never pass from one test to the next. The
// TestApp is a local of the test body and is destroyed before these members.
class FrameTest : public ::testing::Test {
protected:
    // Makes a real net file by way of a document's own save, so the tests open what the program
    // itself writes. The default of one place is enough where only the file's name matters.
    QString NetFile(const QString& name, int places = 1)
    {
        const QString path = m_dir.filePath(name);
        CTessellorDoc doc;
        doc.OnNewDocument();
        DrawObjectList objects;
        for (int i = 0; i < places; ++i) {
            auto* place = new CKPosition;
            // The places stand in a row 80 apart: with places = 2 the centres are (100, 100) and
            // (180, 100).
            place->m_center = Point(100 + 80 * i, 100);
            objects.push_back(place);
        }
        doc.AddObjects(objects);
        // An EXPECT and not an ASSERT, because the fatal macros return without a value and do not
        // compile in a function that returns one.
        EXPECT_TRUE(doc.OnSaveDocument(path));
        return path;
    }

    // One entry per window, not per document, in the order of GetChildFrames(). The titles carry
    // the marks the tests look for: "*" for unsaved changes and ":1", ":2" when a document has
    // several windows.
    static QStringList DocumentTabs(TestFrame& frame)
    {
        QStringList titles;
        for (CChildFrame* child : frame.GetChildFrames())
            titles.push_back(frame.GetChildTitle(child));
        return titles;
    }
    static QStringList OutputTabs(TestFrame& frame)
    {
        QStringList labels;
        for (int i = 0; i < frame.GetOutputPane()->GetTabCount(); ++i)
            labels.push_back(frame.GetOutputPane()->GetTabLabel(i));
        return labels;
    }

    // Two TestApps made one after the other in a test share this sandbox, which is how the tests
    // play a restart.
    SettingsSandbox m_settings;
    QTemporaryDir m_dir;
};

TEST_F(FrameTest, DocumentsGetTabsAndOutputTabsThatFollowTheirTitles)
{
    TestApp app;
    // With no file named, the start-up makes one new document, which is the TLR1 that the tests
    // below count on.
    ASSERT_TRUE(app.InitInstance({}));
    TestFrame& frame = *app.Frame();
    EXPECT_EQ(DocumentTabs(frame), QStringList({"TLR1"}));
    EXPECT_EQ(OutputTabs(frame), QStringList({"TLR1"}));

    // New adds a document next to the open one; it does not replace it.
    frame.GetCommand(AppId::ID_FILE_NEW)->trigger();
    CTessellorDoc* second = frame.GetActiveDocument();
    EXPECT_EQ(DocumentTabs(frame), QStringList({"TLR1", "TLR2"}));
    EXPECT_EQ(OutputTabs(frame), QStringList({"TLR1", "TLR2"}));
    EXPECT_EQ(second->GetOutputTab(), frame.GetOutputPane()->GetTab(1));

    // Unsaved changes are marked on the tab; Save As renames tab, output tab and window title.
    second->SetModifiedFlag(true);
    // No event loop turns between setting the flag and the checks, so the refresh is called
    // directly.
    frame.UpdateCommandStates();
    EXPECT_EQ(DocumentTabs(frame), QStringList({"TLR1", "TLR2*"}));
    EXPECT_TRUE(frame.isWindowModified());
    // Given without an extension; the title "renamed.tlr" expected below shows that Save As adds
    // it.
    frame.m_saveName = m_dir.filePath(QStringLiteral("renamed"));
    frame.GetCommand(AppId::ID_FILE_SAVE_AS)->trigger();
    EXPECT_EQ(DocumentTabs(frame), QStringList({"TLR1", "renamed.tlr"}));
    EXPECT_EQ(OutputTabs(frame), QStringList({"TLR1", "renamed.tlr"}));
    EXPECT_TRUE(frame.windowTitle().startsWith(QLatin1String("renamed.tlr")));
    EXPECT_EQ(frame.GetOutputPane()->GetTab(1)->accessibleName(), "Output of renamed.tlr");

    // The output pane shows the active document's tab, whichever way it became active.
    EXPECT_EQ(frame.GetOutputPane()->GetCurrentTab(), second->GetOutputTab());
    frame.GetTabArea()->SetActiveChild(frame.GetChildFrames().front());
    EXPECT_EQ(frame.GetOutputPane()->GetCurrentTab(), frame.GetOutputPane()->GetTab(0));
    frame.GetTabArea()->SetActiveChild(frame.GetChildFrames().back());
    EXPECT_EQ(frame.GetOutputPane()->GetCurrentTab(), second->GetOutputTab());

    // Closing one document takes exactly its output tab; the other's text stays.
    frame.GetOutputPane()->GetTab(1)->ShowText(QStringLiteral("kept\r\n"));
    frame.GetTabArea()->SetActiveChild(frame.GetChildFrames().front());
    frame.GetCommand(AppId::ID_FILE_CLOSE)->trigger();
    EXPECT_EQ(DocumentTabs(frame), QStringList({"renamed.tlr"}));
    EXPECT_EQ(OutputTabs(frame), QStringList({"renamed.tlr"}));
    // The tab that was at index 1 has moved to 0 with its text. GetText() gives "\n" where
    // ShowText() was handed "\r\n".
    EXPECT_EQ(frame.GetOutputPane()->GetTab(0)->GetText(), "kept\n");
    EXPECT_EQ(frame.GetActiveDocument(), second);
}

TEST_F(FrameTest, DocumentAndOutputTabsArePageTabsNamedByTitle)
{
    TestApp app;
    ASSERT_TRUE(app.InitInstance({NetFile(QStringLiteral("a.tlr")), NetFile(QStringLiteral("b.tlr"))}));
    TestFrame& frame = *app.Frame();
    // Both tab controls must give the same names in the same order, so one loop serves the two.
    for (QTabWidget* tabs : {frame.GetTabArea()->GetGroup(0), frame.GetOutputPane()->GetTabControl()}) {
        QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(tabs->tabBar());
        ASSERT_NE(bar, nullptr);
        // A tab bar's accessible children also include its scroll buttons, so only those with the
        // page tab role are collected.
        QStringList names;
        for (int i = 0; i < bar->childCount(); ++i)
            if (bar->child(i)->role() == QAccessible::PageTab)
                names.push_back(bar->child(i)->text(QAccessible::Name));
        EXPECT_EQ(names, QStringList({"a.tlr", "b.tlr"}));
    }
    QAccessibleInterface* pane = QAccessible::queryAccessibleInterface(frame.GetStatusPane());
    // The accessible name is a fixed label, while the changing status stands in the widget's text;
    // a screen reader needs both.
    EXPECT_EQ(pane->text(QAccessible::Name), "Simulation Status");
    EXPECT_EQ(frame.GetStatusPane()->text(), "OFFLINE S:0 T:0 ms");
    QAccessibleInterface* output = QAccessible::queryAccessibleInterface(frame.GetOutputPane()->GetTab(0));
    EXPECT_EQ(output->role(), QAccessible::EditableText);
    EXPECT_EQ(output->text(QAccessible::Name), "Output of a.tlr");
}

TEST_F(FrameTest, NewWindowAndSplitShowOneDocumentEverywhere)
{
    TestApp app;
    ASSERT_TRUE(app.InitInstance({NetFile(QStringLiteral("net.tlr"), 2)}));
    TestFrame& frame = *app.Frame();
    frame.show();
    CTessellorDoc* doc = frame.GetActiveDocument();
    CChildFrame* first = frame.GetActiveChild();

    frame.GetCommand(AppId::ID_WINDOW_NEW)->trigger();
    CChildFrame* second = frame.GetActiveChild();
    EXPECT_NE(second, first);
    EXPECT_EQ(second->GetDocument(), doc);
    // The numbers appear only while a document has more than one window. Further down, closing the
    // second window brings back the plain title.
    EXPECT_EQ(DocumentTabs(frame), QStringList({"net.tlr:1", "net.tlr:2"}));
    EXPECT_EQ(OutputTabs(frame), QStringList({"net.tlr"})); // one per document, not per window

    // The two splits multiply: one pane becomes two rows, then each row two columns, which gives
    // the four views. A direction already split cannot be split again, so its command is disabled.
    frame.GetCommand(AppId::ID_WINDOW_SPLIT_ROWS)->trigger();
    frame.GetCommand(AppId::ID_WINDOW_SPLIT_COLUMNS)->trigger();
    ASSERT_EQ(second->GetViews().size(), 4u);
    EXPECT_FALSE(frame.GetCommand(AppId::ID_WINDOW_SPLIT_ROWS)->isEnabled());
    for (CTessellorView* view : second->GetViews()) {
        EXPECT_EQ(view->GetDocument(), doc);
        EXPECT_TRUE(view->isVisible());
    }

    // F6 walks the panes row by row and round; Shift+F6 goes back.
    const std::vector<CTessellorView*> panes = second->GetViews();
    QAction* next = frame.GetCommand(AppId::ID_NEXT_PANE);
    QAction* previous = frame.GetCommand(AppId::ID_PREV_PANE);
    EXPECT_EQ(next->shortcut(), QKeySequence(Qt::Key_F6));
    EXPECT_EQ(previous->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F6));
    next->trigger();
    EXPECT_EQ(second->GetActiveView(), panes[1]);
    // The step forward went from panes[0] to panes[1]. Two steps back lead to panes[0] and then
    // round the end to panes[3].
    previous->trigger();
    previous->trigger();
    EXPECT_EQ(second->GetActiveView(), panes[3]);

    // Two panes hold the same place; deleting it in one leaves no selection of it in the other.
    CKDrawObject* place = doc->GetObjectList().front();
    // The place is selected in three views across two windows and deleted through only one of
    // them, so the other two must learn of it from the document. A selection that kept the pointer
    // would refer to an object no longer in the net.
    panes[0]->GetSelectTool()->Select(place);
    panes[3]->GetSelectTool()->Select(place);
    first->GetActiveView()->GetSelectTool()->Select(place);
    panes[3]->OnCommand(ViewIds::ID_EDIT_CLEAR);
    // From here on the pointer serves only as a value to look up; the test does not read through
    // it.
    EXPECT_FALSE(doc->Contains(place));
    EXPECT_TRUE(panes[0]->GetSelectTool()->GetSelection().empty());
    EXPECT_TRUE(first->GetActiveView()->GetSelectTool()->GetSelection().empty());
    EXPECT_EQ(DocumentTabs(frame), QStringList({"net.tlr:1*", "net.tlr:2*"}));

    // Closing one window of the document keeps the document; removing the split keeps one pane.
    frame.GetCommand(AppId::ID_WINDOW_UNSPLIT)->trigger();
    EXPECT_EQ(second->GetViews().size(), 1u);
    // The document is modified, yet nothing is asked: another window still shows it, so no change
    // is lost. The save question belongs to closing the last window.
    EXPECT_TRUE(frame.CloseChild(second));
    EXPECT_TRUE(frame.m_asked.isEmpty());
    EXPECT_EQ(DocumentTabs(frame), QStringList({"net.tlr*"}));
    EXPECT_EQ(doc->GetViews().size(), 2u); // the remaining view and its window
}

// The switch menu lists every window after New Window and ends with the windows manager, whose
// list closes the windows chosen in it.
TEST_F(FrameTest, SwitchMenuAndWindowsManagerListEveryWindow)
{
    TestApp app;
    ASSERT_TRUE(app.InitInstance({}));
    TestFrame& frame = *app.Frame();
    frame.Documents().NewDocument();
    QMenu menu;
    frame.FillWindowMenu(&menu);
    QStringList texts;
    for (QAction* action : menu.actions())
        if (!action->isSeparator())
            texts.push_back(action->text());
    EXPECT_EQ(texts, QStringList({"&New Window", "&1 TLR1", "&2 TLR2", "&Windows..."}));
    // The indices count separators, which the list of texts left out: 0 is New Window, 1 a
    // separator, 2 TLR1 and 3 TLR2. TLR2 is the active one because it was made last.
    EXPECT_TRUE(menu.actions()[3]->isChecked()); // the active window
    menu.actions()[2]->trigger();
    EXPECT_EQ(frame.GetActiveDocument()->GetTitle(), "TLR1");

    CWindowsDialog dialog(&frame);
    ASSERT_EQ(dialog.GetList()->count(), 2);
    // Drops whatever the dialog selected by itself, so that the button closes item 1 alone, which
    // is TLR2.
    dialog.GetList()->clearSelection();
    dialog.GetList()->item(1)->setSelected(true);
    // The dialog is never shown or run; click() works on a hidden button as long as it is enabled.
    // The caption is compared with its mnemonic, so a change of the "&" has to be made here too.
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        if (button->text() == QLatin1String("&Close Window(s)"))
            button->click();
    EXPECT_EQ(DocumentTabs(frame), QStringList({"TLR1"}));
    EXPECT_EQ(dialog.GetList()->count(), 1);
}

// The menu a right click on a document tab opens, read and closed while it is shown.
QStringList TabMenuItems(QTabBar* bar, int tab)
{
    QStringList items;
    // Armed before the click, because the click is handled while the menu is up and the timer must
    // fire during that time. The lambda fills items by reference, so it has to run before this
    // function returns.
    QTimer::singleShot(0, [&items] {
        // Without an open popup the list stays empty, and the caller's comparison fails instead of
        // a null pointer being used.
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction* action : menu->actions())
            items.push_back(action->isSeparator() ? QStringLiteral("-") : action->text());
        menu->close();
    });
    QTest::mouseClick(bar, Qt::RightButton, Qt::NoModifier, bar->tabRect(tab).center());
    return items;
}

TEST_F(FrameTest, TabMenuOffersGroupItemsOnlyWhereTheyApply)
{
    TestApp app;
    ASSERT_TRUE(app.InitInstance({}));
    TestFrame& frame = *app.Frame();
    frame.Documents().NewDocument();
    QTabBar* bar = frame.GetTabArea()->GetGroup(0)->tabBar();
    // The right click makes its tab the active one.
    const QStringList items = TabMenuItems(bar, 0);
    // TLR2 was active before, as the newest document, so this shows that the click itself changed
    // the active tab.
    EXPECT_EQ(frame.GetActiveDocument()->GetTitle(), "TLR1");
    // With one group there is nowhere to move a tab, so no move item is listed; with two tabs in
    // it, either kind of new group can be made.
    EXPECT_EQ(items, QStringList({"&Save", "&Close", "-", "&New Window", "-", "New &Horizontal Tab Group",
                                  "New &Vertical Tab Group"}));
    frame.GetCommand(AppId::ID_MDI_NEW_HORZ_TAB_GROUP)->trigger();
    QTabBar* lower = frame.GetTabArea()->GetGroup(1)->tabBar();
    // The new group took TLR1 and left TLR2 in the first. With a single tab there is nothing to
    // divide off, and no group follows this one, so only the move back remains.
    EXPECT_EQ(TabMenuItems(lower, 0), QStringList({"&Save", "&Close", "-", "&New Window", "-", "Move to P&revious Tab Group"}));
}

TEST_F(FrameTest, TabGroupsOfferOnlyTheMovesThatExist)
{
    TestApp app;
    ASSERT_TRUE(app.InitInstance({}));
    TestFrame& frame = *app.Frame();
    CKMdiTabArea* area = frame.GetTabArea();
    // One tab: no group can be made.
    EXPECT_EQ(area->GetAllowedGroupActions(), 0);
    frame.Documents().NewDocument();
    // The allowed actions are a set of flags, compared as a whole, so an extra move bit would fail
    // the test as well as a missing one.
    EXPECT_EQ(area->GetAllowedGroupActions(), AppId::MDI_CREATE_HORZ_GROUP | AppId::MDI_CREATE_VERT_GROUP);
    EXPECT_FALSE(frame.GetCommand(AppId::ID_MDI_MOVE_TO_NEXT_GROUP)->isEnabled());

    frame.GetCommand(AppId::ID_MDI_NEW_VERT_TAB_GROUP)->trigger();
    ASSERT_EQ(area->GetGroupCount(), 2);
    // "Vertical" names the dividing line: the groups lie side by side, so the area's orientation
    // is horizontal.
    EXPECT_EQ(area->orientation(), Qt::Horizontal);
    EXPECT_EQ(area->GroupIndexOf(frame.GetActiveChild()), 1);
    EXPECT_EQ(frame.GetActiveDocument()->GetTitle(), "TLR2");
    // TLR2 is alone in the last group. It cannot found another one and has no next group, which
    // leaves a single flag.
    EXPECT_EQ(area->GetAllowedGroupActions(), AppId::MDI_CAN_MOVE_PREV);

    // Back to the first group, which then is the only one.
    frame.GetCommand(AppId::ID_MDI_MOVE_TO_PREV_GROUP)->trigger();
    // The group that lost its last tab is removed, and TLR2 takes its place behind TLR1 again.
    EXPECT_EQ(area->GetGroupCount(), 1);
    EXPECT_EQ(DocumentTabs(frame), QStringList({"TLR1", "TLR2"}));
}

TEST_F(FrameTest, ClosingAsksAboutEveryModifiedDocumentAndCancelKeepsAll)
{
    TestApp app;
    ASSERT_TRUE(app.InitInstance({}));
    TestFrame& frame = *app.Frame();
    frame.Documents().NewDocument();
    frame.Documents().NewDocument();
    // TLR2 stays unmodified on purpose; it must not show up among the questions.
    for (const auto& title : {"TLR1", "TLR3"})
        for (const auto& doc : app.GetDocTemplate()->GetDocuments())
            if (doc->GetTitle() == QLatin1String(title))
                doc->SetModifiedFlag(true);

    // The answers are used up in order: Discard for TLR1, then Cancel for TLR3. Cancel has to undo
    // the whole close, so TLR1 must stay open although its changes were given up a moment before.
    frame.m_answers = {QMessageBox::Discard, QMessageBox::Cancel};
    EXPECT_FALSE(frame.close());
    EXPECT_EQ(frame.m_asked, QStringList({"TLR1", "TLR3"}));
    EXPECT_EQ(DocumentTabs(frame).size(), 3);

    frame.m_asked.clear();
    // Both documents are asked about again, so the earlier Discard did not clear the modified flag
    // of TLR1. TLR1 has no path yet, so Save takes the name set in the next line.
    frame.m_answers = {QMessageBox::Save, QMessageBox::Discard};
    frame.m_saveName = m_dir.filePath(QStringLiteral("first.tlr"));
    EXPECT_TRUE(frame.close());
    EXPECT_EQ(frame.m_asked, QStringList({"TLR1", "TLR3"}));
    EXPECT_TRUE(QFile::exists(frame.m_saveName));
    EXPECT_TRUE(frame.GetChildFrames().empty());
    EXPECT_EQ(frame.GetOutputPane()->GetTabCount(), 0);
}

TEST_F(FrameTest, RecentFilesAndLayoutSurviveARestart)
{
    const QString a = NetFile(QStringLiteral("a.tlr"));
    const QString b = NetFile(QStringLiteral("b.tlr"));
    {
        // The first run ends with this scope, so the second TestApp starts from nothing but the
        // stored settings.
        TestApp app;
        ASSERT_TRUE(app.InitInstance({a, b}));
        TestFrame& frame = *app.Frame();
        frame.resize(900, 640);
        frame.GetOutputPane()->setFloating(true);
        app.SetPreviewPages(2);
        ASSERT_TRUE(frame.close());
    }
    TestApp app;
    ASSERT_TRUE(app.InitInstance({}));
    TestFrame& frame = *app.Frame();
    // The newest comes first: a was opened before b, so the list is b, a.
    EXPECT_EQ(app.GetRecentFiles().GetFiles(), QStringList({b, a}));
    EXPECT_EQ(app.GetPreviewPages(), 2);
    EXPECT_EQ(frame.size(), QSize(900, 640));
    EXPECT_TRUE(frame.GetOutputPane()->isFloating());

    // The application menu lists them; choosing one opens it, and a file that went leaves the list.
    QAction* recent = frame.GetCommand(AppId::ID_FILE_MRU_FIRST + 1);
    // The menu is not shown here, so its signal is raised by hand to bring the recent file entries
    // up to date. The command with offset 1 stands for the second entry, which is a.tlr.
    QMetaObject::invokeMethod(frame.findChild<CKApplicationMenu*>(), "aboutToShow");
    EXPECT_TRUE(recent->isVisible());
    EXPECT_TRUE(recent->text().endsWith(QLatin1String("a.tlr")));
    // Opening a.tlr moves it to the front, so the list is now a, b, and the same command stands
    // for b.tlr when it is triggered again below.
    recent->trigger();
    EXPECT_EQ(frame.GetActiveDocument()->GetPathName(), a);
    EXPECT_EQ(app.GetRecentFiles().GetFiles().front(), a);
    ASSERT_TRUE(QFile::remove(b));
    frame.GetCommand(AppId::ID_FILE_MRU_FIRST + 1)->trigger();
    // The error is reported once, and the entry is dropped from the list at the same time.
    EXPECT_EQ(frame.m_errors.size(), 1);
    EXPECT_EQ(app.GetRecentFiles().GetFiles(), QStringList({a}));
}

TEST_F(FrameTest, DamagedSettingsAreIgnoredAndReplaced)
{
    const QString path = m_settings.FilePath();
    // Opening a QFile for writing does not create folders, so the path is made first.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The first section header lacks its closing bracket, which makes the whole file malformed for
    // QSettings. The entries below it hold values that are no window geometry or state either.
    file.write("[Recent File List\nFile1=\x01\x02\n[Workspace]\nGeometry=@ByteArray(\\xff\\xfe)\nState=12\n");
    file.close();
    {
        TestApp app;
        ASSERT_TRUE(app.InitInstance({}));
        EXPECT_TRUE(app.SettingsWereDamaged());
        EXPECT_TRUE(app.GetRecentFiles().GetFiles().isEmpty());
        EXPECT_EQ(app.Frame()->GetChildFrames().size(), 1u);
        // Closing the frame writes the settings anew; the checks after this scope depend on it.
        ASSERT_TRUE(app.Frame()->close());
    }
    // Read by a plain QSettings once the application is gone, so the result speaks for the file on
    // disk and not for a cached copy.
    QSettings reread(path, QSettings::IniFormat);
    EXPECT_EQ(reread.status(), QSettings::NoError);
    EXPECT_TRUE(reread.contains(QStringLiteral("Workspace/Geometry")));
}

namespace {

// A saved window geometry as the window stores it: the frame and normal rectangles, the screen,
// the maximized and full-screen flags, the screen's width and the client rectangle.
QByteArray SavedGeometry(const QRect& rect)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    // QWidget::saveGeometry() streams with this version, and the bytes have to match its layout
    // whatever the current default version is.
    stream.setVersion(QDataStream::Qt_4_0);
    // Each value is cast to its exact width because the stream writes as many bytes as the type
    // has. A plain int for one of the flags would shift all that follows it.
    stream << quint32(0x1D9D0CB) << quint16(3) << quint16(0) << rect << rect << qint32(0) << quint8(0) << quint8(0)
           << qint32(QGuiApplication::primaryScreen()->geometry().width()) << rect;
    return bytes;
}

} // namespace

TEST_F(FrameTest, ASavedGeometryIsUsedOnlyWhenItFitsAScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The size of a start without a saved geometry, taken from a run that is over before the cases
    // begin. The refused cases are measured against it.
    const QSize defaultSize = [] {
        TestApp app;
        EXPECT_TRUE(app.InitInstance({}));
        return app.Frame()->size();
    }();
    struct Case {
        const char* name;
        QRect saved;
        bool used;
    };
    // The fitting case lies 20 to the right of and 30 below the corner of the available area. In
    // the inverted one the second corner is above and left of the first, so its width is 100 - 900
    // + 1 = -799. The one off every screen starts 5000 beyond the right and bottom edges.
    const Case cases[] = {
        {"fits", QRect(screen.topLeft() + QPoint(20, 30), QSize(640, 480)), true},
        {"huge", QRect(0, 0, 120000, 90000), false},
        {"inverted", QRect(QPoint(900, 700), QPoint(100, 50)), false},
        {"off every screen", QRect(screen.right() + 5000, screen.bottom() + 5000, 640, 480), false},
        {"tiny", QRect(screen.topLeft(), QSize(12, 8)), false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        {
            // The scope destroys the QSettings, which flushes the value to the file before the
            // application reads it.
            QSettings settings(m_settings.FilePath(), QSettings::IniFormat);
            settings.setValue(QStringLiteral("Workspace/Geometry"), SavedGeometry(test.saved));
        }
        TestApp app;
        ASSERT_TRUE(app.InitInstance({}));
        TestFrame& frame = *app.Frame();
        Settle();
        EXPECT_TRUE(frame.isVisible());
        if (test.used) {
            EXPECT_EQ(frame.geometry(), test.saved);
        } else {
            // Only the size is compared, since no position is laid down for a window that starts
            // with the default.
            EXPECT_EQ(frame.size(), defaultSize);
            EXPECT_FALSE(frame.isMaximized());
        }
        // The view paints a window of that size, not of the saved one.
        CTessellorView* view = frame.GetActiveView();
        ASSERT_NE(view, nullptr);
        // The huge case is the one that matters here: a view 120000 wide would go far beyond this
        // bound.
        EXPECT_LE(view->width(), std::max(defaultSize.width(), screen.width()));
    }
}

TEST_F(FrameTest, CommandLineOpensEveryFileAndFailsOnlyWhenNoneOpens)
{
    const QString good = NetFile(QStringLiteral("good.tlr"));
    const QString other = NetFile(QStringLiteral("other.tlr"));
    const QString unreadable = m_dir.filePath(QStringLiteral("missing.tlr"));
    {
        TestApp app;
        ASSERT_TRUE(app.InitInstance({good, unreadable, other}));
        EXPECT_EQ(DocumentTabs(*app.Frame()), QStringList({"good.tlr", "other.tlr"}));
        // One bad name costs one message and no tab; the files before and after it still open, in
        // the order given.
        ASSERT_EQ(app.Frame()->m_errors.size(), 1);
        EXPECT_TRUE(app.Frame()->m_errors.front().contains(QLatin1String("missing.tlr")));
    }
    {
        // The start-up fails, so the program ends with status 1 after the message.
        TestApp app;
        // The frame exists even though the start-up failed, which is why its errors can still be
        // read, but it is never shown.
        EXPECT_FALSE(app.InitInstance({unreadable}));
        ASSERT_EQ(app.Frame()->m_errors.size(), 1);
        EXPECT_TRUE(app.Frame()->m_errors.front().contains(QLatin1String("missing.tlr")));
        EXPECT_TRUE(app.Frame()->GetChildFrames().empty());
        EXPECT_FALSE(app.Frame()->isVisible());
    }
    {
        // A file named twice opens once.
        TestApp app;
        ASSERT_TRUE(app.InitInstance({good, good}));
        EXPECT_EQ(DocumentTabs(*app.Frame()), QStringList({"good.tlr"}));
    }
}

TEST_F(FrameTest, DroppedFilesOpenAsDocuments)
{
    TestApp app;
    ASSERT_TRUE(app.InitInstance({}));
    TestFrame& frame = *app.Frame();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(NetFile(QStringLiteral("x.tlr"))), QUrl::fromLocalFile(NetFile(QStringLiteral("y.tlr")))});
    // The events are sent straight to the frame, with no real drag going on. The enter event has
    // to be accepted, because a window that refuses it gets no drop in a real drag.
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&frame, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&frame, &drop);
    // Dropping adds to the open documents, in the order of the addresses, and leaves the unused
    // TLR1 in place.
    EXPECT_EQ(DocumentTabs(frame), QStringList({"TLR1", "x.tlr", "y.tlr"}));
    EXPECT_EQ(OutputTabs(frame), QStringList({"TLR1", "x.tlr", "y.tlr"}));
}

TEST_F(FrameTest, OutputTabErasesWithDeleteAndHasNoMenu)
{
    TestApp app;
    ASSERT_TRUE(app.InitInstance({}));
    TestFrame& frame = *app.Frame();
    frame.show();
    COutputWndTab* tab = frame.GetOutputPane()->GetTab(0);
    QString text;
    // Enough lines to overflow the pane. With a short text the scroll bar's value and maximum
    // would both be 0, and the check for the end of the text would prove nothing.
    for (int i = 1; i <= 200; ++i)
        text += QStringLiteral("line %1\r\n").arg(i);
    tab->ShowText(QStringLiteral("old report\r\n"));
    // Each ShowText() replaces the text before it, so the old report has to be gone.
    tab->ShowText(text);
    EXPECT_TRUE(tab->GetText().startsWith(QLatin1String("line 1\nline 2\n")));
    EXPECT_FALSE(tab->GetText().contains(QLatin1String("old report")));
    EXPECT_EQ(tab->verticalScrollBar()->value(), tab->verticalScrollBar()->maximum());

    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 5), tab->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(tab, &menu);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

    // The command is checked while the pane is shown and toggles it, however it was hidden;
    // Delete then erases the focused tab.
    QAction* command = frame.GetCommand(AppId::ID_VIEW_OUTPUTWND);
    ASSERT_TRUE(command->isCheckable());
    EXPECT_TRUE(command->isChecked());
    command->trigger();
    EXPECT_FALSE(frame.GetOutputPane()->isVisible());
    EXPECT_FALSE(command->isChecked());
    command->trigger();
    EXPECT_TRUE(frame.GetOutputPane()->isVisible());
    EXPECT_TRUE(command->isChecked());
    // This hides the pane without passing through the command, so the check mark is right only
    // after the states are refreshed. The next trigger must then show the pane, not hide it a
    // second time.
    frame.GetOutputPane()->close(); // the pane's own close button
    frame.UpdateCommandStates();
    EXPECT_FALSE(command->isChecked());
    command->trigger();
    EXPECT_TRUE(frame.GetOutputPane()->isVisible());
    // The key acts on the tab that has the focus, so the tab takes it before the key is sent.
    tab->setFocus();
    QTest::keyClick(tab, Qt::Key_Delete);
    EXPECT_TRUE(tab->GetText().isEmpty());
}

TEST_F(FrameTest, FullScreenAndStatusBarToggle)
{
    TestApp app;
    ASSERT_TRUE(app.InitInstance({}));
    TestFrame& frame = *app.Frame();
    QAction* fullScreen = frame.GetCommand(AppId::ID_VIEW_FULLSCREEN);
    EXPECT_EQ(fullScreen->shortcut(), QKeySequence(Qt::Key_F11));
    fullScreen->trigger();
    EXPECT_TRUE(frame.IsFullScreenMode());
    // The window state is a set of flags, so the bit is tested rather than the whole value
    // compared.
    EXPECT_TRUE(frame.windowState() & Qt::WindowFullScreen);
    EXPECT_FALSE(frame.GetOutputPane()->isVisible());
    fullScreen->trigger();
    EXPECT_FALSE(frame.IsFullScreenMode());
    EXPECT_FALSE(frame.windowState() & Qt::WindowFullScreen);
    // The output pane was visible before full screen, so leaving that mode must bring it back.
    EXPECT_TRUE(frame.GetOutputPane()->isVisible());

    frame.GetCommand(AppId::ID_VIEW_STATUS_BAR)->trigger();
    EXPECT_FALSE(frame.statusBar()->isVisible());
    EXPECT_FALSE(frame.GetCommand(AppId::ID_VIEW_STATUS_BAR)->isChecked());
    frame.GetCommand(AppId::ID_VIEW_STATUS_BAR)->trigger();
    EXPECT_TRUE(frame.statusBar()->isVisible());
}

TEST_F(FrameTest, FirstStartGivesTheNetMostOfTheHeight)
{
    TestApp app;
    ASSERT_TRUE(app.InitInstance({}));
    TestFrame& frame = *app.Frame();
    // Pending layout and resize events are handled first; measured earlier, the heights would not
    // be the final ones.
    QCoreApplication::processEvents();
    const int net = frame.GetActiveView()->height();
    EXPECT_GT(net, frame.height() / 2);
    EXPECT_LT(frame.GetOutputPane()->height(), 160);
}

TEST_F(FrameTest, QuickPrintUsesThePrinterOfPrintSetup)
{
    TestApp app;
    ASSERT_TRUE(app.InitInstance({NetFile(QStringLiteral("net.tlr"))}));
    const QString pdf = m_dir.filePath(QStringLiteral("sheet.pdf"));
    // The PDF output is set on the application's own printer object, so a file at this path shows
    // that the command printed with that printer and not with one of its own. No real printer is
    // needed.
    app.GetPrinter()->setOutputFormat(QPrinter::PdfFormat);
    app.GetPrinter()->setOutputFileName(pdf);
    app.Frame()->GetCommand(AppId::ID_FILE_PRINT_DIRECT)->trigger();
    EXPECT_TRUE(app.Frame()->m_errors.isEmpty());
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Every PDF file starts with these five characters, so an empty or broken file fails here.
    EXPECT_TRUE(file.read(5) == "%PDF-");
}

// Needs neither the fixture nor a frame: the dialog is built alone and never shown.
TEST(AboutBox, ShowsTheSoftwareLineAndOpensItsLinks)
{
    CAboutDlg dialog;
    // The children are found by object name, which is the decimal form of their id.
    EXPECT_EQ(dialog.findChild<QLabel*>(QString::number(AppId::IDC_SOFTWARE))->text(), "Tessellor 0.9 BETA");
    const struct { int id; const char* prefix; } links[] = {
        {AppId::IDC_MAIL_LINK, "mailto:"}, {AppId::IDC_PROJECT_LINK, "http://"}, {AppId::IDC_LICENSE_LINK, "http://"}};
    for (const auto& link : links) {
        auto* button = dialog.findChild<QPushButton*>(QString::number(link.id));
        ASSERT_NE(button, nullptr);
        EXPECT_FALSE(button->text().contains(QLatin1String("://")));
        // The button shows the address without its scheme, and the link is the scheme's prefix
        // followed by that text, so the two cannot drift apart.
        EXPECT_EQ(dialog.GetLinkUrl(link.id), QLatin1String(link.prefix) + button->text());
    }
    // Only mailto is caught, so only the mail link is clicked; the others would go to the
    // desktop's browser.
    UrlCatcher catcher;
    dialog.findChild<QPushButton*>(QString::number(AppId::IDC_MAIL_LINK))->click();
    // The handler is called directly within click(), so the address is here without any event
    // processing.
    ASSERT_EQ(catcher.m_urls.size(), 1);
    EXPECT_EQ(catcher.m_urls.front().toString(), dialog.GetLinkUrl(AppId::IDC_MAIL_LINK));
}

} // namespace

#include "FrameTest.moc"
