/*
 * Streams a document into PNML in one pass, holding the whole text in memory. Ids are handed out
 * for the whole object list first, because arcs and labels refer to other objects by id. The
 * settings follow, then one element per object in list order, each routed by type to a plain PNML
 * form or to a tool-specific one. While writing, counters note what other tools will miss or
 * misread, and after the last element they become warning lines. The importer reads the same
 * attribute names and number forms, so a change here needs its counterpart there.
 */
#include "interchange/CKPnmlExport.h"

#include "document/CTessellorDoc.h"
#include "interchange/PnmlNames.h"
#include "model/CKConnector.h"
#include "model/CKLabel.h"
#include "model/CKPosition.h"
#include "model/CKTransition.h"
#include "platform/CArchive.h"

#include <QBuffer>
#include <QHash>
#include <QSet>
#include <QXmlStreamWriter>

#include <limits>
#include <type_traits>

namespace {

// The importer's OwnBool accepts exactly these two lower-case words and fails on anything else.
QString Bool(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }

// "1 test arc", "2 test arcs".
QString Counted(int count, const char* one, const char* many)
{
    return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
}

// Vertices as "x,y" pairs parted by single blanks: (10,20) and (30,-5) become "10,20 30,-5".
// ParsePoints in the importer splits on the same blank and comma.
QString PointsText(const PointList& points)
{
    QStringList items;
    items.reserve(qsizetype(points.size()));
    for (const Point& p : points)
        items << QStringLiteral("%1,%2").arg(p.x()).arg(p.y());
    return items.join(QLatin1Char(' '));
}

// Control characters other than tab and line breaks cannot appear in XML 1.0 at all.
QString XmlSafe(const QString& text, bool& changed)
{
    // Replacement is one code unit for one, so the length stays the same. The flag is set but
    // never cleared here: callers start it at false and can tell afterwards whether anything was
    // replaced.
    QString out = text;
    for (QChar& c : out)
        if ((c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r')) ||
            c.unicode() == 0xFFFE || c.unicode() == 0xFFFF) {
            c = QChar(0xFFFD);
            changed = true;
        }
    return out;
}

// One instance writes one document once. Neither the id tables nor the counters are reset, so a
// second Write() would find its ids taken, append underscores to them and count every loss twice.
class Writer {
public:
    Writer(CTessellorDoc& document, QStringList* warnings) : m_doc(document), m_warnings(warnings) {}

    QByteArray Write()
    {
        // Must run before any element is written: an arc or a label may stand in the list ahead of
        // the object it names, and IdOf gives an empty string for an object without an id.
        AssignIds();
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        m_xml.setDevice(&buffer);
        m_xml.setAutoFormatting(true);
        m_xml.setAutoFormattingIndent(1);
        m_xml.writeStartDocument();
        m_xml.writeStartElement(QStringLiteral("pnml"));
        m_xml.writeDefaultNamespace(Pnml::Namespace);
        m_xml.writeStartElement(QStringLiteral("net"));
        // The fixed ids "net1" and "page1" cannot meet an object's id, which is a single prefix
        // letter followed directly by a number.
        m_xml.writeAttribute(QStringLiteral("id"), QStringLiteral("net1"));
        m_xml.writeAttribute(QStringLiteral("type"), Pnml::PtNetType);
        // Written inside the net but before the page, so the settings do not mix with the objects
        // whose order matters.
        WriteSettings();
        m_xml.writeStartElement(QStringLiteral("page"));
        m_xml.writeAttribute(QStringLiteral("id"), QStringLiteral("page1"));
        // Each object yields exactly one child of the page, whichever branch WriteObject takes;
        // that keeps the list order readable from the file.
        for (CKDrawObject* object : m_doc.GetObjectList())
            WriteObject(object);
        m_xml.writeEndElement(); // page
        m_xml.writeEndElement(); // net
        m_xml.writeEndElement(); // pnml
        m_xml.writeEndDocument();
        // The counters are complete only now that all objects are written. Without a list to fill,
        // the bytes come out the same and the counts are dropped.
        if (m_warnings) {
            if (m_lowWeights)
                *m_warnings << QStringLiteral("%1 arc(s) with a weight below 1 are written without an inscription; "
                                              "other tools read weight 1").arg(m_lowWeights);
            if (m_negativeMarkings)
                *m_warnings << QStringLiteral("%1 place(s) with a negative initial marking are written without one; "
                                              "other tools read 0").arg(m_negativeMarkings);
            if (m_unsafeNames)
                *m_warnings << QStringLiteral("%1 name(s) hold control characters that XML cannot carry; they are "
                                              "written as U+FFFD").arg(m_unsafeNames);
            if (const QString hidden = HiddenFromOthers(); !hidden.isEmpty())
                *m_warnings << hidden;
        }
        return buffer.data();
    }

private:
    // One line naming what only our own data carries, so that other tools read a different net:
    // what they take in its place follows each part. Inhibitor arcs are also written in PIPE's
    // form, which some tools read.
    QString HiddenFromOthers() const
    {
        // Only kinds that occurred add a part. Two test arcs and one limited place give "other
        // tools will not see 2 test arcs (read as normal), the capacities of 1 place (read as
        // unbounded)", followed by the closing words.
        QStringList parts;
        if (m_inhibitorArcs)
            parts << Counted(m_inhibitorArcs, "inhibitor arc", "inhibitor arcs") +
                         QStringLiteral(" (also written in PIPE's form, which not every tool reads)");
        if (m_testArcs)
            parts << Counted(m_testArcs, "test arc", "test arcs") + QStringLiteral(" (read as normal)");
        if (m_capacities)
            parts << QStringLiteral("the capacities of %1 (read as unbounded)")
                         .arg(Counted(m_capacities, "place", "places"));
        if (m_timedTransitions)
            parts << QStringLiteral("the timing of %1 (read as immediate)")
                         .arg(Counted(m_timedTransitions, "transition", "transitions"));
        if (m_shapes)
            parts << Counted(m_shapes, "shape or text box", "shapes and text boxes");
        if (m_otherArcs)
            parts << Counted(m_otherArcs, "arc without a place and a transition at its ends",
                             "arcs without a place and a transition at their ends");
        // An empty result tells Write() to add no line at all.
        if (parts.isEmpty())
            return {};
        return QStringLiteral("other tools will not see %1; Tessellor reads them back").arg(parts.join(QStringLiteral(", ")));
    }

    // Ids from the document's own identifiers: unique, and stable between exports of one net.
    void AssignIds()
    {
        // The prefix letter keeps objects of different kinds apart even when their numbers are
        // equal. A place numbered 7 becomes "p7"; a second place with that number becomes "p7_", a
        // third "p7__".
        for (CKDrawObject* object : m_doc.GetObjectList()) {
            QString prefix = QStringLiteral("s");
            // IsKindOf also accepts derived classes, so places and transitions are tested before
            // their base CKNetMember; the other way round they would all get "m".
            if (object->IsKindOf(RUNTIME_CLASS(CKPosition)))
                prefix = QStringLiteral("p");
            else if (object->IsKindOf(RUNTIME_CLASS(CKTransition)))
                prefix = QStringLiteral("t");
            else if (object->IsKindOf(RUNTIME_CLASS(CKNetMember)))
                prefix = QStringLiteral("m");
            else if (object->IsKindOf(RUNTIME_CLASS(CKConnector)))
                prefix = QStringLiteral("a");
            else if (object->IsKindOf(RUNTIME_CLASS(CKLabel)))
                prefix = QStringLiteral("l");
            QString id = prefix + QString::number(object->GetID());
            // Identifiers are distinct in a loaded net; a second use still gets an id of its own.
            while (m_usedIds.contains(id))
                id += QLatin1Char('_');
            m_usedIds.insert(id);
            // Keyed by the object itself and not by its number, so two objects with equal numbers
            // still find their own ids.
            m_ids.insert(object, id);
        }
    }

    // Empty for a null pointer and for an object that is not in the document's list.
    QString IdOf(const CKDrawObject* object) const { return m_ids.value(object); }

    // Leaves the element open. The children written into it are empty elements, which need no end
    // of their own, so a single writeEndElement() by the caller closes the block.
    void BeginOwn()
    {
        m_xml.writeStartElement(QStringLiteral("toolspecific"));
        m_xml.writeAttribute(QStringLiteral("tool"), Pnml::ToolName);
        m_xml.writeAttribute(QStringLiteral("version"), QStringLiteral(TESSELLOR_VERSION));
    }

    // Adds an attribute to the element started last, so it has to come before that element gets
    // content or another one begins.
    void WriteInt(const char* name, qint64 value) { m_xml.writeAttribute(QLatin1String(name), QString::number(value)); }

    void WriteSettings()
    {
        BeginOwn();
        m_xml.writeEmptyElement(QStringLiteral("document"));
        // Every exchanged field becomes an attribute of the "document" element, named by the field
        // itself. Renaming a field therefore changes the file format.
        ForEachField(m_doc.Settings(), [this](const auto& field, const auto& value) {
            using Value = std::decay_t<decltype(value)>;
            if (!field.exchanged)
                return;
            // The importer chooses its parser by the same field types: words for bool, an unsigned
            // number for uint32_t, an int for the rest. The largest uint32_t is written as
            // 4294967295, not as -1.
            if constexpr (std::is_same_v<Value, bool>)
                m_xml.writeAttribute(QLatin1String(field.name), Bool(value));
            else if constexpr (std::is_same_v<Value, uint32_t>)
                m_xml.writeAttribute(QLatin1String(field.name), QString::number(value));
            else
                WriteInt(field.name, value);
        });
        const CKSimulation& s = m_doc.Simulation();
        // Starting this element finishes "document"; the two stand side by side in one
        // tool-specific block, which the writeEndElement() below closes.
        m_xml.writeEmptyElement(QStringLiteral("simulation"));
        WriteInt("period", s.Settings().period);
        WriteInt("time", int(s.Time()));
        WriteInt("sampleTime", s.Settings().sampleTime);
        WriteInt("timeLimit", s.Settings().timeLimit);
        WriteInt("stepLimit", s.Settings().stepLimit);
        WriteInt("stepCount", int(s.StepCount()));
        m_xml.writeEndElement();
    }

    // PNML keeps such values in a text child of the named element. The text is written without
    // XmlSafe, which is enough for the numbers passed here; a free text would need it first.
    void WriteText(const QString& element, const QString& text)
    {
        m_xml.writeStartElement(element);
        m_xml.writeTextElement(QStringLiteral("text"), text);
        m_xml.writeEndElement();
    }

    // Takes 64-bit values because the name offset is a difference of two ints: 2000000000 minus
    // -2000000000 is 4000000000, more than an int holds.
    void WritePosition(const char* element, qint64 x, qint64 y)
    {
        m_xml.writeEmptyElement(QLatin1String(element));
        WriteInt("x", x);
        WriteInt("y", y);
    }
    void WritePosition(const char* element, Point p) { WritePosition(element, p.x(), p.y()); }

    // The order of the tests decides the form. A connector that fails IsPtArc is no label either,
    // so it drops through to WriteRecord and keeps all its data there.
    void WriteObject(CKDrawObject* object)
    {
        if (auto* place = dynamic_cast<CKPosition*>(object))
            WriteNode(*place, true);
        else if (auto* transition = dynamic_cast<CKTransition*>(object))
            WriteNode(*transition, false);
        else if (auto* arc = dynamic_cast<CKConnector*>(object); arc && IsPtArc(*arc))
            WriteArc(*arc);
        else if (auto* label = dynamic_cast<CKLabel*>(object))
            WriteLabel(*label);
        else
            WriteRecord(object);
    }

    static bool IsPtArc(const CKConnector& arc)
    {
        const auto isPlace = [](CKNetMember* m) { return m && m->IsKindOf(RUNTIME_CLASS(CKPosition)); };
        const auto isTransition = [](CKNetMember* m) { return m && m->IsKindOf(RUNTIME_CLASS(CKTransition)); };
        // A loose end is a null pointer and makes the test fail, as do two ends of the same kind.
        // At least two vertices are required, since the importer takes stored vertices only from
        // two upwards.
        return arc.m_points.size() >= 2 && ((isPlace(arc.m_source) && isTransition(arc.m_target)) ||
                                            (isTransition(arc.m_source) && isPlace(arc.m_target)));
    }

    void WriteNode(CKNetMember& member, bool isPlace)
    {
        m_xml.writeStartElement(isPlace ? QStringLiteral("place") : QStringLiteral("transition"));
        m_xml.writeAttribute(QStringLiteral("id"), IdOf(&member));
        bool changed = false;
        const QString name = XmlSafe(member.m_name, changed);
        m_unsafeNames += changed ? 1 : 0;
        m_xml.writeStartElement(QStringLiteral("name"));
        m_xml.writeTextElement(QStringLiteral("text"), name);
        if (const CKLabel* label = member.m_labels[0]) {
            // Where the name sits, relative to the node, for tools that place names themselves;
            // the difference of two ints needs more than an int.
            m_xml.writeStartElement(QStringLiteral("graphics"));
            // With the centre at (100,80) and the label's rectangle at (90,95) the offset is
            // (-10,15); the importer adds it to the centre again.
            WritePosition("offset", qint64{label->m_rect.x} - member.m_center.x(),
                          qint64{label->m_rect.y} - member.m_center.y());
            m_xml.writeEndElement();
        }
        m_xml.writeEndElement(); // name
        m_xml.writeStartElement(QStringLiteral("graphics"));
        WritePosition("position", member.m_center);
        m_xml.writeEndElement();
        if (isPlace) {
            const auto& place = static_cast<const CKPosition&>(member);
            // Three cases: a positive marking is written, zero is left out, and a negative one is
            // counted here and kept as "initialTokens" in the tool-specific part.
            if (place.m_initialTokens > 0)
                WriteText(QStringLiteral("initialMarking"), QString::number(place.m_initialTokens));
            else if (place.m_initialTokens < 0)
                ++m_negativeMarkings;
            // The largest capacity never limits a run, just as no capacity does.
            if (place.m_capacity < std::numeric_limits<int>::max())
                ++m_capacities;
        } else if (static_cast<const CKTransition&>(member).m_timingKind != 0) {
            ++m_timedTransitions;
        }
        BeginOwn();
        m_xml.writeEmptyElement(QStringLiteral("node"));
        WriteInt("size", member.m_size);
        if (isPlace) {
            const auto& place = static_cast<const CKPosition&>(member);
            // The current tokens can differ from the initial marking once a run has started;
            // without this attribute the importer would set them to the initial marking.
            WriteInt("tokens", place.m_tokens);
            WriteInt("capacity", place.m_capacity);
            WriteInt("counter", place.m_counter);
            // Needed for negatives only. The importer heeds it just where the marking it read is
            // 0, so a marking entered later by another tool wins.
            if (place.m_initialTokens < 0)
                WriteInt("initialTokens", place.m_initialTokens);
        } else {
            const auto& t = static_cast<const CKTransition&>(member);
            WriteInt("timingKind", t.m_timingKind);
            WriteInt("firstParam", t.m_firstParam);
            WriteInt("secondParam", t.m_secondParam);
            WriteInt("remaining", t.m_remaining);
            WriteInt("counter", t.m_counter);
        }
        m_xml.writeEndElement(); // toolspecific
        m_xml.writeEndElement(); // place or transition
    }

    void WriteArc(CKConnector& arc)
    {
        m_xml.writeStartElement(QStringLiteral("arc"));
        m_xml.writeAttribute(QStringLiteral("id"), IdOf(&arc));
        m_xml.writeAttribute(QStringLiteral("source"), IdOf(arc.m_source));
        m_xml.writeAttribute(QStringLiteral("target"), IdOf(arc.m_target));
        if (arc.m_points.size() > 2) {
            m_xml.writeStartElement(QStringLiteral("graphics"));
            // Interior vertices only: with four vertices i takes 1 and 2. The first and last are
            // the arc's ends, which other tools derive from the nodes.
            for (size_t i = 1; i + 1 < arc.m_points.size(); ++i)
                WritePosition("position", arc.m_points[i]);
            m_xml.writeEndElement();
        }
        if (arc.m_weight >= 1)
            WriteText(QStringLiteral("inscription"), QString::number(arc.m_weight));
        else
            ++m_lowWeights;
        // PIPE's arc type, which other P/T tools read too; test arcs have no form in common use.
        if (arc.m_kind == CKConnector::Inhibitor) {
            m_xml.writeEmptyElement(QStringLiteral("type"));
            m_xml.writeAttribute(QStringLiteral("value"), QStringLiteral("inhibitor"));
            ++m_inhibitorArcs;
        } else if (arc.m_kind == CKConnector::Test) {
            ++m_testArcs;
        }
        BeginOwn();
        m_xml.writeEmptyElement(QStringLiteral("arc"));
        // Written for every arc, since a test arc can be told from a normal one only by this
        // number.
        WriteInt("kind", arc.m_kind);
        // A weight of 1 or more is already in the inscription. Leaving it out here means an
        // inscription edited elsewhere is not overruled by an old copy.
        if (arc.m_weight < 1)
            WriteInt("weight", arc.m_weight);
        // A missing attribute reads back as an empty name, so nothing is lost by omitting it.
        if (!arc.m_name.isEmpty()) {
            bool changed = false;
            m_xml.writeAttribute(QStringLiteral("name"), XmlSafe(arc.m_name, changed));
        }
        // The exact vertices, ends included, so that the ends come back where they were.
        m_xml.writeAttribute(QStringLiteral("points"), PointsText(arc.m_points));
        m_xml.writeEndElement(); // toolspecific
        m_xml.writeEndElement(); // arc
    }

    void WriteLabel(const CKLabel& label)
    {
        BeginOwn();
        m_xml.writeEmptyElement(QStringLiteral("label"));
        // The id table is keyed by CKDrawObject pointers, so the owner is cast to that class
        // before the lookup. A label without an owner gets no such attribute.
        if (label.m_owner)
            m_xml.writeAttribute(QStringLiteral("owner"), IdOf(dynamic_cast<const CKDrawObject*>(label.m_owner)));
        // The importer falls back on this number when the label ends up without an owner.
        WriteInt("ownerId", label.m_ownerId);
        WriteInt("index", label.m_index);
        WriteInt("x", label.m_rect.x);
        WriteInt("y", label.m_rect.y);
        WriteInt("width", label.m_rect.width);
        WriteInt("height", label.m_rect.height);
        m_xml.writeAttribute(QStringLiteral("visible"), Bool(label.m_visible));
        m_xml.writeEndElement();
    }

    // Shapes, arcs that are not between a place and a transition, and anything else of our own:
    // the object's record of our file format, which the reader checks like any file.
    void WriteRecord(CKDrawObject* object)
    {
        // A connector gets here only by failing IsPtArc, hence the count of other arcs; everything
        // else that is no place, transition or label counts as a shape.
        ++(object->IsKindOf(RUNTIME_CLASS(CKConnector)) ? m_otherArcs : m_shapes);
        // Each object has an archive to itself, so each record can be decoded without the others.
        CArchive ar(CArchive::store);
        ar.WriteObject(object);
        BeginOwn();
        m_xml.writeEmptyElement(QStringLiteral("object"));
        m_xml.writeAttribute(QStringLiteral("id"), IdOf(object));
        m_xml.writeAttribute(QStringLiteral("class"), QString::fromLatin1(object->GetRuntimeClass()->m_className));
        // The ends are named by file id beside the record, because the importer attaches them
        // through its own table of ids.
        if (auto* arc = dynamic_cast<CKConnector*>(object)) {
            if (arc->m_source)
                m_xml.writeAttribute(QStringLiteral("source"), IdOf(arc->m_source));
            if (arc->m_target)
                m_xml.writeAttribute(QStringLiteral("target"), IdOf(arc->m_target));
        }
        // The record is binary, and Base64 turns it into characters an XML attribute can hold.
        m_xml.writeAttribute(QStringLiteral("data"), QString::fromLatin1(ar.Data().toBase64()));
        m_xml.writeEndElement();
    }

    CTessellorDoc& m_doc;
    // May be null; only Write() uses it, after testing it.
    QStringList* m_warnings;
    QXmlStreamWriter m_xml;
    QHash<const CKDrawObject*, QString> m_ids;
    QSet<QString> m_usedIds;
    // Raised while objects are written and read once at the end of Write().
    int m_lowWeights = 0;
    int m_negativeMarkings = 0;
    int m_unsafeNames = 0;
    // What other tools do not see (HiddenFromOthers).
    int m_inhibitorArcs = 0;
    int m_testArcs = 0;
    // Places whose capacity is below the largest int.
    int m_capacities = 0;
    int m_timedTransitions = 0;
    int m_shapes = 0;
    int m_otherArcs = 0;
};

} // namespace

QByteArray CKPnmlExport::ToBytes(CTessellorDoc& document, QStringList* warnings)
{
    // A fresh Writer for each call gives empty id tables and zero counters. Warnings are appended;
    // lines already in the list stay.
    return Writer(document, warnings).Write();
}
