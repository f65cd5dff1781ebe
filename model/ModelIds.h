// Identifiers of the net model, kept in one place like a resource header.
//
// Property identifiers name the attributes that drawing objects report and take in
// CKPropertyValue records. They are also the command identifiers of the ribbon controls that show
// those attributes, so the numbers are fixed: the ribbon, the view's update rules and the objects
// all meet on them, each under the one name given here. Object values lie in 500..525 and object toggles in 600..617; the document's
// settings (481..486) belong to the document layer.
#pragma once

// Object values.
inline constexpr int ID_PROP_VALUE_FIRST = 500;
inline constexpr int ID_PROP_TOKENS = 500;         // place: tokens now (int)
inline constexpr int ID_PROP_INITIAL_TOKENS = 501; // place: tokens after reset (int)
inline constexpr int ID_PROP_CAPACITY = 502;       // place: token capacity (int)
inline constexpr int ID_PROP_LINE_COLOR = 504;     // shapes: outline colour
inline constexpr int ID_PROP_FILL_COLOR = 505;     // shapes: fill ("Fore") colour
inline constexpr int ID_PROP_LINE_WIDTH = 506;     // shapes: outline width (float)
inline constexpr int ID_PROP_SIZE = 507;           // places and transitions: size (int)
inline constexpr int ID_PROP_BACK_COLOR = 508;     // shapes: second ("Back") colour
inline constexpr int ID_PROP_FILL_STYLE = 509;     // shapes: fill style code (int)
inline constexpr int ID_PROP_FONT_NAME = 510;      // text: font family (text)
inline constexpr int ID_PROP_FONT_SIZE = 511;      // text: font size (int read, float written)
inline constexpr int ID_PROP_TEXT_COLOR = 512;     // text: text colour
inline constexpr int ID_PROP_TIMING_KIND = 513;    // transition: timing kind (int)
inline constexpr int ID_PROP_TIMING_FIRST = 514;   // transition: first timing parameter (int)
inline constexpr int ID_PROP_TIMING_SECOND = 515;  // transition: second timing parameter (int)
inline constexpr int ID_PROP_COUNTER = 516;        // transition: firing counter (int)
inline constexpr int ID_PROP_TEXT = 517;           // text: the text itself
inline constexpr int ID_PROP_X = 518;              // shapes: left edge (int)
inline constexpr int ID_PROP_Y = 519;              // shapes: top edge (int)
inline constexpr int ID_PROP_CX = 520;             // shapes: width (int)
inline constexpr int ID_PROP_CY = 521;             // shapes: height (int)
inline constexpr int ID_PROP_ARC_WEIGHT = 522;     // arc: weight (int)
inline constexpr int ID_PROP_ARC_KIND = 523;       // arc: normal, inhibitor or test (int)
inline constexpr int ID_PROP_DASH_STYLE = 524;     // shapes: outline dash style (int)
inline constexpr int ID_PROP_NAME = 525;           // places, transitions: name (text)
inline constexpr int ID_PROP_VALUE_LAST = 525;

// Object toggles.
inline constexpr int ID_PROP_TOGGLE_FIRST = 600;
inline constexpr int ID_PROP_NO_LINE = 601;        // shapes: outline not drawn
inline constexpr int ID_PROP_BOLD = 602;           // text: font styles, 602..605
inline constexpr int ID_PROP_ITALIC = 603;
inline constexpr int ID_PROP_UNDERLINE = 604;
inline constexpr int ID_PROP_STRIKEOUT = 605;
inline constexpr int ID_PROP_AUTO_SIZE = 606;      // text: box follows the text
inline constexpr int ID_PROP_ALIGN_NEAR = 607;     // text: horizontal alignment 607..609, in order
inline constexpr int ID_PROP_ALIGN_CENTER = 608;
inline constexpr int ID_PROP_ALIGN_FAR = 609;
inline constexpr int ID_PROP_VALIGN_NEAR = 610;    // text: vertical alignment 610..612, in order
inline constexpr int ID_PROP_VALIGN_CENTER = 611;
inline constexpr int ID_PROP_VALIGN_FAR = 612;
inline constexpr int ID_PROP_FONT_GROW = 613;      // text: font size one step up (action)
inline constexpr int ID_PROP_FONT_SHRINK = 614;    // text: font size one step down (action)
inline constexpr int ID_PROP_CLOSED = 615;         // polygon: closed figure
inline constexpr int ID_PROP_NAME_LABEL = 616;     // places, transitions, arcs: name label shown
inline constexpr int ID_PROP_VALUE_LABEL = 617;    // places, transitions, arcs: property label shown
inline constexpr int ID_PROP_TOGGLE_LAST = 617;

// Pictures of the model, named by their resource number (":/icons/<number>.png").
inline constexpr int IDI_UNCONNECTED = 194; // an arc with a loose end
inline constexpr int IDI_TIMER = 196;       // a timed transition whose timer runs
