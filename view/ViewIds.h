// The numbers of the view layer: the commands the net view handles (tool choice, editing,
// clipboard, arrange, zoom, cancel) and the ribbon's contextual categories a selection brings up.
// The object values and toggles the view reads from the selection and applies to it are the
// property ids of model/ModelIds.h (ID_PROP_VALUE_FIRST..LAST, ID_PROP_TOGGLE_FIRST..LAST); the
// print commands are the frame's (app/AppIds.h). The ribbon and the main frame key their
// controls by the same numbers, so they never change.
#pragma once

#include "model/ModelIds.h"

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
    // One stop up or down the zoom ladder (the keys beside the zoom modes).
    ID_VIEW_ZOOM_STEP_IN = 33040,
    ID_VIEW_ZOOM_STEP_OUT = 33041,

    // Creates an object of the current creation tool at the keyboard position (an arc from the
    // focused node: the first use starts it, the second ends it on the node focused then).
    ID_EDIT_INSERT_AT_CARET = 33042,
};

// Contextual categories of the ribbon, by context id.
enum ContextCategory : int {
    ID_CONTEXT_SHAPE_TOOLS = 328,     // shape format tools: rectangles, polygons, lines, texts
    ID_CONTEXT_NET_OBJECT_TOOLS = 329, // places, transitions and arcs
};

} // namespace ViewIds
