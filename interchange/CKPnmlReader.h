// Reads the first net of a PNML file into a CKPnmlNet.
//
// The file comes from other tools and is read as untrusted text: it is streamed (never held as a
// tree), a document type declaration that declares entities is refused before any entity could
// be expanded, external entities are never fetched, texts are read up to a bounded length and the
// number of objects is bounded. Values that cannot be meant (a negative or non-integer marking or
// inscription, a number beyond the int range, a duplicate id) end reading with a one-line error.
// What the reader does not use is counted by kind and reported as warnings, one line per kind.
#pragma once

#include "interchange/CKPnmlNet.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

#include <utility>
#include <vector>

class QIODevice;

class CKPnmlReader {
public:
    // Reads the whole device; false with Error() set when the file cannot be imported.
    bool Read(QIODevice& device);

    CKPnmlNet& Net() { return m_net; }
    // The cause of the refusal, one line, with the line number where it was found.
    const QString& Error() const { return m_error; }
    // What was read but not used, one line per kind.
    QStringList Warnings() const;

private:
    // Reads the document from the device into the net, leaving any error in the XML reader.
    void Parse(QIODevice& device);
    void ReadPnml();
    void ReadNet();
    // Handles one child element of a page (or of a net without pages).
    void ReadPageChild(int depth);
    void ReadPage(int depth);
    void ReadNode(bool isPlace);
    void ReadArc();
    void ReadReference(bool isPlace);
    void ReadName(std::optional<QString>& name, std::optional<QPointF>* offset, const QString& owner);
    void ReadNodeGraphics(CKPnmlNet::Node& node, const QString& owner);
    void ReadArcGraphics(CKPnmlNet::Arc& arc);
    // Reads a label holding a non-negative number (a marking) or a positive one (an inscription).
    int ReadNumberLabel(const QString& what, bool positive);
    // Refuses a second label of a kind an object has at most one of.
    void RefuseRepeated(const QString& owner, const QString& element);
    // The x and y of the current element; `offset` for the distance between two positions.
    QPointF ReadPoint(const QString& what, bool offset = false);
    // Reads the text of the current element up to limit characters; nested elements are skipped.
    QString ReadText(int limit, bool* cut = nullptr);
    // The arc kind named by a type label or a foreign tool's element; -1 for an unknown kind.
    static int KindFromText(const QString& text);
    void ReadArcType(std::vector<std::pair<QString, int>>& kinds);
    // Our own tool-specific data of a place, transition or arc, or of the net or a page.
    std::optional<CKPnmlAttributes> ReadOwnMemberData(const QString& element);
    void ReadOwnNetData();
    void ReadOwnPageData();
    // A foreign tool's element under an arc: dropped, but an arc kind in it is recognised.
    void ReadForeignArcData(std::vector<std::pair<QString, int>>& kinds);
    bool IsOwnTool() const;
    QString RequireAttribute(const QString& name, const QString& owner);
    void RegisterId(const QString& id);
    void CountObject();

    // Counts one dropped item of the kind.
    void Count(const QString& kind);
    // Skips the current element and counts it as dropped under `kind`.
    void Drop(const QString& kind);
    void DropToolData(const QString& owner);
    void Note(const QString& line);

    QXmlStreamReader m_xml;
    CKPnmlNet m_net;
    QString m_error;
    bool m_haveNet = false;
    int m_furtherNets = 0;
    int m_order = 0;
    int m_objects = 0;
    int m_shortenedNames = 0;
    QHash<QString, qint64> m_ids; // id -> line of its element
    std::vector<std::pair<QString, int>> m_dropped;
    QHash<QString, size_t> m_droppedIndex;
};
