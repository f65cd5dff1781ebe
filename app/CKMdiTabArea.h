// The document area of the main frame: the document windows as tabs, in one or more tab groups
// laid out side by side (vertical groups) or one above the other (horizontal groups). A new
// group takes the active tab out of a group that has more than one; a group that loses its last
// tab goes. Tabs can be reordered by dragging; the active tab carries the close button.
#pragma once

#include <QList>
#include <QSplitter>

#include <vector>

class CChildFrame;
class QAction;
class QTabWidget;

class CKMdiTabArea : public QSplitter {
    Q_OBJECT
public:
    explicit CKMdiTabArea(QWidget* parent = nullptr);

    // Adds the window as a tab of the active group and makes it the active tab.
    void AddChild(CChildFrame* child, const QString& title);
    // Takes the window out of its group (the window itself is not destroyed).
    void RemoveChild(CChildFrame* child);
    void SetTabTitle(CChildFrame* child, const QString& title, const QString& toolTip);

    CChildFrame* GetActiveChild() const { return m_activeChild; }
    void SetActiveChild(CChildFrame* child);
    // Every window, group by group, in tab order.
    std::vector<CChildFrame*> GetChildren() const;
    int GetGroupCount() const { return int(m_groups.size()); }
    QTabWidget* GetGroup(int index) const { return m_groups[size_t(index)]; }
    int GroupIndexOf(const CChildFrame* child) const;

    // The tab-group actions the active tab may take (AppId::MDI_* bits).
    int GetAllowedGroupActions() const;
    // Moves the active tab into a new group after its own; vertical puts the groups side by side.
    void NewGroup(bool vertical);
    // Moves the active tab to the next or previous group.
    void MoveToNextGroup(bool next);

    // Commands offered by a small menu button at the right end of every group's tab row.
    void SetCornerActions(const QList<QAction*>& actions);

    // The relative sizes of the groups and their direction, kept between sessions.
    QByteArray SaveLayout() const;
    void RestoreLayout(const QByteArray& layout);

Q_SIGNALS:
    void activeChildChanged(CChildFrame* child);
    void closeRequested(CChildFrame* child);
    // A right click on a tab, or a tab dropped outside its row (dropped = true), at a screen point.
    void tabMenuRequested(const QPoint& globalPos, bool dropped);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTabWidget* CreateGroup(int index);
    void RemoveEmptyGroups();
    void UpdateCloseButtons(QTabWidget* group);
    void MoveChild(CChildFrame* child, QTabWidget* target);

    void AddCornerButton(QTabWidget* group);

    std::vector<QTabWidget*> m_groups;
    QList<QAction*> m_cornerActions;
    CChildFrame* m_activeChild = nullptr;
    QList<int> m_savedProportions; // per mille of each group, from the last session
    int m_pressedTab = -1;
};
