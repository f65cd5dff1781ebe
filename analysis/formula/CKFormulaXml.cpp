/*
 * Reads and writes sets of named formulas as XML, turning place and transition names into indices
 * through CKFormulaNames and back again. Reading passes the raw bytes through ScanMarkup and only
 * then to Reader, a recursive descent in which ReadFormula picks the function for the current
 * element while Next and ReadText move the parser on. Writer walks the formula tree the other way
 * and rewrites the comparisons, as the one comparison element is integer-le. Both sides count
 * element levels against CKFormula::MaxDepth because both recurse once a level. Both stop at the
 * first failure, after which the public functions empty the result.
 */
#include "analysis/formula/CKFormulaXml.h"

#include "analysis/formula/CKFormulaNames.h"

#include <QFile>
#include <QSet>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <optional>
#include <string_view>
#include <utility>

namespace {

// Element names of the property language.
namespace Tag {
// Reader and Writer share these, so a changed name alters what is accepted and what is written
// alike. They are local names without a prefix; the namespace is checked apart from them, in
// Reader::Is.
constexpr QLatin1StringView PropertySet("property-set");
constexpr QLatin1StringView Property("property");
constexpr QLatin1StringView Id("id");
constexpr QLatin1StringView Description("description");
constexpr QLatin1StringView Formula("formula");
constexpr QLatin1StringView AllPaths("all-paths");
constexpr QLatin1StringView ExistsPath("exists-path");
constexpr QLatin1StringView Globally("globally");
constexpr QLatin1StringView Finally("finally");
constexpr QLatin1StringView Next("next");
constexpr QLatin1StringView Until("until");
constexpr QLatin1StringView Before("before");
constexpr QLatin1StringView Reach("reach");
constexpr QLatin1StringView Negation("negation");
constexpr QLatin1StringView Conjunction("conjunction");
constexpr QLatin1StringView Disjunction("disjunction");
constexpr QLatin1StringView IntegerLe("integer-le");
constexpr QLatin1StringView IntegerConstant("integer-constant");
constexpr QLatin1StringView TokensCount("tokens-count");
constexpr QLatin1StringView IsFireable("is-fireable");
constexpr QLatin1StringView PlaceBound("place-bound");
constexpr QLatin1StringView Place("place");
constexpr QLatin1StringView Transition("transition");
constexpr QLatin1StringView Deadlock("deadlock");
constexpr QLatin1StringView True("true");
constexpr QLatin1StringView False("false");
} // namespace Tag

using Op = CKFormula::Op;

// The operators with one operand, by element.
constexpr std::pair<QLatin1StringView, Op> UnaryTags[] = {
    {Tag::Negation, Op::Not},      {Tag::AllPaths, Op::All},    {Tag::ExistsPath, Op::Exists},
    {Tag::Globally, Op::Globally}, {Tag::Finally, Op::Finally}, {Tag::Next, Op::Next},
};

// A name or value from the file, shortened for a message.
QString Excerpt(QStringView text)
{
    // A text of 61 characters is shown as its first 60 and three dots, one of exactly 60 in full,
    // so a huge name cannot swell the message.
    constexpr qsizetype Longest = 60;
    const QString shown =
        text.size() > Longest ? text.left(Longest).toString() + QStringLiteral("...") : text.toString();
    return QLatin1Char('\'') + shown + QLatin1Char('\'');
}

// Line and column of a byte offset, both from 1.
std::pair<qint64, qint64> Position(const QByteArray& bytes, qsizetype offset)
{
    qint64 line = 1;
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < offset; ++i)
        if (bytes[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    return {line, offset - lineStart + 1};
}

// Looks at the markup before the XML reader does, for what it should never be given: a start
// tag with very many attributes (the reader checks them for duplicates pairwise) and any
// declaration such as <!DOCTYPE (entities are declared there). Comments, CDATA sections and
// processing instructions are passed over so that their text cannot pose as markup. An empty
// string when the markup is fine; else the one-line refusal.
QString ScanMarkup(const QByteArray& bytes)
{
    const std::string_view text(bytes.constData(), size_t(bytes.size()));
    const auto refuse = [&](size_t offset, const QString& message) {
        const auto [line, column] = Position(bytes, qsizetype(offset));
        return QStringLiteral("line %1, column %2: %3").arg(line).arg(column).arg(message);
    };
    size_t i = 0;
    // Each pass deals with one '<' and leaves i where the next search may begin: past the closing
    // marker of a comment, CDATA section or processing instruction, or on the character that ended
    // a tag. Text between tags is jumped over by the search, so an '=' there is not counted.
    while ((i = text.find('<', i)) != std::string_view::npos) {
        const std::string_view rest = text.substr(i);
        std::string_view end;
        if (rest.starts_with("<!--"))
            end = "-->";
        else if (rest.starts_with("<![CDATA["))
            end = "]]>";
        else if (rest.starts_with("<?"))
            end = "?>";
        else if (rest.starts_with("<!"))
            return refuse(i, QStringLiteral("document type and entity declarations are not accepted"));
        if (!end.empty()) {
            const size_t close = text.find(end, i + 2);
            if (close == std::string_view::npos)
                return QString(); // unterminated: the XML reader reports it
            i = close + end.size();
            continue;
        }
        // A start or end tag: count the '=' outside quoted values up to its '>'.
        const size_t tag = i;
        // An attribute has one '=' outside its quoted value, so counting those counts attributes
        // without parsing any names. A tag with x="1=2" y="3" counts 2.
        int attributes = 0;
        char quote = 0;
        for (++i; i < text.size(); ++i) {
            const char c = text[i];
            // Inside a value only the quote character that opened it can close it, so a '>' or the
            // other kind of quote does not end the tag.
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '=') {
                // Exactly MaxAttributes pass and the next one is refused. The position given is
                // that of the tag's '<', not of the attribute that went over.
                if (++attributes > CKFormulaXml::MaxAttributes)
                    return refuse(tag, QStringLiteral("an element has more than %1 attributes")
                                           .arg(CKFormulaXml::MaxAttributes));
            } else if (c == '>' || c == '<') {
                // A '<' here means the tag was not closed. The loop stops on it without stepping
                // over it, so the outer search takes it up as the start of the next markup.
                break;
            }
        }
    }
    return QString();
}

// Reads one document into properties. Every failure goes through Fail, which stops the XML
// reader; the functions then return false or nothing up to Read.
class Reader {
public:
    // The names table is kept by reference and has to outlive the reader.
    Reader(const QByteArray& xml, const CKFormulaNames& names) : m_xml(xml), m_names(names)
    {
        // Is compares the namespace and the local name without its prefix, and both depend on
        // namespace processing.
        m_xml.setNamespaceProcessing(true);
    }

    bool Read(std::vector<CKProperty>& properties);
    QString Error() const;

private:
    // The next start or end element, or text that is not blank; comments and processing
    // instructions are passed over. Invalid at an error, EndDocument at the end.
    QXmlStreamReader::TokenType Next();
    bool Fail(const QString& message);
    bool FailAt(qint64 line, qint64 column, const QString& message);
    // Whether the current element is `tag` of the property language.
    bool Is(QLatin1StringView tag) const;
    QString Where() const { return QStringLiteral("<%1>").arg(m_xml.name()); }
    // Reads to the end of the current element, giving its child elements to `child` (which
    // reads each whole) and refusing text.
    template <class Child> bool ReadChildren(QLatin1StringView owner, Child child);
    // Fails with the text, in which {owner} stands for <owner>, {found} for the current element
    // and {count} for the count. Out of line: ReadFormula and the functions it calls recurse
    // once a level, and messages built in them would take room in every frame.
    [[gnu::noinline]] bool FailAbout(const char* text, QLatin1StringView owner = {}, qsizetype count = 0);
    // Reads to the end of the current element, passing over whatever it holds.
    bool Skip();

    bool ReadPropertySet(std::vector<CKProperty>& properties);
    bool ReadProperty(CKProperty& property);
    // The text of the current element, which must hold no elements.
    std::optional<QString> ReadText();
    // The formula of the current element, one of the operators.
    std::optional<CKFormula> ReadFormula();
    std::optional<CKFormula> ReadUnary(Op op, QLatin1StringView tag);
    // The functions marked noinline below hold vectors and optionals of their own. Inlined, these
    // would take stack in the recursive frames at every level, even for a plain chain of
    // one-operand operators.
    [[gnu::noinline]] std::optional<CKFormula> ReadJunction(Op op, QLatin1StringView tag);
    [[gnu::noinline]] std::optional<CKFormula> ReadNamed(bool fireable);
    [[gnu::noinline]] std::optional<CKFormula> ReadAtom(QLatin1StringView tag);
    // The formulas that are the children of the current element, an `owner`.
    bool ReadOperands(QLatin1StringView owner, std::vector<CKFormula>& operands);
    // The one formula that is the child of the current element.
    std::optional<CKFormula> ReadOperand(QLatin1StringView owner);
    [[gnu::noinline]] std::optional<CKFormula> ReadUntil();
    [[gnu::noinline]] std::optional<CKFormula> ReadComparison();
    std::optional<CKIntExpr> ReadIntExpr();
    // The place (or transition) children of the current element, as indices.
    bool ReadNames(QLatin1StringView tag, QLatin1StringView owner, std::vector<int>& indices);
    bool Resolve(QLatin1StringView tag, const QString& name, qint64 line, qint64 column,
                 std::vector<int>& indices);

    QXmlStreamReader m_xml;
    const CKFormulaNames& m_names;
    // Elements open at the moment. Next raises it at a start tag and lowers it at an end tag;
    // ReadText, which bypasses Next, lowers it itself. Skip relies on the count being exact.
    int m_depth = 0;
    // Operators met so far in the whole document; it is not reset between properties.
    int m_operators = 0;
    // Position of a failure raised by FailAt. Lines count from 1, so 0 means that there has been
    // none.
    qint64 m_failLine = 0;
    qint64 m_failColumn = 0;
};

// Walks the top level, where a single property-set is the only element accepted. After a failure
// the vector may still hold the properties read before it; CKFormulaXml::Read clears them.
bool Reader::Read(std::vector<CKProperty>& properties)
{
    bool sawRoot = false;
    for (auto token = Next(); token != QXmlStreamReader::EndDocument && token != QXmlStreamReader::Invalid;
         token = Next()) {
        if (token != QXmlStreamReader::StartElement)
            continue;
        // The name matches but Is does not, so the element is in a foreign namespace. It gets its
        // own message, since the general one below would say that property-set was expected and
        // property-set was found.
        if (!sawRoot && m_xml.name() == Tag::PropertySet && !Is(Tag::PropertySet))
            return Fail(
                QStringLiteral("<property-set> is not in the namespace %1").arg(CKFormulaXml::Namespace));
        if (sawRoot || !Is(Tag::PropertySet))
            return Fail(QStringLiteral("expected <property-set>, found %1").arg(Where()));
        sawRoot = true;
        if (!ReadPropertySet(properties))
            return false;
    }
    // The loop also ends on Invalid, when the message is already set. Only a document that came to
    // its end without an error is judged by whether it had a root.
    if (m_xml.hasError())
        return false;
    return sawRoot || Fail(QStringLiteral("the file holds no <property-set>"));
}

QString Reader::Error() const
{
    // The saved position can lie before the reader's current one, as when a name is read to its
    // end before the lookup fails. Without a saved position the XML reader found the error itself
    // and its own position is used. The message comes from errorString() in both cases, because
    // FailAt raises it there.
    const bool own = m_failLine > 0;
    // The reader counts columns from 0.
    return QStringLiteral("line %1, column %2: %3")
        .arg(own ? m_failLine : m_xml.lineNumber())
        .arg((own ? m_failColumn : m_xml.columnNumber()) + 1)
        .arg(m_xml.errorString());
}

QXmlStreamReader::TokenType Reader::Next()
{
    while (true) {
        switch (m_xml.readNext()) {
        case QXmlStreamReader::Invalid:
            return QXmlStreamReader::Invalid;
        // Backs up ScanMarkup by looking at the parsed token instead of the raw bytes.
        case QXmlStreamReader::DTD:
            Fail(QStringLiteral("document type and entity declarations are not accepted"));
            return QXmlStreamReader::Invalid;
        // The predefined entities, such as the one for an ampersand, arrive as Characters and are
        // not affected.
        case QXmlStreamReader::EntityReference:
            Fail(QStringLiteral("entity references are not accepted"));
            return QXmlStreamReader::Invalid;
        // The wrapping elements count too: property-set is level 1, property 2 and formula 3, so
        // the outermost operator of a formula sits at level 4.
        case QXmlStreamReader::StartElement:
            // Refused before anything is built for it: the readers recurse once a level.
            if (++m_depth > CKFormula::MaxDepth) {
                Fail(QStringLiteral("elements nest deeper than %1 levels").arg(CKFormula::MaxDepth));
                return QXmlStreamReader::Invalid;
            }
            return QXmlStreamReader::StartElement;
        case QXmlStreamReader::EndElement:
            --m_depth;
            return QXmlStreamReader::EndElement;
        case QXmlStreamReader::Characters:
            // Blank text between elements is indentation. Where blanks matter, in names and ids,
            // ReadText calls readNext() directly and keeps them.
            if (m_xml.isWhitespace())
                break;
            return QXmlStreamReader::Characters;
        case QXmlStreamReader::EndDocument:
            return QXmlStreamReader::EndDocument;
        default:
            break; // the start of the document, comments, processing instructions
        }
    }
}

bool Reader::Fail(const QString& message)
{
    return FailAt(m_xml.lineNumber(), m_xml.columnNumber(), message);
}

// Keeps the first failure: once the reader has an error, later calls change neither message nor
// position. Raising the error also makes further reads return Invalid, which ends the loops above.
// The result is false in both cases, so callers can return the call itself.
bool Reader::FailAt(qint64 line, qint64 column, const QString& message)
{
    if (!m_xml.hasError()) {
        m_failLine = line;
        m_failColumn = column;
        m_xml.raiseError(message);
    }
    return false;
}

bool Reader::Is(QLatin1StringView tag) const
{
    // An element in no namespace at all is accepted like one in the language's own; any other
    // namespace makes the element unknown, whatever its name.
    const QStringView space = m_xml.namespaceUri();
    return m_xml.name() == tag && (space.isEmpty() || space == QLatin1StringView(CKFormulaXml::Namespace));
}

// Call it with the reader on the owner's start tag; on success it leaves the reader on the owner's
// end tag. The child function is called on a child's start tag and must read through the matching
// end tag. If it stopped short, the child's end tag would be taken for the owner's and the levels
// would go out of step.
template <class Child> bool Reader::ReadChildren(QLatin1StringView owner, Child child)
{
    while (true) {
        switch (Next()) {
        case QXmlStreamReader::StartElement:
            if (!child())
                return false;
            break;
        case QXmlStreamReader::EndElement:
            return true;
        case QXmlStreamReader::Characters:
            return FailAbout("unexpected text in {owner}", owner);
        default:
            return false; // the reader's error, or the end of a document it found cut short
        }
    }
}

bool Reader::FailAbout(const char* text, QLatin1StringView owner, qsizetype count)
{
    QString message = QLatin1String(text);
    message.replace(QLatin1String("{owner}"), QLatin1Char('<') + owner + QLatin1Char('>'));
    message.replace(QLatin1String("{found}"), Where());
    message.replace(QLatin1String("{count}"), QString::number(count));
    return Fail(message);
}

bool Reader::Skip()
{
    // The current element is already counted here. Started at level 3, a nested element goes to 4
    // and back to 3, which is not below 3, so reading goes on; the element's own end tag gives 2
    // and finishes. Next still applies the depth limit to what is skipped.
    const int depth = m_depth;
    while (true) {
        switch (Next()) {
        case QXmlStreamReader::EndElement:
            if (m_depth < depth)
                return true;
            break;
        case QXmlStreamReader::Invalid:
        case QXmlStreamReader::EndDocument:
            return false;
        default:
            break;
        }
    }
}

bool Reader::ReadPropertySet(std::vector<CKProperty>& properties)
{
    // Ids are compared as ReadProperty stores them, trimmed, so "p1" and " p1 " in one set count
    // as the same id.
    QSet<QString> ids;
    return ReadChildren(Tag::PropertySet, [&] {
        if (!Is(Tag::Property))
            return Fail(QStringLiteral("expected <property>, found %1").arg(Where()));
        CKProperty property;
        if (!ReadProperty(property))
            return false;
        const QString id = QString::fromStdString(property.id);
        if (ids.contains(id))
            return Fail(QStringLiteral("a second property with the id %1").arg(Excerpt(id)));
        ids.insert(id);
        properties.push_back(std::move(property));
        return true;
    });
}

// Takes the children in any order. One that is neither an id nor a formula by Is, which includes a
// formula element from a foreign namespace, is skipped with all it holds.
bool Reader::ReadProperty(CKProperty& property)
{
    std::optional<QString> id;
    std::optional<CKFormula> formula;
    const bool read = ReadChildren(Tag::Property, [&] {
        if (Is(Tag::Id)) {
            if (id)
                return Fail(QStringLiteral("a property has a second <id>"));
            id = ReadText();
            return id.has_value();
        }
        if (Is(Tag::Formula)) {
            if (formula)
                return Fail(QStringLiteral("a property has a second <formula>"));
            // ReadOperand makes sure that the formula element holds exactly one operator.
            formula = ReadOperand(Tag::Formula);
            return formula.has_value();
        }
        // A description, or whatever else a property may carry about itself.
        return Skip();
    });
    if (!read)
        return false;
    // Can be judged only now, since the id may come after the formula. An id of nothing but blanks
    // counts as missing.
    if (!id || id->trimmed().isEmpty())
        return Fail(QStringLiteral("a property has no <id>"));
    if (!formula)
        return Fail(QStringLiteral("the property %1 has no <formula>").arg(Excerpt(*id)));
    property.id = id->trimmed().toStdString();
    property.formula = std::move(*formula);
    return true;
}

std::optional<QString> Reader::ReadText()
{
    // Taken before reading on, because at a nested start tag Where() would name the nested element
    // and not the one that takes text only.
    const QString owner = Where();
    QString text;
    while (true) {
        switch (m_xml.readNext()) {
        case QXmlStreamReader::Characters:
            // The text may arrive in pieces, for instance on both sides of a comment, and the
            // pieces are joined: "ab", a comment and "cd" give "abcd". Blanks are kept; trimming
            // is left to the callers.
            text += m_xml.text();
            break;
        case QXmlStreamReader::EndElement:
            // Next counted this element at its start tag but does not see the end tag, so the
            // level is given back here. Without this every id, name and constant would leave the
            // count one too high, until the depth limit refused a shallow file.
            --m_depth;
            return text;
        case QXmlStreamReader::Comment:
        case QXmlStreamReader::ProcessingInstruction:
            break;
        case QXmlStreamReader::StartElement:
            Fail(QStringLiteral("%1 holds an element; it takes text only").arg(owner));
            return std::nullopt;
        case QXmlStreamReader::EntityReference:
            Fail(QStringLiteral("entity references are not accepted"));
            return std::nullopt;
        default:
            return std::nullopt; // the reader's error
        }
    }
}

std::optional<CKFormula> Reader::ReadFormula()
{
    // One budget for the whole document, spent before anything is built for the element. A
    // constant such as true costs one, like a conjunction; integer-constant, tokens-count, place
    // and transition do not come through here and cost nothing.
    if (++m_operators > CKFormulaXml::MaxOperators) {
        FailAbout("the file holds more than {count} operators", {}, CKFormulaXml::MaxOperators);
        return std::nullopt;
    }
    // Writer::Formula goes through the same table, so an operator added there is both read and
    // written.
    for (const auto& [tag, op] : UnaryTags)
        if (Is(tag))
            return ReadUnary(op, tag);
    if (Is(Tag::Conjunction))
        return ReadJunction(Op::And, Tag::Conjunction);
    if (Is(Tag::Disjunction))
        return ReadJunction(Op::Or, Tag::Disjunction);
    if (Is(Tag::Until))
        return ReadUntil();
    if (Is(Tag::IntegerLe))
        return ReadComparison();
    if (Is(Tag::IsFireable) || Is(Tag::PlaceBound))
        return ReadNamed(Is(Tag::IsFireable));
    for (QLatin1StringView tag : {Tag::Deadlock, Tag::True, Tag::False})
        if (Is(tag))
            return ReadAtom(tag);
    FailAbout("expected a formula, found {found}");
    return std::nullopt;
}

std::optional<CKFormula> Reader::ReadUnary(Op op, QLatin1StringView tag)
{
    std::optional<CKFormula> operand = ReadOperand(tag);
    if (!operand)
        return std::nullopt;
    return CKFormula::Unary(op, std::move(*operand));
}

std::optional<CKFormula> Reader::ReadJunction(Op op, QLatin1StringView tag)
{
    std::vector<CKFormula> operands;
    if (!ReadOperands(tag, operands))
        return std::nullopt;
    if (operands.empty()) {
        FailAbout("{owner} has no operand", tag);
        return std::nullopt;
    }
    // With a single operand the junction adds nothing, so the operand itself is returned and no
    // And or Or node with one child is built.
    if (operands.size() == 1)
        return std::move(operands.front());
    return CKFormula::Nary(op, std::move(operands));
}

std::optional<CKFormula> Reader::ReadNamed(bool fireable)
{
    // An element without any names is accepted and gives an empty index list.
    std::vector<int> indices;
    if (!ReadNames(fireable ? Tag::Transition : Tag::Place, fireable ? Tag::IsFireable : Tag::PlaceBound,
                   indices))
        return std::nullopt;
    return fireable ? CKFormula::MakeFireable(std::move(indices)) : CKFormula::MakeBound(std::move(indices));
}

std::optional<CKFormula> Reader::ReadAtom(QLatin1StringView tag)
{
    // Even an element without content has an end tag to be read, which ReadChildren does. A child
    // fails at once, and text is refused there as well.
    if (!ReadChildren(tag, [&] { return FailAbout("{owner} takes no operand", tag); }))
        return std::nullopt;
    return tag == Tag::Deadlock ? CKFormula::MakeDeadlock() : CKFormula::Constant(tag == Tag::True);
}

bool Reader::ReadOperands(QLatin1StringView owner, std::vector<CKFormula>& operands)
{
    return ReadChildren(owner, [&] {
        // The recursion of the reader closes here: the operand's start tag is the current element,
        // and ReadFormula may come back through any operator. The level check in Next bounds it.
        std::optional<CKFormula> operand = ReadFormula();
        if (!operand)
            return false;
        operands.push_back(std::move(*operand));
        return true;
    });
}

std::optional<CKFormula> Reader::ReadOperand(QLatin1StringView owner)
{
    std::vector<CKFormula> operands;
    if (!ReadOperands(owner, operands))
        return std::nullopt;
    // All operands are read before they are counted, so the message can give the real number, such
    // as 3 for a negation with three children.
    if (operands.size() != 1) {
        FailAbout("{owner} takes one operand, not {count}", owner, qsizetype(operands.size()));
        return std::nullopt;
    }
    return std::move(operands.front());
}

std::optional<CKFormula> Reader::ReadUntil()
{
    std::optional<CKFormula> before;
    std::optional<CKFormula> reach;
    const bool read = ReadChildren(Tag::Until, [&] {
        const bool isBefore = Is(Tag::Before);
        if (!isBefore && !Is(Tag::Reach))
            return FailAbout("expected <before> or <reach> in <until>, found {found}");
        // The two sides may come in either order; the reference picks the slot to fill, and a slot
        // already filled means a repeated element.
        std::optional<CKFormula>& side = isBefore ? before : reach;
        if (side)
            return FailAbout("<until> has a second {found}");
        side = ReadOperand(isBefore ? Tag::Before : Tag::Reach);
        return side.has_value();
    });
    if (!read)
        return std::nullopt;
    if (!before || !reach) {
        FailAbout("<until> needs both <before> and <reach>");
        return std::nullopt;
    }
    // Puts the sides in a fixed order whichever came first in the file: child 0 is the before side
    // and child 1 the reach side. Writer::Formula depends on this order.
    std::vector<CKFormula> sides;
    sides.push_back(std::move(*before));
    sides.push_back(std::move(*reach));
    return CKFormula::Nary(Op::Until, std::move(sides));
}

std::optional<CKFormula> Reader::ReadComparison()
{
    std::vector<CKIntExpr> sides;
    const bool read = ReadChildren(Tag::IntegerLe, [&] {
        // A third value is refused as soon as it starts. Too few can be known only at the end tag
        // and is refused below.
        if (sides.size() == 2)
            return Fail(QStringLiteral("<integer-le> compares two values, found a third"));
        std::optional<CKIntExpr> side = ReadIntExpr();
        if (side)
            sides.push_back(std::move(*side));
        return side.has_value();
    });
    if (!read)
        return std::nullopt;
    if (sides.size() != 2) {
        Fail(QStringLiteral("<integer-le> compares two values, found %1").arg(sides.size()));
        return std::nullopt;
    }
    return CKFormula::MakeCompare(std::move(sides[0]), CKCompare::LessEqual, std::move(sides[1]));
}

std::optional<CKIntExpr> Reader::ReadIntExpr()
{
    // A side is either a sum of places or a constant, never both. This is why Writer::LessEqual
    // has to move constants across when a formula mixes them.
    CKIntExpr expr;
    if (Is(Tag::TokensCount)) {
        if (!ReadNames(Tag::Place, Tag::TokensCount, expr.places))
            return std::nullopt;
        return expr;
    }
    if (!Is(Tag::IntegerConstant)) {
        Fail(QStringLiteral("expected <integer-constant> or <tokens-count>, found %1").arg(Where()));
        return std::nullopt;
    }
    // Saved before ReadText moves the reader on to the end tag, so that an error points at where
    // the value begins.
    const qint64 line = m_xml.lineNumber();
    const qint64 column = m_xml.columnNumber();
    const std::optional<QString> text = ReadText();
    if (!text)
        return std::nullopt;
    bool ok = false;
    // The whole trimmed text must be a decimal integer. -3 passes; 3.5, an empty element and
    // 9223372036854775808, one above the largest 64-bit value, leave ok false.
    expr.constant = text->trimmed().toLongLong(&ok);
    if (!ok) {
        FailAt(line, column,
               QStringLiteral("%1 is not an integer in the 64-bit range").arg(Excerpt(text->trimmed())));
        return std::nullopt;
    }
    return expr;
}

bool Reader::ReadNames(QLatin1StringView tag, QLatin1StringView owner, std::vector<int>& indices)
{
    return ReadChildren(owner, [&] {
        if (!Is(tag))
            return Fail(QStringLiteral("expected <%1> in <%2>, found %3").arg(tag, owner, Where()));
        // The position where the name begins, for Resolve, which runs when the reader is already
        // at the end tag.
        const qint64 line = m_xml.lineNumber();
        const qint64 column = m_xml.columnNumber();
        const std::optional<QString> name = ReadText();
        return name && Resolve(tag, *name, line, column, indices);
    });
}

bool Reader::Resolve(QLatin1StringView tag, const QString& name, qint64 line, qint64 column,
                     std::vector<int>& indices)
{
    const bool place = tag == Tag::Place;
    const auto find = [&](const QString& text) {
        return place ? m_names.Place(text) : m_names.Transition(text);
    };
    // Names are taken as written; surrounding white space (an indented file) is dropped only
    // when no name has it.
    int index = find(name);
    // Only an unknown name gets the second try; an ambiguous one is final. " P1 " therefore finds
    // P1 unless the net has a name with just those blanks.
    if (index == CKFormulaNames::Unknown && name.trimmed() != name)
        index = find(name.trimmed());
    if (index == CKFormulaNames::Unknown)
        return FailAt(line, column, QStringLiteral("no %1 named %2").arg(tag, Excerpt(name.trimmed())));
    if (index == CKFormulaNames::Ambiguous)
        return FailAt(line, column,
                      QStringLiteral("several %1s are named %2").arg(tag, Excerpt(name.trimmed())));
    // Repeats are not filtered out: a place named twice is listed twice.
    indices.push_back(index);
    return true;
}

// Writes properties as one document. Every failure goes through Fail, and the writing stops.
class Writer {
public:
    Writer(QByteArray& xml, const CKFormulaNames& names) : m_xml(&xml), m_names(names)
    {
        // The line breaks and indents added between elements do no harm on reading, as
        // Reader::Next passes over blank text.
        m_xml.setAutoFormatting(true);
        m_xml.setAutoFormattingIndent(2);
    }

    bool Write(const std::vector<CKProperty>& properties);
    const QString& Error() const { return m_error; }

private:
    bool Fail(const QString& message);
    // Opens an element, counting the levels so that what is written can be read back.
    bool Start(QLatin1StringView tag);
    void End();
    bool Formula(const CKFormula& formula);
    bool Children(const std::vector<CKFormula>& children);
    bool Comparison(const CKFormula& formula);
    // Writes left <= right for sums of places with constants.
    bool LessEqual(const CKIntExpr& left, const CKIntExpr& right);
    bool Side(const std::vector<int>& places, int64_t constant);
    bool Names(QLatin1StringView tag, const std::vector<int>& indices);

    QXmlStreamWriter m_xml;
    const CKFormulaNames& m_names;
    // Id of the property being written, which Fail puts in front of its message.
    QString m_property;
    QString m_error;
    // Elements open in the output. It counts the same levels as Reader::m_depth, against the same
    // limit.
    int m_depth = 0;
};

bool Writer::Write(const std::vector<CKProperty>& properties)
{
    m_xml.writeStartDocument();
    // Comes before the first start tag, so the declaration lands on property-set and the elements
    // inside inherit it.
    m_xml.writeDefaultNamespace(QLatin1StringView(CKFormulaXml::Namespace));
    Start(Tag::PropertySet);
    for (const CKProperty& property : properties) {
        // Set before the first check that can fail, so that the message names this property and
        // not the one before.
        m_property = QString::fromStdString(property.id);
        // The writing recurses once a level; the formula's depth is measured without recursion.
        if (property.formula.DeeperThan(CKFormula::MaxDepth))
            return Fail(QStringLiteral("the formula nests deeper than %1 levels").arg(CKFormula::MaxDepth));
        Start(Tag::Property);
        m_xml.writeTextElement(Tag::Id, m_property);
        // A failure leaves elements open and the text half written; CKFormulaXml::Write throws
        // that text away.
        if (!Start(Tag::Formula) || !Formula(property.formula))
            return false;
        End();
        End();
    }
    End();
    m_xml.writeEndDocument();
    return true;
}

bool Writer::Fail(const QString& message)
{
    m_error = QStringLiteral("property %1: %2").arg(Excerpt(m_property), message);
    return false;
}

bool Writer::Start(QLatin1StringView tag)
{
    // A formula that passed the DeeperThan check can still fail here, because XML needs more
    // levels than the tree: three elements wrap each formula, an until takes two levels for each
    // side, and a place in a comparison lies below integer-le and tokens-count.
    if (++m_depth > CKFormula::MaxDepth)
        return Fail(
            QStringLiteral("the formula would nest deeper than %1 levels in XML").arg(CKFormula::MaxDepth));
    m_xml.writeStartElement(tag);
    return true;
}

// Belongs to one successful Start. The writing functions reach it only when everything inside the
// element was written.
void Writer::End()
{
    --m_depth;
    m_xml.writeEndElement();
}

bool Writer::Formula(const CKFormula& formula)
{
    for (const auto& [tag, op] : UnaryTags)
        if (formula.op == op) {
            if (!Start(tag) || !Children(formula.children))
                return false;
            End();
            return true;
        }
    switch (formula.op) {
    case Op::True:
    case Op::False:
    case Op::Deadlock: {
        if (!Start(formula.op == Op::Deadlock ? Tag::Deadlock
                   : formula.op == Op::True   ? Tag::True
                                              : Tag::False))
            return false;
        End();
        return true;
    }
    case Op::And:
    case Op::Or: {
        // An empty conjunction is true and an empty disjunction false; the language has neither.
        if (formula.children.empty())
            return Formula(CKFormula::Constant(formula.op == Op::And));
        // An And or Or with one child still gets its element. ReadJunction unwraps it on the way
        // back in, so the shape may change but not the meaning.
        if (!Start(formula.op == Op::And ? Tag::Conjunction : Tag::Disjunction) ||
            !Children(formula.children))
            return false;
        End();
        return true;
    }
    case Op::Until: {
        // Checked before the children are indexed below.
        if (formula.children.size() != 2)
            return Fail(QStringLiteral("an until without two operands"));
        if (!Start(Tag::Until) || !Start(Tag::Before) || !Formula(formula.children[0]))
            return false;
        End();
        if (!Start(Tag::Reach) || !Formula(formula.children[1]))
            return false;
        End();
        End();
        return true;
    }
    case Op::Compare:
        return Comparison(formula);
    case Op::Fireable:
        return Names(Tag::IsFireable, formula.transitions);
    // The places of a bound are kept in the left side of the formula, not in a list of their own.
    case Op::Bound:
        return Names(Tag::PlaceBound, formula.lhs.places);
    default:
        return Fail(QStringLiteral("an operator without an element"));
    }
}

bool Writer::Children(const std::vector<CKFormula>& children)
{
    // Writes the children in order and stops at the first that fails.
    return std::all_of(children.begin(), children.end(),
                       [this](const CKFormula& child) { return Formula(child); });
}

// Expresses six comparisons through "at most". P1 >= 1 becomes 1 <= P1, P1 < 3 becomes not (3 <=
// P1), and P1 > 3 becomes not (P1 <= 3).
bool Writer::Comparison(const CKFormula& formula)
{
    const CKIntExpr& a = formula.lhs;
    const CKIntExpr& b = formula.rhs;
    // Puts one element around whatever the inner function writes and closes it only if that
    // succeeded.
    const auto wrapped = [this](QLatin1StringView tag, auto inner) {
        if (!Start(tag) || !inner())
            return false;
        End();
        return true;
    };
    // Equality as two bounds: P1 = 2 becomes P1 <= 2 and 2 <= P1. With places on both sides this
    // works only for equal constants, since for any other difference one of the two directions is
    // refused by LessEqual.
    const auto both = [&] { return LessEqual(a, b) && LessEqual(b, a); };
    switch (formula.compare) {
    case CKCompare::LessEqual:
        return LessEqual(a, b);
    case CKCompare::GreaterEqual:
        return LessEqual(b, a);
    case CKCompare::Less:
        return wrapped(Tag::Negation, [&] { return LessEqual(b, a); });
    case CKCompare::Greater:
        return wrapped(Tag::Negation, [&] { return LessEqual(a, b); });
    case CKCompare::Equal:
        return wrapped(Tag::Conjunction, both);
    case CKCompare::NotEqual:
        return wrapped(Tag::Negation, [&] { return wrapped(Tag::Conjunction, both); });
    }
    return false;
}

bool Writer::LessEqual(const CKIntExpr& left, const CKIntExpr& right)
{
    // left.places + left.constant <= right.places + right.constant, with the constants brought
    // to one side.
    int64_t toRight = 0; // right.constant - left.constant
    int64_t toLeft = 0;  // left.constant - right.constant
    // Both differences are tested although at most one is used. They fail at different ends of the
    // range: 0 minus the smallest 64-bit value overflows, while the smallest value minus 0 does
    // not.
    if (__builtin_sub_overflow(right.constant, left.constant, &toRight) ||
        __builtin_sub_overflow(left.constant, right.constant, &toLeft))
        return Fail(QStringLiteral("a comparison's constants differ by more than the 64-bit range"));
    const auto integerLe = [this](const std::vector<int>& lowPlaces, int64_t low,
                                  const std::vector<int>& highPlaces, int64_t high) {
        if (!Start(Tag::IntegerLe) || !Side(lowPlaces, low) || !Side(highPlaces, high))
            return false;
        End();
        return true;
    };
    const std::vector<int> none;
    // Two constants are written as they stand: 2 <= 5 stays 2 <= 5.
    if (left.places.empty() && right.places.empty())
        return integerLe(none, left.constant, none, right.constant);
    // P1 + 2 <= 5 has toRight = 5 - 2 = 3 and is written as P1 <= 3.
    if (right.places.empty())
        return integerLe(left.places, 0, none, toRight);
    // 4 <= P1 + 1 has toLeft = 4 - 1 = 3 and is written as 3 <= P1.
    if (left.places.empty())
        return integerLe(none, toLeft, right.places, 0);
    if (toRight == 0)
        return integerLe(left.places, 0, right.places, 0);
    // L + 1 <= R holds exactly when R <= L does not.
    if (toRight == -1) {
        // P1 + 1 <= P2 has toRight = 0 - 1 = -1 and becomes not (P2 <= P1). The sides are swapped
        // inside the negation.
        if (!Start(Tag::Negation) || !integerLe(right.places, 0, left.places, 0))
            return false;
        End();
        return true;
    }
    // With places on both sides there is no room left for a constant. P1 <= P2 + 1, for instance,
    // has toRight = 1 and ends here.
    return Fail(
        QStringLiteral("a comparison with places on both sides and constants that differ by %1 cannot "
                       "be written in the property language")
            .arg(toRight));
}

// The constant is written only when there are no places. LessEqual keeps to this by passing 0
// along with any list that has places, so no constant is lost.
bool Writer::Side(const std::vector<int>& places, int64_t constant)
{
    if (places.empty()) {
        if (!Start(Tag::IntegerConstant))
            return false;
        m_xml.writeCharacters(QString::number(constant));
        End();
        return true;
    }
    return Names(Tag::TokensCount, places);
}

bool Writer::Names(QLatin1StringView tag, const std::vector<int>& indices)
{
    // Serves three elements: is-fireable lists transitions, place-bound and tokens-count list
    // places.
    const bool places = tag != Tag::IsFireable;
    const int count = places ? m_names.PlaceCount() : m_names.TransitionCount();
    if (!Start(tag))
        return false;
    for (int index : indices) {
        // Checked against the table given to this writer before it is asked for a name, so an
        // index from another net gives an error instead of a wrong lookup.
        if (index < 0 || index >= count)
            return Fail(
                QStringLiteral("%1 %2 is not in the net").arg(places ? "place" : "transition").arg(index));
        if (!Start(places ? Tag::Place : Tag::Transition))
            return false;
        m_xml.writeCharacters(places ? m_names.PlaceName(index) : m_names.TransitionName(index));
        End();
    }
    End();
    return true;
}

} // namespace

bool CKFormulaXml::ReadFile(const QString& path, const CKFormulaNames& names,
                            std::vector<CKProperty>& properties, QString* error)
{
    // Done here as well as in Read, because a file that cannot be opened or is too large returns
    // before Read is reached.
    properties.clear();
    QFile file(path);
    const auto fail = [&](const QString& message) {
        if (error)
            *error = message;
        return false;
    };
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());
    // A regular file's size is known before reading; anything else is read one byte past the
    // limit to find out.
    if (!file.isSequential() && file.size() > MaxFileBytes)
        return fail(QStringLiteral("the file is larger than %1 MB").arg(MaxFileBytes / (1024 * 1024)));
    // A result of exactly MaxFileBytes is within the limit; the one extra byte tells a longer
    // input from it without reading the rest.
    const QByteArray bytes = file.read(MaxFileBytes + 1);
    if (bytes.size() > MaxFileBytes)
        return fail(QStringLiteral("the file is larger than %1 MB").arg(MaxFileBytes / (1024 * 1024)));
    // read() returns a byte array and no status, so a failed read could pass for a short or empty
    // file if the error were not asked for.
    if (file.error() != QFileDevice::NoError)
        return fail(file.errorString());
    return Read(bytes, names, properties, error);
}

bool CKFormulaXml::Read(const QByteArray& xml, const CKFormulaNames& names,
                        std::vector<CKProperty>& properties, QString* error)
{
    properties.clear();
    // Has to come before the Reader is made, so that the XML parser never sees markup the scan
    // refuses.
    const QString refusal = ScanMarkup(xml);
    if (!refusal.isEmpty()) {
        if (error)
            *error = refusal;
        return false;
    }
    Reader reader(xml, names);
    if (reader.Read(properties))
        return true;
    // Drops the properties read before the failure: a caller gets the whole set or none of it.
    properties.clear();
    if (error)
        *error = reader.Error();
    return false;
}

bool CKFormulaXml::Write(const std::vector<CKProperty>& properties, const CKFormulaNames& names,
                         QByteArray& xml, QString* error)
{
    xml.clear();
    Writer writer(xml, names);
    if (writer.Write(properties))
        return true;
    // Drops the half-written document, so that on failure the caller is left with empty output.
    xml.clear();
    if (error)
        *error = writer.Error();
    return false;
}
