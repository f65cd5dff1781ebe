// Builds the ribbon once, when the main window is made: the application button and its menu, the
// quick access toolbar, the About button, the categories Home, View and Properties and the two
// contextual "Format" categories. Where each element goes (panel, order, size, key tip, width,
// spin range, initial text) is written here; its text, picture, tooltip and checkability come
// from its command's row of the command table.
#pragma once

#include "app/ribbon/CKRibbonButton.h"
#include "app/ribbon/CKRibbonEdit.h"

#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

class CKApplicationMenu;
class CKRibbonBar;
class CKRibbonCategory;
class CKRibbonColorButton;
class CKRibbonPanel;
class QAction;
class QCheckBox;
class QComboBox;
class QMenu;

class CKRibbonBuilder {
public:
    // action gives the window's action of a command id (its text, shortcut and handler).
    CKRibbonBuilder(CKRibbonBar* ribbon, std::function<QAction*(int)> action);

    void Build();
    CKApplicationMenu* GetApplicationMenu() const { return m_appMenu; }
    // The drop-down of the "Switch" button, filled with the windows when it opens.
    QMenu* GetSwitchMenu() const { return m_switchMenu; }

private:
    void BuildApplicationButton();
    void BuildQuickAccess();
    void BuildHome();
    void BuildView();
    void BuildProperties();
    void BuildShapeTools();
    void BuildObjectTools();

    // The elements of a command as its row describes them.
    CKRibbonButton* Button(int id, CKRibbonButton::Size size, const QString& keyTip = QString());
    QCheckBox* Check(int id, const QString& keyTip = QString());
    CKRibbonEdit* Edit(int id, int width, CKRibbonEdit::Spin spin, const QString& initial,
                       const QString& keyTip = QString(), bool positionEdit = false);
    QComboBox* List(int id, int width, const std::vector<std::pair<QString, int>>& items, const QString& initial,
                    const QString& keyTip = QString(), bool editable = false);
    CKRibbonColorButton* Color(int id, const QString& keyTip = QString());
    // A button with a text and picture of its own (the "Order" button of the first arrange
    // command); an empty picture is the command's.
    CKRibbonButton* ButtonWithText(int id, const QString& text, CKRibbonButton::Size size, const QString& keyTip,
                                   const QString& picture = QString());
    // The action of the command with its picture.
    QAction* ActionWithPicture(int id);
    void Register(int id, QWidget* element, const QString& keyTip);

    CKRibbonBar* m_ribbon;
    std::function<QAction*(int)> m_action;
    CKRibbonCategory* m_category = nullptr; // the category being built
    CKApplicationMenu* m_appMenu = nullptr;
    QMenu* m_switchMenu = nullptr;
};
