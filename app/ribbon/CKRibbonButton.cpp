/*
 * Sets up a button once from its size and command id, then turns each click into commandRequested
 * with that id. The command strings give the tooltip, the accessible description and, for a button
 * without text, the accessible name. The mixed state is a flag separate from the checked state,
 * drawn over the normal button.
 */
#include "app/ribbon/CKRibbonButton.h"

#include "app/ribbon/CKCommandStrings.h"

#include <QPainter>

CKRibbonButton::CKRibbonButton(int id, const QString& text, const QIcon& icon, Size size, QWidget* parent)
    : QToolButton(parent), m_id(id)
{
    setObjectName(QString::number(id));
    setText(text);
    setIcon(icon);
    setAutoRaise(true);
    setFocusPolicy(Qt::TabFocus);
    switch (size) {
    case Large:
        setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        setIconSize(QSize(32, 32));
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        break;
    case Small:
        setToolButtonStyle(text.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
        setIconSize(QSize(16, 16));
        break;
    case IconOnly:
        setToolButtonStyle(Qt::ToolButtonIconOnly);
        setIconSize(QSize(16, 16));
        break;
    }
    const QString tip = CKCommandStrings::ToolTip(id, text);
    setToolTip(tip);
    // A button that shows only its picture is named by its tooltip title.
    QString name = QString(text).remove(QLatin1Char('&'));
    if (name.isEmpty())
        name = CKCommandStrings::Title(id);
    if (!name.isEmpty())
        setAccessibleName(name);
    setAccessibleDescription(CKCommandStrings::Prompt(id));
    connect(this, &QToolButton::clicked, this, [this] { Q_EMIT commandRequested(m_id); });
}

void CKRibbonButton::SetIndeterminate(bool indeterminate)
{
    // An unchanged state returns early, so setting it repeatedly causes no repaint.
    if (m_indeterminate == indeterminate)
        return;
    m_indeterminate = indeterminate;
    update();
}

void CKRibbonButton::paintEvent(QPaintEvent* event)
{
    QToolButton::paintEvent(event);
    if (!m_indeterminate)
        return;
    // Mixed: a dotted frame, lighter than a checked button's, says some selected objects have it.
    QPainter g(this);
    QPen pen(palette().color(QPalette::Highlight), 1, Qt::DotLine);
    g.setPen(pen);
    // A 1-pixel pen covers one pixel more than the rectangle's width and height. For a 24 x 24
    // button the rectangle is 21 x 21 at (1, 1), so the frame runs over pixels 1 to 22.
    g.drawRect(rect().adjusted(1, 1, -2, -2));
}
