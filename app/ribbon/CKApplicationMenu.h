// What the application button opens: the file commands on the left (Print with its own list of
// print commands), the recent documents on the right and Exit at the bottom. Letters underlined
// in the entries choose them from the keyboard; the arrow keys move between them.
#pragma once

#include <QFrame>

#include <vector>

class QAction;
class QLabel;
class QMenu;
class QToolButton;
class QVBoxLayout;

class CKApplicationMenu : public QFrame {
    Q_OBJECT
public:
    explicit CKApplicationMenu(QWidget* parent = nullptr);

    QToolButton* AddCommand(QAction* action);
    // An entry whose click runs the action and whose arrow opens the menu.
    QToolButton* AddSplitCommand(QAction* action, QMenu* menu);
    void AddSeparator();
    void AddRecentFile(QAction* action);
    void SetExit(QAction* action);
    // Opens under the button.
    void Popup(QWidget* button);

Q_SIGNALS:
    void aboutToShow();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QToolButton* MakeButton(QAction* action, int iconSide);
    std::vector<QToolButton*> Buttons() const;

    QVBoxLayout* m_commands;
    QVBoxLayout* m_recent;
    QVBoxLayout* m_bottom;
};
