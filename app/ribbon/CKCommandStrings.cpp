#include "app/ribbon/CKCommandStrings.h"

#include "app/AppIds.h"
#include "document/DocumentIds.h"
#include "model/ModelIds.h"
#include "simulation/SimulationIds.h"
#include "view/ViewIds.h"

#include <QCoreApplication>

#include <unordered_map>

namespace {

struct Texts {
    const char* prompt;
    const char* title;
};

const std::unordered_map<int, Texts>& Table()
{
    static const std::unordered_map<int, Texts> table = {
        {ID_VIEW_GRID, {"Show or Hide the Grid Lines", "Grid"}},
        {ID_ALIGN_GRID, {"Align Draw Objects to Grid", "Align Grid"}},
        {ID_GRID_SPACING, {"Pixel between Grid Lines", "Grid Lines"}},
        {ID_PROP_INITIAL_TOKENS, {"Position Initial Token count (after reset)", "Initial"}},
        {ID_PROP_CAPACITY, {"Position Token Capacity", "Capacity"}},
        {ID_PROP_LINE_WIDTH, {"\"Change the line weight", "Line Weight\""}},
        {ID_PROP_AUTO_SIZE, {"Dynamically Resize Text to Fit a Text Field", "auto-size"}},
        {ID_PROP_CLOSED, {"", "Close Figure"}},
        {SimulationIds::ID_SIM_RESET, {"Reset the Simulation", "Reset"}},
        {ViewIds::ID_VIEW_ZOOMIN, {"Set zoom in mode", "Zoom In"}},
        {ViewIds::ID_VIEW_ZOOMOFF, {"Set zoom ratio to 1.0", "Zoom 1.0"}},
        {ViewIds::ID_VIEW_ZOOMOUT, {"Set zoom out mode", "Zoom Out"}},
        {ID_VIEW_LABELS, {"Toggle labels visibility on/off ", " Labels"}},
        {ViewIds::ID_TOOL_SELECT, {"Set to select mode", "Select"}},
        {ViewIds::ID_TOOL_RECTANGLE, {"Set the rectangle drawing mode", "Rectangle"}},
        {ViewIds::ID_TOOL_LINE, {"Set the line drawing mode", "Line"}},
        {ViewIds::ID_TOOL_POSITION, {"Set the place drawing mode", "Place"}},
        {ViewIds::ID_TOOL_TRANSITION, {"Set the Transition drawing mode", "Transition"}},
        {ViewIds::ID_TOOL_ARC, {"Set the Arc drawing mode", "Arc"}},
        {ViewIds::ID_TOOL_TEXT, {"Set the text drawing mode", "Text"}},
        {AppId::ID_FILE_NEW, {"a new Document", "New"}},
        {AppId::ID_FILE_OPEN, {"Open a file", "Open"}},
        {AppId::ID_FILE_CLOSE, {"Close the aktive doc.", "Close"}},
        {AppId::ID_FILE_SAVE, {"Save the aktive doc.", "Save"}},
        {AppId::ID_FILE_SAVE_AS, {"Save the doc under a new name.", "Save under"}},
        {AppId::ID_FILE_PRINT_SETUP, {"Printer Setup", "Printer Setup"}},
        {AppId::ID_FILE_PRINT, {"Print the aktive doc.", "Print"}},
        {AppId::ID_FILE_PRINT_PREVIEW, {"Page view.", "Page view"}},
        {AppId::ID_EDIT_CLEAR, {"Erase mark.", "erase"}},
        {AppId::ID_EDIT_COPY, {"Copy marking area to theclipbord", "Copy"}},
        {ViewIds::ID_EDIT_CUT, {"Cut marking area and copy this to clipbord", nullptr}},
        {ViewIds::ID_EDIT_PASTE, {"Insert the clipbord in this doc", "Insert"}},
        {AppId::ID_WINDOW_NEW, {"Open a new window for the aktive doc", "New window"}},
        {AppId::ID_APP_ABOUT, {"Show information, copyright and Version from Tessellor ", "About"}},
        {AppId::ID_APP_EXIT, {"Close the Aplication", "Close"}},
        {AppId::ID_NEXT_PANE, {"Next pane", nullptr}},
        {AppId::ID_PREV_PANE, {"Previus pane", nullptr}},
    };
    return table;
}

// The keyboard shortcuts of the commands: the usual keys of desktop editors beside the
// program's own (Ctrl+Insert copies, Shift+Delete cuts, Shift+Insert pastes). Delete and Esc are
// not listed: the focused window handles them as keys, each its own way.
const std::unordered_map<int, QList<QKeySequence>>& KeyTable()
{
    using K = QKeySequence;
    static const std::unordered_map<int, QList<QKeySequence>> table = {
        {AppId::ID_FILE_NEW, {K(Qt::CTRL | Qt::Key_N)}},
        {AppId::ID_FILE_OPEN, {K(Qt::CTRL | Qt::Key_O)}},
        {AppId::ID_FILE_SAVE, {K(Qt::CTRL | Qt::Key_S)}},
        {AppId::ID_FILE_SAVE_AS, {K(Qt::CTRL | Qt::SHIFT | Qt::Key_S)}},
        {AppId::ID_FILE_PRINT, {K(Qt::CTRL | Qt::Key_P)}},
        {ID_EDIT_UNDO, {K(Qt::CTRL | Qt::Key_Z)}},
        {ID_EDIT_REDO, {K(Qt::CTRL | Qt::Key_Y), K(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)}},
        {ViewIds::ID_EDIT_CUT, {K(Qt::CTRL | Qt::Key_X), K(Qt::SHIFT | Qt::Key_Delete)}},
        {AppId::ID_EDIT_COPY, {K(Qt::CTRL | Qt::Key_Insert)}},
        {ViewIds::ID_EDIT_PASTE, {K(Qt::CTRL | Qt::Key_V), K(Qt::SHIFT | Qt::Key_Insert)}},
        {ViewIds::ID_EDIT_SELECT_ALL, {K(Qt::CTRL | Qt::Key_A)}},
        {AppId::ID_VIEW_ANALYSISWND, {K(Qt::ALT | Qt::SHIFT | Qt::Key_A)}},
        {AppId::ID_VIEW_STATISTICSWND, {K(Qt::ALT | Qt::SHIFT | Qt::Key_S)}},
        {AppId::ID_VIEW_FULLSCREEN, {K(Qt::Key_F11)}},
        {AppId::ID_NEXT_PANE, {K(Qt::Key_F6)}},
        {AppId::ID_PREV_PANE, {K(Qt::SHIFT | Qt::Key_F6)}},
    };
    return table;
}

// The key shown for commands the focused window handles as a key.
QString KeyText(int id)
{
    if (id == AppId::ID_EDIT_CLEAR)
        return QKeySequence(Qt::Key_Delete).toString(QKeySequence::NativeText);
    if (id == ViewIds::ID_CANCEL)
        return QKeySequence(Qt::Key_Escape).toString(QKeySequence::NativeText);
    const QList<QKeySequence> keys = CKCommandStrings::Shortcuts(id);
    return keys.isEmpty() ? QString() : keys.front().toString(QKeySequence::NativeText);
}

QString Translated(const char* text)
{
    return text ? QCoreApplication::translate("CKCommandStrings", text) : QString();
}

} // namespace

namespace CKCommandStrings {

QString Prompt(int id)
{
    const auto found = Table().find(id);
    if (found != Table().end())
        return Translated(found->second.prompt);
    if (id >= AppId::ID_FILE_MRU_FIRST && id <= AppId::ID_FILE_MRU_LAST)
        return Translated("Open this Document");
    return QString();
}

QString Title(int id)
{
    const auto found = Table().find(id);
    return found != Table().end() ? Translated(found->second.title) : QString();
}

QList<QKeySequence> Shortcuts(int id)
{
    const auto found = KeyTable().find(id);
    return found != KeyTable().end() ? found->second : QList<QKeySequence>();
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
    if (key.isEmpty() && title.isEmpty())
        return prompt;
    QString tip = QStringLiteral("<b>%1</b>").arg(title.toHtmlEscaped());
    if (!key.isEmpty())
        tip += QStringLiteral(" (%1)").arg(key.toHtmlEscaped());
    if (!prompt.isEmpty() && prompt != title)
        tip += QStringLiteral("<br>%1").arg(prompt.toHtmlEscaped());
    return tip;
}

} // namespace CKCommandStrings
