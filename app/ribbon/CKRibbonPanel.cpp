/*
 * Lays out the elements of a panel in a grid and moves the whole content between two homes, the
 * panel itself when expanded and a popup frame when collapsed. m_row and m_column mark the next
 * free place, filled downwards and then to the right. SetCollapsed does the moving and creates the
 * popup that ShowPopup opens. The expanded width is stored because it is also asked for while the
 * panel is collapsed.
 */
#include "app/ribbon/CKRibbonPanel.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int RowsPerColumn = 3;
}

CKRibbonPanel::CKRibbonPanel(const QString& title, const QString& keyTip, const QIcon& icon, QWidget* parent)
    : QWidget(parent), m_title(title), m_keyTip(keyTip), m_content(new QWidget(this)), m_grid(new QGridLayout),
      m_layout(new QVBoxLayout(this)), m_collapsedButton(new QToolButton(this))
{
    setObjectName(QStringLiteral("panel:%1").arg(title));
    setAccessibleName(title);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    auto* contentLayout = new QVBoxLayout(m_content);
    contentLayout->setContentsMargins(3, 2, 3, 1);
    contentLayout->setSpacing(1);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(2);
    m_grid->setVerticalSpacing(1);
    // m_grid was created without a parent; this gives it an owner and makes m_content the parent
    // of the widgets added to it. The stretch of 1 gives spare height to the grid and keeps the
    // title at the bottom.
    contentLayout->addLayout(m_grid, 1);
    auto* caption = new QLabel(title, m_content);
    caption->setObjectName(QStringLiteral("panelTitle"));
    caption->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    contentLayout->addWidget(caption);
    m_layout->addWidget(m_content);

    m_collapsedButton->setObjectName(QStringLiteral("collapsed:%1").arg(title));
    m_collapsedButton->setText(title);
    m_collapsedButton->setIcon(icon);
    m_collapsedButton->setIconSize(QSize(32, 32));
    m_collapsedButton->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_collapsedButton->setAutoRaise(true);
    m_collapsedButton->setAccessibleName(title);
    m_collapsedButton->setToolTip(title);
    m_collapsedButton->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    m_collapsedButton->hide();
    connect(m_collapsedButton, &QToolButton::clicked, this, &CKRibbonPanel::ShowPopup);
    m_layout->addWidget(m_collapsedButton);
}

void CKRibbonPanel::NextColumnIfStarted()
{
    // After two small elements in column 0 a large one goes to column 1, and the third place stays
    // empty. At row 0 the column is still unused, so nothing is skipped.
    if (m_row > 0) {
        ++m_column;
        m_row = 0;
    }
}

void CKRibbonPanel::AddLarge(QWidget* element)
{
    NextColumnIfStarted();
    m_grid->addWidget(element, 0, m_column, RowsPerColumn, 1);
    ++m_column;
    // Zero means not measured, so the next ExpandedWidth call measures again with the new element.
    m_expandedWidth = 0;
}

void CKRibbonPanel::Place(QWidget* element)
{
    m_grid->addWidget(element, m_row, m_column, Qt::AlignLeft | Qt::AlignVCenter);
    // Wrapping here keeps m_row between 0 and 2, a valid row for the next element.
    if (++m_row == RowsPerColumn) {
        m_row = 0;
        ++m_column;
    }
    m_expandedWidth = 0;
}

void CKRibbonPanel::AddSmall(QWidget* element)
{
    Place(element);
}

void CKRibbonPanel::AddRow(std::initializer_list<QWidget*> elements)
{
    // The elements become children of this widget through its layout, and Place counts it as one
    // element.
    auto* row = new QWidget(m_content);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (QWidget* element : elements)
        layout->addWidget(element);
    Place(row);
}

int CKRibbonPanel::ExpandedWidth() const
{
    if (!m_collapsed || m_expandedWidth == 0)
        m_expandedWidth = m_content->sizeHint().width();
    return m_expandedWidth;
}

int CKRibbonPanel::CollapsedWidth() const
{
    return m_collapsedButton->sizeHint().width();
}

void CKRibbonPanel::SetCollapsed(bool collapsed)
{
    if (m_collapsed == collapsed)
        return;
    // Called to store the width before the content moves, because from then on ExpandedWidth
    // answers with the stored value.
    ExpandedWidth();
    m_collapsed = collapsed;
    if (collapsed) {
        // Made at the first collapse and then kept. A panel that is collapsed therefore has a
        // popup, which the other branch and ShowPopup rely on.
        if (!m_popup) {
            m_popup = new QFrame(this, Qt::Popup);
            m_popup->setObjectName(QStringLiteral("panelPopup"));
            m_popup->setFrameShape(QFrame::StyledPanel);
            m_popup->setAccessibleName(m_title);
            auto* popupLayout = new QVBoxLayout(m_popup);
            popupLayout->setContentsMargins(2, 2, 2, 2);
        }
        m_layout->removeWidget(m_content);
        m_content->setParent(m_popup);
        m_popup->layout()->addWidget(m_content);
        // setParent hides a widget, so it has to be shown again; inside the closed popup it
        // appears once the popup opens.
        m_content->show();
        m_collapsedButton->show();
    } else {
        ClosePopup();
        m_popup->layout()->removeWidget(m_content);
        m_content->setParent(this);
        // The button never leaves the layout, so index 0 puts the content back above it.
        m_layout->insertWidget(0, m_content);
        m_content->show();
        m_collapsedButton->hide();
    }
}

void CKRibbonPanel::ShowPopup()
{
    if (!m_collapsed)
        return;
    m_popup->adjustSize();
    // The popup is a window of its own and is placed in screen coordinates, at the lower left
    // corner of the button.
    m_popup->move(m_collapsedButton->mapToGlobal(QPoint(0, m_collapsedButton->height())));
    m_popup->show();
    // The keyboard starts at the first control of the panel.
    for (QWidget* child : m_content->findChildren<QWidget*>())
        if (child->focusPolicy() & Qt::TabFocus) {
            child->setFocus(Qt::PopupFocusReason);
            break;
        }
}

void CKRibbonPanel::ClosePopup()
{
    // Before the first collapse there is no popup, and the call does nothing.
    if (m_popup && m_popup->isVisible())
        m_popup->hide();
}
