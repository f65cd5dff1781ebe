/*
 * Runs the key tips as a small state machine (off, tab row, one category) driven by a filter on
 * the application's events. A lone press and release of Alt leads to Show, which collects the
 * targets of the level, has MakeDistinct settle their letters and PlaceLabels draw them. Typed
 * characters go to Type, which gathers them in m_typed until one tip matches completely; Activate
 * then moves to a category or ends the tips and uses the control. m_tips and m_typed belong to the
 * level shown, so Show rebuilds them.
 */
#include "app/ribbon/CKKeyTips.h"

#include "app/ribbon/CKRibbonBar.h"
#include "app/ribbon/CKRibbonCategory.h"
#include "app/ribbon/CKRibbonEdit.h"
#include "app/ribbon/CKRibbonPanel.h"
#include "app/ribbon/CKRibbonTabBar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>

#include <algorithm>

namespace {

QString NameOf(const QWidget* widget)
{
    QString name = widget->accessibleName();
    if (name.isEmpty())
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            name = button->text();
    return name.remove(QLatin1Char('&')).trimmed();
}

} // namespace

CKKeyTips::CKKeyTips(CKRibbonBar* ribbon) : QObject(ribbon), m_ribbon(ribbon)
{
    // Key events go to whichever widget has the focus, so the filter sits on the application
    // rather than on the ribbon.
    qApp->installEventFilter(this);
}

CKKeyTips::~CKKeyTips()
{
    qApp->removeEventFilter(this);
    ClearLabels();
}

void CKKeyTips::AddTip(const QString& keys, QWidget* target, CKRibbonCategory* category)
{
    // Lower case here and in Type makes the match independent of Shift and Caps Lock. Empty keys
    // are allowed; MakeDistinct fills them in.
    m_tips.push_back({keys.toLower(), target, category});
}

void CKKeyTips::MakeDistinct(std::vector<Tip>& tips)
{
    // Controls without letters of their own get the first free letter of their name, or a number.
    std::vector<QString> taken;
    // Letters already given are set aside first, so that a control without one does not take a
    // letter that belongs to a later tip. With "f" taken, a control named "Fill" gets "i".
    for (const Tip& tip : tips)
        if (!tip.keys.isEmpty())
            taken.push_back(tip.keys);
    int number = 1;
    for (Tip& tip : tips) {
        if (!tip.keys.isEmpty())
            continue;
        const QString name = tip.target ? NameOf(tip.target).toLower() : QString();
        for (const QChar c : name)
            if (c.isLetter() && std::find(taken.begin(), taken.end(), QString(c)) == taken.end()) {
                tip.keys = QString(c);
                break;
            }
        while (tip.keys.isEmpty()) {
            const QString candidate = QStringLiteral("y%1").arg(number++);
            if (std::find(taken.begin(), taken.end(), candidate) == taken.end())
                tip.keys = candidate;
        }
        taken.push_back(tip.keys);
    }
    // Equal letters, or letters that begin another tip's, are numbered in order.
    for (bool changed = true; changed;) {
        changed = false;
        for (const Tip& tip : tips) {
            // A copy, because the loop below renames this tip too. Keys "c", "c" and "ca" become
            // "c1", "c2" and "ca"; then the scan starts over, as a new key may clash in turn.
            const QString base = tip.keys;
            const auto sharing = std::count_if(tips.begin(), tips.end(),
                                               [&base](const Tip& other) { return other.keys.startsWith(base); });
            if (sharing < 2)
                continue;
            int n = 1;
            for (Tip& other : tips)
                if (other.keys == base)
                    other.keys = base + QString::number(n++);
            changed = true;
            break;
        }
    }
}

void CKKeyTips::ShowTopLevel()
{
    Show(Top);
}

void CKKeyTips::ShowCategory(CKRibbonCategory* category)
{
    // Set before Show, which reads it for the category level.
    m_category = category;
    Show(Category);
}

void CKKeyTips::Show(Level level)
{
    ClearLabels();
    m_tips.clear();
    m_typed.clear();
    m_level = level;
    if (level == Top) {
        if (QToolButton* app = m_ribbon->GetApplicationButton())
            AddTip(QStringLiteral("f"), app);
        // Ten buttons get 1 to 10; as "1" begins "10", MakeDistinct then turns it into "11".
        int quick = 1;
        for (const CKRibbonBar::Element& element : m_ribbon->GetElements()) {
            if (element.category || !element.widget->isVisibleTo(m_ribbon))
                continue;
            // The quick access buttons are numbered; the tab row's buttons have their letters.
            AddTip(element.keyTip.isEmpty() ? QString::number(quick++) : element.keyTip, element.widget);
        }
        for (CKRibbonCategory* category : m_ribbon->GetCategories())
            if (m_ribbon->IsCategoryVisible(category))
                AddTip(category->GetKeyTip(), m_ribbon->GetTabBar(), category);
    } else {
        // The page has to be in front before the labels are placed, because PlaceLabels passes
        // over targets that are not visible.
        m_ribbon->SetActiveCategory(m_category);
        for (const CKRibbonBar::Element& element : m_ribbon->GetElements()) {
            if (element.category != m_category)
                continue;
            // A control of a collapsed panel sits in the panel's drop-down, another window; the
            // panel's button is reached instead.
            if (element.widget->window() == m_ribbon->window())
                AddTip(element.keyTip, element.widget);
        }
        for (CKRibbonPanel* panel : m_category->GetPanels())
            if (panel->IsCollapsed())
                AddTip(panel->GetKeyTip(), panel->GetCollapsedButton());
    }
    MakeDistinct(m_tips);
    PlaceLabels();
}

void CKKeyTips::PlaceLabels()
{
    QWidget* window = m_ribbon->window();
    for (const Tip& tip : m_tips) {
        if (!tip.target || !tip.target->isVisible())
            continue;
        QRect area = tip.target->rect();
        if (tip.category) {
            // Tab tips share the tab bar as target, so the label goes by the rectangle of the tab
            // itself.
            area = m_ribbon->GetTabBar()->tabRect(m_ribbon->GetTabIndex(tip.category));
        }
        auto* label = new QLabel(tip.keys.toUpper(), window);
        label->setObjectName(QStringLiteral("keyTip"));
        label->setStyleSheet(QStringLiteral(
            "background: #3c4043; color: white; border-radius: 2px; padding: 0 3px; font-size: 8pt; font-weight: bold;"));
        label->adjustSize();
        // The label is centred on the lower edge: with the anchor at (100, 40) and a label of 20
        // by 14 it goes to (90, 33).
        const QPoint anchor = tip.target->mapTo(window, QPoint(area.center().x(), area.bottom()));
        label->move(anchor.x() - label->width() / 2, anchor.y() - label->height() / 2);
        label->show();
        label->raise();
        m_labels.push_back(label);
    }
}

void CKKeyTips::ClearLabels()
{
    for (QLabel* label : m_labels)
        delete label;
    m_labels.clear();
}

void CKKeyTips::Hide()
{
    ClearLabels();
    m_tips.clear();
    m_typed.clear();
    m_level = Off;
}

bool CKKeyTips::Type(const QString& text)
{
    if (m_level == Off || text.isEmpty())
        return false;
    // With tips "c1" and "c2", "c" matches both and is kept in m_typed; "1" then completes "c1". A
    // wrong letter leaves m_typed as it was.
    const QString typed = m_typed + text.toLower();
    std::vector<const Tip*> matching;
    for (const Tip& tip : m_tips)
        if (tip.keys.startsWith(typed))
            matching.push_back(&tip);
    if (matching.empty())
        return true; // a wrong letter is swallowed, as the tips stay up
    if (matching.size() == 1 && matching.front()->keys == typed) {
        // Copied, because Activate clears m_tips, and the matched tip with it, before it reads the
        // target.
        const Tip tip = *matching.front();
        Activate(tip);
        return true;
    }
    m_typed = typed;
    return true;
}

void CKKeyTips::Activate(const Tip& tip)
{
    if (tip.category) {
        ShowCategory(tip.category);
        return;
    }
    // The tips go first, since showMenu does not return until the menu is closed.
    Hide();
    QWidget* target = tip.target;
    if (!target || !target->isEnabled())
        return;
    // Specific kinds are tested before general ones: a tool button with a menu is a
    // QAbstractButton too and would otherwise be clicked instead of opened.
    if (auto* edit = qobject_cast<CKRibbonEdit*>(target)) {
        edit->GetField()->setFocus(Qt::ShortcutFocusReason);
    } else if (auto* combo = qobject_cast<QComboBox*>(target)) {
        combo->setFocus(Qt::ShortcutFocusReason);
        combo->showPopup();
    } else if (auto* tool = qobject_cast<QToolButton*>(target); tool && tool->menu()) {
        tool->showMenu();
    } else if (auto* button = qobject_cast<QAbstractButton*>(target)) {
        button->click();
    } else {
        target->setFocus(Qt::ShortcutFocusReason);
    }
}

bool CKKeyTips::eventFilter(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    // Dialogs and drop-downs are windows of their own; their keys are left alone.
    const bool ours = widget && widget->window() == m_ribbon->window();
    switch (event->type()) {
    case QEvent::KeyPress: {
        if (!ours)
            break;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Alt) {
            // A repeating Alt counts as held down, so letting it go later shows no tips.
            m_altAlone = !key->isAutoRepeat();
            break;
        }
        // Alt used with another key, as in Alt+F4, is not a lone Alt.
        m_altAlone = false;
        if (m_level == Off)
            break;
        if (key->key() == Qt::Key_Escape) {
            if (m_level == Category)
                Show(Top);
            else
                Hide();
            return true;
        }
        if (!key->text().isEmpty() && key->text().at(0).isLetterOrNumber())
            return Type(key->text());
        // Other keys, such as the arrows, end the tips and still reach their widget.
        Hide();
        break;
    }
    case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (ours && key->key() == Qt::Key_Alt && m_altAlone && !key->isAutoRepeat()) {
            m_altAlone = false;
            if (m_level == Off)
                ShowTopLevel();
            else
                Hide();
            return true;
        }
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::WindowDeactivate:
        if (m_level != Off)
            Hide();
        // Switching windows with Alt+Tab, or clicking with Alt down, cancels the lone Alt too.
        m_altAlone = false;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
