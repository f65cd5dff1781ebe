// The numbers of the view layer: the commands the net view handles (tool choice, editing,
// clipboard, arrange, zoom, print, cancel), the object values and toggles it reads from the
// selection and applies to it, and the ribbon's contextual categories a selection brings up.
// The ribbon and the main frame key their controls by the same numbers, so they never change.
#pragma once

namespace ViewIds {

enum Command : int {
    // Tool choice; the view's current tool is one of these ids.
    ID_TOOL_FIRST = 32880,
    ID_TOOL_SELECT = 32881,
    ID_TOOL_RECTANGLE = 32884,
    ID_TOOL_LINE = 32885,
    ID_TOOL_POSITION = 32886,
    ID_TOOL_TRANSITION = 32887,
    ID_TOOL_ARC = 32889,
    ID_TOOL_TEXT = 32890,
    ID_TOOL_POLYGON = 32891,
    ID_TOOL_ELLIPSE = 32892,
    ID_TOOL_ROUNDRECT = 32893,
    ID_TOOL_LAST = 32980,

    // Editing and clipboard.
    ID_EDIT_CLEAR = 57632,
    ID_EDIT_COPY = 57634,
    ID_EDIT_CUT = 57635,
    ID_EDIT_PASTE = 57637,
    ID_EDIT_SELECT_ALL = 57642,
    // Esc: clears the selection, or goes back to the Select tool.
    ID_CANCEL = 335,

    // Stacking order of the selection.
    ID_ARRANGE_TO_FRONT = 820,
    ID_ARRANGE_FORWARD = 821,
    ID_ARRANGE_BACKWARD = 822,
    ID_ARRANGE_TO_BACK = 823,
    ID_ARRANGE_FIRST = ID_ARRANGE_TO_FRONT,
    ID_ARRANGE_LAST = ID_ARRANGE_TO_BACK,

    // Zoom.
    ID_VIEW_ZOOMIN = 32794,
    ID_VIEW_ZOOMOFF = 32797,
    ID_VIEW_ZOOMOUT = 32798,
    ID_VIEW_ZOOMTOFIT = 478,
    ID_VIEW_ZOOMTONET = 33004, // fit the net's objects, not the sheet, with a margin
};

// Object values (500..525) and toggles (600..617): the property ids of the selected objects.
enum Property : int {
    ID_PROPERTY_FIRST = 500,
    ID_LINE_COLOR = 504,
    ID_FILL_COLOR = 505,
    ID_LINE_WIDTH = 506,
    ID_BACK_COLOR = 508,
    ID_FILL_STYLE = 509,
    ID_FONT_NAME = 510,
    ID_FONT_SIZE = 511,
    ID_TEXT = 517,
    ID_POS_X = 518,
    ID_POS_Y = 519,
    ID_SIZE_CX = 520,
    ID_SIZE_CY = 521,
    ID_DASH_STYLE = 524,
    ID_PROPERTY_LAST = 525,

    ID_TOGGLE_FIRST = 600,
    ID_NO_LINE = 601,
    ID_FONT_BOLD = 602,
    ID_FONT_ITALIC = 603,
    ID_FONT_UNDERLINE = 604,
    ID_FONT_STRIKEOUT = 605,
    ID_AUTO_SIZE = 606,
    ID_CLOSED_FIGURE = 615,
    ID_NAME_LABEL_SHOWN = 616,
    ID_PROPERTY_LABEL_SHOWN = 617,
    ID_TOGGLE_LAST = 617,
};

// Contextual categories of the ribbon, by context id.
enum ContextCategory : int {
    ID_CONTEXT_SHAPE_TOOLS = 328,     // shape format tools: rectangles, polygons, lines, texts
    ID_CONTEXT_NET_OBJECT_TOOLS = 329, // places, transitions and arcs
};

} // namespace ViewIds
