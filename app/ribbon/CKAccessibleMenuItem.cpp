/*
 * Describes the application menu to assistive tools as a popup menu with menu items, although its
 * entries are tool buttons. Once InstallFactory has run, Qt asks Factory for an interface; the
 * item then reads name, state and actions from its button on each request, so it keeps no copy
 * that could become outdated.
 */
#include "app/ribbon/CKAccessibleMenuItem.h"

#include "app/ribbon/CKApplicationMenu.h"

#include <QAction>
#include <QKeySequence>
#include <QToolButton>

namespace {

// A text as it reads: "&&" is an ampersand, a single "&" only marks the underlined letter.
QString WithoutMark(const QString& text)
{
    QString plain;
    plain.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&')) {
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('&'))
                plain += QLatin1Char('&');
            ++i;
            // A mark at the very end has no letter after it, so the loop stops instead of reading
            // past the text: "Save&" gives "Save".
            if (i >= text.size())
                break;
        }
        plain += text.at(i);
    }
    return plain;
}

QAccessibleInterface* Factory(const QString& className, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    if (className == QLatin1String("CKApplicationMenu"))
        return new QAccessibleWidget(widget, QAccessible::PopupMenu);
    // Tool buttons also occur outside the menu, so the button's window decides. For others the
    // null result leaves the choice to Qt's other factories.
    if (className == QLatin1String("QToolButton") && qobject_cast<CKApplicationMenu*>(widget->window()))
        return new CKAccessibleMenuItem(static_cast<QToolButton*>(widget));
    return nullptr;
}

} // namespace

CKAccessibleMenuItem::CKAccessibleMenuItem(QToolButton* entry) : QAccessibleWidget(entry, QAccessible::MenuItem)
{
}

QToolButton* CKAccessibleMenuItem::Entry() const
{
    return static_cast<QToolButton*>(widget());
}

QString CKAccessibleMenuItem::text(QAccessible::Text t) const
{
    QToolButton* entry = Entry();
    switch (t) {
    case QAccessible::Name:
        // An accessible name set on the entry wins; otherwise the visible text is used without its
        // mark, so "&Save" is read as "Save".
        return entry->accessibleName().isEmpty() ? WithoutMark(entry->text()) : entry->accessibleName();
    case QAccessible::Description:
        if (!entry->accessibleDescription().isEmpty())
            return entry->accessibleDescription();
        return entry->defaultAction() ? entry->defaultAction()->statusTip() : QString();
    case QAccessible::Accelerator: {
        // The command's own shortcut, else the letter underlined in its text (the entry shows
        // the text without the mark).
        QAction* action = entry->defaultAction();
        if (action && !action->shortcut().isEmpty())
            return action->shortcut().toString(QKeySequence::NativeText);
        // The action's text is preferred because it still has the mark: "&Save" gives Alt+S. A
        // text without a mark gives an empty string.
        return QKeySequence::mnemonic(action ? action->text() : entry->text()).toString(QKeySequence::NativeText);
    }
    default:
        return QAccessibleWidget::text(t);
    }
}

QAccessible::State CKAccessibleMenuItem::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    QToolButton* entry = Entry();
    state.hasPopup = entry->menu() != nullptr;
    if (entry->isCheckable()) {
        state.checkable = true;
        state.checked = entry->isChecked();
    }
    return state;
}

QStringList CKAccessibleMenuItem::actionNames() const
{
    QStringList names{pressAction()};
    if (Entry()->menu())
        names << showMenuAction();
    return names + QAccessibleWidget::actionNames();
}

void CKAccessibleMenuItem::doAction(const QString& actionName)
{
    QToolButton* entry = Entry();
    // A disabled entry ignores requests from assistive tools, as it does mouse clicks.
    if (!entry->isEnabled())
        return;
    if (actionName == pressAction())
        entry->click();
    else if (actionName == showMenuAction() && entry->menu())
        entry->showMenu();
    else
        QAccessibleWidget::doAction(actionName);
}

void CKAccessibleMenuItem::InstallFactory()
{
    // The static local is initialised once, so the factory is installed on the first call and
    // later calls do nothing.
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)installed;
}
