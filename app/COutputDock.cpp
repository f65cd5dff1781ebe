#include "app/COutputDock.h"

#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>

COutputDock::COutputDock(QWidget* parent) : QDockWidget(tr("Output"), parent)
{
    setObjectName(QStringLiteral("output"));
    setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable | QDockWidget::DockWidgetClosable);
    m_text = new QPlainTextEdit(this);
    m_text->setReadOnly(true);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Reports line up their figures, so they read best in a fixed-width face.
    m_text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_text->setContextMenuPolicy(Qt::NoContextMenu);
    setWidget(m_text);
}

QString COutputDock::GetText() const
{
    return m_text->toPlainText();
}

void COutputDock::ShowText(const QString& text)
{
    // Reports end their lines with CR LF; the text box wants plain line feeds.
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    m_text->setPlainText(shown);
    m_text->moveCursor(QTextCursor::End);
    // The view goes all the way down, so the last line sits at the bottom edge.
    m_text->verticalScrollBar()->setValue(m_text->verticalScrollBar()->maximum());
}

void COutputDock::Activate()
{
    show();
    raise();
}

void COutputDock::SetLabel(const QString& label)
{
    setWindowTitle(label.isEmpty() ? tr("Output") : tr("Output - %1").arg(label));
}
