// Every control a user can reach in the main window, used once the way a user uses it: the
// category tabs, every ribbon control of every category (the contextual ones with a selection
// that shows them), every entry of every drop-down and palette, the context menus of the ribbon
// buttons, the quick access toolbar and the About button, the key tips, the application menu with
// Print's list, the recent documents and Exit, the document tabs and the output and analysis
// panes. Controls are found by walking the widget tree, so a control added later is used too.
// Each is reached through the widget (a click, a key, a context menu key), never by calling its
// handler; every dialog that opens is answered (cancelled) as it appears. The window is the
// program's own, built as the program builds it at start.
#include "WindowTestSupport.h"

#include "app/AppIds.h"
#include "app/CAnalysisPane.h"
#include "app/CKMdiTabArea.h"
#include "app/COutputWnd.h"
#include "app/ribbon/CKApplicationMenu.h"
#include "app/ribbon/CKKeyTips.h"
#include "app/ribbon/CKRibbonCategory.h"
#include "app/ribbon/CKRibbonTabBar.h"
#include "model/CKRect.h"
#include "view/CSelectTool.h"
#include "view/CTessellorView.h"
#include "view/ViewIds.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDockWidget>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPrinter>
#include <QScrollBar>
#include <QSlider>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QWidgetAction>

#include <functional>
#include <map>
#include <vector>

namespace {

// Answers what opens while the sweep runs: every dialog is cancelled (or, once asked to, a save
// question is answered Discard), a drop-down menu gets the choice the sweep queued for it or is
// closed, and any other popup (a list's drop-down) is closed. It looks a few times a second from
// a timer, which also runs inside the dialogs' and menus' own event loops; what it does there is
// posted, so that a dialog opened by a chosen entry is answered in turn.
class Answerer : public QObject {
public:
    Answerer()
    {
        connect(&m_timer, &QTimer::timeout, this, &Answerer::Look);
        m_timer.start(5);
    }

    // What to do with the next drop-down menu that opens.
    void OnNextMenu(std::function<void(QMenu*)> action) { m_menuAction = std::move(action); }
    void DiscardChanges() { m_discard = true; }
    const QStringList& Dialogs() const { return m_dialogs; }

private:
    void Look()
    {
        if (m_posted)
            return;
        if (QWidget* popup = QApplication::activePopupWidget()) {
            if (auto* menu = qobject_cast<QMenu*>(popup)) {
                std::function<void(QMenu*)> action = std::move(m_menuAction);
                m_menuAction = nullptr;
                Post([menu = QPointer<QMenu>(menu), action] {
                    if (!menu)
                        return;
                    if (action)
                        action(menu);
                    if (menu && menu->isVisible())
                        menu->close();
                });
            } else if (!qobject_cast<CKApplicationMenu*>(popup)) {
                popup->close();
            }
            return;
        }
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(window);
            if (!dialog || !dialog->isVisible())
                continue;
            m_dialogs << QString::fromLatin1(dialog->metaObject()->className()) + QLatin1Char(' ') + dialog->windowTitle();
            auto* box = qobject_cast<QMessageBox*>(dialog);
            QAbstractButton* discard = nullptr;
            if (box && m_discard)
                for (QAbstractButton* button : box->buttons())
                    if (box->buttonRole(button) == QMessageBox::DestructiveRole)
                        discard = button;
            if (discard)
                Post([discard = QPointer<QAbstractButton>(discard)] {
                    if (discard)
                        discard->click();
                });
            else
                dialog->reject();
        }
    }

    void Post(std::function<void()> work)
    {
        m_posted = true;
        QTimer::singleShot(0, this, [this, work] {
            m_posted = false;
            work();
        });
    }

    QTimer m_timer;
    std::function<void(QMenu*)> m_menuAction;
    bool m_discard = false;
    bool m_posted = false;
    QStringList m_dialogs;
};

// Clicks in the middle of a widget or at a point of it, press and release.
void Click(QWidget* widget, QPoint at = QPoint())
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, at.isNull() ? widget->rect().center() : at);
}

// What a user can choose in an open drop-down: its entries, the items of the lists it holds and
// its buttons ("More Fill Colors...").
std::vector<std::function<void()>> Choices(QMenu* menu)
{
    std::vector<std::function<void()>> choices;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator() || !action->isVisible() || !action->isEnabled() || action->menu())
            continue;
        if (auto* holder = qobject_cast<QWidgetAction*>(action)) {
            QWidget* box = holder->defaultWidget();
            if (!box)
                continue;
            QList<QListWidget*> lists = box->findChildren<QListWidget*>();
            if (auto* list = qobject_cast<QListWidget*>(box))
                lists.prepend(list);
            for (QListWidget* list : lists)
                for (int row = 0; row < list->count(); ++row)
                    choices.push_back([list, row] {
                        QListWidgetItem* item = list->item(row);
                        list->scrollToItem(item);
                        const QPoint at = list->visualItemRect(item).center();
                        QTest::mouseMove(list->viewport(), at);
                        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
                    });
            for (QAbstractButton* button : box->findChildren<QAbstractButton*>())
                choices.push_back([button] { Click(button); });
            continue;
        }
        choices.push_back([menu, action] { Click(menu, menu->actionGeometry(action).center()); });
    }
    return choices;
}

class WindowSweepTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt's own dialogs, which the answerer can see and cancel.
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        ASSERT_TRUE(m_dir.isValid());
        m_netPath = m_dir.filePath(QStringLiteral("sweep.tlr"));
        ASSERT_TRUE(m_app.InitInstance({}));
        m_frame = m_app.GetMainFrame();
        // Wide enough that no panel collapses; printing goes to a file, never to a printer.
        m_frame->resize(1900, 900);
        m_app.GetPrinter()->setOutputFileName(m_dir.filePath(QStringLiteral("print.pdf")));
        CTessellorDoc* doc = m_frame->GetActiveDocument();
        ASSERT_NE(doc, nullptr);
        SmallNet net(*doc);
        auto* shape = new CKRect(Point(200, 300), CKRect::Rectangle);
        shape->SetPlacement(Rect{200, 300, 160, 90});
        doc->AddObjects(DrawObjectList{shape});
        ASSERT_TRUE(m_frame->SaveDocument(doc, m_netPath));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame));
    }

    // A document with the net is open and active; the window's command states are current.
    CTessellorView* Restore()
    {
        if (!m_frame->GetActiveView())
            m_frame->OpenDocumentFile(m_netPath);
        m_frame->UpdateCommandStates();
        return m_frame->GetActiveView();
    }

    // Selects an object of the kind (a shape, or a place) and shows its "Format" tab.
    void Select(bool shape, int contextId)
    {
        CTessellorView* view = Restore();
        if (!view)
            return;
        for (CKDrawObject* object : view->GetDocument()->GetObjectList()) {
            const bool isShape = dynamic_cast<CKRect*>(object) != nullptr;
            const bool isPlace = dynamic_cast<CKPosition*>(object) != nullptr;
            if ((shape && isShape) || (!shape && isPlace)) {
                view->GetSelectTool()->Select(object);
                break;
            }
        }
        m_frame->GetRibbonBar()->ActivateContextCategory(contextId);
        m_frame->UpdateCommandStates();
    }

    bool Usable(QWidget* widget) const { return widget && widget->isVisible() && widget->isEnabled(); }

    void Used(const QString& where, QWidget* control)
    {
        ++m_used[where];
        m_controls.push_back(control);
        Settle();
    }

    // Opens the drop-down with open once to see its choices, then once for each choice and takes it.
    void EachChoice(const QString& where, const std::function<void()>& open, const std::function<void()>& before)
    {
        size_t count = 0;
        m_answerer.OnNextMenu([&count](QMenu* menu) { count = Choices(menu).size(); });
        open();
        m_answerer.OnNextMenu(nullptr);
        Settle();
        for (size_t i = 0; i < count; ++i) {
            before();
            m_answerer.OnNextMenu([i](QMenu* menu) {
                const auto choices = Choices(menu);
                if (i < choices.size())
                    choices[i]();
            });
            open();
            m_answerer.OnNextMenu(nullptr);
            ++m_choices[where];
            Settle();
        }
    }

    // Uses one control the way its kind is used.
    void Use(const QString& where, QWidget* control, const std::function<void()>& before)
    {
        if (auto* tabs = qobject_cast<QTabBar*>(control)) {
            for (int i = 0; i < tabs->count(); ++i) {
                before();
                if (i < tabs->count() && Usable(tabs) && tabs->tabRect(i).isValid())
                    Click(tabs, tabs->tabRect(i).center());
                Used(where, tabs);
            }
            return;
        }
        const QPointer<QWidget> alive(control);
        if (auto* tool = qobject_cast<QToolButton*>(control); tool && tool->menu()) {
            if (tool->popupMode() == QToolButton::MenuButtonPopup) {
                Click(tool); // the button's own command
                if (!alive)
                    return;
                before();
                // The arrow at the right opens the list.
                EachChoice(where, [tool] { Click(tool, QPoint(tool->width() - 4, tool->height() / 2)); }, before);
            } else {
                EachChoice(where, [tool] { Click(tool); }, before);
            }
        } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
            Click(button);
        } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
            combo->setFocus(Qt::TabFocusReason);
            if (combo->isEditable()) {
                combo->lineEdit()->selectAll();
                QTest::keyClicks(combo->lineEdit(), QStringLiteral("12"));
                QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
            }
            if (alive)
                QTest::keyClick(combo, Qt::Key_Down);
            if (alive)
                QTest::keyClick(combo, Qt::Key_Up);
        } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(control)) {
            spin->setFocus(Qt::TabFocusReason);
            QTest::keyClick(spin, Qt::Key_Up);
            if (alive)
                QTest::keyClick(spin, Qt::Key_Return);
        } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
            edit->setFocus(Qt::TabFocusReason);
            edit->selectAll();
            QTest::keyClicks(edit, QStringLiteral("20"));
            if (alive)
                QTest::keyClick(edit, Qt::Key_Return);
        } else if (auto* slider = qobject_cast<QAbstractSlider*>(control)) {
            QTest::keyClick(slider, Qt::Key_PageUp);
            if (alive)
                QTest::keyClick(slider, Qt::Key_Home);
        } else if (auto* view = qobject_cast<QAbstractItemView*>(control)) {
            QAbstractItemModel* model = view->model();
            for (int row = 0; model && row < model->rowCount(); ++row) {
                const QModelIndex index = model->index(row, 0);
                view->scrollTo(index);
                Click(view->viewport(), view->visualRect(index).center());
                if (!alive)
                    return;
            }
        }
        Used(where, control);
        // A button's context menu (the Menu key on it): put on or taken off the quick access toolbar.
        if (alive && control->contextMenuPolicy() == Qt::CustomContextMenu && Usable(control)) {
            before();
            EachChoice(where + QStringLiteral(" context menu"), [alive] {
                if (!alive)
                    return;
                QContextMenuEvent event(QContextMenuEvent::Keyboard, alive->rect().center(),
                                        alive->mapToGlobal(alive->rect().center()));
                QApplication::sendEvent(alive, &event);
            }, before);
        }
    }

    // Every control under the root, in the order of the widget tree.
    static std::vector<QPointer<QWidget>> ControlsUnder(QWidget* root, const std::function<bool(QWidget*)>& skip = nullptr)
    {
        std::vector<QPointer<QWidget>> controls;
        for (QWidget* widget : root->findChildren<QWidget*>()) {
            if (skip && skip(widget))
                continue;
            QWidget* parent = widget->parentWidget();
            // The parts of a list box or spin box, a tab bar's scroll arrows and the scroll bars
            // are not controls of their own (a tab's close button is).
            if (qobject_cast<QComboBox*>(parent) || qobject_cast<QAbstractSpinBox*>(parent) ||
                (qobject_cast<QTabBar*>(parent) && qobject_cast<QToolButton*>(widget)) || qobject_cast<QScrollBar*>(widget))
                continue;
            if (qobject_cast<QAbstractButton*>(widget) || qobject_cast<QComboBox*>(widget) ||
                qobject_cast<QAbstractSpinBox*>(widget) || qobject_cast<QLineEdit*>(widget) ||
                qobject_cast<QAbstractSlider*>(widget) || qobject_cast<QTabBar*>(widget) ||
                qobject_cast<QAbstractItemView*>(widget))
                controls.emplace_back(widget);
        }
        return controls;
    }

    void Sweep(const QString& where, const std::vector<QPointer<QWidget>>& controls, const std::function<void()>& before)
    {
        for (const QPointer<QWidget>& control : controls) {
            before();
            if (Usable(control))
                Use(where, control, before);
        }
    }

    QTemporaryDir m_dir;
    QString m_netPath;
    SettingsSandbox m_settings;
    Answerer m_answerer;
    CTessellorApp m_app;
    CMainFrame* m_frame = nullptr;
    std::map<QString, int> m_used;    // controls used, by part of the window
    std::map<QString, int> m_choices; // drop-down entries, palette colours and gallery items taken
    std::vector<QPointer<QWidget>> m_controls;
};

TEST_F(WindowSweepTest, EveryControlOfTheWindowCanBeUsed)
{
    CKRibbonBar* ribbon = m_frame->GetRibbonBar();
    const auto plain = [this] { Restore(); };

    // The category tabs, with both "Format" tabs shown in turn.
    Select(true, ViewIds::ID_CONTEXT_SHAPE_TOOLS);
    Use(QStringLiteral("tabs"), ribbon->GetTabBar(), [this] { Select(true, ViewIds::ID_CONTEXT_SHAPE_TOOLS); });
    Select(false, ViewIds::ID_CONTEXT_NET_OBJECT_TOOLS);
    Use(QStringLiteral("tabs"), ribbon->GetTabBar(), [this] { Select(false, ViewIds::ID_CONTEXT_NET_OBJECT_TOOLS); });

    // Each category's page, reached by its tab; the contextual ones with a selection that shows them.
    for (CKRibbonCategory* category : ribbon->GetCategories()) {
        const int context = category->GetContextId();
        const auto before = [this, ribbon, category, context] {
            if (context == ViewIds::ID_CONTEXT_SHAPE_TOOLS)
                Select(true, context);
            else if (context != 0)
                Select(false, context);
            else
                Restore();
            const int tab = ribbon->GetTabIndex(category);
            if (tab >= 0 && ribbon->GetActiveCategory() != category)
                Click(ribbon->GetTabBar(), ribbon->GetTabBar()->tabRect(tab).center());
        };
        before();
        ASSERT_EQ(ribbon->GetActiveCategory(), category) << category->GetName().toStdString();
        Sweep(QStringLiteral("category ") + QString(category->GetName()).remove('&') + QString::number(context),
              ControlsUnder(category), before);
    }

    // The quick access toolbar (with the copies the context menus put there) and the About button.
    QWidget* pages = ribbon->findChild<QStackedWidget*>(QStringLiteral("ribbonPages"));
    Sweep(QStringLiteral("quick access"), ControlsUnder(ribbon, [ribbon, pages](QWidget* widget) {
              return pages->isAncestorOf(widget) || widget == ribbon->GetTabBar() || widget == ribbon->GetApplicationButton() ||
                     ribbon->GetApplicationMenu()->isAncestorOf(widget);
          }), plain);

    // The key tips: Alt, then each tab's letters and each control's letters under it.
    const auto keys = [this](const QString& typed) {
        QTest::keyClick(m_frame, Qt::Key_Alt);
        QTest::keyClicks(m_frame, typed);
        Settle();
    };
    CKKeyTips* tips = ribbon->GetKeyTips();
    Restore();
    keys(QString());
    std::vector<CKKeyTips::Tip> top = tips->GetTips();
    ASSERT_FALSE(top.empty());
    tips->Hide();
    for (const CKKeyTips::Tip& tip : top) {
        Restore();
        keys(tip.keys);
        ++m_used[QStringLiteral("key tips")];
        if (!tip.category) {
            tips->Hide();
            ribbon->GetApplicationMenu()->close(); // F opens it; its entries have their own part below
            continue;
        }
        const std::vector<CKKeyTips::Tip> inner = tips->GetTips();
        tips->Hide();
        for (const CKKeyTips::Tip& control : inner) {
            Restore();
            keys(tip.keys + control.keys);
            ++m_used[QStringLiteral("key tips")];
            tips->Hide();
            // An edit reached by its letters gets the keyboard; typing there is the edit's part.
            QTest::keyClick(m_frame, Qt::Key_Escape);
        }
    }

    // The document tabs and the two panes.
    Sweep(QStringLiteral("document tabs"), ControlsUnder(m_frame->GetTabArea(), [](QWidget* widget) {
              for (QWidget* up = widget; up; up = up->parentWidget())
                  if (qobject_cast<CTessellorView*>(up))
                      return true;
              return false;
          }), plain);
    const auto showPanes = [this] {
        Restore();
        m_frame->GetOutputPane()->show();
        m_frame->GetAnalysisDock()->show();
    };
    for (QDockWidget* dock : {static_cast<QDockWidget*>(m_frame->GetOutputPane()), m_frame->GetAnalysisDock()}) {
        showPanes();
        Sweep(QStringLiteral("pane ") + dock->windowTitle(), ControlsUnder(dock->widget()), showPanes);
        // The pane's own float and close buttons last.
        std::vector<QPointer<QWidget>> own;
        for (QAbstractButton* button : dock->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly))
            own.emplace_back(button);
        Sweep(QStringLiteral("pane ") + dock->windowTitle(), own, [] {});
    }
    // Let a run the pane started end before the menus close the documents.
    ProcessUntil([this] { return !m_frame->GetAnalysisPane()->IsRunning(); }, 120000);

    // The application menu: each entry as the File button opens it, Print's list by its arrow, the
    // recent documents, and Exit last.
    QToolButton* file = ribbon->GetApplicationButton();
    CKApplicationMenu* menu = ribbon->GetApplicationMenu();
    ASSERT_NE(menu, nullptr);
    const auto openMenu = [this, file, menu] {
        Restore();
        Click(file);
        return ProcessUntil([menu] { return menu->isVisible(); });
    };
    ASSERT_TRUE(openMenu());
    QStringList entries;
    for (QToolButton* entry : menu->findChildren<QToolButton*>())
        if (entry->isVisible() && entry->isEnabled())
            entries << entry->objectName();
    menu->close();
    const QString exitName = QStringLiteral("menu%1").arg(AppId::ID_APP_EXIT);
    ASSERT_TRUE(entries.contains(exitName));
    entries.removeAll(exitName);
    entries << exitName;
    // The saved net is one of the recent documents.
    EXPECT_TRUE(entries.contains(QStringLiteral("menu%1").arg(AppId::ID_FILE_MRU_FIRST)));
    for (const QString& name : entries) {
        ASSERT_TRUE(openMenu()) << name.toStdString();
        auto* entry = menu->findChild<QToolButton*>(name);
        if (!Usable(entry)) {
            menu->close();
            continue;
        }
        if (name == exitName) {
            m_answerer.DiscardChanges();
            Click(entry);
            ++m_used[QStringLiteral("application menu")];
            break;
        }
        if (entry->menu()) {
            const QPoint arrow(entry->width() - 4, entry->height() / 2);
            EachChoice(QStringLiteral("application menu"), [entry, arrow] { Click(entry, arrow); }, [&openMenu] { openMenu(); });
            if (!menu->isVisible())
                openMenu();
            entry = menu->findChild<QToolButton*>(name);
        }
        Click(entry);
        ++m_used[QStringLiteral("application menu")];
        Settle();
        if (menu->isVisible())
            menu->close();
    }
    // Exit closed the window after the save question was answered, and wrote the settings.
    ASSERT_TRUE(ProcessUntil([this] { return !m_frame->isVisible(); }));
    EXPECT_TRUE(QFileInfo::exists(m_settings.FilePath()));

    int used = 0;
    for (const auto& [where, count] : m_used) {
        used += count;
        std::printf("  %-40s %4d\n", qPrintable(where), count);
    }
    int choices = 0;
    for (const auto& [where, count] : m_choices)
        choices += count;
    std::printf("  controls used %d, drop-down entries taken %d, dialogs answered %d\n", used, choices,
                int(m_answerer.Dialogs().size()));
    // Every part of the window was reached.
    for (const QString& part : {QStringLiteral("tabs"), QStringLiteral("quick access"), QStringLiteral("key tips"),
                                QStringLiteral("document tabs"), QStringLiteral("application menu")})
        EXPECT_GT(m_used[part], 0) << part.toStdString();
    for (CKRibbonCategory* category : ribbon->GetCategories())
        EXPECT_GT(m_used[QStringLiteral("category ") + QString(category->GetName()).remove('&') +
                         QString::number(category->GetContextId())], 0)
            << category->GetName().toStdString();
    EXPECT_FALSE(m_answerer.Dialogs().isEmpty());
}

} // namespace
