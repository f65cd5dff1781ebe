/*
 * Keeps one fixed table that describes the program's commands by id: who handles each, its
 * wording, picture, keys and whether it can be checked. The rows are built once, on first use, and
 * a second structure maps an id to its position, so that every question below becomes a hash
 * lookup followed by a choice of field. The text questions fall back on one another: a tip falls
 * back to the name, the name to the label, and the label to the menu text. Wording is held
 * untranslated and translated on each call. An id without a row is no error; it gives empty
 * results and the frame as its target.
 */
#include "app/CKCommandTable.h"

#include "app/AppIds.h"
#include "document/DocumentIds.h"
#include "model/ModelIds.h"
#include "simulation/SimulationIds.h"
#include "view/ViewIds.h"

#include <QCoreApplication>

#include <unordered_map>

namespace {

using Target = CKCommandTable::Target;
using Row = CKCommandTable::Row;
using K = QKeySequence;

// Short names that keep the rows readable. The section headings of the table do not settle the
// target, so look at each row: the editing section sends undo and redo to the document, but cut,
// copy and paste to the view.
constexpr Target Frame = Target::Frame;
constexpr Target View = Target::View;
constexpr Target Document = Target::Document;
constexpr Target Simulation = Target::Simulation;

// Builds the complete table by value. It runs while the static in Rows() is being initialized, so
// nothing called from here may ask Rows(), Find() or any of the lookups: that would enter the same
// initialization again, which C++ leaves undefined.
std::vector<Row> MakeRows()
{
    using namespace AppId;
    using namespace ViewIds;
    using namespace SimulationIds;
    // Each row names only the fields it needs, and those must come in the order in which Row
    // declares them, or the designated initializers do not compile. A text left out is a null
    // pointer, and the lookups act on that: a missing label is derived from the text, while a
    // label given as "" counts as present and stops that fallback. Several entries in `keys` are
    // alternatives, not a sequence to be typed: redo answers to Ctrl+Y as well as to Ctrl+Shift+Z.
    // The rows marked `keysShownOnly` write their key into the text after a tab.
    std::vector<Row> rows = {
        // ---- File and application
        {.id = ID_FILE_NEW, .target = Frame, .text = "&New", .prompt = "a new Document", .title = "New",
         .picture = "new", .keys = {K(Qt::CTRL | Qt::Key_N)}},
        {.id = ID_FILE_OPEN, .target = Frame, .text = "&Open...", .prompt = "Open a file", .title = "Open",
         .picture = "open", .keys = {K(Qt::CTRL | Qt::Key_O)}},
        {.id = ID_FILE_SAVE, .target = Frame, .text = "&Save", .prompt = "Save the aktive doc.", .title = "Save",
         .picture = "save", .keys = {K(Qt::CTRL | Qt::Key_S)}},
        {.id = ID_FILE_SAVE_AS, .target = Frame, .text = "Save &As...", .prompt = "Save the doc under a new name.",
         .title = "Save under", .picture = "save-as", .keys = {K(Qt::CTRL | Qt::SHIFT | Qt::Key_S)}},
        {.id = ID_FILE_PRINT, .target = Frame, .text = "Print", .prompt = "Print the aktive doc.", .title = "Print",
         .picture = "print", .keys = {K(Qt::CTRL | Qt::Key_P)}},
        {.id = ID_FILE_PRINT_DIRECT, .target = Frame, .text = "&Quick Print",
         .actionPrompt = "Print the active document on the current printer", .picture = "quick-print"},
        {.id = ID_FILE_PRINT_PREVIEW, .target = Frame, .text = "Print Pre&view", .prompt = "Page view.",
         .title = "Page view", .picture = "print-preview"},
        {.id = ID_FILE_PRINT_SETUP, .target = Frame, .text = "Print Set&up", .prompt = "Printer Setup",
         .title = "Printer Setup", .picture = "print-setup"},
        {.id = ID_FILE_IMPORT_PNML, .target = Frame, .text = "&Import PNML...",
         .actionPrompt = "Open a PNML net as a new document", .picture = "import"},
        {.id = ID_FILE_EXPORT_PNML, .target = Frame, .text = "&Export PNML...",
         .actionPrompt = "Write the active document as a PNML net", .picture = "export"},
        {.id = ID_FILE_EXPORT_PICTURE, .target = Frame, .text = "Export Pic&ture...",
         .actionPrompt = "Write the sheet as a PNG, SVG or PDF picture", .picture = "export-picture"},
        {.id = ID_FILE_CLOSE, .target = Frame, .text = "&Close", .prompt = "Close the aktive doc.", .title = "Close",
         .picture = "close"},
        {.id = ID_APP_EXIT, .target = Frame, .text = "E&xit", .prompt = "Close the Aplication", .title = "Close",
         .picture = "exit"},
        {.id = ID_APP_ABOUT, .target = Frame, .text = "&About Tessellor...",
         .prompt = "Show information, copyright and Version from Tessellor ", .title = "About", .picture = "about"},

        // ---- Editing and the clipboard
        {.id = ID_EDIT_UNDO, .target = Document, .text = "&Undo", .actionPrompt = "Undo the last change",
         .picture = "undo", .keys = {K(Qt::CTRL | Qt::Key_Z)}},
        {.id = ID_EDIT_REDO, .target = Document, .text = "&Redo", .actionPrompt = "Redo the change undone last",
         .picture = "redo", .keys = {K(Qt::CTRL | Qt::Key_Y), K(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)}},
        {.id = ID_EDIT_CUT, .target = View, .text = "Cu&t", .prompt = "Cut marking area and copy this to clipbord",
         .picture = "cut", .keys = {K(Qt::CTRL | Qt::Key_X), K(Qt::SHIFT | Qt::Key_Delete)}},
        {.id = ID_EDIT_COPY, .target = View, .text = "&Copy", .prompt = "Copy marking area to theclipbord",
         .title = "Copy", .picture = "copy", .keys = {K(Qt::CTRL | Qt::Key_Insert)}},
        {.id = ID_EDIT_PASTE, .target = View, .text = "&Paste", .prompt = "Insert the clipbord in this doc",
         .title = "Insert", .picture = "paste", .keys = {K(Qt::CTRL | Qt::Key_V), K(Qt::SHIFT | Qt::Key_Insert)}},
        // Delete and Esc reach the focused window as keys, so the output tab and the view each
        // handle them their own way; the menu only names the key.
        {.id = ID_EDIT_CLEAR, .target = View, .text = "&Delete\tDel", .prompt = "Erase mark.", .title = "erase",
         .picture = "delete", .keys = {K(Qt::Key_Delete)}, .keysShownOnly = true},
        {.id = ID_EDIT_SELECT_ALL, .target = View, .text = "Select &All", .actionPrompt = "Select every object",
         .picture = "select-all", .keys = {K(Qt::CTRL | Qt::Key_A)}},
        {.id = ID_CANCEL, .target = View, .text = "Cancel\tEsc", .actionPrompt = "Cancel the current gesture",
         .keys = {K(Qt::Key_Escape)}, .keysShownOnly = true},
        // Insert alone (Ctrl+Insert copies, Shift+Insert pastes) reaches the focused view as a key.
        {.id = ID_EDIT_INSERT_AT_CARET, .target = View, .text = "&Insert at Keyboard Position\tIns",
         .actionPrompt = "Create an object of the current tool at the keyboard position, or an arc from the focused node",
         .keys = {K(Qt::Key_Insert)}, .keysShownOnly = true},

        // ---- Tools
        {.id = ID_TOOL_SELECT, .target = View, .text = "&Select", .prompt = "Set to select mode", .title = "Select",
         .picture = "select", .checkable = true},
        {.id = ID_TOOL_POSITION, .target = View, .text = "&Position", .prompt = "Set the place drawing mode",
         .title = "Place", .picture = "position", .checkable = true},
        {.id = ID_TOOL_TRANSITION, .target = View, .text = "&Transition", .prompt = "Set the Transition drawing mode",
         .title = "Transition", .picture = "transition", .checkable = true},
        {.id = ID_TOOL_ARC, .target = View, .text = "&Arc", .prompt = "Set the Arc drawing mode", .title = "Arc",
         .picture = "arc", .checkable = true},
        {.id = ID_TOOL_RECTANGLE, .target = View, .text = "&Rectangle", .prompt = "Set the rectangle drawing mode",
         .title = "Rectangle", .picture = "rectangle", .checkable = true},
        {.id = ID_TOOL_ROUNDRECT, .target = View, .text = "R&ounded", .picture = "rounded", .checkable = true},
        {.id = ID_TOOL_ELLIPSE, .target = View, .text = "&Ellipse", .picture = "ellipse", .checkable = true},
        {.id = ID_TOOL_LINE, .target = View, .text = "&Line", .prompt = "Set the line drawing mode", .title = "Line",
         .picture = "line", .checkable = true},
        {.id = ID_TOOL_POLYGON, .target = View, .text = "Pol&ygon", .picture = "polygon", .checkable = true},
        {.id = ID_TOOL_TEXT, .target = View, .text = "Te&xt", .prompt = "Set the text drawing mode", .title = "Text",
         .picture = "text", .checkable = true},

        // ---- Zoom
        {.id = ID_VIEW_ZOOMIN, .target = View, .text = "Zoom &in", .prompt = "Set zoom in mode", .title = "Zoom In",
         .picture = "zoom-in", .checkable = true},
        {.id = ID_VIEW_ZOOMOUT, .target = View, .text = "Zoom o&ut", .prompt = "Set zoom out mode",
         .title = "Zoom Out", .picture = "zoom-out", .checkable = true},
        {.id = ID_VIEW_ZOOMOFF, .target = View, .text = "Zoom o&ff", .prompt = "Set zoom ratio to 1.0",
         .title = "Zoom 1.0", .picture = "zoom-off", .keys = {K(Qt::CTRL | Qt::Key_0)}},
        // Ctrl with the keypad's plus or minus reaches these too: Qt matches a keypad key by its
        // plain key when no shortcut names the keypad. Ctrl+= is Ctrl+plus without the Shift
        // that plus needs on many layouts.
        {.id = ID_VIEW_ZOOM_STEP_IN, .target = View, .text = "Zoom In One Step",
         .actionPrompt = "Zoom in to the next step", .keys = {K(Qt::CTRL | Qt::Key_Plus), K(Qt::CTRL | Qt::Key_Equal)}},
        {.id = ID_VIEW_ZOOM_STEP_OUT, .target = View, .text = "Zoom Out One Step",
         .actionPrompt = "Zoom out to the next step", .keys = {K(Qt::CTRL | Qt::Key_Minus)}},
        {.id = ID_VIEW_ZOOMTOFIT, .target = View, .text = "&Fit to window",
         .actionPrompt = "Fit the sheet into the window", .picture = "zoom-fit"},
        {.id = ID_VIEW_ZOOMTONET, .target = View, .text = "Fit to &net",
         .actionPrompt = "Fit the net's objects into the window", .picture = "zoom-fit"},

        // ---- Document settings
        {.id = ID_VIEW_GRID, .target = Document, .text = "Show &Grid", .label = "Show",
         .prompt = "Show or Hide the Grid Lines", .title = "Grid", .checkable = true},
        {.id = ID_ALIGN_GRID, .target = Document, .text = "&Align to Grid", .label = "Align",
         .prompt = "Align Draw Objects to Grid", .title = "Align Grid", .checkable = true},
        {.id = ID_GRID_SPACING, .target = Document, .label = "", .name = "Grid Lines",
         .prompt = "Pixel between Grid Lines", .title = "Grid Lines", .picture = "grid-spacing"},
        {.id = ID_VIEW_LABELS, .target = Document, .text = "Show &Label", .prompt = "Toggle labels visibility on/off ",
         .title = " Labels", .checkable = true},
        {.id = ID_SHEET_WIDTH, .target = Document, .label = "", .name = "Sheet Width", .picture = "sheet-width"},
        {.id = ID_SHEET_HEIGHT, .target = Document, .label = "", .name = "Sheet Height", .picture = "sheet-height"},
        {.id = ID_PAPER_COLOR, .target = Document, .label = "Paper Color", .picture = "paper-color"},

        // ---- Panes and windows
        {.id = ID_VIEW_STATUS_BAR, .target = Frame, .text = "&Status Bar", .actionPrompt = "Show or hide the status bar",
         .checkable = true},
        {.id = ID_VIEW_OUTPUTWND, .target = Frame, .text = "&Output Window", .actionPrompt = "Show or hide the output window",
         .checkable = true},
        {.id = ID_VIEW_ANALYSISWND, .target = Frame, .text = "A&nalysis",
         .actionPrompt = "Show the analysis of the active net", .picture = "analysis",
         .keys = {K(Qt::ALT | Qt::SHIFT | Qt::Key_A)}},
        {.id = ID_VIEW_HISTORYWND, .target = Frame, .text = "&History", .actionPrompt = "Show the steps of the token game",
         .picture = "history"},
        {.id = ID_VIEW_STATISTICSWND, .target = Frame, .text = "S&tatistics",
         .actionPrompt = "Show the statistics of the active net's runs", .picture = "statistics",
         .keys = {K(Qt::ALT | Qt::SHIFT | Qt::Key_S)}},
        {.id = ID_VIEW_FULLSCREEN, .target = Frame, .text = "F&ull Screen",
         .actionPrompt = "Switch full-screen mode on or off", .picture = "full-screen", .checkable = true,
         .keys = {K(Qt::Key_F11)}},
        {.id = ID_WINDOW_NEW, .target = Frame, .text = "&New Window", .label = "New",
         .prompt = "Open a new window for the aktive doc", .title = "New window", .picture = "new-window"},
        // The two drop-downs: their buttons open a menu and send nothing themselves.
        {.id = ID_WINDOW_SWITCH, .target = Frame, .label = "Switch", .picture = "switch-window"},
        {.id = ID_WINDOW_TAB_GROUPS, .target = Frame, .label = "Tab Groups", .picture = "split-columns"},
        {.id = ID_WINDOW_SPLIT_ROWS, .target = Frame, .text = "Split into &Rows", .label = "Split Rows",
         .actionPrompt = "Show the document in two rows of panes", .picture = "split-rows"},
        {.id = ID_WINDOW_SPLIT_COLUMNS, .target = Frame, .text = "Split into &Columns", .label = "Split Columns",
         .actionPrompt = "Show the document in two columns of panes", .picture = "split-columns"},
        {.id = ID_WINDOW_UNSPLIT, .target = Frame, .text = "Re&move Split", .label = "Remove Split",
         .actionPrompt = "Show the document in one pane", .picture = "unsplit"},
        {.id = ID_NEXT_PANE, .target = Frame, .text = "Ne&xt Pane", .prompt = "Next pane", .keys = {K(Qt::Key_F6)}},
        {.id = ID_PREV_PANE, .target = Frame, .text = "Pre&vious Pane", .prompt = "Previus pane",
         .keys = {K(Qt::SHIFT | Qt::Key_F6)}},
        {.id = ID_MDI_NEW_HORZ_TAB_GROUP, .target = Frame, .text = "New &Horizontal Tab Group",
         .actionPrompt = "Move the tab into a new group below"},
        {.id = ID_MDI_NEW_VERT_TAB_GROUP, .target = Frame, .text = "New &Vertical Tab Group",
         .actionPrompt = "Move the tab into a new group beside"},
        {.id = ID_MDI_MOVE_TO_NEXT_GROUP, .target = Frame, .text = "Move to Ne&xt Tab Group",
         .actionPrompt = "Move the tab to the next group"},
        {.id = ID_MDI_MOVE_TO_PREV_GROUP, .target = Frame, .text = "Move to P&revious Tab Group",
         .actionPrompt = "Move the tab to the previous group"},
        {.id = ID_WINDOW_MANAGER, .target = Frame, .text = "&Windows...", .actionPrompt = "Manage the open windows"},

        // ---- Simulation
        {.id = ID_SIM_SPEED, .target = Simulation, .name = "Speed", .tip = "Speed of the animation"},
        {.id = ID_SIM_NONE, .target = Simulation},
        {.id = ID_SIM_RESET, .target = Simulation, .label = "", .name = "Reset", .prompt = "Reset the Simulation",
         .title = "Reset", .picture = "sim-reset"},
        {.id = ID_SIM_ONOFF, .target = Simulation, .label = "", .name = "Simulation On/Off", .picture = "sim-onoff",
         .checkable = true},
        {.id = ID_SIM_PAUSE, .target = Simulation, .label = "", .name = "Pause", .picture = "sim-pause",
         .checkable = true},
        {.id = ID_SIM_STEP, .target = Simulation, .label = "", .name = "Single Step", .picture = "sim-step",
         .checkable = true},
        {.id = ID_SIM_RUN, .target = Simulation, .label = "", .name = "Run", .picture = "sim-run", .checkable = true},
        {.id = ID_SIM_RUNFAST, .target = Simulation, .label = "", .name = "Run Fast", .picture = "sim-runfast",
         .checkable = true},
        {.id = ID_SIM_STEPLIMIT, .target = Simulation, .label = "", .name = "Step Limit", .picture = "step-limit"},
        {.id = ID_SIM_TIMELIMIT, .target = Simulation, .label = "", .name = "Time Limit", .picture = "time-limit"},

        // ---- Properties of the selected shapes
        {.id = ID_PROP_X, .target = View, .label = "X"},
        {.id = ID_PROP_Y, .target = View, .label = "Y"},
        {.id = ID_PROP_CX, .target = View, .label = "CX"},
        {.id = ID_PROP_CY, .target = View, .label = "CY"},
        {.id = ID_PROP_AUTO_SIZE, .target = View, .label = "", .prompt = "Dynamically Resize Text to Fit a Text Field",
         .title = "auto-size", .picture = "auto-size", .checkable = true},
        {.id = ID_PROP_CLOSED, .target = View, .label = "", .prompt = "", .title = "Close Figure",
         .picture = "close-figure", .checkable = true},
        {.id = ID_PROP_LINE_COLOR, .target = View, .label = "Color", .name = "Line Color", .picture = "line-color"},
        {.id = ID_PROP_LINE_WIDTH, .target = View, .label = "Weight", .name = "Line Weight",
         .prompt = "\"Change the line weight", .title = "Line Weight\"", .picture = "line-weight"},
        {.id = ID_PROP_DASH_STYLE, .target = View, .label = "Style", .name = "Line Style", .picture = "line-style"},
        {.id = ID_PROP_NO_LINE, .target = View, .text = "&No Line", .actionPrompt = "Draw the outline or not",
         .checkable = true},
        {.id = ID_PROP_FILL_COLOR, .target = View, .label = "Fore", .name = "Fill Color", .picture = "fill-color"},
        {.id = ID_PROP_BACK_COLOR, .target = View, .label = "Back", .name = "Back Color", .picture = "back-color"},
        {.id = ID_PROP_FILL_STYLE, .target = View, .label = "Style", .name = "Fill Style", .picture = "fill-style"},
        {.id = ID_PROP_FONT_NAME, .target = View, .label = "", .name = "Font"},
        {.id = ID_PROP_FONT_SIZE, .target = View, .label = "", .name = "Font Size"},
        {.id = ID_PROP_TEXT_COLOR, .target = View, .label = "", .name = "Text Color", .picture = "text-color"},
        {.id = ID_PROP_FONT_GROW, .target = View, .label = "", .name = "Grow Font", .picture = "font-grow"},
        {.id = ID_PROP_FONT_SHRINK, .target = View, .label = "", .name = "Shrink Font", .picture = "font-shrink"},
        {.id = ID_PROP_BOLD, .target = View, .label = "", .name = "Bold", .picture = "bold", .checkable = true},
        {.id = ID_PROP_ITALIC, .target = View, .label = "", .name = "Italic", .picture = "italic", .checkable = true},
        {.id = ID_PROP_UNDERLINE, .target = View, .label = "", .name = "Underline", .picture = "underline",
         .checkable = true},
        {.id = ID_PROP_STRIKEOUT, .target = View, .label = "", .name = "Strikeout", .picture = "strikeout",
         .checkable = true},
        {.id = ID_PROP_ALIGN_NEAR, .target = View, .label = "", .name = "Align Left", .picture = "align-left",
         .checkable = true},
        {.id = ID_PROP_ALIGN_CENTER, .target = View, .label = "", .name = "Center", .picture = "align-center",
         .checkable = true},
        {.id = ID_PROP_ALIGN_FAR, .target = View, .label = "", .name = "Align Right", .picture = "align-right",
         .checkable = true},
        {.id = ID_PROP_VALIGN_NEAR, .target = View, .label = "", .name = "Align Top", .picture = "valign-top",
         .checkable = true},
        {.id = ID_PROP_VALIGN_CENTER, .target = View, .label = "", .name = "Align Middle", .picture = "valign-middle",
         .checkable = true},
        {.id = ID_PROP_VALIGN_FAR, .target = View, .label = "", .name = "Align Bottom", .picture = "valign-bottom",
         .checkable = true},

        // ---- Drawing order of the selection
        {.id = ID_ARRANGE_TO_FRONT, .target = View, .text = "Bring to Front", .picture = "bring-to-front"},
        {.id = ID_ARRANGE_FORWARD, .target = View, .text = "Bring Forward", .picture = "bring-forward"},
        {.id = ID_ARRANGE_BACKWARD, .target = View, .text = "Send Backward", .picture = "send-backward"},
        {.id = ID_ARRANGE_TO_BACK, .target = View, .text = "Send to Back", .picture = "send-to-back"},

        // ---- Properties of the selected places, transitions and arcs
        {.id = ID_PROP_SIZE, .target = View, .label = "", .name = "Size"},
        {.id = ID_PROP_NAME, .target = View, .label = "", .name = "Name"},
        {.id = ID_PROP_NAME_LABEL, .target = View, .label = "Name"},
        {.id = ID_PROP_VALUE_LABEL, .target = View, .label = "Property"},
        {.id = ID_PROP_INITIAL_TOKENS, .target = View, .label = "", .name = "Initial Tokens",
         .prompt = "Position Initial Token count (after reset)", .title = "Initial", .picture = "tokens"},
        {.id = ID_PROP_CAPACITY, .target = View, .label = "", .name = "Capacity", .prompt = "Position Token Capacity",
         .title = "Capacity", .picture = "capacity"},
        {.id = ID_PROP_TIMING_KIND, .target = View, .label = "", .name = "Timing"},
        {.id = ID_PROP_TIMING_FIRST, .target = View, .label = "", .name = "First Timing Parameter",
         .picture = "timing-first"},
        {.id = ID_PROP_TIMING_SECOND, .target = View, .label = "", .name = "Second Timing Parameter",
         .picture = "timing-second"},
        {.id = ID_PROP_ARC_KIND, .target = View, .label = "", .name = "Arc Kind"},
        {.id = ID_PROP_ARC_WEIGHT, .target = View, .label = "", .name = "Arc Weight", .picture = "arc-weight"},
    };
    // The recent documents of the application menu; their actions are made with the list.
    for (int id = ID_FILE_MRU_FIRST; id <= ID_FILE_MRU_LAST; ++id)
        rows.push_back({.id = id, .target = Frame, .prompt = "Open this Document", .picture = "recent"});
    // The rows for recent documents come last, one per id with both ends of the range included.
    // Were one of those ids also listed by hand above, the handwritten row would win in Index(),
    // because it stands earlier.
    return rows;
}

// Maps a command id to the position of its row, so that a lookup does not walk the whole table. It
// is the only place that depends on the order of the rows, and only for an id that occurs twice.
const std::unordered_map<int, size_t>& Index()
{
    // Filled once by the lambda, on the first lookup. A row added to the table needs no entry
    // here, as the map is derived from the rows.
    static const std::unordered_map<int, size_t> index = [] {
        std::unordered_map<int, size_t> byId;
        // This call builds the table if nobody has asked for it yet. The dependency runs one way
        // only: Rows() must never come to need Index(), or the two initializations would wait on
        // each other.
        const std::vector<Row>& rows = CKCommandTable::Rows();
        // Positions are stored rather than pointers; Find() turns them back into rows. They stay
        // right because the table is const once it is built.
        for (size_t i = 0; i < rows.size(); ++i)
            byId.emplace(rows[i].id, i); // a repeated id keeps its first row
        // The map is moved or constructed straight into the static, so handing it back by value
        // costs no copy of the entries.
        return byId;
    }();
    // The same map on every call, so iterators obtained through separate calls may be compared
    // with each other, as Find() does.
    return index;
}

// Looks up the wording for the current language at the time of the call. As the table keeps only
// the source literals, a translator installed later takes effect at the next call, without
// rebuilding the rows; strings already handed out keep their old language.
QString Translated(const char* text)
{
    // Null means that the row leaves the field out and gives an empty string, so callers need to
    // check only the row itself. Qt finds a translation by the context "CKCommandTable" together
    // with the source text: changing the context, or the wording of a literal in the table,
    // detaches it from its existing translations.
    return text ? QCoreApplication::translate("CKCommandTable", text) : QString();
}

} // namespace

// The whole table, for callers that go through all commands. The reference stays valid until the
// statics are destroyed at the end of the program.
const std::vector<Row>& CKCommandTable::Rows()
{
    // Built on the first call instead of at program start, so code that runs during the static
    // initialization of another source file still finds a complete table. C++ makes a second
    // thread wait here until the first has finished building.
    static const std::vector<Row> rows = MakeRows();
    return rows;
}

// The common entry of all the lookups below. The pointer goes into the static table: the caller
// does not own it, must not delete it, and may keep it, since the rows neither move nor change.
const Row* CKCommandTable::Find(int id)
{
    // Searches without inserting; operator[] would add an entry for an unknown id, and the const
    // map does not allow it.
    const auto found = Index().find(id);
    // Null for an id that has no row, so each caller has to test the result before reading a
    // field.
    return found == Index().end() ? nullptr : &Rows()[found->second];
}

// Tells which part of the program a command is meant for.
CKCommandTable::Target CKCommandTable::TargetOf(int id)
{
    const Row* row = Find(id);
    // An unknown id is answered with the frame, so this result alone does not show that the
    // command exists; use Find() where that matters.
    return row ? row->target : Target::Frame;
}

// The text as a menu needs it, with the "&" of the mnemonic and, in some rows, a tab and the name
// of a key. For wording without these marks use Label().
QString CKCommandTable::Text(int id)
{
    const Row* row = Find(id);
    // Empty for an unknown id and also for a row without a text, such as ID_PROP_X, which has only
    // a label.
    return row ? Translated(row->text) : QString();
}

// The short caption of a command: the row's own label where it has one, otherwise one derived from
// the menu text.
QString CKCommandTable::Label(int id)
{
    const Row* row = Find(id);
    if (!row)
        return QString();
    // Tests the pointer, not the content, so that a row can ask for "" and does not get its menu
    // text instead. ID_VIEW_GRID shows why the two are separate: its menu text is "Show &Grid",
    // its label just "Show". The derived case works on the translated text, so a mnemonic that the
    // translation places elsewhere is removed too: "&Delete\tDel" is cut at the tab to "&Delete"
    // and becomes "Delete". Every "&" is dropped, so a menu text cannot carry a literal one into
    // its label.
    if (row->label)
        return Translated(row->label);
    // The action's text without its mnemonic and the key named after a tab.
    return Text(id).section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&'));
}

// What to call the command where a bare caption would say too little. ID_PROP_LINE_COLOR has the
// label "Color" but the name "Line Color".
QString CKCommandTable::Name(int id)
{
    const Row* row = Find(id);
    // A row without a name, and an unknown id as well, goes on to Label(), which makes its own
    // check for a missing row. ID_EDIT_UNDO has neither name nor label, so its name comes from
    // "&Undo" and reads "Undo".
    return row && row->name ? Translated(row->name) : Label(id);
}

// Gives the row's `prompt` and nothing else. Rows that fill only `actionPrompt`, such as
// ID_FILE_IMPORT_PNML, give an empty string here; ActionPrompt() covers both.
QString CKCommandTable::Prompt(int id)
{
    const Row* row = Find(id);
    // A row that leaves the prompt out and an id without a row look the same to the caller.
    return row ? Translated(row->prompt) : QString();
}

// The title has no fallback, unlike the label, name and tip: ID_EDIT_CUT has a prompt but no title
// and gives an empty string.
QString CKCommandTable::Title(int id)
{
    const Row* row = Find(id);
    return row ? Translated(row->title) : QString();
}

// The description of a command from whichever of the two prompt fields is filled. ID_FILE_SAVE
// answers with its `prompt`, ID_FILE_PRINT_DIRECT with its `actionPrompt`.
QString CKCommandTable::ActionPrompt(int id)
{
    // The `prompt` goes first, so an `actionPrompt` added to a row that already has a prompt would
    // not be seen through this method. The check is made on the finished text, not on the pointer
    // as in Label().
    const QString own = Prompt(id);
    if (!own.isEmpty())
        return own;
    // Reached for an unknown id too, since Prompt() gives an empty string for it, so the row has
    // to be tested again.
    const Row* row = Find(id);
    return row ? Translated(row->actionPrompt) : QString();
}

// The tooltip wording, and the longest chain of fallbacks: tip, name, label, then the cleaned menu
// text.
QString CKCommandTable::Tip(int id)
{
    const Row* row = Find(id);
    // ID_SIM_SPEED has its own tip, "Speed of the animation", and gives that instead of its name
    // "Speed". ID_GRID_SPACING has no tip and gives its name, "Grid Lines".
    return row && row->tip ? Translated(row->tip) : Name(id);
}

// The key of the command's picture, the same in every language. Two commands may share one: both
// fit commands use "zoom-fit".
QString CKCommandTable::Picture(int id)
{
    const Row* row = Find(id);
    // Not passed through Translated(), because this is an identifier and not wording for the user.
    // The conversion reads the literal as Latin-1, so picture names have to stay within that
    // character set.
    return row && row->picture ? QLatin1String(row->picture) : QString();
}

// Tells whether the command has an on/off state at all; the state itself is not kept in this
// table. An unknown id counts as not checkable.
bool CKCommandTable::IsCheckable(int id)
{
    const Row* row = Find(id);
    return row && row->checkable;
}

// The keys to register as shortcuts. Where the list is passed to QAction::setShortcuts, Qt takes
// the first entry as the primary shortcut, so the order within a row matters.
QList<QKeySequence> CKCommandTable::Shortcuts(int id)
{
    const Row* row = Find(id);
    // Rows with `keysShownOnly` give an empty list, because a registered shortcut would take the
    // key before the focused window receives it. For ID_EDIT_CLEAR this is empty while ShownKeys()
    // still gives Delete.
    return row && !row->keysShownOnly ? row->keys : QList<QKeySequence>();
}

// The keys to tell the user about, including those that the focused window handles itself. Do not
// register shortcuts from this list; Shortcuts() leaves out the keys that must not be bound.
QList<QKeySequence> CKCommandTable::ShownKeys(int id)
{
    const Row* row = Find(id);
    // The list is returned by value, so a caller may change its copy without touching the table.
    return row ? row->keys : QList<QKeySequence>();
}
