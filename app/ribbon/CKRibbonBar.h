// The ribbon: the program's command surface. Above, the quick access toolbar; then the
// application button, the category tabs and the About button; under them the page of the current
// category with its panels. Contextual categories appear with their tools. A double click on a
// tab minimises the ribbon to its tabs; a tab clicked then shows its page until the next command.
//
// The ribbon is also where values meet the controls: every element is registered under its
// command id, SetRibbonValues shows values in them and GetRibbonValue reads them (the translation
// of galleries, lists and colours lives here); a command leaves with the value of its control,
// and the update rules reach the visible elements.
#pragma once

#include "model/CKRibbonValues.h"
#include "platform/CommandState.h"

#include <QColor>
#include <QWidget>

#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class CKApplicationMenu;
class CKKeyTips;
class CKRibbonCategory;
class CKRibbonTabBar;
class QHBoxLayout;
class QStackedWidget;
class QToolButton;

class CKRibbonBar : public QWidget, public CKRibbonValues {
    Q_OBJECT
public:
    // Every command of an element goes to sendCommand with the value the control holds (a value
    // of type None when it holds none: a button, a list with nothing chosen); the highlight of a
    // gallery or palette item (its index, or -1 when it ends) goes to highlight with the element.
    using SendCommand = std::function<void(int, const CKPropertyValue&)>;
    CKRibbonBar(SendCommand sendCommand, std::function<void(int, QWidget*)> highlight, QWidget* parent = nullptr);
    ~CKRibbonBar() override;

    // ---- Building
    // A contextual category has the name of its context (such as "Shape tools") as caption: its
    // tab's tooltip and the name screen readers give the tab.
    CKRibbonCategory* AddCategory(const QString& name, const QString& keyTip, int contextId = 0,
                                  const QColor& band = QColor(), const QString& caption = QString());
    // The application button and the menu a click on it opens.
    void SetApplicationButton(QToolButton* button, CKApplicationMenu* menu);
    void AddQuickAccess(QWidget* element, int id);
    // The ribbon is complete: buttons added to the quick access toolbar from now on are the user's.
    void FinishBuilding() { m_building = false; }
    // A button at the right end of the tab row.
    void AddTabRowButton(QWidget* element, int id);
    // An element of a category (or of the quick access toolbar or tab row when category is null)
    // under its command id; its commands and highlights are passed on.
    void Register(int id, QWidget* element, CKRibbonCategory* category, const QString& keyTip = QString());

    // ---- The user's quick access toolbar
    // Puts a copy of the category's button, gallery or colour button of the command on the quick
    // access toolbar; false when there is none or it is there already.
    bool AddToQuickAccess(int id);
    void RemoveFromQuickAccess(QWidget* element);
    // The commands on the quick access toolbar, in order, and setting them (a workspace).
    QList<int> GetQuickAccessIds() const;
    void SetQuickAccessIds(const QList<int>& ids);

    // ---- Categories
    const std::vector<CKRibbonCategory*>& GetCategories() const { return m_categories; }
    CKRibbonCategory* GetActiveCategory() const;
    void SetActiveCategory(CKRibbonCategory* category);
    CKRibbonCategory* FindContextCategory(int contextId) const;
    bool IsCategoryVisible(const CKRibbonCategory* category) const;
    CKRibbonTabBar* GetTabBar() const { return m_tabs; }
    // The index of the category's tab; -1 while the category is hidden (it has no tab then).
    int GetTabIndex(const CKRibbonCategory* category) const;
    QToolButton* GetApplicationButton() const { return m_appButton; }
    CKApplicationMenu* GetApplicationMenu() const { return m_appMenu; }
    bool IsMinimized() const { return m_minimized; }
    void SetMinimized(bool minimized);
    CKKeyTips* GetKeyTips() const { return m_keyTips; }

    // ---- Elements
    struct Element {
        int id;
        QWidget* widget;
        CKRibbonCategory* category; // null on the quick access toolbar and the tab row
        QString keyTip;
    };
    const std::vector<Element>& GetElements() const { return m_elements; }
    // Every element with the id, in building order.
    std::vector<QWidget*> GetElementsByID(int id) const;
    // The command id of an element; 0 for a widget that is none.
    int GetElementID(const QWidget* widget) const;
    // Brings the elements a user can see now in line with their commands' update rules.
    void UpdateStates(const std::function<CommandState(int)>& stateOf);

    // Reads the first control with the command id of value.m_id into value; false when there is
    // none or it holds no value (value is then unchanged).
    bool GetRibbonValue(CKPropertyValue& value);

    // ---- CKRibbonValues
    void SetRibbonValues(const PropertyList& values) override;
    bool HideContextCategories() override;
    void ShowContextCategory(int contextId) override;
    void ActivateContextCategory(int contextId) override;
    bool IsContextCategoryVisible(int contextId) const override;
    bool FocusContextCategory(int contextId) override;

    // The gallery item of a value of this id, and the value of an item (the fill styles and line
    // weights are not numbered by their item).
    static int ItemFromValue(int id, int value);
    static int ValueFromItem(int id, int item);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What a category's tab shows, kept while the tab is away.
    struct TabLook {
        QString name;
        QColor band;
        QString caption;
        bool shown;
    };

    CKRibbonCategory* CategoryAtTab(int index) const;
    void InsertTab(size_t category);
    void RemoveTab(size_t category);
    void DescribeTabsAfresh();
    void ShowValue(QWidget* element, const CKPropertyValue& value);
    bool IsShown(const Element& element) const;
    void OnCommand(int id);
    void OnTabClicked(int index);
    void ConnectElement(int id, QWidget* element);
    void ShowEditCopies(int id, const QString& text, QWidget* source);
    void ShowElementMenu(QWidget* element, int id, const QPoint& at);

    SendCommand m_sendCommand;
    std::function<void(int, QWidget*)> m_highlight;
    std::function<CommandState(int)> m_stateOf;
    QHBoxLayout* m_quickAccess;
    QHBoxLayout* m_tabRow;
    QToolButton* m_appButton = nullptr;
    CKApplicationMenu* m_appMenu = nullptr;
    CKRibbonTabBar* m_tabs;
    QStackedWidget* m_pages;
    CKKeyTips* m_keyTips;
    std::vector<CKRibbonCategory*> m_categories; // in tab order
    std::vector<TabLook> m_tabLooks;             // one per category
    std::vector<Element> m_elements;
    // Elements by id, filled when a value of the id is first shown.
    std::unordered_map<int, std::vector<QWidget*>> m_cache;
    // The drop-down lists of the font and size boxes, whose closing ends a preview.
    std::unordered_map<QObject*, QWidget*> m_comboViews;
    bool m_minimized = false;
    // The contextual category that was in front when the categories were last hidden, until
    // control returns to the event loop; 0 when none.
    int m_hiddenActiveContext = 0;
    bool m_peeking = false; // minimised, with a page shown for one command
    bool m_toggling = false; // a double click on a tab is being handled
    bool m_building = true;  // the builder is still adding the toolbar's own buttons
    std::unordered_set<QWidget*> m_defaultQuickAccess;
    std::unordered_set<QWidget*> m_removedDefaults; // the user took them off the toolbar
};
