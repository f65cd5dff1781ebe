// The texts the program shows for a command, from the command table: the prompt (status bar and
// the description under a tooltip's title), the tooltip title, the keys and the tooltip made of
// them. A command without texts of its own shows its control's text.
#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>

namespace CKCommandStrings {

QString Prompt(int id);
QString Title(int id);
// The keys of a command, the first one the one shown; empty for a command without keys.
QList<QKeySequence> Shortcuts(int id);
// The tooltip of a control: the title (or the control's text) with the command's first key, and
// the prompt under it.
QString ToolTip(int id, const QString& controlText);

} // namespace CKCommandStrings
