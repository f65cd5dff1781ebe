// One place, transition or arc of the sheet as an accessible object: a child of the sheet's
// canvas (CKSheetAccessible). Pressing a transition fires it during the token game; every node
// can take the focus, which selects it in the view.
#pragma once

#include <QAccessible>
#include <QAccessibleActionInterface>

class CKDrawObject;
class CKSheetAccessible;

class CKNetNodeAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    CKNetNodeAccessible(const CKSheetAccessible* sheet, CKDrawObject* object);

    CKDrawObject* Object() const { return m_object; }

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QString KindText() const;
    QString Description() const;

    const CKSheetAccessible* m_sheet;
    CKDrawObject* m_object;
};
