/*
 * Reads a PNML file as a stream, in one pass, into m_net, holding back every check that needs more
 * than one element at a time except the uniqueness of ids. Read wraps the device in a byte filter,
 * and Parse descends from the root through net and pages to nodes and arcs, each method consuming
 * exactly the element it was called for. Every refusal goes through raiseError on the shared XML
 * reader, which makes the loops end by themselves. What is left out is not an error: it is counted
 * by kind and comes back from Warnings. Results are only meaningful when Read returned true.
 */
#include "interchange/CKPnmlReader.h"

#include "interchange/PnmlNames.h"
#include "model/CKConnector.h"

#include <QIODevice>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

namespace {

// Bounds the report, since kinds are built from names in the file. From the 41st distinct kind on,
// new ones share a single collective entry.
constexpr size_t MaxKinds = 40;
// Kinds that agree in their first 200 characters are counted as one.
constexpr qsizetype MaxKindLength = 200;

QString Quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

// Shows at most a short piece of a value in a message.
QString Excerpt(const QString& text)
{
    // A text of 24 characters is shown whole; one of 25 becomes its first 24 and three dots.
    return Quoted(text.size() > 24 ? text.left(24) + QStringLiteral("...") : text);
}

// Why a net type cannot be imported, in words.
QString DescribeNetType(const QString& type)
{
    // The known types are constants and can be quoted whole; only the unknown type at the end,
    // which is free text from the file, needs to go through Excerpt.
    if (type == Pnml::SymmetricNetType)
        return QStringLiteral("the net is a symmetric net (type %1), a coloured net type; only place/transition "
                              "nets can be imported").arg(Quoted(type));
    if (type == Pnml::HighLevelNetType)
        return QStringLiteral("the net is a high-level Petri net graph (type %1), a coloured net type; only "
                              "place/transition nets can be imported").arg(Quoted(type));
    if (type == Pnml::PtHighLevelType)
        return QStringLiteral("the net is a place/transition net in high-level notation (type %1); only the "
                              "place/transition net type can be imported").arg(Quoted(type));
    if (type.isEmpty())
        return QStringLiteral("the net has no type; only place/transition nets can be imported");
    return QStringLiteral("the net type %1 is not a place/transition net type; only place/transition nets can "
                          "be imported").arg(Excerpt(type));
}

// The comparison is exact, including case. A type accepted here must never need an explanation
// from DescribeNetType, so a type moved between the two has to be changed in both.
bool IsPlaceTransitionType(const QString& type)
{
    return type == Pnml::PtNetType || type == Pnml::CoreModelType || type == Pnml::LegacyPtNetType ||
           type == Pnml::PipePtNetType;
}

// Passes the bytes of a file through unchanged while counting the attributes of each element's
// start tag, and stops delivering when one tag has more than Pnml::MaxAttributes: the XML reader
// would spend time growing with the square of their number on it. The scan follows just enough
// of XML to find start tags: quoted values, comments, CDATA sections, processing instructions
// and the document type declaration are passed over.
class AttributeGuard : public QIODevice {
public:
    // Keeps only a reference: the source must be open for reading already and must outlive the
    // guard.
    explicit AttributeGuard(QIODevice& source) : m_source(source) { open(QIODevice::ReadOnly); }

    // Sequential, so that nobody seeks: the scan carries its state from byte to byte and depends
    // on seeing each byte once and in order.
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return QIODevice::bytesAvailable() + m_source.bytesAvailable(); }
    // A tripped guard counts as ended although the source still has bytes; otherwise the XML
    // reader could take the refusal for data that is yet to come.
    bool atEnd() const override { return QIODevice::bytesAvailable() == 0 && (Tripped() || m_source.atEnd()); }

    bool Tripped() const { return m_tagLine > 0 && m_attributes > Pnml::MaxAttributes; }
    // The one-line refusal once tripped.
    QString Error() const
    {
        return QStringLiteral("line %1: an element has more than %2 attributes").arg(m_tagLine).arg(Pnml::MaxAttributes);
    }

protected:
    // Scans a block before handing it over. When a tag in it goes over the limit the whole block
    // is withheld, so the XML reader never sees the end of that tag. An end or error of the source
    // (n of 0 or -1) skips the loop and is passed on as it is.
    qint64 readData(char* data, qint64 maxSize) override
    {
        if (Tripped())
            return -1;
        const qint64 n = m_source.read(data, maxSize);
        for (qint64 i = 0; i < n; ++i)
            if (!Scan(data[i]))
                return -1;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    // Text is everything between markup, Open the character after '<', Bang the characters after
    // "<!" until it is clear what they start. Tag and Quoted are the inside of a start tag and of
    // a value in it, Until waits for a fixed terminator, and Declaration is the inside of a "<!"
    // construct that is neither comment nor CDATA.
    enum class State { Text, Open, Bang, Tag, Quoted, Until, Declaration };

    // Takes one byte and returns false only when it brings a tag over the limit. All state lives
    // in the members, so a tag or terminator may be split between two blocks.
    bool Scan(char c)
    {
        if (c == '\n')
            ++m_line;
        switch (m_state) {
        case State::Text:
            if (c == ']' && m_inSubset) {
                // The rest of <!DOCTYPE ...> after its internal subset.
                m_inSubset = false;
                // For <!DOCTYPE a [ <!ELEMENT a ANY> ]> the '[' leads from Declaration to Text,
                // the inner declaration runs through Open, Bang and Declaration back to Text, and
                // the ']' returns here to Declaration, where the last '>' ends it all.
                m_state = State::Declaration;
                m_quote = 0;
            } else if (c == '<') {
                m_state = State::Open;
                // A tag may span many lines; the message is to name the one where it begins.
                m_start = m_line;
            }
            break;
        case State::Open:
            if (c == '!') {
                m_state = State::Bang;
                m_pending.clear();
            } else if (c == '?') {
                Await("?>");
            } else if (c == '/') {
                // End tags hold no attributes, so everything up to '>' is passed over.
                Await(">");
            } else {
                // This character is already the first of the element's name and needs no look of
                // its own. The count starts again for each tag.
                m_state = State::Tag;
                m_attributes = 0;
            }
            break;
        case State::Bang: {
            // Collects characters as long as they can still become "--" or "[CDATA[". For
            // <!DOCTYPE the first one, 'D', already fits neither.
            m_pending += c;
            static constexpr std::string_view Comment = "--";
            static constexpr std::string_view Cdata = "[CDATA[";
            if (m_pending == Comment)
                Await("-->");
            else if (m_pending == Cdata)
                Await("]]>");
            else if (!Comment.starts_with(m_pending) && !Cdata.starts_with(m_pending)) {
                m_state = State::Declaration;
                m_quote = 0;
                // The state is set before the call because the character that settled the matter
                // may itself open a quote or end the declaration, and Declaration then changes the
                // state again.
                Declaration(c);
            }
            break;
        }
        case State::Tag:
            if (c == '"' || c == '\'') {
                m_quote = c;
                m_state = State::Quoted;
            } else if (c == '=') {
                // Outside quotes each attribute has exactly one '=', so counting these counts
                // attributes without parsing names. Namespace declarations count too, while an '='
                // inside a value is passed over in the Quoted state.
                if (++m_attributes > Pnml::MaxAttributes) {
                    // This assignment is what makes Tripped true; it is never reset, so the guard
                    // stays closed.
                    m_tagLine = m_start;
                    return false;
                }
            } else if (c == '>') {
                m_state = State::Text;
            }
            break;
        case State::Quoted:
            if (c == m_quote)
                m_state = State::Tag;
            break;
        case State::Until:
            // The terminators end in a character that does not start them, so a mismatch
            // falls back to nothing matched or, on a repeat of the first character, to the
            // longest run of it that still leads to the end.
            if (c == m_until[m_matched])
                ++m_matched;
            else if (c == m_until[0])
                m_matched = std::min(m_matched + 1, m_until.size() - 1);
            else
                m_matched = 0;
            // With "--->" the count goes 1, 2, stays at 2 on the third dash and reaches 3 on '>',
            // so the comment ends where it should.
            if (m_matched == m_until.size())
                m_state = State::Text;
            break;
        case State::Declaration:
            Declaration(c);
            break;
        }
        return true;
    }

    // The terminator is kept as a view, so it must be a string that lives as long as the guard;
    // the callers pass literals.
    void Await(std::string_view terminator)
    {
        m_state = State::Until;
        m_until = terminator;
        m_matched = 0;
    }

    // A markup declaration (<!DOCTYPE ...>, or one inside the document type's internal subset),
    // whose quoted texts may hold '>'. The internal subset in brackets is scanned like the
    // document, since its comments and processing instructions may hold quotes.
    void Declaration(char c)
    {
        if (m_quote) {
            if (c == m_quote)
                m_quote = 0;
        } else if (c == '"' || c == '\'') {
            m_quote = c;
        } else if (c == '[' && !m_inSubset) {
            // Only the first '[' opens the subset. While m_inSubset is set, a bracket inside a
            // nested declaration is ordinary text.
            m_inSubset = true;
            m_state = State::Text;
        } else if (c == '>') {
            // Inside the subset this ends only the nested declaration, and Text goes on with
            // m_inSubset still set.
            m_state = State::Text;
        }
    }

    QIODevice& m_source;
    State m_state = State::Text;
    qint64 m_line = 1;
    qint64 m_start = 1;
    // Line of the tag that went over the limit; 0 until then.
    qint64 m_tagLine = 0;
    int m_attributes = 0;
    // The quote character that ends the current quoted text. In a declaration 0 means outside
    // quotes.
    char m_quote = 0;
    bool m_inSubset = false;
    std::string m_pending;
    std::string_view m_until;
    size_t m_matched = 0;
};

} // namespace

// Returns false with a one-line m_error, in which case m_net may be partly filled and must not be
// used. Nothing collected earlier is cleared here, so one reader object serves one file.
bool CKPnmlReader::Read(QIODevice& device)
{
    AttributeGuard guard(device);
    Parse(guard);
    // The guard is asked first: after it trips, the XML reader sees a file that just stops, and
    // its own error would hide the reason. Both messages must be fetched before the device is
    // taken away, which clears the reader's error and line number.
    if (guard.Tripped())
        m_error = guard.Error();
    else if (m_xml.hasError())
        m_error = QStringLiteral("line %1: %2").arg(m_xml.lineNumber()).arg(m_xml.errorString());
    // The guard ends here; the reader must not keep it (setting a device resets the reader).
    m_xml.setDevice(nullptr);
    if (!m_error.isEmpty())
        return false;
    // The notes are added after parsing and so stand at the end of the warnings, as single lines
    // with totals and not once per net or name.
    if (m_furtherNets > 0)
        Note(QStringLiteral("ignored %1 further net(s) of the file; only the first is imported").arg(m_furtherNets));
    if (m_shortenedNames > 0)
        Note(QStringLiteral("shortened %1 name(s) longer than %2 characters").arg(m_shortenedNames).arg(Pnml::MaxNameLength));
    return true;
}

void CKPnmlReader::Parse(QIODevice& device)
{
    m_xml.setDevice(&device);
    // Element names are compared without their prefix, so <p:place> reads like <place> when p is a
    // declared namespace prefix.
    m_xml.setNamespaceProcessing(true);
    bool sawRoot = false;
    // The loop goes on after ReadPnml has returned, so that a file that breaks off or is malformed
    // after the net is refused as well.
    while (!m_xml.atEnd() && !m_xml.hasError()) {
        switch (m_xml.readNext()) {
        case QXmlStreamReader::DTD:
            // Entities are the way to make a small file expand into a huge one, and external ones
            // would read other files; PNML needs neither.
            if (!m_xml.entityDeclarations().isEmpty())
                m_xml.raiseError(QStringLiteral("the document type declaration declares entities, which are not "
                                                "accepted"));
            break;
        // Predefined entities such as &amp; and character references arrive as ordinary text and
        // are not affected; this token stands for a reference the reader could not resolve.
        case QXmlStreamReader::EntityReference:
            m_xml.raiseError(QStringLiteral("entity references are not accepted"));
            break;
        case QXmlStreamReader::StartElement:
            sawRoot = true;
            if (m_xml.name() != QLatin1String("pnml"))
                m_xml.raiseError(QStringLiteral("the root element is <%1>, not <pnml>").arg(m_xml.name()));
            else
                ReadPnml();
            break;
        default:
            break;
        }
    }
    // Asked only without an earlier error, which would otherwise be replaced by a less useful one.
    if (!m_xml.hasError()) {
        if (!sawRoot)
            m_xml.raiseError(QStringLiteral("the file holds no XML element"));
        else if (!m_haveNet)
            m_xml.raiseError(QStringLiteral("the file holds no net"));
    }
}

QStringList CKPnmlReader::Warnings() const
{
    QStringList lines;
    // A count of 0 marks a finished line from Note, shown as it is. Counted kinds get their
    // number, for example "(1 time)" or "(3 times)".
    for (const auto& [kind, count] : m_dropped)
        lines << (count == 0 ? kind : QStringLiteral("ignored %1 (%2 time%3)").arg(kind).arg(count).arg(count == 1 ? "" : "s"));
    return lines;
}

// The index entry is the line's place in m_dropped, which holds because the list only grows at its
// end.
void CKPnmlReader::Note(const QString& line)
{
    m_droppedIndex.insert(line, m_dropped.size());
    m_dropped.emplace_back(line, 0);
}

// Adds one to the entry of this kind, making it when needed. The list keeps the order of first
// appearance and m_droppedIndex finds an entry without a search.
void CKPnmlReader::Count(const QString& text)
{
    // Element names come from the file: the report stays short whatever the file holds.
    QString kind = text.left(MaxKindLength);
    // A kind already listed goes on being counted when the list is full. With 40 entries a new
    // kind turns into the collective one, which becomes the 41st entry the first time and is found
    // again afterwards.
    if (m_dropped.size() >= MaxKinds && !m_droppedIndex.contains(kind))
        kind = QStringLiteral("further kinds of data");
    const auto it = m_droppedIndex.constFind(kind);
    if (it == m_droppedIndex.constEnd()) {
        m_droppedIndex.insert(kind, m_dropped.size());
        m_dropped.emplace_back(kind, 1);
    } else {
        ++m_dropped[*it].second;
    }
}

// Expects the reader on the start tag of the unwanted element and leaves it on the matching end
// tag, so the caller's loop continues with the next sibling. The caller has to build the text
// first, as names from the reader are views that do not survive further reading.
void CKPnmlReader::Drop(const QString& kind)
{
    Count(kind);
    m_xml.skipCurrentElement();
}

void CKPnmlReader::DropToolData(const QString& owner)
{
    const QString tool = m_xml.attributes().value(QLatin1String("tool")).toString();
    Drop(QStringLiteral("tool-specific data of %1 in %2").arg(Excerpt(tool), owner));
}

bool CKPnmlReader::IsOwnTool() const
{
    return m_xml.attributes().value(QLatin1String("tool")) == Pnml::ToolName;
}

// An empty attribute is treated like a missing one. On failure the empty string is returned and
// the caller may carry on: with the error raised, its loop finds no more elements.
QString CKPnmlReader::RequireAttribute(const QString& name, const QString& owner)
{
    const QString value = m_xml.attributes().value(name).toString();
    if (value.isEmpty())
        m_xml.raiseError(QStringLiteral("%1 has no %2 attribute").arg(owner, name));
    return value;
}

// Pages, nodes, arcs and references share one set of ids, so a place and an arc with the same id
// are refused too. The line is kept so that the message can name the first use.
void CKPnmlReader::RegisterId(const QString& id)
{
    // One look-up: a new id gets the entry 0, which no line number is.
    qint64& line = m_ids[id];
    if (line != 0) {
        m_xml.raiseError(QStringLiteral("duplicate id %1 (first used at line %2)").arg(Excerpt(id)).arg(line));
        return;
    }
    line = m_xml.lineNumber();
}

// Exactly MaxNetObjects are allowed and the next one is refused at once, before the rest of the
// file takes up memory. Reference nodes and our own labels and objects are counted as well.
void CKPnmlReader::CountObject()
{
    if (++m_objects > Pnml::MaxNetObjects)
        m_xml.raiseError(QStringLiteral("the net has more than %1 places, transitions and arcs").arg(Pnml::MaxNetObjects));
}

void CKPnmlReader::ReadPnml()
{
    while (m_xml.readNextStartElement()) {
        if (m_xml.name() != QLatin1String("net")) {
            Drop(QStringLiteral("<%1> in <pnml>").arg(m_xml.name()));
        } else if (m_haveNet) {
            ++m_furtherNets;
            m_xml.skipCurrentElement();
        } else {
            // Marks the net as found before it is read; every later <net> is skipped unread,
            // whatever its type.
            m_haveNet = true;
            ReadNet();
        }
    }
}

void CKPnmlReader::ReadNet()
{
    const QString type = m_xml.attributes().value(QLatin1String("type")).toString();
    // Checked before any child is read, so a coloured net is refused for its type and not for some
    // element that looks wrong in a place/transition net.
    if (!IsPlaceTransitionType(type)) {
        m_xml.raiseError(DescribeNetType(type));
        return;
    }
    while (m_xml.readNextStartElement()) {
        const auto name = m_xml.name();
        if (name == QLatin1String("name")) {
            std::optional<QString> text;
            // No offset is passed: the graphics of a net's name are reported as dropped.
            ReadName(text, nullptr, QStringLiteral("the net"));
            m_net.name = text.value_or(QString());
        } else if (name == QLatin1String("toolspecific")) {
            if (IsOwnTool())
                ReadOwnNetData();
            else
                DropToolData(QStringLiteral("the net"));
        } else {
            // Older files put the objects straight into the net, without a page.
            ReadPageChild(0);
        }
    }
}

void CKPnmlReader::ReadPage(int depth)
{
    // The outermost page has depth 1, since ReadNet passes 0 and ReadPageChild adds one. ReadPage
    // and ReadPageChild call each other, so this limit also bounds the use of the stack.
    if (depth > Pnml::MaxPageDepth) {
        m_xml.raiseError(QStringLiteral("pages are nested deeper than %1 levels").arg(Pnml::MaxPageDepth));
        return;
    }
    RegisterId(RequireAttribute(QStringLiteral("id"), QStringLiteral("a page")));
    while (m_xml.readNextStartElement()) {
        const auto name = m_xml.name();
        if (name == QLatin1String("name"))
            Drop(QStringLiteral("page names (pages are flattened)"));
        else if (name == QLatin1String("graphics"))
            Drop(QStringLiteral("page graphics (pages are flattened)"));
        else
            ReadPageChild(depth);
    }
}

// Handles what may stand both in a page and directly in the net. Everything goes into the same
// lists of m_net, which is how pages are flattened; the depth is only passed on for nested pages.
void CKPnmlReader::ReadPageChild(int depth)
{
    const auto name = m_xml.name();
    if (name == QLatin1String("page"))
        ReadPage(depth + 1);
    else if (name == QLatin1String("place"))
        ReadNode(true);
    else if (name == QLatin1String("transition"))
        ReadNode(false);
    else if (name == QLatin1String("arc"))
        ReadArc();
    else if (name == QLatin1String("referencePlace"))
        ReadReference(true);
    else if (name == QLatin1String("referenceTransition"))
        ReadReference(false);
    else if (name == QLatin1String("toolspecific")) {
        if (IsOwnTool())
            ReadOwnPageData();
        else
            DropToolData(QStringLiteral("pages"));
    } else {
        Drop(QStringLiteral("<%1> in pages").arg(name));
    }
}

void CKPnmlReader::ReadNode(bool isPlace)
{
    const QString kind = isPlace ? QStringLiteral("place") : QStringLiteral("transition");
    const QString kinds = isPlace ? QStringLiteral("places") : QStringLiteral("transitions");
    CKPnmlNet::Node node;
    node.isPlace = isPlace;
    node.line = m_xml.lineNumber();
    // Nodes, arcs and our own page objects draw from one counter, so their order values are
    // comparable across the lists. References take none.
    node.order = m_order++;
    node.id = RequireAttribute(QStringLiteral("id"), QStringLiteral("a %1").arg(kind));
    RegisterId(node.id);
    CountObject();
    const QString owner = QStringLiteral("%1 %2").arg(kind, Excerpt(node.id));
    bool markingSeen = false;
    // Elements may come in any order. An <initialMarking> in a transition fails the isPlace test
    // and ends up among the dropped data.
    while (!m_xml.hasError() && m_xml.readNextStartElement()) {
        const auto name = m_xml.name();
        if (name == QLatin1String("name")) {
            ReadName(node.name, &node.nameOffset, kinds);
        } else if (name == QLatin1String("graphics")) {
            ReadNodeGraphics(node, owner);
        } else if (isPlace && name == QLatin1String("initialMarking")) {
            // A second one would silently replace the first: which one is meant cannot be told.
            if (markingSeen) {
                RefuseRepeated(owner, name.toString());
                break;
            }
            markingSeen = true;
            node.marking = ReadNumberLabel(QStringLiteral("the initial marking of %1").arg(owner), false);
        } else if (name == QLatin1String("toolspecific")) {
            if (IsOwnTool())
                node.own = ReadOwnMemberData(QStringLiteral("node"));
            else
                DropToolData(kinds);
        } else {
            Drop(QStringLiteral("<%1> in %2").arg(name, kinds));
        }
    }
    // A node without a name is named by its id, which is held to the length of names; the id
    // itself stays whole, since arcs and references use it.
    if (!node.name) {
        // Applies only without a name element: one with empty text sets the name to an empty
        // string, and that is kept.
        node.name = node.id.left(Pnml::MaxNameLength);
        if (node.id.size() > Pnml::MaxNameLength)
            ++m_shortenedNames;
    }
    m_net.nodes.push_back(std::move(node));
}

// Source and target are stored as plain ids, since the nodes they name may come later in the file.
// The kind can be stated in several places, so all statements are collected first and settled at
// the end.
void CKPnmlReader::ReadArc()
{
    CKPnmlNet::Arc arc;
    arc.line = m_xml.lineNumber();
    arc.order = m_order++;
    arc.id = RequireAttribute(QStringLiteral("id"), QStringLiteral("an arc"));
    RegisterId(arc.id);
    CountObject();
    const QString owner = QStringLiteral("arc %1").arg(Excerpt(arc.id));
    arc.source = RequireAttribute(QStringLiteral("source"), owner);
    arc.target = RequireAttribute(QStringLiteral("target"), owner);
    // Kinds found in type labels or in other tools' elements, with where they came from.
    std::vector<std::pair<QString, int>> kinds;
    // Some tools put the kind straight on the arc element.
    for (const char* attribute : {"type", "arcType", "arctype"}) {
        const QString text = m_xml.attributes().value(QLatin1String(attribute)).toString();
        if (!text.isEmpty())
            kinds.emplace_back(text.left(Pnml::MaxNumberLength), KindFromText(text));
    }
    bool inscriptionSeen = false;
    while (!m_xml.hasError() && m_xml.readNextStartElement()) {
        const auto name = m_xml.name();
        if (name == QLatin1String("inscription")) {
            if (inscriptionSeen) {
                RefuseRepeated(owner, name.toString());
                break;
            }
            inscriptionSeen = true;
            arc.weight = ReadNumberLabel(QStringLiteral("the inscription of %1").arg(owner), true);
        } else if (name == QLatin1String("graphics")) {
            ReadArcGraphics(arc);
        } else if (name == QLatin1String("type") || name == QLatin1String("arctype")) {
            ReadArcType(kinds);
        } else if (name == QLatin1String("toolspecific")) {
            if (IsOwnTool())
                arc.own = ReadOwnMemberData(QStringLiteral("arc"));
            else
                ReadForeignArcData(kinds);
        } else {
            Drop(QStringLiteral("<%1> in arcs").arg(name));
        }
    }
    // All statements must agree. An arc with type="inhibitor" whose tool data says "test" becomes
    // a normal arc with one warning, and so does one with an unknown type (-1). The break keeps it
    // to one warning per arc. Our own data in arc.own takes no part here.
    if (!kinds.empty()) {
        int kind = kinds.front().second;
        for (const auto& [text, k] : kinds) {
            if (k < 0) {
                Count(QStringLiteral("the arc type %1, not known here: such arcs are imported as normal arcs").arg(Excerpt(text)));
                kind = CKConnector::Normal;
                break;
            }
            if (k != kind) {
                Count(QStringLiteral("arc types that contradict each other: such arcs are imported as normal arcs"));
                kind = CKConnector::Normal;
                break;
            }
        }
        arc.kind = kind;
    }
    m_net.arcs.push_back(std::move(arc));
}

// Returns a CKConnector::Kind, or -1 for a word not known. Case and outer spaces do not matter: "
// InhibitorArc " is an inhibitor. Blank text means a normal arc.
int CKPnmlReader::KindFromText(const QString& text)
{
    const QString t = text.trimmed().toLower();
    if (t.isEmpty() || t == QLatin1String("normal") || t == QLatin1String("regular") ||
        t == QLatin1String("standard") || t == QLatin1String("tapnormal"))
        return CKConnector::Normal;
    if (t == QLatin1String("inhibitor") || t == QLatin1String("inhibitorarc") || t == QLatin1String("inhibitor_arc"))
        return CKConnector::Inhibitor;
    if (t == QLatin1String("read") || t == QLatin1String("test") || t == QLatin1String("readarc") ||
        t == QLatin1String("testarc") || t == QLatin1String("read_arc") || t == QLatin1String("test_arc"))
        return CKConnector::Test;
    return -1;
}

void CKPnmlReader::ReadArcType(std::vector<std::pair<QString, int>>& kinds)
{
    // Written either as <type value="inhibitor"/> or as <arctype><text>inhibitor</text></arctype>.
    QString text = m_xml.attributes().value(QLatin1String("value")).toString();
    // The value attribute wins and the children are then skipped. Both branches leave the reader
    // on the element's end tag.
    if (!text.isEmpty()) {
        m_xml.skipCurrentElement();
    } else {
        while (!m_xml.hasError() && m_xml.readNextStartElement()) {
            if (m_xml.name() == QLatin1String("text") || m_xml.name() == QLatin1String("value"))
                text = ReadText(Pnml::MaxNumberLength);
            else
                Drop(QStringLiteral("<%1> in arc types").arg(m_xml.name()));
        }
    }
    // Also recorded when no text was found, which then counts as a statement for a normal arc.
    kinds.emplace_back(text.left(Pnml::MaxNumberLength), KindFromText(text));
}

// Searches another tool's element at every depth for something that names an arc kind. It must
// read up to the element's own end tag, as skipCurrentElement would, even after a kind was found.
void CKPnmlReader::ReadForeignArcData(std::vector<std::pair<QString, int>>& kinds)
{
    const QString tool = m_xml.attributes().value(QLatin1String("tool")).toString();
    bool recognised = false;
    // Starts at 1 for the <toolspecific> tag already read; its end tag brings the count to 0 and
    // ends the loop.
    int depth = 1;
    bool collecting = false;
    QString text;
    while (depth > 0 && !m_xml.atEnd() && !m_xml.hasError()) {
        switch (m_xml.readNext()) {
        case QXmlStreamReader::StartElement: {
            ++depth;
            const QString name = m_xml.name().toString().toLower();
            if (name == QLatin1String("type") || name == QLatin1String("arctype") || name == QLatin1String("arckind") ||
                name == QLatin1String("kind")) {
                const QString value = m_xml.attributes().value(QLatin1String("value")).toString();
                if (!value.isEmpty()) {
                    kinds.emplace_back(value.left(Pnml::MaxNumberLength), KindFromText(value));
                    recognised = true;
                } else {
                    collecting = true;
                    text.clear();
                }
            }
            break;
        }
        case QXmlStreamReader::Characters:
            if (collecting && text.size() < Pnml::MaxNumberLength)
                text += m_xml.text().left(Pnml::MaxNumberLength);
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            // The first end tag closes the collection, whichever element it belongs to. In
            // <type><text>inhibitor</text></type> collecting starts at <type>, goes on through
            // <text> and ends at </text>; the later </type> then finds nothing to do. Indentation
            // picked up on the way is trimmed in KindFromText.
            if (collecting) {
                collecting = false;
                if (!text.trimmed().isEmpty()) {
                    kinds.emplace_back(text.left(Pnml::MaxNumberLength), KindFromText(text));
                    recognised = true;
                }
            }
            break;
        default:
            break;
        }
    }
    // Data that named a kind is not reported as dropped, even if the kind is unknown, because
    // ReadArc gives that its own warning.
    if (!recognised)
        Count(QStringLiteral("tool-specific data of %1 in arcs").arg(Excerpt(tool)));
}

void CKPnmlReader::RefuseRepeated(const QString& owner, const QString& element)
{
    m_xml.raiseError(QStringLiteral("%1 has more than one <%2>").arg(owner, element));
}

// Only records the link. The id is registered like that of a node, so arcs can be told from their
// target ids which reference they meet.
void CKPnmlReader::ReadReference(bool isPlace)
{
    CKPnmlNet::Reference ref;
    ref.isPlace = isPlace;
    ref.line = m_xml.lineNumber();
    const QString kind = isPlace ? QStringLiteral("reference place") : QStringLiteral("reference transition");
    ref.id = RequireAttribute(QStringLiteral("id"), QStringLiteral("a %1").arg(kind));
    RegisterId(ref.id);
    CountObject();
    ref.ref = RequireAttribute(QStringLiteral("ref"), QStringLiteral("%1 %2").arg(kind, Excerpt(ref.id)));
    while (!m_xml.hasError() && m_xml.readNextStartElement())
        Drop(QStringLiteral("<%1> in %2s (merged into the node they refer to)").arg(m_xml.name(), kind));
    m_net.references.push_back(std::move(ref));
}

// Reads the net's name or that of a node. The name is set even when no text was found, which lets
// the caller tell an empty name from a missing element. If there are several texts, the last one
// counts.
void CKPnmlReader::ReadName(std::optional<QString>& name, std::optional<QPointF>* offset, const QString& owner)
{
    QString text;
    while (!m_xml.hasError() && m_xml.readNextStartElement()) {
        const auto element = m_xml.name();
        if (element == QLatin1String("text") || element == QLatin1String("value")) {
            bool cut = false;
            text = ReadText(Pnml::MaxNameLength, &cut);
            if (cut)
                ++m_shortenedNames;
        } else if (element == QLatin1String("graphics") && offset) {
            while (!m_xml.hasError() && m_xml.readNextStartElement()) {
                if (m_xml.name() == QLatin1String("offset"))
                    *offset = ReadPoint(QStringLiteral("the name offset in %1").arg(owner), true);
                else
                    Drop(QStringLiteral("<%1> in name graphics").arg(m_xml.name()));
            }
        } else {
            Drop(QStringLiteral("<%1> in names of %2").arg(element, owner));
        }
    }
    name = text;
}

void CKPnmlReader::ReadNodeGraphics(CKPnmlNet::Node& node, const QString& owner)
{
    const QString kinds = node.isPlace ? QStringLiteral("places") : QStringLiteral("transitions");
    while (!m_xml.hasError() && m_xml.readNextStartElement()) {
        if (m_xml.name() == QLatin1String("position"))
            node.position = ReadPoint(QStringLiteral("the position of %1").arg(owner));
        else
            Drop(QStringLiteral("<%1> in graphics of %2").arg(m_xml.name(), kinds));
    }
}

// Each position is one bend, kept in file order. In a node's graphics, by contrast, a later
// position replaces an earlier one.
void CKPnmlReader::ReadArcGraphics(CKPnmlNet::Arc& arc)
{
    while (!m_xml.hasError() && m_xml.readNextStartElement()) {
        if (m_xml.name() == QLatin1String("position"))
            arc.bends.push_back(ReadPoint(QStringLiteral("a bend point of arc %1").arg(Excerpt(arc.id))));
        else
            Drop(QStringLiteral("<%1> in graphics of arcs").arg(m_xml.name()));
    }
}

// Raises an error for a coordinate that is missing, not a number or out of range, and returns 0 in
// its place; that value is never used, as the error makes Read fail.
QPointF CKPnmlReader::ReadPoint(const QString& what, bool offset)
{
    // A position rounds into the int range, both ends included; an offset is the difference of
    // two positions and may reach as far as the distance between the ends of that range.
    const double low = double(std::numeric_limits<int>::min());
    const double high = double(std::numeric_limits<int>::max());
    // Between positions at -2147483648 and 2147483647 the difference is 4294967295, which is thus
    // the largest offset allowed either way. Doubles hold all these values exactly.
    const double lowest = offset ? low - high : low;
    const double highest = offset ? high - low : high;
    const QXmlStreamAttributes attributes = m_xml.attributes();
    double values[2] = {0.0, 0.0};
    const char* names[2] = {"x", "y"};
    for (int i = 0; i < 2; ++i) {
        const QString text = attributes.value(QLatin1String(names[i])).toString();
        bool ok = false;
        const double v = text.trimmed().toDouble(&ok);
        if (text.isEmpty()) {
            m_xml.raiseError(QStringLiteral("%1 has no %2 coordinate").arg(what, QLatin1String(names[i])));
        } else if (!ok || !std::isfinite(v)) {
            m_xml.raiseError(QStringLiteral("%1 has the %2 coordinate %3, which is not a number")
                                 .arg(what, QLatin1String(names[i]), Excerpt(text)));
        } else if (std::round(v) < lowest || std::round(v) > highest) {
            m_xml.raiseError(QStringLiteral("%1 has the %2 coordinate %3, beyond the %4")
                                 .arg(what, QLatin1String(names[i]), Excerpt(text),
                                      offset ? QStringLiteral("reach of the int range") : QStringLiteral("int range")));
        } else {
            values[i] = v;
        }
    }
    m_xml.skipCurrentElement();
    return {values[0], values[1]};
}

// Reads the number of a marking or an inscription; positive additionally refuses 0, for arc
// weights. The checks run from form to range, so that each bad text gets the message that fits it
// best.
int CKPnmlReader::ReadNumberLabel(const QString& what, bool positive)
{
    std::optional<QString> text;
    while (!m_xml.hasError() && m_xml.readNextStartElement()) {
        const auto name = m_xml.name();
        if (name == QLatin1String("text") || name == QLatin1String("value"))
            text = ReadText(Pnml::MaxNumberLength + 1);
        else if (name == QLatin1String("graphics"))
            Drop(QStringLiteral("label graphics of markings and inscriptions"));
        else if (name == QLatin1String("toolspecific"))
            DropToolData(QStringLiteral("markings and inscriptions"));
        else
            Drop(QStringLiteral("<%1> in markings and inscriptions").arg(name));
    }
    // Without this a syntax error inside the label would be reported as a missing text.
    if (m_xml.hasError())
        return 0;
    if (!text) {
        m_xml.raiseError(QStringLiteral("%1 has no text").arg(what));
        return 0;
    }
    const QString t = text->trimmed();
    bool digits = !t.isEmpty();
    // Skips one sign and then demands ASCII digits, as isDigit alone also accepts the digits of
    // other scripts.
    for (qsizetype i = (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) ? 1 : 0; i < t.size(); ++i)
        digits = digits && t[i].isDigit() && t[i].unicode() < 128;
    // A lone sign passes the loop above, which has nothing left to look at.
    if (t.size() == 1 && !t[0].isDigit())
        digits = false;
    if (!digits) {
        m_xml.raiseError(QStringLiteral("%1 is %2, not an integer").arg(what, Excerpt(t)));
        return 0;
    }
    bool ok = false;
    // Up to 18 characters fit into 64 bits whatever the digits. Longer texts are not converted and
    // leave ok false.
    const qlonglong value = t.size() <= 18 ? t.toLongLong(&ok) : 0;
    // Comes before the range check, so a long negative number is called negative and not too
    // large. "-0" converts to 0 and is accepted.
    if (t.startsWith(QLatin1Char('-')) && (!ok || value != 0)) {
        m_xml.raiseError(QStringLiteral("%1 is %2, a negative number").arg(what, Excerpt(t)));
        return 0;
    }
    if (!ok || value > std::numeric_limits<int>::max()) {
        m_xml.raiseError(QStringLiteral("%1 is %2, beyond the int range").arg(what, Excerpt(t)));
        return 0;
    }
    if (positive && value == 0) {
        m_xml.raiseError(QStringLiteral("%1 is 0; an arc's weight must be positive").arg(what));
        return 0;
    }
    return int(value);
}

// Returns the element's own text, cut to limit, and reads up to its end tag. Text inside child
// elements is left out: <text>a<b>c</b>d</text> gives "ad". The flag is only ever set to true, so
// the caller must start it at false.
QString CKPnmlReader::ReadText(int limit, bool* cut)
{
    QString text;
    int depth = 1;
    while (depth > 0 && !m_xml.atEnd() && !m_xml.hasError()) {
        switch (m_xml.readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::Characters:
            if (depth == 1) {
                const auto piece = m_xml.text();
                // The text can arrive in several pieces, for instance around a comment. With a
                // limit of 5, "abc" leaves room for 2, so "def" adds "de" and sets the flag.
                // Reading goes on after that without storing more.
                const qsizetype room = limit - text.size();
                if (piece.size() > room && cut)
                    *cut = true;
                if (room > 0)
                    text += piece.left(room);
            }
            break;
        case QXmlStreamReader::EntityReference:
            m_xml.raiseError(QStringLiteral("entity references are not accepted"));
            break;
        default:
            break;
        }
    }
    return text;
}

// Gives no value when the named element is absent, and an empty set when it is there without
// attributes. Of several such elements the last one counts.
std::optional<CKPnmlAttributes> CKPnmlReader::ReadOwnMemberData(const QString& element)
{
    std::optional<CKPnmlAttributes> result;
    while (!m_xml.hasError() && m_xml.readNextStartElement()) {
        if (m_xml.name() == element) {
            CKPnmlAttributes attributes;
            for (const QXmlStreamAttribute& a : m_xml.attributes())
                attributes.insert(a.name().toString(), a.value().left(Pnml::MaxRecordLength).toString());
            result = std::move(attributes);
            m_xml.skipCurrentElement();
        } else {
            Drop(QStringLiteral("<%1> in our own tool-specific data").arg(m_xml.name()));
        }
    }
    return result;
}

void CKPnmlReader::ReadOwnNetData()
{
    while (!m_xml.hasError() && m_xml.readNextStartElement()) {
        const auto name = m_xml.name();
        // Points at the member to fill and stays null for an element not known here. As the
        // assignment replaces the whole set, a repeated element does not mix its attributes with
        // the earlier ones.
        std::optional<CKPnmlAttributes>* target = nullptr;
        if (name == QLatin1String("document"))
            target = &m_net.ownDocument;
        else if (name == QLatin1String("simulation"))
            target = &m_net.ownSimulation;
        if (!target) {
            Drop(QStringLiteral("<%1> in our own tool-specific data").arg(name));
            continue;
        }
        CKPnmlAttributes attributes;
        for (const QXmlStreamAttribute& a : m_xml.attributes())
            attributes.insert(a.name().toString(), a.value().toString());
        *target = std::move(attributes);
        m_xml.skipCurrentElement();
    }
}

void CKPnmlReader::ReadOwnPageData()
{
    while (!m_xml.hasError() && m_xml.readNextStartElement()) {
        const auto name = m_xml.name();
        if (name != QLatin1String("label") && name != QLatin1String("object")) {
            Drop(QStringLiteral("<%1> in our own tool-specific data").arg(name));
            continue;
        }
        // Counted like places and arcs, so that the limit also covers a file made up of labels.
        CountObject();
        CKPnmlNet::OwnObject object;
        object.element = name.toString();
        object.line = m_xml.lineNumber();
        object.order = m_order++;
        // Attributes belong to the current start tag and must be copied before the skip moves the
        // reader on. Their values are stored as text and not interpreted here.
        for (const QXmlStreamAttribute& a : m_xml.attributes())
            object.attributes.insert(a.name().toString(), a.value().left(Pnml::MaxRecordLength).toString());
        m_net.ownObjects.push_back(std::move(object));
        m_xml.skipCurrentElement();
    }
}
