// Names and limits of the PNML exchange: the grammar URIs, our own tool name in tool-specific
// elements, and the bounds that keep the reader's memory in proportion to what a net can use.
#pragma once

#include <QLatin1StringView>

namespace Pnml {

inline constexpr QLatin1StringView Namespace{"http://www.pnml.org/version-2009/grammar/pnml"};
inline constexpr QLatin1StringView PtNetType{"http://www.pnml.org/version-2009/grammar/ptnet"};
inline constexpr QLatin1StringView CoreModelType{"http://www.pnml.org/version-2009/grammar/pnmlcoremodel"};
// Place/transition nets of the older PNML drafts, still written by some tools.
inline constexpr QLatin1StringView LegacyPtNetType{"http://www.informatik.hu-berlin.de/top/pntd/ptNetb"};
inline constexpr QLatin1StringView PipePtNetType{"P/T net"};
inline constexpr QLatin1StringView SymmetricNetType{"http://www.pnml.org/version-2009/grammar/symmetricnet"};
inline constexpr QLatin1StringView HighLevelNetType{"http://www.pnml.org/version-2009/grammar/highlevelnet"};
inline constexpr QLatin1StringView PtHighLevelType{"http://www.pnml.org/version-2009/grammar/pt-hlpng"};

// The tool name of our own tool-specific elements.
inline constexpr QLatin1StringView ToolName{"Tessellor"};

// Longest name kept; longer names are shortened (a name is shown on the sheet, not a document).
inline constexpr int MaxNameLength = 1000;
// Longest text of a number; anything longer cannot be an int.
inline constexpr int MaxNumberLength = 64;
// Most places, transitions, arcs and references a file may hold. A net of this size already
// needs several hundred megabytes as a document; larger files are refused instead of exhausting
// memory.
inline constexpr int MaxNetObjects = 250000;
// Most attributes one element may carry. XML readers check each attribute's name against the
// element's earlier ones, so the cost of an element grows with the square of its attributes;
// PNML and our own data use a dozen at most.
inline constexpr int MaxAttributes = 256;
// Deepest nesting of pages.
inline constexpr int MaxPageDepth = 64;
// Longest base64 text of one stored object record.
inline constexpr int MaxRecordLength = 16 * 1024 * 1024;

} // namespace Pnml
