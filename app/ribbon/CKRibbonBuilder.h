// Builds the ribbon once, when the main window is made: the application button and its menu, the
// quick access toolbar, the About button, the categories Home, View and Properties and the two
// contextual "Format" categories, every element with its command id, text, key tip, picture,
// width, spin range, initial text and tooltip.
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

    CKRibbonButton* Button(int id, const QString& text, const QString& picture, CKRibbonButton::Size size,
                           const QString& keyTip = QString(), bool checkable = false);
    QCheckBox* Check(int id, const QString& text, const QString& keyTip = QString());
    CKRibbonEdit* Edit(int id, int width, const QString& label, const QString& picture, CKRibbonEdit::Spin spin,
                       const QString& initial, const QString& name, const QString& keyTip = QString(),
                       bool positionEdit = false);
    QComboBox* List(int id, int width, const std::vector<std::pair<QString, int>>& items, const QString& initial,
                    const QString& name, const QString& keyTip = QString(), bool editable = false);
    CKRibbonColorButton* Color(int id, const QString& text, const QString& picture, const QString& name,
                               const QString& keyTip = QString());
    void Register(int id, QWidget* element, const QString& keyTip);

    CKRibbonBar* m_ribbon;
    std::function<QAction*(int)> m_action;
    CKRibbonCategory* m_category = nullptr; // the category being built
    CKApplicationMenu* m_appMenu = nullptr;
    QMenu* m_switchMenu = nullptr;
};
