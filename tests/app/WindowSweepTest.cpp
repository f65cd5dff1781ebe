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
#include "document/DocumentIds.h"
#include "model/CKPoly.h"
#include "model/CKRect.h"
#include "model/CKText.h"
#include "simulation/CKSimulation.h"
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
#include <set>
#include <type_traits>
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
        m_nativeDialogs = !QCoreApplication::testAttribute(Qt::AA_DontUseNativeDialogs);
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
        auto* text = new CKText(Point(420, 300));
        text->SetPlacement(Rect{420, 300, 120, 40});
        text->m_text = QStringLiteral("Sweep");
        auto* polygon = new CKPoly(Point(600, 300), true);
        polygon->m_points = {Point(600, 300), Point(700, 380), Point(600, 420)};
        doc->AddObjects(DrawObjectList{shape, text, polygon});
        ASSERT_TRUE(m_frame->GetDocumentManager()->SaveDocument(doc, m_netPath));
        m_objectCount = doc->GetObjectList().size();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame));
    }

    void TearDown() override { QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, !m_nativeDialogs); }

    // The document with the net is open and active; the window's command states are current.
    CTessellorView* Restore()
    {
        CTessellorDoc* active = m_frame->GetActiveDocument();
        if (!active || !m_frame->GetActiveView() || active->GetPathName() != m_netPath)
            active = m_frame->GetDocumentManager()->OpenDocumentFile(m_netPath);
        // What a command deleted (Cut, Delete) comes back by undoing it.
        for (int undo = 0; active && active->GetObjectList().size() < m_objectCount && undo < 50; ++undo) {
            m_frame->UpdateCommandStates();
            if (!m_frame->CommandStateOf(ID_EDIT_UNDO).enabled)
                break;
            m_frame->OnCommand(ID_EDIT_UNDO);
        }
        m_frame->UpdateCommandStates();
        return m_frame->GetActiveView();
    }

    // Selects the first object of the kind (none: the selection ends; all: every object) and
    // shows the "Format" tab of the selection's tools, as the select tool does.
    template <typename Kind>
    void Select()
    {
        CTessellorView* view = Restore();
        if (!view)
            return;
        DrawObjectList chosen;
        for (CKDrawObject* object : view->GetDocument()->GetObjectList())
            if (std::is_same_v<Kind, CKDrawObject> || dynamic_cast<Kind*>(object))
                chosen.push_back(object);
        CKRibbonBar* ribbon = m_frame->GetRibbonBar();
        // Objects are edited with the simulation off.
        if (!std::is_same_v<Kind, void>)
            StopSimulation();
        if (std::is_same_v<Kind, void> || chosen.empty()) {
            view->GetSelectTool()->ClearSelection(true);
            ribbon->HideContextCategories();
        } else {
            if (!std::is_same_v<Kind, CKDrawObject>)
                chosen.resize(1);
            view->GetSelectTool()->SelectList(chosen);
            const bool net = dynamic_cast<CKNetMember*>(chosen.front()) != nullptr;
            ribbon->ActivateContextCategory(net ? ViewIds::ID_CONTEXT_NET_OBJECT_TOOLS : ViewIds::ID_CONTEXT_SHAPE_TOOLS);
        }
        m_frame->UpdateCommandStates();
    }

    // Switches the simulation of the active document off with its button.
    void StopSimulation()
    {
        CKRibbonBar* ribbon = m_frame->GetRibbonBar();
        const std::vector<QWidget*> onOff = ribbon->GetElementsByID(CKSimulation::ID_SIM_ONOFF);
        auto* simulating = onOff.empty() ? nullptr : qobject_cast<QAbstractButton*>(onOff.front());
        if (simulating && simulating->isChecked() && simulating->isEnabled()) {
            ShowCategory(ribbon, simulating);
            Click(simulating);
            m_frame->UpdateCommandStates();
        }
    }

    // Brings the page of a ribbon control forward by its tab.
    static void ShowCategory(CKRibbonBar* ribbon, QWidget* control)
    {
        for (CKRibbonCategory* category : ribbon->GetCategories())
            if (category->isAncestorOf(control) && ribbon->GetActiveCategory() != category && ribbon->GetTabIndex(category) >= 0)
                Click(ribbon->GetTabBar(), ribbon->GetTabBar()->tabRect(ribbon->GetTabIndex(category)).center());
    }

    bool Usable(QWidget* widget) const { return widget && widget->isVisible() && widget->isEnabled(); }

    void Used(const QString& where)
    {
        ++m_used[where];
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
                Used(where);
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
        Used(where);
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
            // What drop-downs hold is chosen when they open.
            if ((skip && skip(widget)) || widget->window() != root->window())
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
            if (!control || m_done.count(control))
                continue;
            before();
            if (!Usable(control)) {
                if (control)
                    m_seen[control] = where + QStringLiteral(": ") + QString::fromLatin1(control->metaObject()->className()) +
                                      QLatin1Char(' ') + control->objectName() + QLatin1Char(' ') + control->accessibleName() +
                                      (control->isVisible() ? QStringLiteral(" (disabled)") : QStringLiteral(" (hidden)"));
                continue;
            }
            m_done.insert(control);
            Use(where, control, before);
        }
    }

    QTemporaryDir m_dir;
    QString m_netPath;
    bool m_nativeDialogs = true;
    size_t m_objectCount = 0;
    SettingsSandbox m_settings;
    Answerer m_answerer;
    CTessellorApp m_app;
    CMainFrame* m_frame = nullptr;
    std::map<QString, int> m_used;    // controls used, by part of the window
    std::map<QString, int> m_choices; // drop-down entries, palette colours and gallery items taken
    std::set<QWidget*> m_done;                // controls used
    std::map<QPointer<QWidget>, QString> m_seen; // controls met that could not be used then
};

TEST_F(WindowSweepTest, EveryControlOfTheWindowCanBeUsed)
{
    CKRibbonBar* ribbon = m_frame->GetRibbonBar();
    const auto plain = [this] { Restore(); };

    // The category tabs, with both "Format" tabs shown in turn.
    Select<CKRect>();
    Use(QStringLiteral("tabs"), ribbon->GetTabBar(), [this] { Select<CKRect>(); });
    Select<CKPosition>();
    Use(QStringLiteral("tabs"), ribbon->GetTabBar(), [this] { Select<CKPosition>(); });

    // Each category's page, reached by its tab, in the situations where its controls apply: the
    // main ones with nothing and with everything selected, the contextual ones with each kind of
    // object selected that shows them. A control is used in the first situation that enables it.
    const std::vector<std::pair<int, std::function<void()>>> situations{
        {0, [this] { Select<void>(); }},
        {0, [this] { Select<CKDrawObject>(); }},
        {ViewIds::ID_CONTEXT_SHAPE_TOOLS, [this] { Select<CKRect>(); }},
        {ViewIds::ID_CONTEXT_SHAPE_TOOLS, [this] { Select<CKText>(); }},
        {ViewIds::ID_CONTEXT_SHAPE_TOOLS, [this] { Select<CKPoly>(); }},
        {ViewIds::ID_CONTEXT_NET_OBJECT_TOOLS, [this] { Select<CKPosition>(); }},
        {ViewIds::ID_CONTEXT_NET_OBJECT_TOOLS, [this] { Select<CKTransition>(); }},
        {ViewIds::ID_CONTEXT_NET_OBJECT_TOOLS, [this] { Select<CKConnector>(); }},
    };
    for (CKRibbonCategory* category : ribbon->GetCategories()) {
        const int context = category->GetContextId();
        const QString where = QStringLiteral("category ") + QString(category->GetName()).remove('&') +
                              (context ? QStringLiteral(" %1").arg(context) : QString());
        for (const auto& [situationContext, situation] : situations) {
            if (situationContext != context)
                continue;
            const auto before = [this, ribbon, category, situation = situation] {
                situation();
                const int tab = ribbon->GetTabIndex(category);
                if (tab >= 0 && ribbon->GetActiveCategory() != category)
                    Click(ribbon->GetTabBar(), ribbon->GetTabBar()->tabRect(tab).center());
            };
            before();
            ASSERT_EQ(ribbon->GetActiveCategory(), category) << where.toStdString();
            Sweep(where, ControlsUnder(category), before);
        }
    }

    // The quick access toolbar (with the copies the context menus put there) and the About button,
    // in the same situations.
    QWidget* pages = ribbon->findChild<QStackedWidget*>(QStringLiteral("ribbonPages"));
    for (const auto& [context, situation] : situations) {
        (void)context;
        situation();
        Sweep(QStringLiteral("quick access"), ControlsUnder(ribbon, [ribbon, pages](QWidget* widget) {
                  return pages->isAncestorOf(widget) || widget == ribbon->GetTabBar() ||
                         widget == ribbon->GetApplicationButton() || ribbon->GetApplicationMenu()->isAncestorOf(widget);
              }), situation);
    }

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
    int unused = 0;
    for (const auto& [control, what] : m_seen)
        if (control && !m_done.count(control)) {
            std::printf("  not used: %s\n", qPrintable(what));
            ++unused;
        }
    std::printf("  controls used %d, not used %d, drop-down entries taken %d, dialogs answered %d\n", used, unused,
                choices, int(m_answerer.Dialogs().size()));
    // Every part of the window was reached.
    for (const QString& part : {QStringLiteral("tabs"), QStringLiteral("quick access"), QStringLiteral("key tips"),
                                QStringLiteral("document tabs"), QStringLiteral("application menu")})
        EXPECT_GT(m_used[part], 0) << part.toStdString();
    for (CKRibbonCategory* category : ribbon->GetCategories()) {
        const int context = category->GetContextId();
        EXPECT_GT(m_used[QStringLiteral("category ") + QString(category->GetName()).remove('&') +
                         (context ? QStringLiteral(" %1").arg(context) : QString())], 0)
            << category->GetName().toStdString();
    }
    EXPECT_FALSE(m_answerer.Dialogs().isEmpty());
}

} // namespace
