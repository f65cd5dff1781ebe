// Turns a PNML place/transition net into a document: the entry point of the window's and the
// headless tool's import.
//
// Pages are flattened, reference places and transitions are merged into the nodes they refer to,
// and nodes without a name take their PNML id. Places get the largest capacity, so that a net
// from a tool without capacities runs unbounded. Positions are kept (scaled when the nodes sit
// closer than our nodes are wide); a net without positions, or whose positions put most nodes on
// top of each other, is laid out automatically. Our own export comes back exactly as it was
// written, through its tool-specific elements.
//
// Nothing is changed in the document unless the whole file can be imported.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

class CKNetMember;
class CTessellorDoc;
class QIODevice;

class CKPnmlImport {
public:
    struct Options {
        // Lays out a net whose positions are missing or unusable. A caller that never shows the
        // net (the property checker) turns it off: such nets then keep every node at the origin.
        bool layOut = true;
        // When set, receives the PNML id of each place and transition made.
        QHash<const CKNetMember*, QString>* ids = nullptr;
        // When set, receives the net's own name (empty when the file gives none).
        QString* netName = nullptr;
    };

    // Imports the file into the document (clearing it first). False with a one-line error and
    // the document untouched when the file cannot be imported; warnings lists what was dropped
    // or changed, one line per kind.
    static bool FromFile(const QString& path, CTessellorDoc& document, QStringList& warnings, QString& error);
    static bool FromFile(const QString& path, CTessellorDoc& document, QStringList& warnings, QString& error,
                         const Options& options);
    static bool FromDevice(QIODevice& device, CTessellorDoc& document, QStringList& warnings, QString& error);
    static bool FromDevice(QIODevice& device, CTessellorDoc& document, QStringList& warnings, QString& error,
                           const Options& options);
    static bool FromBytes(const QByteArray& bytes, CTessellorDoc& document, QStringList& warnings, QString& error);

    // The title of a document imported from the file: the net's own name, or else, for a file
    // called model.pnml (as every instance of the model checking contest is), its folder's name,
    // or else the file's base name.
    static QString Title(const QString& path, const QString& netName);

    // Positions are never spread by more than this factor; nodes closer than that are taken as
    // lying on top of each other.
    static constexpr double MaxScale = 100.0;
};
