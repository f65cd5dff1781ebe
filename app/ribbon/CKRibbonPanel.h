// A panel of a ribbon category: its elements in columns (a large button fills a column, small
// elements stack three to a column, a row of bare buttons takes one place) and its title under
// them. When the category is too narrow the panel collapses into one button that drops the
// elements down.
#pragma once

#include <QIcon>
#include <QWidget>

#include <initializer_list>

class QFrame;
class QGridLayout;
class QLabel;
class QToolButton;
class QVBoxLayout;

class CKRibbonPanel : public QWidget {
    Q_OBJECT
public:
    CKRibbonPanel(const QString& title, const QString& keyTip, const QIcon& icon, QWidget* parent = nullptr);

    const QString& GetTitle() const { return m_title; }
    const QString& GetKeyTip() const { return m_keyTip; }

    void AddLarge(QWidget* element);
    void AddSmall(QWidget* element);
    // Several elements side by side in one place of a column.
    void AddRow(std::initializer_list<QWidget*> elements);

    bool IsCollapsed() const { return m_collapsed; }
    void SetCollapsed(bool collapsed);
    // The width the panel takes expanded, also while it is collapsed.
    int ExpandedWidth() const;
    int CollapsedWidth() const;
    QToolButton* GetCollapsedButton() const { return m_collapsedButton; }
    // Drops the elements of a collapsed panel down under its button.
    void ShowPopup();
    // Closes the drop-down of a collapsed panel, if open (a command was sent from it).
    void ClosePopup();

private:
    void NextColumnIfStarted();
    void Place(QWidget* element);

    QString m_title;
    QString m_keyTip;
    QWidget* m_content;     // the elements and the title; moved to the popup when collapsed
    QGridLayout* m_grid;
    QVBoxLayout* m_layout;
    QToolButton* m_collapsedButton;
    QFrame* m_popup = nullptr;
    int m_column = 0;
    int m_row = 0;
    bool m_collapsed = false;
    mutable int m_expandedWidth = 0;
};
