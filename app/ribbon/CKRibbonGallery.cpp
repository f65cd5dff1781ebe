/*
 * Hosts a list widget in the menu of a tool button and turns mouse, keyboard and menu events into
 * preview and command signals. Moving onto an item emits highlighted with its row; leaving the
 * items or hiding the menu emits -1, but only while a preview is showing. Choosing an item selects
 * it, closes the menu and then sends the command. The list is sized again whenever items or menu
 * entries change.
 */
#include "app/ribbon/CKRibbonGallery.h"

#include <QEvent>
#include <QListWidget>
#include <QMenu>
#include <QScrollBar>
#include <QWidgetAction>

namespace {

constexpr int ItemMargin = 2;   // around a picture
constexpr int LabelGap = 11;    // between a list picture and its label
constexpr int VisibleRows = 7;  // rows the gallery shows before it scrolls

} // namespace

CKRibbonGallery::CKRibbonGallery(int id, const QString& text, const QIcon& icon, QSize itemSize, int columns,
                                 QWidget* parent)
    : QToolButton(parent), m_id(id), m_itemSize(itemSize), m_columns(columns), m_menu(new QMenu(this)),
      m_list(new QListWidget(m_menu))
{
    setText(text);
    setIcon(icon);
    setAutoRaise(true);
    setIconSize(QSize(16, 16));
    setToolButtonStyle(text.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    setPopupMode(QToolButton::InstantPopup);
    setMenu(m_menu);
    m_menu->setAccessibleName(text);

    m_list->setObjectName(QStringLiteral("gallery%1").arg(id));
    m_list->setAccessibleName(text);
    m_list->setIconSize(itemSize);
    m_list->setMouseTracking(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setUniformItemSizes(true);
    if (IsListMode()) {
        m_list->setViewMode(QListView::ListMode);
        m_list->setSpacing(ItemMargin);
    } else {
        m_list->setViewMode(QListView::IconMode);
        m_list->setMovement(QListView::Static);
        m_list->setFlow(QListView::LeftToRight);
        m_list->setWrapping(true);
        m_list->setResizeMode(QListView::Adjust);
        // The cell is 6 pixels wider and higher than the picture, so a 40 x 40 picture gets a 46 x
        // 46 cell.
        m_list->setGridSize(itemSize + QSize(2 * ItemMargin + 2, 2 * ItemMargin + 2));
    }
    auto* action = new QWidgetAction(m_menu);
    action->setDefaultWidget(m_list);
    m_menu->addAction(action);

    connect(m_list, &QListWidget::itemEntered, this, &CKRibbonGallery::OnItemHighlighted);
    // This gives the arrow keys a preview as well. The tests keep out changes of the current item
    // that do not come from the user, such as those while the menu is closed.
    connect(m_list, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (item && m_menu->isVisible() && m_list->hasFocus())
            OnItemHighlighted(item);
    });
    connect(m_list, &QListWidget::itemClicked, this, &CKRibbonGallery::OnItemChosen);
    connect(m_list, &QListWidget::itemActivated, this, &CKRibbonGallery::OnItemChosen);
    connect(m_menu, &QMenu::aboutToHide, this, &CKRibbonGallery::EndHighlight);
    connect(m_menu, &QMenu::aboutToShow, this, [this] {
        m_list->setFocus(Qt::PopupFocusReason);
        if (QListWidgetItem* current = m_list->currentItem())
            m_list->scrollToItem(current);
    });
    // Leave events for the items arrive at the viewport, not at the list around it, so the filter
    // sits there.
    m_list->viewport()->installEventFilter(this);
}

void CKRibbonGallery::SetItems(const std::vector<QIcon>& pictures, const QStringList& labels)
{
    // This deletes the old items and the selection with them, so a selection has to be set after
    // the items, as Copy does.
    m_list->clear();
    m_pictures = pictures;
    m_labels = labels;
    // The longer input decides: 3 pictures and 5 labels give 5 items, the last two without a
    // picture. A missing label comes out as an empty string from value().
    const int count = int(std::max<size_t>(pictures.size(), size_t(labels.size())));
    for (int i = 0; i < count; ++i) {
        auto* item = new QListWidgetItem(m_list);
        if (i < int(pictures.size()))
            item->setIcon(pictures[size_t(i)]);
        const QString label = labels.value(i);
        if (IsListMode())
            item->setText(label);
        item->setToolTip(label);
        // Grid mode draws no text, so the label is kept under this role in both modes and
        // GetItemText reads it from here.
        item->setData(Qt::AccessibleTextRole, label);
    }
    FitList();
}

void CKRibbonGallery::FitList()
{
    // The list is as wide as its widest row (picture, gap, widest label) and as tall as its rows,
    // up to a few rows; the font is the ribbon's, measured when the items are set.
    if (IsListMode()) {
        int labelWidth = 0;
        for (int i = 0; i < m_list->count(); ++i)
            labelWidth = std::max(labelWidth, m_list->fontMetrics().horizontalAdvance(m_list->item(i)->text()));
        // A long menu entry widens the list too. The entry can also use the width of the picture,
        // which is therefore taken off: beside 96-pixel pictures, a 150-pixel entry asks for a
        // label width of 54. The widget action without text gives a negative number and changes
        // nothing.
        for (QAction* action : m_menu->actions())
            labelWidth = std::max(labelWidth, m_menu->fontMetrics().horizontalAdvance(action->text()) - m_itemSize.width());
        const int rowHeight = std::max(m_itemSize.height(), m_list->fontMetrics().height()) + 2 * ItemMargin + 2;
        m_list->setFixedSize(m_itemSize.width() + 2 * ItemMargin + LabelGap + labelWidth + 24,
                             rowHeight * m_list->count() + 2 * ItemMargin + 4);
    } else {
        const QSize grid = m_list->gridSize();
        // Rounds up so that a part-filled row counts: 61 items in 10 columns give (61 + 9) / 10 =
        // 7 rows. The division needs at least one column.
        const int rows = (m_list->count() + m_columns - 1) / m_columns;
        m_list->setFixedWidth(grid.width() * m_columns + m_list->verticalScrollBar()->sizeHint().width() + 4);
        m_list->setFixedHeight(grid.height() * std::min(rows, VisibleRows) + 4);
    }
}

CKRibbonGallery* CKRibbonGallery::Copy(QWidget* parent) const
{
    auto* copy = new CKRibbonGallery(m_id, text(), icon(), m_itemSize, m_columns, parent);
    copy->SetItems(m_pictures, m_labels);
    // The widget action holds this gallery's own list, and the copy has already built one, so it
    // is skipped. The other entries are the same QAction objects in both menus and so share their
    // state and their triggers.
    for (QAction* action : m_menu->actions())
        if (!qobject_cast<QWidgetAction*>(action))
            copy->AddMenuAction(action);
    copy->SelectItem(GetSelectedItem());
    copy->setToolTip(toolTip());
    copy->setAccessibleName(accessibleName());
    return copy;
}

int CKRibbonGallery::GetCount() const
{
    return m_list->count();
}

int CKRibbonGallery::GetSelectedItem() const
{
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    return selected.isEmpty() ? -1 : m_list->row(selected.front());
}

void CKRibbonGallery::SelectItem(int index)
{
    // With signals blocked, a selection made from code cannot start a preview through
    // currentItemChanged.
    m_list->blockSignals(true);
    m_list->clearSelection();
    if (index >= 0 && index < m_list->count()) {
        m_list->setCurrentRow(index);
        m_list->item(index)->setSelected(true);
    } else {
        m_list->setCurrentItem(nullptr);
    }
    m_list->blockSignals(false);
    setAccessibleDescription(index >= 0 && index < m_list->count() ? GetItemText(index) : QString());
}

QString CKRibbonGallery::GetItemText(int index) const
{
    const QListWidgetItem* item = m_list->item(index);
    return item ? item->data(Qt::AccessibleTextRole).toString() : QString();
}

void CKRibbonGallery::AddMenuAction(QAction* action)
{
    m_menu->addAction(action);
    FitList();
}

bool CKRibbonGallery::eventFilter(QObject* watched, QEvent* event)
{
    // The event is only observed here; the base class result lets it go on to the viewport.
    if (event->type() == QEvent::Leave)
        EndHighlight();
    return QToolButton::eventFilter(watched, event);
}

void CKRibbonGallery::OnItemHighlighted(QListWidgetItem* item)
{
    if (!item)
        return;
    m_highlightShown = true;
    Q_EMIT highlighted(m_list->row(item));
}

void CKRibbonGallery::EndHighlight()
{
    if (!m_highlightShown)
        return;
    m_highlightShown = false;
    Q_EMIT highlighted(-1);
}

void CKRibbonGallery::OnItemChosen(QListWidgetItem* item)
{
    // One click can raise both itemClicked and itemActivated, depending on the platform style. The
    // first call closes the menu, so the second stops here and the command is sent once.
    if (!item || !m_menu->isVisible())
        return;
    SelectItem(m_list->row(item));
    // Closing fires aboutToHide, so a preview ends with highlighted(-1) before the command goes
    // out. By then GetSelectedItem already returns the new row.
    m_menu->close();
    Q_EMIT commandRequested(m_id);
}
