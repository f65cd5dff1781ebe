// Identifiers of the document layer, kept in one place like a resource header: the document's own
// commands (which double as the property identifiers of the document settings on the ribbon),
// its message string and the hints it sends to its views.
#pragma once

// Commands the document handles itself. The grid, sheet and paper commands are also the property
// identifiers under which PushSettings shows those settings.
enum DocumentCommandId : int {
    ID_VIEW_GRID = 481,    // toggle the grid lines
    ID_ALIGN_GRID = 482,   // toggle snapping to the grid
    ID_GRID_SPACING = 483, // grid spacing edit
    ID_SHEET_HEIGHT = 484, // sheet height edit
    ID_SHEET_WIDTH = 485,  // sheet width edit
    ID_PAPER_COLOR = 486,  // paper colour button
    ID_VIEW_LABELS = 32829, // toggle the labels
    ID_EDIT_UNDO = 57643,   // undo the last step of the history
    ID_EDIT_REDO = 57644    // redo the step undone last
};

// Strings of the document.
enum DocumentStringId : int {
    IDS_CONVERSION_WARNING = 143 // asked before an old-format document is saved
};

// Hints of UpdateAllViews, sent by the document and the tools and handled by the views.
enum UpdateHint : int {
    HintRedrawAll = 0,        // redraw everything
    HintContentsReplaced = 1, // the contents are about to go: drop every reference to objects
    HintRedrawObject = 2,     // redraw the area of the object or CKUpdateObject passed along
    HintSheetSize = 3,        // the sheet size changed
    // An undo or redo is about to change objects: end previews, in-place edits and gestures.
    HintHistoryChanging = 4,
    // An undo or redo changed objects, the drawing order or settings: drop objects that left the
    // net from the selection, show the selection's values again and redraw everything.
    HintHistoryChanged = 5
};
