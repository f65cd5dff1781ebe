// Writes a document as a PNML place/transition net.
//
// Other tools see a plain P/T net: places with names, positions and initial markings,
// transitions with names and positions, arcs with inscriptions and bend points, and inhibitor
// arcs marked as PIPE marks them (`<type value="inhibitor"/>`). Everything else
// of our own (arc kinds, capacities, current tokens, timing, node sizes, label placement, shapes,
// arcs with a loose end, the document's settings) goes into tool-specific elements of our own, in
// the order of the document's list, so that importing our own export gives the same net again.
#pragma once

#include <QByteArray>
#include <QStringList>

class CTessellorDoc;

class CKPnmlExport {
public:
    // The document as PNML text (UTF-8). What PNML cannot show other tools (a weight below 1, a
    // negative marking) is said in warnings, one line per kind, and what only our own data
    // carries (arc kinds, capacities, timing, shapes) in one line; our own data still keeps it.
    static QByteArray ToBytes(CTessellorDoc& document, QStringList* warnings = nullptr);
};
