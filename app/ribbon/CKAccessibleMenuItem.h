// What screen readers are told about an entry of the application menu: a menu item named by the
// text it shows, with its command's shortcut or underlined letter as shortcut, its prompt as
// description, and pressing (and, for Print, opening its own list) as actions. The menu itself
// is told as a popup menu. The entries take the keyboard focus as the arrow keys move through
// them, so the focus a screen reader follows is the entry's, announced as a menu item.
#pragma once

#include <QAccessibleWidget>

class QToolButton;

class CKAccessibleMenuItem : public QAccessibleWidget {
public:
    explicit CKAccessibleMenuItem(QToolButton* entry);

    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;

    // Gives the application menu and its entries their interfaces; installed once.
    static void InstallFactory();

private:
    QToolButton* Entry() const;
};
