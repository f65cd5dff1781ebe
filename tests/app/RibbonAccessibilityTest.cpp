// The application menu as users and screen readers meet it: the File button and its key tip open
// it once the window is built; its entries are named menu items whose focus is reported as the
// arrow keys move through them; and the "Format" tabs of a selection leave the tab row, and what
// screen readers are told of it, when the selection ends.
#include "WindowTestSupport.h"

#include "app/AppIds.h"
#include "app/CKMultiDocTemplate.h"
#include "app/ribbon/CKApplicationMenu.h"
#include "app/ribbon/CKRibbonTabBar.h"
#include "model/CKRect.h"
#include "view/CSelectTool.h"
#include "view/CTessellorView.h"
#include "view/ViewIds.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QMenu>
#include <QToolButton>

namespace {

class RibbonAccessibilityTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_app.InitInstance({}));
        m_frame = m_app.Frame();
        m_frame->resize(1400, 800);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame));
    }

    CKRibbonBar* Ribbon() const { return m_frame->GetRibbonBar(); }
    CKApplicationMenu* Menu() const { return Ribbon()->GetApplicationMenu(); }

    SettingsSandbox m_settings;
    TestApp m_app;
    TestFrame* m_frame = nullptr;
};

// The entry a screen reader finds focused in the menu: the menu's focused child, which must say
// it has the focus.
QAccessibleInterface* FocusedEntry(CKApplicationMenu* menu)
{
    QAccessibleInterface* focused = QAccessible::queryAccessibleInterface(menu)->focusChild();
    if (focused) {
        EXPECT_TRUE(focused->state().focused);
    }
    return focused;
}

// The button's menu belongs to the ribbon, which outlives whatever built it: a click and the key
// tip open it long after the window was made.
TEST_F(RibbonAccessibilityTest, TheFileButtonAndItsKeyTipOpenTheMenu)
{
    QCoreApplication::processEvents();
    QTest::mouseClick(Ribbon()->GetApplicationButton(), Qt::LeftButton);
    ASSERT_TRUE(ProcessUntil([this] { return Menu()->isVisible(); }));
    Menu()->close();
    QTest::keyClick(m_frame, Qt::Key_Alt);
    QTest::keyClick(m_frame, Qt::Key_F);
    ASSERT_TRUE(ProcessUntil([this] { return Menu()->isVisible(); }));
    // The underlined letter of an entry ("&New") chooses it.
    const size_t documents = m_app.GetDocTemplate()->GetDocuments().size();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_N);
    EXPECT_FALSE(Menu()->isVisible());
    EXPECT_EQ(m_app.GetDocTemplate()->GetDocuments().size(), documents + 1);
}

TEST_F(RibbonAccessibilityTest, MenuEntriesAreNamedMenuItemsAndReportTheirFocus)
{
    QTest::mouseClick(Ribbon()->GetApplicationButton(), Qt::LeftButton);
    ASSERT_TRUE(ProcessUntil([this] { return Menu()->isVisible(); }));

    QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(Menu());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->role(), QAccessible::PopupMenu);
    auto* print = Menu()->findChild<QToolButton*>(QStringLiteral("menu%1").arg(AppId::ID_FILE_PRINT));
    ASSERT_NE(print, nullptr);
    QAccessibleInterface* printItem = QAccessible::queryAccessibleInterface(print);
    EXPECT_EQ(printItem->role(), QAccessible::MenuItem);
    EXPECT_TRUE(printItem->state().hasPopup);
    ASSERT_NE(printItem->actionInterface(), nullptr);
    EXPECT_TRUE(printItem->actionInterface()->actionNames().contains(QAccessibleActionInterface::showMenuAction()));
    auto* open = Menu()->findChild<QToolButton*>(QStringLiteral("menu%1").arg(AppId::ID_FILE_OPEN));
    QAccessibleInterface* openItem = QAccessible::queryAccessibleInterface(open);
    EXPECT_EQ(openItem->text(QAccessible::Name), open->text());
    // An entry whose command has a key names that key; the others their letter.
    EXPECT_EQ(openItem->text(QAccessible::Accelerator), QKeySequence(Qt::CTRL | Qt::Key_O).toString(QKeySequence::NativeText));
    EXPECT_FALSE(openItem->text(QAccessible::Description).isEmpty());

    // The first entry has the focus when the menu opens; each Down moves it to the next entry
    // in the menu's order, each Up back, and the focused entry is always a named menu item.
    QAccessibleInterface* focused = FocusedEntry(Menu());
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->role(), QAccessible::MenuItem);
    EXPECT_EQ(focused->text(QAccessible::Name), "New");
    std::vector<QString> names;
    for (int id : {AppId::ID_FILE_OPEN, AppId::ID_FILE_SAVE, AppId::ID_FILE_SAVE_AS, AppId::ID_FILE_PRINT})
        names.push_back(Menu()->findChild<QToolButton*>(QStringLiteral("menu%1").arg(id))->text().remove('&'));
    for (const QString& name : names) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        focused = FocusedEntry(Menu());
        ASSERT_NE(focused, nullptr) << name.toStdString();
        EXPECT_EQ(focused->role(), QAccessible::MenuItem) << name.toStdString();
        EXPECT_EQ(focused->text(QAccessible::Name), name);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    focused = FocusedEntry(Menu());
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->text(QAccessible::Name), names[2]);

    // Every entry the menu shows is a named menu item; the places of recent documents not used
    // yet say they are invisible.
    for (QToolButton* entry : Menu()->findChildren<QToolButton*>()) {
        QAccessibleInterface* item = QAccessible::queryAccessibleInterface(entry);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->role(), QAccessible::MenuItem) << entry->objectName().toStdString();
        EXPECT_EQ(item->state().invisible, !entry->isVisible()) << entry->objectName().toStdString();
        if (entry->isVisible()) {
            EXPECT_FALSE(item->text(QAccessible::Name).isEmpty()) << entry->objectName().toStdString();
            EXPECT_FALSE(item->text(QAccessible::Name).contains('&')) << entry->objectName().toStdString();
        }
    }
    Menu()->close();
}

// The tab row as screen readers are told it: every tab listed is showing, on screen and named.
std::vector<QString> ShownTabs(CKRibbonTabBar* bar)
{
    std::vector<QString> names;
    QAccessibleInterface* tabs = QAccessible::queryAccessibleInterface(bar);
    for (int i = 0; i < tabs->childCount(); ++i) {
        QAccessibleInterface* tab = tabs->child(i);
        if (!tab || tab->role() != QAccessible::PageTab)
            continue;
        EXPECT_FALSE(tab->state().invisible) << tab->text(QAccessible::Name).toStdString();
        EXPECT_FALSE(tab->rect().isEmpty()) << tab->text(QAccessible::Name).toStdString();
        names.push_back(tab->text(QAccessible::Name));
    }
    return names;
}

// The print entry's list shows its caption whole, not cut at the width of its entries.
TEST_F(RibbonAccessibilityTest, ThePrintListShowsItsWholeCaption)
{
    auto* print = Menu()->findChild<QToolButton*>(QStringLiteral("menu%1").arg(AppId::ID_FILE_PRINT));
    ASSERT_NE(print, nullptr);
    QMenu* list = print->menu();
    ASSERT_NE(list, nullptr);
    ASSERT_FALSE(list->actions().isEmpty());
    const QString caption = list->actions().front()->text();
    EXPECT_EQ(caption, "Preview and print the document");
    list->ensurePolished();
    EXPECT_GT(qMax(list->sizeHint().width(), list->minimumWidth()), list->fontMetrics().horizontalAdvance(caption));
}

TEST_F(RibbonAccessibilityTest, HiddenFormatTabsLeaveTheAccessibilityTree)
{
    const std::vector<QString> plain{QStringLiteral("Home"), QStringLiteral("View"), QStringLiteral("Properties")};
    EXPECT_EQ(ShownTabs(Ribbon()->GetTabBar()), plain);

    CTessellorDoc* doc = m_frame->GetActiveDocument();
    SmallNet net(*doc);
    auto* shape = new CKRect(Point(200, 300), CKRect::Rectangle);
    shape->SetPlacement(Rect{200, 300, 160, 90});
    doc->AddObjects(DrawObjectList{shape});
    CTessellorView* view = m_frame->GetActiveView();
    view->GetSelectTool()->Select(shape);
    Ribbon()->ActivateContextCategory(ViewIds::ID_CONTEXT_SHAPE_TOOLS);
    Settle();
    std::vector<QString> withShape = plain;
    withShape.push_back(QStringLiteral("Format (Shape tools)"));
    EXPECT_EQ(ShownTabs(Ribbon()->GetTabBar()), withShape);
    // The tab of a context shown later sits in its place, after the other context's tab.
    Ribbon()->ShowContextCategory(ViewIds::ID_CONTEXT_NET_OBJECT_TOOLS);
    Settle();
    withShape.push_back(QStringLiteral("Format (Object tools)"));
    EXPECT_EQ(ShownTabs(Ribbon()->GetTabBar()), withShape);
    EXPECT_EQ(Ribbon()->GetActiveCategory(), Ribbon()->FindContextCategory(ViewIds::ID_CONTEXT_SHAPE_TOOLS));

    // The selection ends: both tabs are gone, the first page is shown, and a tab click still
    // opens the page it names.
    view->GetSelectTool()->ClearSelection(true);
    Ribbon()->HideContextCategories();
    Settle();
    EXPECT_EQ(ShownTabs(Ribbon()->GetTabBar()), plain);
    EXPECT_EQ(Ribbon()->GetActiveCategory(), Ribbon()->GetCategories().front());
    EXPECT_FALSE(Ribbon()->IsContextCategoryVisible(ViewIds::ID_CONTEXT_SHAPE_TOOLS));
    CKRibbonTabBar* bar = Ribbon()->GetTabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center());
    EXPECT_EQ(Ribbon()->GetActiveCategory(), Ribbon()->GetCategories()[2]);
}

} // namespace
