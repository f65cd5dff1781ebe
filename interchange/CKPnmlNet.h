// A place/transition net as read from a PNML file, before it becomes a document: the nodes and
// arcs of all pages in file order, the reference nodes still unresolved, and the data our own
// program keeps in its tool-specific elements. Nothing here has been checked beyond the syntax
// of single values; the importer resolves and checks the references.
#pragma once

#include <QHash>
#include <QPointF>
#include <QString>

#include <optional>
#include <vector>

// Attributes of one element of our own tool-specific data, by name.
using CKPnmlAttributes = QHash<QString, QString>;

struct CKPnmlNet {
    struct Node {
        QString id;
        bool isPlace = true;
        // The name element's text, or the node's id when it has no name element (both cut to the
        // longest name kept).
        std::optional<QString> name;
        std::optional<QPointF> position;
        std::optional<QPointF> nameOffset;
        int marking = 0;
        // Our own extra fields of the node (size, current tokens, capacity, timing), when written
        // by this program.
        std::optional<CKPnmlAttributes> own;
        int order = 0; // position among all objects of the file, in reading order
        qint64 line = 0;
    };

    struct Arc {
        QString id;
        QString source;
        QString target;
        int weight = 1;
        int kind = 0; // a CKConnector::Kind
        std::vector<QPointF> bends;
        std::optional<CKPnmlAttributes> own;
        int order = 0;
        qint64 line = 0;
    };

    // A reference place or reference transition: another appearance of the node it names.
    struct Reference {
        QString id;
        QString ref;
        bool isPlace = true;
        qint64 line = 0;
    };

    // One page-level element of our own tool-specific data: a label or a stored object.
    struct OwnObject {
        QString element; // "label" or "object"
        CKPnmlAttributes attributes;
        int order = 0;
        qint64 line = 0;
    };

    // The net's own name element's text; empty without one.
    QString name;
    std::vector<Node> nodes;
    std::vector<Arc> arcs;
    std::vector<Reference> references;
    std::vector<OwnObject> ownObjects;
    // The net-level settings our program writes ("document" and "simulation" elements).
    std::optional<CKPnmlAttributes> ownDocument;
    std::optional<CKPnmlAttributes> ownSimulation;
};
