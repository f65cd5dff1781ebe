/*
 * Passes lookups on to the command table and joins title, first key and prompt into one tooltip,
 * leaving out what is empty or repeated.
 */
#include "app/ribbon/CKCommandStrings.h"

#include "app/CKCommandTable.h"

namespace {

// The key a tooltip names: the first of the command's keys, bound or taken by the focused window.
QString KeyText(int id)
{
    const QList<QKeySequence> keys = CKCommandTable::ShownKeys(id);
    return keys.isEmpty() ? QString() : keys.front().toString(QKeySequence::NativeText);
}

} // namespace

namespace CKCommandStrings {

QString Prompt(int id)
{
    return CKCommandTable::Prompt(id);
}

QString Title(int id)
{
    return CKCommandTable::Title(id);
}

QList<QKeySequence> Shortcuts(int id)
{
    return CKCommandTable::Shortcuts(id);
}

QString ToolTip(int id, const QString& controlText)
{
    QString title = Title(id);
    if (title.isEmpty())
        title = QString(controlText).remove(QLatin1Char('&'));
    const QString prompt = Prompt(id);
    const QString key = KeyText(id);
    if (key.isEmpty() && (prompt.isEmpty() || prompt == title))
        return title;
    // Without title and key the prompt stands alone, as plain text.
    if (key.isEmpty() && title.isEmpty())
        return prompt;
    // From here the tip is rich text, so its parts are escaped. "Open", Ctrl+O and "Open a file"
    // give a bold Open, the key in brackets and the prompt on a second line.
    QString tip = QStringLiteral("<b>%1</b>").arg(title.toHtmlEscaped());
    if (!key.isEmpty())
        tip += QStringLiteral(" (%1)").arg(key.toHtmlEscaped());
    if (!prompt.isEmpty() && prompt != title)
        tip += QStringLiteral("<br>%1").arg(prompt.toHtmlEscaped());
    return tip;
}

} // namespace CKCommandStrings
