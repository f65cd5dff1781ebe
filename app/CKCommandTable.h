// Every command of the program in one list: for each command id its texts, keys, picture,
// whether it is checkable, and who carries it out. The window's actions, the ribbon's controls,
// the tooltips and status-bar prompts and the main frame's routing all read it, so a new
// command is one row here and its handler in the layer that carries it out.
//
// Where a control or menu is placed (panel, order, width, spin range, key tip) stays with the
// ribbon builder; what the command is stays here.
#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>

#include <vector>

class CKCommandTable {
public:
    // Who carries a command out. The frame sends view commands to the active view, document and
    // simulation commands to the active document (which hands the simulation's on to its
    // simulation); the rest it handles itself.
    enum class Target { Frame, View, Document, Simulation };

    struct Row {
        int id = 0;
        Target target = Target::Frame;
        // The text of the window's action, with its mnemonic (menus, the application menu, the
        // context menus); null for a command that is only a ribbon control and has no action.
        const char* text = nullptr;
        // The text the ribbon control shows when it is not the action's text without its
        // mnemonic and key; "" for a control that shows its picture only.
        const char* label = nullptr;
        // What a screen reader calls the control, and its tooltip when the command has no title
        // of its own; null for the shown text.
        const char* name = nullptr;
        // The program's own prompt (status bar, the line under a tooltip's title) and tooltip
        // title; null for none.
        const char* prompt = nullptr;
        const char* title = nullptr;
        // The status-bar text of the action of a command without a prompt of its own.
        const char* actionPrompt = nullptr;
        // A control's tooltip that is neither its title nor its name (the speed slider's).
        const char* tip = nullptr;
        // The name of its picture among the ribbon's pictures; null for none.
        const char* picture = nullptr;
        bool checkable = false;
        // The keys of the command, the first one the one shown.
        QList<QKeySequence> keys = {};
        // The keys reach the focused window as key presses (Delete, Esc), which handles them its
        // own way: they are shown, never bound as shortcuts.
        bool keysShownOnly = false;
    };

    // The rows in the order of the list; ids are unique.
    static const std::vector<Row>& Rows();
    // The row of the id, or null for an id without one.
    static const Row* Find(int id);
    // The target of the id; Frame for an id without a row.
    static Target TargetOf(int id);

    // The texts of a row, translated: the action's text, the control's shown text, the name, the
    // prompt, the title, the action's status-bar text; empty where the row has none.
    static QString Text(int id);
    static QString Label(int id);
    static QString Name(int id);
    static QString Prompt(int id);
    static QString Title(int id);
    static QString ActionPrompt(int id);
    static QString Tip(int id);
    static QString Picture(int id);
    static bool IsCheckable(int id);
    // The keys bound as shortcuts (none for keys the focused window takes) and the keys shown.
    static QList<QKeySequence> Shortcuts(int id);
    static QList<QKeySequence> ShownKeys(int id);
};
