#include "app/COutputWndTab.h"

#include "app/COutputWnd.h"

#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextCursor>

COutputWndTab::COutputWndTab(COutputWnd* pane, QWidget* parent) : QPlainTextEdit(parent), m_pane(pane)
{
    setReadOnly(true);
    // Read-only, but the text can still be selected and walked with the keyboard.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    // Reports line up their figures, so they read best in a fixed-width face.
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setContextMenuPolicy(Qt::DefaultContextMenu);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::white);
    setPalette(colours);
}

void COutputWndTab::ShowText(const QString& text)
{
    // Reports end their lines with CR LF; the text box wants plain line feeds.
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    setPlainText(shown);
    moveCursor(QTextCursor::End);
    // All the way down, so the last line sits at the bottom edge.
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void COutputWndTab::Activate()
{
    if (m_pane)
        m_pane->ActivateTab(this);
}

void COutputWndTab::SetLabel(const QString& label)
{
    if (m_pane)
        m_pane->RelabelTab(this, label);
}

void COutputWndTab::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
        OnEditClear();
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void COutputWndTab::contextMenuEvent(QContextMenuEvent* event)
{
    // No menu: a right click only brings the keyboard focus here.
    setFocus(Qt::MouseFocusReason);
    event->accept();
}
