/*
 * Holds the ribbon together: a quick access row, a row of tabs with the application button, and a
 * stack of category pages, plus the register of controls by command id. Controls report through
 * ConnectElement to OnCommand, which adds the control's current value and hands the command on. In
 * the other direction UpdateStates sets enabled and checked states, and SetRibbonValues shows
 * values. m_categories and m_tabLooks run in parallel by index; GetTabIndex and CategoryAtTab
 * translate between that index and the tab row, where hidden contextual categories have no tab.
 */
#include "app/ribbon/CKRibbonBar.h"

#include "app/ribbon/CKApplicationMenu.h"
#include "app/ribbon/CKKeyTips.h"
#include "app/ribbon/CKRibbonButton.h"
#include "app/ribbon/CKRibbonCategory.h"
#include "app/ribbon/CKRibbonColorButton.h"
#include "app/ribbon/CKRibbonEdit.h"
#include "app/ribbon/CKRibbonPanel.h"
#include "app/ribbon/CKRibbonTabBar.h"
#include "app/ribbon/CRibbonEdit.h"
#include "app/ribbon/CRibbonListButton.h"
#include "app/AppIds.h"
#include "model/DrawResources.h"
#include "model/ModelIds.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QSlider>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The fill style gallery: values -2 and -1, the hatches 0..52, then the gradients 200..205.
constexpr int LastHatchItem = 54;
// Makes the gradients follow the hatches without a gap: 200 - 145 is item 55, right after item 54,
// and 205 is item 60.
constexpr int GradientOffset = 145;

// Two selectors depend on object names given further down: ribbonPages in the constructor and
// appButton in SetApplicationButton.
const char* const StyleSheet = R"(
CKRibbonBar { background: #f3f3f3; }
QStackedWidget#ribbonPages { background: #fbfbfb; border-top: 1px solid #d5d7da; border-bottom: 1px solid #d5d7da; }
QLabel#panelTitle { color: #5f6368; }
QFrame#panelSeparator { color: #dadce0; }
QToolButton#appButton { background: #1c5fa8; color: white; font-weight: bold; border: none; padding: 4px 16px; }
QToolButton#appButton:hover, QToolButton#appButton:focus { background: #2a72c4; }
)";

} // namespace

// Both functions are called later without a test, so they must not be empty. The two row layouts
// start without a parent and get one when they are added to the main layout.
CKRibbonBar::CKRibbonBar(SendCommand sendCommand, std::function<void(int, QWidget*)> highlight,
                         QWidget* parent)
    : QWidget(parent), m_sendCommand(std::move(sendCommand)), m_highlight(std::move(highlight)),
      m_quickAccess(new QHBoxLayout), m_tabRow(new QHBoxLayout), m_tabs(new CKRibbonTabBar(this)),
      m_pages(new QStackedWidget(this)), m_keyTips(new CKKeyTips(this))
{
    setObjectName(QStringLiteral("ribbonBar"));
    setAccessibleName(tr("Ribbon"));
    // Without this attribute a plain QWidget subclass does not paint the background its style
    // sheet sets.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QLatin1String(StyleSheet));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_quickAccess->setContentsMargins(4, 1, 4, 1);
    m_quickAccess->setSpacing(0);
    // The stretch stays last, so the buttons gather at the left; AddQuickAccess inserts in front
    // of it.
    m_quickAccess->addStretch(1);
    layout->addLayout(m_quickAccess);

    m_tabRow->setContentsMargins(0, 0, 4, 0);
    m_tabRow->setSpacing(2);
    m_tabs->setObjectName(QStringLiteral("ribbonTabs"));
    m_tabs->setAccessibleName(tr("Ribbon tabs"));
    // The tab row gives the tabs all the room between the application and About buttons, so that
    // contextual tabs coming and going never scroll the others away.
    m_tabRow->addWidget(m_tabs, 1);
    layout->addLayout(m_tabRow);

    m_pages->setObjectName(QStringLiteral("ribbonPages"));
    // A fixed height keeps the area below from moving when another page comes to the front.
    m_pages->setFixedHeight(96);
    layout->addWidget(m_pages);

    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        if (CKRibbonCategory* category = CategoryAtTab(index))
            m_pages->setCurrentWidget(category);
        // UpdateStates passes over controls on pages that are not in front, so a page coming up
        // has to catch up. Until the first UpdateStates call there is no function to ask.
        if (m_stateOf)
            UpdateStates(m_stateOf);
    });
    connect(m_tabs, &QTabBar::tabBarClicked, this, &CKRibbonBar::OnTabClicked);
    connect(m_tabs, &QTabBar::tabBarDoubleClicked, this, [this](int index) {
        if (index < 0)
            return;
        SetMinimized(!m_minimized);
        // The tab bar follows a double click with a press of its own; that one is no peek.
        m_toggling = true;
        QTimer::singleShot(0, this, [this] { m_toggling = false; });
    });
}

CKRibbonBar::~CKRibbonBar()
{
    // Ends the watch SetMinimized may have started; removing a filter that is not installed does
    // nothing.
    qApp->removeEventFilter(this);
}

// ---- Building ---------------------------------------------------------------------------------

CKRibbonCategory* CKRibbonBar::AddCategory(const QString& name, const QString& keyTip, int contextId, const QColor& band,
                                           const QString& caption)
{
    auto* category = new CKRibbonCategory(name, keyTip, contextId, m_pages);
    m_pages->addWidget(category);
    if (!caption.isEmpty())
        category->setAccessibleName(caption);
    // The two vectors share their index, so they must grow together, and before InsertTab, which
    // reads both.
    m_categories.push_back(category);
    m_tabLooks.push_back({name, band, caption, false});
    // A contextual category gets its tab when its tools show it.
    if (contextId == 0)
        InsertTab(m_categories.size() - 1);
    return category;
}

void CKRibbonBar::SetApplicationButton(QToolButton* button, CKApplicationMenu* menu)
{
    m_appButton = button;
    m_appMenu = menu;
    button->setParent(this);
    button->setObjectName(QStringLiteral("appButton"));
    // Index 0 puts the button in front of the tabs, which the constructor has already added to the
    // row.
    m_tabRow->insertWidget(0, button);
    // Both belong to the ribbon, so the connection lasts as long as they do.
    connect(button, &QToolButton::clicked, menu, [menu, button] { menu->Popup(button); });
}

void CKRibbonBar::AddQuickAccess(QWidget* element, int id)
{
    element->setParent(this);
    m_quickAccess->insertWidget(m_quickAccess->count() - 1, element);
    Register(id, element, nullptr);
    if (!m_building)
        return;
    // Elements added while m_building is set count as the toolbar's own: removing one hides it,
    // while a later one is deleted.
    m_defaultQuickAccess.insert(element);
}

void CKRibbonBar::AddTabRowButton(QWidget* element, int id)
{
    element->setParent(this);
    m_tabRow->addWidget(element);
    Register(id, element, nullptr);
}

void CKRibbonBar::Register(int id, QWidget* element, CKRibbonCategory* category, const QString& keyTip)
{
    // The order of registration matters, as GetRibbonValue reads the first element with an id.
    // m_cache is not touched here, so an element added after values were shown needs its id erased
    // from the cache, as AddToQuickAccess does.
    m_elements.push_back({id, element, category, keyTip});
    ConnectElement(id, element);
    // Buttons and galleries can be put on (or taken off) the quick access toolbar.
    if (qobject_cast<QToolButton*>(element)) {
        element->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(element, &QWidget::customContextMenuRequested, this,
                [this, element, id](const QPoint& at) { ShowElementMenu(element, id, element->mapToGlobal(at)); });
    }
}

void CKRibbonBar::ShowElementMenu(QWidget* element, int id, const QPoint& at)
{
    // The entry is looked up when the menu is asked for. One with a category sits on a page and
    // can be added to the toolbar; one without can be taken off.
    const auto found = std::find_if(m_elements.begin(), m_elements.end(), [element](const Element& e) { return e.widget == element; });
    if (found == m_elements.end() || id == AppId::ID_APP_ABOUT)
        return;
    QMenu menu(this);
    if (found->category) {
        QAction* add = menu.addAction(tr("&Add to Quick Access Toolbar"));
        add->setEnabled(!GetQuickAccessIds().contains(id));
        connect(add, &QAction::triggered, this, [this, id] { AddToQuickAccess(id); });
    } else {
        connect(menu.addAction(tr("&Remove from Quick Access Toolbar")), &QAction::triggered, this,
                [this, element] { RemoveFromQuickAccess(element); });
    }
    menu.exec(at);
}

bool CKRibbonBar::AddToQuickAccess(int id)
{
    // The source is the first control on a category page with this id. The result is false when
    // the id is already on the toolbar, when no page has it, or when the control is of another
    // kind than the three copied here.
    if (GetQuickAccessIds().contains(id))
        return false;
    QWidget* copy = nullptr;
    for (const Element& element : m_elements) {
        if (!element.category || element.id != id)
            continue;
        if (auto* button = qobject_cast<CKRibbonButton*>(element.widget)) {
            auto* twin = new CKRibbonButton(id, button->text(), button->icon(), CKRibbonButton::IconOnly);
            twin->setCheckable(button->isCheckable());
            twin->setToolTip(button->toolTip());
            twin->setAccessibleName(button->accessibleName());
            copy = twin;
        } else if (auto* gallery = qobject_cast<CKRibbonGallery*>(element.widget)) {
            copy = gallery->Copy();
        } else if (auto* color = qobject_cast<CKRibbonColorButton*>(element.widget)) {
            copy = color->Copy();
        }
        break;
    }
    if (!copy)
        return false;
    copy->setObjectName(QStringLiteral("qat%1").arg(id));
    // Reached by Tab but not focused by a click, so the focus stays where the user was working.
    copy->setFocusPolicy(Qt::TabFocus);
    // Done after the loop, because registering grows m_elements and would invalidate the
    // iteration.
    AddQuickAccess(copy, id);
    // The values shown from now on reach the copy too.
    m_cache.erase(id);
    if (m_stateOf)
        UpdateStates(m_stateOf);
    return true;
}

void CKRibbonBar::RemoveFromQuickAccess(QWidget* element)
{
    const auto found = std::find_if(m_elements.begin(), m_elements.end(),
                                    [element](const Element& e) { return e.widget == element && !e.category; });
    // Tab row buttons have no category either, so the layout is asked as well before the element
    // counts as one of the quick access toolbar.
    if (found == m_elements.end() || m_quickAccess->indexOf(element) < 0)
        return;
    // The toolbar's own buttons are only hidden, so that they can come back.
    if (m_defaultQuickAccess.count(element)) {
        m_removedDefaults.insert(element);
        element->hide();
        return;
    }
    // The cached list holds a plain pointer to the widget, so it has to go before the widget does.
    // The id is read first because erasing the entry makes found invalid.
    m_cache.erase(found->id);
    m_elements.erase(found);
    element->hide();
    // Deferred, because the call can come from the element's own context menu.
    element->deleteLater();
}

QList<int> CKRibbonBar::GetQuickAccessIds() const
{
    QList<int> ids;
    for (int i = 0; i < m_quickAccess->count(); ++i) {
        // The trailing stretch has no widget, and the toolbar's own buttons stay in the layout
        // when removed, so both are passed over. The ids come in toolbar order.
        QWidget* widget = m_quickAccess->itemAt(i)->widget();
        if (widget && !m_removedDefaults.count(widget))
            ids.push_back(GetElementID(widget));
    }
    return ids;
}

void CKRibbonBar::SetQuickAccessIds(const QList<int>& ids)
{
    std::vector<QWidget*> current;
    for (int i = 0; i < m_quickAccess->count(); ++i)
        if (QWidget* widget = m_quickAccess->itemAt(i)->widget())
            current.push_back(widget);
    // With own buttons A and B and the ids B and C, A is hidden, B stays and C is copied in at the
    // end. Copies are dropped and made anew, which gives them the order of ids.
    for (QWidget* widget : current) {
        if (!m_defaultQuickAccess.count(widget)) {
            RemoveFromQuickAccess(widget);
            continue;
        }
        const bool kept = ids.contains(GetElementID(widget));
        widget->setVisible(kept);
        if (kept)
            m_removedDefaults.erase(widget);
        else
            m_removedDefaults.insert(widget);
    }
    // An own button that was kept is found on the toolbar, so no second one is added. A copy
    // dropped above stays in the layout until it is deleted, but it is no longer registered and
    // reads as id 0, so it does not stand in the way.
    for (int id : ids)
        AddToQuickAccess(id);
}

void CKRibbonBar::ConnectElement(int id, QWidget* element)
{
    // Kinds with a preview also report to m_highlight, with the element telling where the preview
    // comes from. A kind that matches no branch below is registered but sends nothing.
    const auto send = [this](int command) { OnCommand(command); };
    const auto light = [this, element](int index) { m_highlight(index, element); };
    if (auto* button = qobject_cast<CKRibbonButton*>(element)) {
        connect(button, &CKRibbonButton::commandRequested, this, send);
    } else if (auto* color = qobject_cast<CKRibbonColorButton*>(element)) {
        connect(color, &CKRibbonColorButton::commandRequested, this, send);
        connect(color, &CKRibbonColorButton::highlighted, this, light);
    } else if (auto* gallery = qobject_cast<CKRibbonGallery*>(element)) {
        connect(gallery, &CKRibbonGallery::commandRequested, this, send);
        connect(gallery, &CKRibbonGallery::highlighted, this, light);
    } else if (auto* edit = qobject_cast<CKRibbonEdit*>(element)) {
        connect(edit, &CKRibbonEdit::commandRequested, this, send);
        connect(edit, &CKRibbonEdit::textShown, this,
                [this, edit](int command, const QString& text) { ShowEditCopies(command, text, edit); });
    } else if (auto* slider = qobject_cast<QSlider*>(element)) {
        // valueChanged also fires when code moves the slider; ShowValue must block it, or showing
        // a value would send the command.
        connect(slider, &QSlider::valueChanged, this, [send, id] { send(id); });
    } else if (auto* combo = qobject_cast<QComboBox*>(element)) {
        connect(combo, &QComboBox::activated, this, [send, id] { send(id); });
        if (combo->isEditable()) {
            // Return sends a typed text, also one that is no item of the list.
            connect(combo->lineEdit(), &QLineEdit::returnPressed, this, [send, id] { send(id); });
            // Highlighting a font or size in the open list previews it.
            connect(combo, &QComboBox::highlighted, this, light);
            // Closing the list without a choice ends the preview.
            combo->view()->installEventFilter(this);
            // eventFilter is handed the list's view; this map leads it back to the combo box.
            m_comboViews.emplace(combo->view(), combo);
        }
    } else if (auto* check = qobject_cast<QCheckBox*>(element)) {
        connect(check, &QCheckBox::clicked, this, [send, id] { send(id); });
    }
}

void CKRibbonBar::OnCommand(int id)
{
    // A page shown over a minimised ribbon goes once a command was given from it.
    if (m_peeking) {
        m_peeking = false;
        m_pages->hide();
    }
    for (CKRibbonCategory* category : m_categories)
        for (CKRibbonPanel* panel : category->GetPanels())
            panel->ClosePopup();
    // The value typed or picked travels with its command.
    CKPropertyValue value(id);
    // A plain button or an empty choice gives no value; the command then carries its id alone.
    if (!GetRibbonValue(value))
        value = CKPropertyValue(id);
    m_sendCommand(id, value);
}

void CKRibbonBar::ShowEditCopies(int id, const QString& text, QWidget* source)
{
    // GetRibbonValue reads the first element with an id, so edits sharing one must hold the same
    // text for the command to carry what was typed. The source is passed over, as it already shows
    // the text.
    for (QWidget* element : GetElementsByID(id))
        if (element != source)
            if (auto* edit = qobject_cast<CKRibbonEdit*>(element))
                edit->SetTextQuietly(text);
}

// ---- Categories -------------------------------------------------------------------------------

int CKRibbonBar::GetTabIndex(const CKRibbonCategory* category) const
{
    // Counts the shown categories in front of the one asked for: with the second of three hidden,
    // the third has index 1. Hidden, unknown and null categories give -1.
    int index = 0;
    for (size_t i = 0; i < m_categories.size(); ++i) {
        if (m_categories[i] == category)
            return m_tabLooks[i].shown ? index : -1;
        if (m_tabLooks[i].shown)
            ++index;
    }
    return -1;
}

CKRibbonCategory* CKRibbonBar::CategoryAtTab(int index) const
{
    if (index < 0)
        return nullptr;
    // index-- runs just for shown categories, as && stops at a hidden one. With the second of
    // three hidden, index 1 passes it and returns the third.
    for (size_t i = 0; i < m_categories.size(); ++i)
        if (m_tabLooks[i].shown && index-- == 0)
            return m_categories[i];
    return nullptr;
}

void CKRibbonBar::InsertTab(size_t category)
{
    TabLook& look = m_tabLooks[category];
    // Set before GetTabIndex, which gives -1 for a hidden category, and before insertTab, which
    // emits currentChanged for the first tab and so has the category looked up through
    // CategoryAtTab.
    look.shown = true;
    const int index = GetTabIndex(m_categories[category]);
    m_tabs->insertTab(index, look.name);
    if (look.band.isValid())
        m_tabs->SetTabBand(index, look.band);
    if (!look.caption.isEmpty()) {
        m_tabs->setTabToolTip(index, look.caption);
        // A tab "&Format" with the caption "Table Tools" is read out as "Format (Table Tools)".
        m_tabs->setAccessibleTabName(index, QStringLiteral("%1 (%2)").arg(QString(look.name).remove(QLatin1Char('&')), look.caption));
    }
    DescribeTabsAfresh();
}

void CKRibbonBar::RemoveTab(size_t category)
{
    // The index is taken while the category still counts as shown. The flag is then cleared before
    // removeTab, because that call can emit currentChanged, and CategoryAtTab must by then count
    // without this tab.
    const int index = GetTabIndex(m_categories[category]);
    if (index < 0)
        return;
    m_tabLooks[category].shown = false;
    m_tabs->removeTab(index);
    DescribeTabsAfresh();
}

void CKRibbonBar::DescribeTabsAfresh()
{
    // Qt's description of a tab bar keeps an entry for every tab index it has described, also
    // after that tab is gone, and goes on listing it. A fresh description lists the tabs there
    // are; screen readers are told the row changed.
    if (QAccessibleInterface* described = QAccessible::queryAccessibleInterface(m_tabs))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(described));
    QAccessibleEvent changed(m_tabs, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&changed);
}

CKRibbonCategory* CKRibbonBar::GetActiveCategory() const
{
    return CategoryAtTab(m_tabs->currentIndex());
}

void CKRibbonBar::SetActiveCategory(CKRibbonCategory* category)
{
    // The page follows through currentChanged. A category without a tab leaves everything as it
    // is.
    const int index = GetTabIndex(category);
    if (index >= 0)
        m_tabs->setCurrentIndex(index);
}

CKRibbonCategory* CKRibbonBar::FindContextCategory(int contextId) const
{
    for (CKRibbonCategory* category : m_categories)
        if (category->GetContextId() == contextId)
            return category;
    return nullptr;
}

bool CKRibbonBar::IsCategoryVisible(const CKRibbonCategory* category) const
{
    return category && GetTabIndex(category) >= 0;
}

bool CKRibbonBar::HideContextCategories()
{
    bool wasShown = false;
    // Read before the loop, since removing the current tab makes the tab bar choose another.
    CKRibbonCategory* active = GetActiveCategory();
    // A hidden category has no tab at all, so neither the tab row nor screen readers show it.
    for (size_t i = 0; i < m_categories.size(); ++i) {
        if (m_categories[i]->GetContextId() == 0 || !m_tabLooks[i].shown)
            continue;
        wasShown = true;
        RemoveTab(i);
    }
    // The page of a hidden category gives way to the first one. A selection that changes within
    // one kind of object hides the categories and shows them again at once: the category that
    // was active then comes back to the front, so the user stays where they were working.
    if (active && active->GetContextId() != 0) {
        m_tabs->setCurrentIndex(0);
        // Set directly as well, because setCurrentIndex emits nothing when the first tab is
        // already current. Tab 0 and the first category match as long as that category has no
        // context and so keeps its tab.
        m_pages->setCurrentWidget(m_categories.front());
        m_hiddenActiveContext = active->GetContextId();
        // The timer fires once control is back in the event loop, so the return to the front is
        // limited to the same turn. If context 3 was active, ShowContextCategory(3) called at once
        // brings it back; called later, it just adds the tab.
        QTimer::singleShot(0, this, [this] { m_hiddenActiveContext = 0; });
    }
    return wasShown;
}

void CKRibbonBar::ShowContextCategory(int contextId)
{
    for (size_t i = 0; i < m_categories.size(); ++i)
        if (m_categories[i]->GetContextId() == contextId && !m_tabLooks[i].shown)
            InsertTab(i);
    // Zero means that no context waits to come back, so it must not count as a match.
    if (contextId != 0 && contextId == m_hiddenActiveContext) {
        m_hiddenActiveContext = 0;
        SetActiveCategory(FindContextCategory(contextId));
    }
}

void CKRibbonBar::ActivateContextCategory(int contextId)
{
    ShowContextCategory(contextId);
    // A minimised ribbon gets the tab but keeps its current one, unless ShowContextCategory has
    // just brought the category back.
    if (!m_minimized)
        SetActiveCategory(FindContextCategory(contextId));
}

bool CKRibbonBar::FocusContextCategory(int contextId)
{
    CKRibbonCategory* category = FindContextCategory(contextId);
    if (!category)
        return false;
    // Unlike ActivateContextCategory, this opens a minimised ribbon, because a field on a hidden
    // page cannot take the keyboard.
    if (m_minimized)
        SetMinimized(false);
    ShowContextCategory(contextId);
    SetActiveCategory(category);
    // The first text field in the category's own tab order.
    for (QWidget* widget = category->nextInFocusChain(); widget && widget != category;
         widget = widget->nextInFocusChain()) {
        // The focus chain is a ring through the whole window, so widgets outside the category are
        // passed over and the loop ends when it is back at the category. The line edit inside an
        // editable combo box counts as a field too.
        if (!category->isAncestorOf(widget) || !widget->isVisibleTo(category) || !widget->isEnabled())
            continue;
        if (auto* field = qobject_cast<QLineEdit*>(widget)) {
            // Selected, as when reached by Tab, so that typing replaces the value.
            field->setFocus(Qt::OtherFocusReason);
            field->selectAll();
            return true;
        }
    }
    return false;
}

bool CKRibbonBar::IsContextCategoryVisible(int contextId) const
{
    return IsCategoryVisible(FindContextCategory(contextId));
}

void CKRibbonBar::SetMinimized(bool minimized)
{
    m_minimized = minimized;
    // Either change ends a peek. The application-wide filter below is on just while the ribbon is
    // minimised, to notice clicks elsewhere; the filters on the combo views are separate and stay.
    m_peeking = false;
    m_pages->setVisible(!minimized);
    if (minimized)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

void CKRibbonBar::OnTabClicked(int index)
{
    // An open ribbon already shows its page, an index below 0 is a click beside the tabs, and
    // m_toggling marks the press that follows a double click.
    if (!m_minimized || index < 0 || m_toggling)
        return;
    // A minimised ribbon shows the clicked page until a command is given or the user clicks
    // elsewhere.
    m_peeking = true;
    m_pages->show();
}

bool CKRibbonBar::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Hide) {
        // While the ribbon is minimised, events of the whole application arrive here, so the
        // object being hidden is looked up among the combo views. Index -1 tells m_highlight that
        // no item is highlighted.
        const auto found = m_comboViews.find(watched);
        if (found != m_comboViews.end())
            m_highlight(-1, found->second);
    }
    if (m_peeking && event->type() == QEvent::MouseButtonPress) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // Clicks in the ribbon or in its drop-downs keep the page; anywhere else closes it.
        if (widget && widget->window() == window() && !isAncestorOf(widget) && widget != this) {
            m_peeking = false;
            m_pages->hide();
        }
    }
    // The click that ends a peek is passed on and still does its work where it lands.
    return QWidget::eventFilter(watched, event);
}

// ---- Elements and values ----------------------------------------------------------------------

std::vector<QWidget*> CKRibbonBar::GetElementsByID(int id) const
{
    std::vector<QWidget*> found;
    for (const Element& element : m_elements)
        if (element.id == id)
            found.push_back(element.widget);
    return found;
}

int CKRibbonBar::GetElementID(const QWidget* widget) const
{
    for (const Element& element : m_elements)
        if (element.widget == widget)
            return element.id;
    // 0 stands for a widget that is not registered.
    return 0;
}

bool CKRibbonBar::IsShown(const Element& element) const
{
    // Quick access and tab row elements have no category and are kept up to date whichever page is
    // in front.
    if (!element.category)
        return true;
    return element.category == GetActiveCategory() && m_pages->isVisible();
}

void CKRibbonBar::UpdateStates(const std::function<CommandState(int)>& stateOf)
{
    // Kept so that tab changes and new quick access copies can refresh without the caller. In
    // those calls stateOf is m_stateOf itself; copying a std::function onto itself leaves it as it
    // was.
    m_stateOf = stateOf;
    for (const Element& element : m_elements) {
        if (!IsShown(element))
            continue;
        const CommandState state = stateOf(element.id);
        QWidget* widget = element.widget;
        if (widget->isEnabled() != state.enabled)
            widget->setEnabled(state.enabled);
        if (auto* button = qobject_cast<CKRibbonButton*>(widget)) {
            if (button->isCheckable())
                button->setChecked(state.checked || state.radio);
            button->SetIndeterminate(state.indeterminate);
        } else if (auto* check = qobject_cast<QCheckBox*>(widget)) {
            // Tristate is on just for the mixed state; otherwise the user's clicks would step
            // through it. ConnectElement listens to clicked, which setCheckState does not emit, so
            // a refresh of a check box sends no command.
            check->setTristate(state.indeterminate);
            check->setCheckState(state.indeterminate ? Qt::PartiallyChecked
                                                     : (state.checked ? Qt::Checked : Qt::Unchecked));
        }
    }
}

int CKRibbonBar::ItemFromValue(int id, int value)
{
    // Line width 1 is item 0. Fill style -2 is item 0, hatch 52 is item 54 and gradient 200 is
    // item 55. For other ids value and item are the same.
    switch (id) {
    case ID_PROP_LINE_WIDTH:
        return value - 1;
    case ID_PROP_FILL_STYLE:
        return value <= LastHatchItem - 2 ? value + 2 : value - GradientOffset;
    default:
        return value;
    }
}

int CKRibbonBar::ValueFromItem(int id, int item)
{
    // The inverse of ItemFromValue: fill item 54 gives 52 and item 55 gives 200. The two must
    // change together, or a picked item would come back as another one.
    switch (id) {
    case ID_PROP_LINE_WIDTH:
        return item + 1;
    case ID_PROP_FILL_STYLE:
        return item <= LastHatchItem ? item - 2 : item + GradientOffset;
    default:
        return item;
    }
}

void CKRibbonBar::SetRibbonValues(const PropertyList& values)
{
    for (const CKPropertyValue& value : values) {
        // A value of type None leaves its controls as they are.
        if (value.m_type == CKPropertyValue::None)
            continue;
        auto entry = m_cache.find(value.m_id);
        // The elements of an id are looked up once and kept, even when there are none. The lists
        // hold plain pointers, so code that adds or deletes an element must erase its id here.
        if (entry == m_cache.end())
            entry = m_cache.emplace(value.m_id, GetElementsByID(value.m_id)).first;
        for (QWidget* element : entry->second)
            ShowValue(element, value);
    }
}

void CKRibbonBar::ShowValue(QWidget* element, const CKPropertyValue& value)
{
    // Objects of a selection that disagree show as no value at all.
    const bool mixed = value.m_mixed;
    const QString text = mixed ? QString() : value.AsText();
    // A slider cannot show an empty value, so a mixed one leaves it where it was.
    if (auto* slider = qobject_cast<QSlider*>(element)) {
        if (mixed)
            return;
        const QSignalBlocker blocker(slider);
        slider->setValue(value.AsInt());
    } else if (auto* fonts = qobject_cast<QFontComboBox*>(element)) {
        // QFontComboBox derives from QComboBox and so has to be tested before it. A font that is
        // not in the list is shown as text, and a mixed value empties the field.
        const QSignalBlocker blocker(fonts);
        const int index = mixed ? -1 : fonts->findText(text, Qt::MatchFixedString);
        if (index >= 0)
            fonts->setCurrentIndex(index);
        else
            fonts->setEditText(text);
    } else if (auto* combo = qobject_cast<QComboBox*>(element)) {
        const QSignalBlocker blocker(combo);
        int index = mixed ? -1 : combo->findText(text, Qt::MatchFixedString);
        // Items are matched by their text first, then by the number stored as their data. Without
        // a match the index is -1, which leaves a fixed list blank.
        if (index < 0 && !mixed)
            index = combo->findData(value.AsInt());
        combo->setCurrentIndex(index);
        // A size typed earlier that is no item stays readable in the edit field.
        if (index < 0 && combo->isEditable())
            combo->setEditText(text);
    } else if (auto* edit = qobject_cast<CKRibbonEdit*>(element)) {
        edit->SetText(text); // a CRibbonEdit shows it quietly
    } else if (auto* color = qobject_cast<CKRibbonColorButton*>(element)) {
        // An invalid colour stands for a mixed value. A value that is not of type Color is taken
        // as an ARGB number.
        color->SetColor(mixed ? QColor() : ArgbColor(value.m_type == CKPropertyValue::Color ? value.m_color
                                                                                           : uint32_t(value.AsInt())));
    } else if (auto* gallery = qobject_cast<CKRibbonGallery*>(element)) {
        gallery->SelectItem(mixed ? -1 : ItemFromValue(gallery->GetId(), value.AsInt()));
    }
}

bool CKRibbonBar::GetRibbonValue(CKPropertyValue& value)
{
    // Reads what the first element registered for the id shows. On false the value has not been
    // touched: there is no element, it is of a kind without a value, or no choice is made.
    const std::vector<QWidget*> elements = GetElementsByID(value.m_id);
    if (elements.empty())
        return false;
    QWidget* element = elements.front();
    if (auto* slider = qobject_cast<QSlider*>(element)) {
        value.SetInt(slider->value());
    } else if (auto* fonts = qobject_cast<QFontComboBox*>(element)) {
        value.SetText(fonts->currentText());
    } else if (auto* combo = qobject_cast<QComboBox*>(element)) {
        // An edit field's text counts as typed, even when it is no item (a font size of 12).
        const int index = combo->isEditable() ? combo->findText(combo->currentText(), Qt::MatchFixedString)
                                              : combo->currentIndex();
        // An editable box with text passes even at index -1. An empty one, or a fixed list without
        // a choice, gives no value.
        if (index < 0 && !(combo->isEditable() && !combo->currentText().trimmed().isEmpty()))
            return false;
        // An item with a number other than 0 as data sends that number; otherwise the text is
        // sent. A typed "12" that is no item has index -1, so its data counts as 0 and "12" goes
        // out as text.
        const int itemData = index >= 0 ? combo->itemData(index).toInt() : 0;
        if (itemData != 0)
            value.SetInt(itemData);
        else
            value.SetText(index >= 0 ? combo->itemText(index) : combo->currentText().trimmed());
    } else if (auto* edit = qobject_cast<CKRibbonEdit*>(element)) {
        value.SetText(edit->GetText());
    } else if (auto* color = qobject_cast<CKRibbonColorButton*>(element)) {
        // Without a valid colour of its own the button stands for the automatic one, which is sent
        // as an actual colour.
        const QColor shown = color->GetColor().isValid() ? color->GetColor() : color->GetAutomaticColor();
        value.SetColor(shown.rgba());
    } else if (auto* gallery = qobject_cast<CKRibbonGallery*>(element)) {
        const int item = gallery->GetSelectedItem();
        if (item < 0)
            return false;
        // The command carries the property's value, not the position in the gallery: line width
        // item 0 is sent as 1.
        value.SetInt(ValueFromItem(gallery->GetId(), item));
    } else {
        return false;
    }
    return true;
}
