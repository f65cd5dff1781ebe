/*
 * Shows child windows as tabs in one or more tab groups that lie along a single splitter
 * direction. m_groups holds the groups in splitter order, and m_activeChild is the one active
 * window across all of them. A change of the current tab in any group runs into SetActiveChild,
 * which announces it with activeChildChanged; adding, removing and moving tabs rely on that path
 * and clear or set m_activeChild around it. Group commands check GetAllowedGroupActions before
 * they act. Mouse presses and drags on the tab rows arrive through eventFilter and only request a
 * menu.
 */
#include "app/CKMdiTabArea.h"

#include "app/AppIds.h"
#include "app/CChildFrame.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDataStream>
#include <QIODevice>
#include <QMenu>
#include <QMouseEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

#include <algorithm>

namespace {
// Leads the saved layout; RestoreLayout ignores bytes that do not begin with it.
constexpr quint32 LayoutMagic = 0x544C5247; // "TLRG"
// How far below or above its row a tab must be dragged to count as dropped outside.
constexpr int DropDistance = 24;
}

CKMdiTabArea::CKMdiTabArea(QWidget* parent) : QSplitter(Qt::Horizontal, parent)
{
    setChildrenCollapsible(false);
    // The first group is made here, so m_groups is never empty and code may use front() and back()
    // without a check.
    CreateGroup(0);
}

QTabWidget* CKMdiTabArea::CreateGroup(int index)
{
    // The new group enters the splitter and m_groups at the same index, which keeps the order on
    // screen and in the list alike. The signals are connected last, when the group can already be
    // found in m_groups.
    auto* group = new QTabWidget;
    group->setDocumentMode(true);
    group->setMovable(true);
    group->setTabsClosable(true);
    group->setUsesScrollButtons(true);
    group->setElideMode(Qt::ElideRight);
    group->setAccessibleName(tr("Documents"));
    // Right clicks on the row are handled in eventFilter, so Qt must not also produce a context
    // menu from them.
    group->tabBar()->setContextMenuPolicy(Qt::PreventContextMenu);
    group->tabBar()->installEventFilter(this);
    insertWidget(index, group);
    AddCornerButton(group);
    m_groups.insert(m_groups.begin() + index, group);

    connect(group, &QTabWidget::currentChanged, this, [this, group](int) {
        // Runs for user clicks as well as for changes made by this class, such as the neighbour
        // becoming current when a tab is removed. An emptied group has no current widget and
        // activates nothing.
        UpdateCloseButtons(group);
        if (auto* child = qobject_cast<CChildFrame*>(group->currentWidget()))
            SetActiveChild(child);
    });
    connect(group, &QTabWidget::tabCloseRequested, this, [this, group](int tab) {
        // The tab is not removed here; the receiver of the signal decides, and RemoveChild takes
        // the window out.
        if (auto* child = qobject_cast<CChildFrame*>(group->widget(tab)))
            Q_EMIT closeRequested(child);
    });
    return group;
}

void CKMdiTabArea::SetCornerActions(const QList<QAction*>& actions)
{
    // The actions are remembered so that groups created later get the same button from
    // CreateGroup.
    m_cornerActions = actions;
    for (QTabWidget* group : m_groups)
        AddCornerButton(group);
}

void CKMdiTabArea::AddCornerButton(QTabWidget* group)
{
    // The constructor creates its group before any actions are set, so that call ends here.
    if (m_cornerActions.isEmpty())
        return;
    // A corner widget belongs to one tab widget, so each group needs its own button and menu. The
    // menu shares the actions and does not own them.
    auto* button = new QToolButton(group);
    button->setText(tr("Panes"));
    button->setToolTip(tr("Split the document window into panes"));
    button->setAccessibleName(tr("Panes"));
    button->setAutoRaise(true);
    button->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(button);
    menu->addActions(m_cornerActions);
    button->setMenu(menu);
    group->setCornerWidget(button, Qt::TopRightCorner);
}

void CKMdiTabArea::AddChild(CChildFrame* child, const QString& title)
{
    // The window joins the group of the active child, or the first group when there is none.
    QTabWidget* group = m_groups.front();
    if (m_activeChild && GroupIndexOf(m_activeChild) >= 0)
        group = m_groups[size_t(GroupIndexOf(m_activeChild))];
    const int index = group->addTab(child, title);
    group->setTabToolTip(index, title);
    child->setAccessibleName(title);
    // Making the tab current normally activates the child through currentChanged already; the
    // explicit SetActiveChild below then returns at once and no second signal is sent.
    group->setCurrentIndex(index);
    SetActiveChild(child);
    UpdateCloseButtons(group);
}

void CKMdiTabArea::RemoveChild(CChildFrame* child)
{
    const int groupIndex = GroupIndexOf(child);
    if (groupIndex < 0)
        return;
    QTabWidget* group = m_groups[size_t(groupIndex)];
    // Cleared before removeTab, because that call can emit currentChanged and make the neighbour
    // active. If it does, the search further down is skipped.
    if (m_activeChild == child)
        m_activeChild = nullptr;
    group->removeTab(group->indexOf(child));
    // removeTab does not delete the page. Detached from its parent, the child is left to the
    // caller and does not die with the group.
    child->setParent(nullptr);
    RemoveEmptyGroups();
    // When the group itself vanished, the one that moved into its index is taken, or the last one.
    // With three groups, emptying the second picks the former third; emptying the third picks the
    // second. If no window is left, null is announced.
    if (!m_activeChild) {
        // The neighbour in the same group, else the first window anywhere, becomes active.
        QTabWidget* next = groupIndex < GetGroupCount() ? m_groups[size_t(groupIndex)] : m_groups.back();
        if (next->count() == 0)
            next = m_groups.front();
        m_activeChild = nullptr;
        if (auto* current = qobject_cast<CChildFrame*>(next->currentWidget()))
            SetActiveChild(current);
        else
            Q_EMIT activeChildChanged(nullptr);
    }
}

void CKMdiTabArea::SetTabTitle(CChildFrame* child, const QString& title, const QString& toolTip)
{
    const int groupIndex = GroupIndexOf(child);
    if (groupIndex < 0)
        return;
    QTabWidget* group = m_groups[size_t(groupIndex)];
    const int index = group->indexOf(child);
    // The text is set only when it differs, which spares the tab row a new layout on repeated
    // updates.
    if (group->tabText(index) != title)
        group->setTabText(index, title);
    group->setTabToolTip(index, toolTip);
    child->setAccessibleName(title);
}

void CKMdiTabArea::SetActiveChild(CChildFrame* child)
{
    // Null, the already active child and a child that is in no group are ignored, so the signal is
    // sent only for a real change.
    if (!child || child == m_activeChild)
        return;
    const int groupIndex = GroupIndexOf(child);
    if (groupIndex < 0)
        return;
    // The member is set before the tab is switched: setCurrentWidget comes back here through
    // currentChanged, finds the child already active and returns, leaving one signal.
    m_activeChild = child;
    QTabWidget* group = m_groups[size_t(groupIndex)];
    if (group->currentWidget() != child)
        group->setCurrentWidget(child);
    Q_EMIT activeChildChanged(child);
}

std::vector<CChildFrame*> CKMdiTabArea::GetChildren() const
{
    // The order is group by group, and within a group from the first tab to the last.
    std::vector<CChildFrame*> children;
    for (QTabWidget* group : m_groups)
        for (int i = 0; i < group->count(); ++i)
            if (auto* child = qobject_cast<CChildFrame*>(group->widget(i)))
                children.push_back(child);
    return children;
}

int CKMdiTabArea::GroupIndexOf(const CChildFrame* child) const
{
    // Gives -1 for null and for a child that is in no group; callers test for that before indexing
    // m_groups.
    for (size_t i = 0; i < m_groups.size(); ++i)
        if (child && m_groups[i]->indexOf(const_cast<CChildFrame*>(child)) >= 0)
            return int(i);
    return -1;
}

int CKMdiTabArea::GetAllowedGroupActions() const
{
    const int groupIndex = GroupIndexOf(m_activeChild);
    if (groupIndex < 0)
        return 0;
    int allowed = 0;
    // A new group needs a tab left behind; all groups run in one direction.
    if (m_groups[size_t(groupIndex)]->count() > 1) {
        // Groups side by side lie in a horizontal splitter, so a vertical group fits only there,
        // unless a single group leaves the direction free. With two groups side by side and two
        // tabs in the active first one, a new vertical group and a move to the next are allowed,
        // but neither a horizontal group nor a move back.
        if (GetGroupCount() == 1 || orientation() == Qt::Horizontal)
            allowed |= AppId::MDI_CREATE_VERT_GROUP;
        if (GetGroupCount() == 1 || orientation() == Qt::Vertical)
            allowed |= AppId::MDI_CREATE_HORZ_GROUP;
    }
    if (groupIndex + 1 < GetGroupCount())
        allowed |= AppId::MDI_CAN_MOVE_NEXT;
    if (groupIndex > 0)
        allowed |= AppId::MDI_CAN_MOVE_PREV;
    return allowed;
}

void CKMdiTabArea::NewGroup(bool vertical)
{
    const int allowed = GetAllowedGroupActions();
    if (!(allowed & (vertical ? AppId::MDI_CREATE_VERT_GROUP : AppId::MDI_CREATE_HORZ_GROUP)))
        return;
    // The name of the command and the splitter's direction are opposites: a vertical group stands
    // beside the others, which takes a horizontal splitter.
    setOrientation(vertical ? Qt::Horizontal : Qt::Vertical);
    CChildFrame* child = m_activeChild;
    // The new group comes directly after the one that holds the child. That one keeps at least one
    // tab, as the check above made sure, so the move does not empty it.
    QTabWidget* group = CreateGroup(GroupIndexOf(child) + 1);
    MoveChild(child, group);
    // The groups share the room, as they did the last time there were this many.
    QList<int> sizes;
    // Shares are in thousandths of the splitter's length: at a width of 1200, saved shares of 300
    // and 700 ask for 360 and 840. Without a matching number of saved shares, each group gets an
    // equal part.
    const int total = orientation() == Qt::Horizontal ? width() : height();
    if (m_savedProportions.size() == GetGroupCount()) {
        for (int share : m_savedProportions)
            sizes.push_back(std::max(1, total * share / 1000));
    } else {
        for (int i = 0; i < GetGroupCount(); ++i)
            sizes.push_back(std::max(1, total / GetGroupCount()));
    }
    setSizes(sizes);
}

void CKMdiTabArea::MoveToNextGroup(bool next)
{
    // The check guarantees that there is a neighbour in that direction, so the index computed
    // below stays inside m_groups.
    const int allowed = GetAllowedGroupActions();
    if (!(allowed & (next ? AppId::MDI_CAN_MOVE_NEXT : AppId::MDI_CAN_MOVE_PREV)))
        return;
    const int groupIndex = GroupIndexOf(m_activeChild);
    MoveChild(m_activeChild, m_groups[size_t(groupIndex + (next ? 1 : -1))]);
}

void CKMdiTabArea::MoveChild(CChildFrame* child, QTabWidget* target)
{
    const int groupIndex = GroupIndexOf(child);
    QTabWidget* source = m_groups[size_t(groupIndex)];
    const int index = source->indexOf(child);
    const QString title = source->tabText(index);
    const QString tip = source->tabToolTip(index);
    // Asked before the tab is taken out, since removing the page can take the keyboard focus away
    // from it.
    const bool hadFocus = child->isAncestorOf(QApplication::focusWidget());
    // With the member cleared, activation runs again after the move and listeners hear of the
    // child in its new group. In between, the source's neighbour may become active for a moment:
    // moving A away from A and B can announce B and then A.
    m_activeChild = nullptr;
    source->removeTab(index);
    const int newIndex = target->addTab(child, title);
    target->setTabToolTip(newIndex, tip);
    target->setCurrentIndex(newIndex);
    // The target is held as a pointer, so it stays right even if the emptied source is erased and
    // the indices shift.
    RemoveEmptyGroups();
    SetActiveChild(child);
    UpdateCloseButtons(target);
    if (hadFocus)
        child->setFocus(Qt::OtherFocusReason);
}

void CKMdiTabArea::RemoveEmptyGroups()
{
    // One group always stays, even without tabs.
    for (size_t i = m_groups.size(); i-- > 0 && m_groups.size() > 1;) {
        if (m_groups[i]->count() == 0) {
            QTabWidget* group = m_groups[i];
            m_groups.erase(m_groups.begin() + long(i));
            // The group disappears at once but is deleted later, because the call may come from
            // one of its own signals.
            group->hide();
            group->deleteLater();
        }
    }
}

void CKMdiTabArea::UpdateCloseButtons(QTabWidget* group)
{
    for (int i = 0; i < group->count(); ++i)
        for (auto side : {QTabBar::LeftSide, QTabBar::RightSide})
            if (QWidget* button = group->tabBar()->tabButton(i, side))
                button->setVisible(i == group->currentIndex());
}

QByteArray CKMdiTabArea::SaveLayout() const
{
    QByteArray layout;
    QDataStream out(&layout, QIODevice::WriteOnly);
    QList<int> proportions;
    const QList<int> sizes = this->sizes();
    int total = 0;
    for (int size : sizes)
        total += size;
    for (int size : sizes)
        proportions.push_back(total > 0 ? size * 1000 / total : 1000 / int(sizes.size()));
    if (proportions.size() < 2)
        proportions = m_savedProportions;
    out << LayoutMagic << qint32(orientation()) << proportions;
    return layout;
}

void CKMdiTabArea::RestoreLayout(const QByteArray& layout)
{
    QDataStream in(layout);
    quint32 magic = 0;
    qint32 direction = 0;
    QList<int> proportions;
    in >> magic >> direction >> proportions;
    // Anything unexpected (an older or damaged value) keeps the defaults.
    if (in.status() != QDataStream::Ok || magic != LayoutMagic)
        return;
    if (direction != Qt::Horizontal && direction != Qt::Vertical)
        return;
    if (proportions.size() > 64 || std::any_of(proportions.begin(), proportions.end(), [](int p) { return p <= 0 || p > 1000; }))
        return;
    setOrientation(Qt::Orientation(direction));
    m_savedProportions = proportions;
}

bool CKMdiTabArea::eventFilter(QObject* watched, QEvent* event)
{
    auto* bar = qobject_cast<QTabBar*>(watched);
    if (!bar)
        return QSplitter::eventFilter(watched, event);
    auto* group = qobject_cast<QTabWidget*>(bar->parentWidget());
    if (event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const int index = bar->tabAt(mouse->position().toPoint());
        if (mouse->button() == Qt::RightButton && index >= 0 && group) {
            group->setCurrentIndex(index);
            if (auto* child = qobject_cast<CChildFrame*>(group->widget(index)))
                SetActiveChild(child);
            Q_EMIT tabMenuRequested(mouse->globalPosition().toPoint(), false);
            return true;
        }
        m_pressedTab = mouse->button() == Qt::LeftButton ? index : -1;
    } else if (event->type() == QEvent::MouseButtonRelease && m_pressedTab >= 0) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint at = mouse->position().toPoint();
        m_pressedTab = -1;
        // A tab dragged well away from its row offers the group actions.
        if (at.y() < -DropDistance || at.y() > bar->height() + DropDistance) {
            QMouseEvent cancel(QEvent::MouseButtonRelease, QPointF(bar->rect().center()), mouse->globalPosition(),
                               Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(bar, &cancel);
            Q_EMIT tabMenuRequested(mouse->globalPosition().toPoint(), true);
            return true;
        }
    }
    return QSplitter::eventFilter(watched, event);
}
