/*
 * Turns formula text into a CKFormula tree and a tree back into text that the same grammar reads.
 * For reading, a lexer hands out one token at a time and a parser keeps one token of lookahead,
 * looks names up as it meets them and builds nodes bottom up, so the tree holds place and
 * transition indices, not names. Failure travels back as an empty optional while the first
 * message, with its line and column, stays in the parser. For writing, a recursive printer adds
 * parentheses where an operator binds more loosely than its position asks. Both directions share
 * the keyword and comparison tables, which keeps their spellings in step.
 */
#include "analysis/formula/CKFormulaText.h"

#include "analysis/formula/CKFormulaNames.h"

#include <QSet>
#include <algorithm>
#include <utility>
#include <vector>

namespace {

using Op = CKFormula::Op;

// Words of the syntax; a name spelt like one must be quoted.
const QSet<QString>& Keywords()
{
    // Built on the first call and kept. Matching is case-sensitive, so AG is a word of the syntax
    // while ag is an ordinary name.
    static const QSet<QString> words{
        QStringLiteral("not"),      QStringLiteral("and"),   QStringLiteral("or"),
        QStringLiteral("true"),     QStringLiteral("false"), QStringLiteral("deadlock"),
        QStringLiteral("fireable"), QStringLiteral("bound"), QStringLiteral("A"),
        QStringLiteral("E"),        QStringLiteral("X"),     QStringLiteral("F"),
        QStringLiteral("G"),        QStringLiteral("U"),     QStringLiteral("AG"),
        QStringLiteral("AF"),       QStringLiteral("AX"),    QStringLiteral("EG"),
        QStringLiteral("EF"),       QStringLiteral("EX")};
    return words;
}

// The prefix operators: their spelling, quantifier (or Not alone) and temporal operator.
struct Prefix {
    const char* text;
    Op first;
    // When set, it is the inner operator and first the outer one: AG p becomes All over Globally
    // over p, two nodes from one word.
    std::optional<Op> second;
};
// CurrentPrefix compares a whole token with each entry, so the order here does not matter: AG is
// lexed as one word and cannot match A. Written apart, A G p uses two entries and gives the same
// tree.
constexpr Prefix Prefixes[] = {
    {"not", Op::Not, {}},
    {"!", Op::Not, {}},
    {"A", Op::All, {}},
    {"E", Op::Exists, {}},
    {"X", Op::Next, {}},
    {"F", Op::Finally, {}},
    {"G", Op::Globally, {}},
    {"AG", Op::All, Op::Globally},
    {"AF", Op::All, Op::Finally},
    {"AX", Op::All, Op::Next},
    {"EG", Op::Exists, Op::Globally},
    {"EF", Op::Exists, Op::Finally},
    {"EX", Op::Exists, Op::Next},
};

// The order matters to the printer, which takes the first entry that has the wanted comparison:
// Equal prints as = because that entry stands before ==. The parser accepts either.
constexpr std::pair<const char*, CKCompare> Compares[] = {
    {"<", CKCompare::Less},    {"<=", CKCompare::LessEqual}, {"=", CKCompare::Equal},
    {"==", CKCompare::Equal},  {"!=", CKCompare::NotEqual},  {">=", CKCompare::GreaterEqual},
    {">", CKCompare::Greater},
};

bool IsIdentifierStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}
// Digits and dots may follow the first character, so p.1 is one name. A hyphen is no part of a
// name: p-1 reads as p minus 1, and a name spelt that way has to be quoted.
bool IsIdentifierPart(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('.');
}

// A name as the syntax writes it: bare when it reads back as the same name, else quoted.
QString NameText(const QString& name)
{
    // These tests must agree with the Lexer and with Keywords: a name left bare here has to come
    // back as a single word that is no keyword. An empty name fails the first test and is written
    // as a pair of quotes.
    const bool bare = !name.isEmpty() && IsIdentifierStart(name.front()) &&
                      std::all_of(name.begin(), name.end(), IsIdentifierPart) && !Keywords().contains(name);
    if (bare)
        return name;
    QString quoted = QStringLiteral("\"");
    for (QChar c : name) {
        // The Lexer drops one backslash and takes the next character literally, so exactly these
        // two characters need one in front. The name a"b is written "a\"b".
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    return quoted + QLatin1Char('"');
}

// A text shortened for a message.
QString Shown(const QString& text)
{
    constexpr qsizetype Longest = 40;
    return QLatin1Char('\'') + (text.size() > Longest ? text.left(Longest) + QStringLiteral("...") : text) +
           QLatin1Char('\'');
}

struct Token {
    enum Kind { End, Word, Quoted, Number, Symbol, Bad };
    Kind kind = End;
    QString text;   // the name, the word, the symbol or the digits
    // Stays empty for End and Bad tokens. For a quoted name it keeps the quotes and backslashes
    // that text has lost.
    QString source; // as written, for messages
    int line = 1;
    int column = 1;

    bool Is(const char* symbol) const
    {
        // Quoted tokens never match, which is what lets a place be called and or U: in quotes the
        // word is a name, not an operator.
        return (kind == Symbol || kind == Word) && text == QLatin1String(symbol);
    }
};

// Splits the text into tokens one at a time.
class Lexer {
public:
    explicit Lexer(const QString& text) : m_text(text) {}

    // The next token; Bad with the reason as its text for a character that starts none.
    Token Next();

private:
    QChar At(qsizetype i) const { return i < m_text.size() ? m_text[i] : QChar(); }
    void Step();

    // A reference, not a copy: the text must outlive the lexer.
    const QString& m_text;
    qsizetype m_at = 0;
    int m_line = 1;
    int m_column = 1;
};

// The lexer moves forward through here alone, which keeps line and column in step with m_at.
// Callers make sure that m_at is still inside the text.
void Lexer::Step()
{
    if (m_text[m_at] == QLatin1Char('\n')) {
        ++m_line;
        m_column = 1;
    } else {
        ++m_column;
    }
    ++m_at;
}

Token Lexer::Next()
{
    while (m_at < m_text.size() && m_text[m_at].isSpace())
        Step();
    Token token;
    // Taken after the white space and before anything is consumed, so a message points at the
    // token's first character, even for a quoted name that runs on to the end of the text.
    token.line = m_line;
    token.column = m_column;
    const qsizetype start = m_at;
    // The default kind is End, and m_at no longer moves, so further calls return End again.
    if (m_at >= m_text.size())
        return token;
    const QChar c = m_text[m_at];
    if (IsIdentifierStart(c)) {
        token.kind = Token::Word;
        while (m_at < m_text.size() && IsIdentifierPart(m_text[m_at]))
            Step();
        token.text = m_text.mid(start, m_at - start);
    } else if (c.isDigit()) {
        // A number ends at the first character that is no digit: 12ab gives the number 12 and then
        // the word ab.
        token.kind = Token::Number;
        while (m_at < m_text.size() && m_text[m_at].isDigit())
            Step();
        token.text = m_text.mid(start, m_at - start);
    } else if (c == QLatin1Char('"')) {
        Step();
        while (m_at < m_text.size() && m_text[m_at] != QLatin1Char('"')) {
            // Steps over the backslash so that the character after it is added as it is, even a
            // quote, which then does not end the name. A backslash that is the last character of
            // the text is kept as an ordinary character.
            if (m_text[m_at] == QLatin1Char('\\') && m_at + 1 < m_text.size())
                Step();
            token.text += m_text[m_at];
            Step();
        }
        if (m_at >= m_text.size()) {
            token.kind = Token::Bad;
            token.text = QStringLiteral("the quoted name has no closing '\"'");
            return token;
        }
        Step();
        token.kind = Token::Quoted;
    } else {
        // The longest symbol that starts here.
        static const char* const symbols[] = {"->", "<=", ">=", "==", "!=", "&&", "||", "(", ")",
                                              ",",  "+",  "-",  "<",  ">",  "=",  "!",  "&", "|"};
        // The first match wins, so the two-character symbols must stay ahead of the one-character
        // ones. With < listed before <=, the text <= would come out as < followed by =.
        for (const char* symbol : symbols)
            if (QStringView(m_text).mid(m_at).startsWith(QLatin1String(symbol))) {
                token.kind = Token::Symbol;
                token.text = QLatin1String(symbol);
                for (qsizetype i = 0; i < token.text.size(); ++i)
                    Step();
                break;
            }
        // The character is not consumed. The parser gives up at a Bad token and shows this text as
        // the reason.
        if (token.kind != Token::Symbol) {
            token.kind = Token::Bad;
            token.text = QStringLiteral("unexpected character %1").arg(Shown(c));
            return token;
        }
    }
    token.source = m_text.mid(start, m_at - start);
    return token;
}

// Where a token starts, for messages.
struct Where {
    int line = 1;
    int column = 1;
};

// A formula being built with its depth, so that too deep a formula is refused as it grows.
struct Node {
    CKFormula formula;
    // Counts the node itself: a leaf has depth 1, and Make gives a parent one more than its
    // deepest operand.
    int depth = 1;
};

// One level of parentheses being read (the outermost is the whole text): the operands met so
// far at each binding strength.
struct Level {
    Where open;
    std::vector<Node> sides; // of implications
    // One position for each implication side, so that starts[i] belongs to sides[i]. The entry is
    // added when the side begins, before the side itself is complete.
    std::vector<Where> starts;
    std::vector<Node> disjuncts;
    std::vector<Node> conjuncts;
    Where first;                                           // of the conjunction being read
    std::vector<std::pair<const Prefix*, Where>> prefixes; // before the operand being read
    // Set once U has been read in these parentheses. The lists above are empty again by then and
    // serve for the right side.
    std::optional<Node> before;                            // the left side of an until
};

// Reads the grammar in the header without recursion (see Formula).
class Parser {
public:
    // Reading the first token here sets up the rule the other methods rely on: m_token is the next
    // token not yet consumed. The names are kept by reference and must outlive the parser.
    Parser(const QString& text, const CKFormulaNames& names) : m_lexer(text), m_names(names) { Advance(); }

    std::optional<CKFormula> Parse();
    const QString& Error() const { return m_error; }

private:
    void Advance();
    bool Accept(const char* symbol);
    bool AcceptAny(std::initializer_list<const char*> symbols);
    // The prefix operator the current token spells, if any.
    const Prefix* CurrentPrefix() const;
    // Fails at the current token: "expected what after 'previous'".
    std::nullopt_t Expected(const char* what);
    std::nullopt_t TooDeep(Where where, const char* what);
    std::nullopt_t FailAt(const Token& token, const QString& message) { return FailAt(At(token), message); }
    std::nullopt_t FailAt(Where where, const QString& message);
    static Where At(const Token& token) { return Where{token.line, token.column}; }
    // A node of op over the operands, refused when it would nest too deep.
    std::optional<Node> Make(Op op, std::vector<Node> operands, Where at);

    std::optional<Node> Formula();
    // Moves the operands, as one node of op (or the one operand itself), to the end of into.
    bool Combine(Op op, std::vector<Node>& operands, Where at, std::vector<Node>& into);
    // a -> b -> c as not a or (not b or c).
    std::optional<Node> Implications(std::vector<Node>& sides, const std::vector<Where>& at);
    std::optional<Node> Prefixed(std::optional<Node> node,
                                 const std::vector<std::pair<const Prefix*, Where>>& prefixes);
    std::optional<Node> Until(Node before, Node reach, Where open);
    std::optional<Node> Atom();
    std::optional<Node> Names(bool places);
    std::optional<Node> Comparison();
    std::optional<CKIntExpr> Sum();
    // Adds a term (a number, negated or not, or a place) to the sum.
    bool Term(CKIntExpr& sum);
    bool Number(CKIntExpr& sum, bool negative);
    std::optional<int> ResolvePlace(const Token& token);
    std::optional<int> ResolveTransition(const Token& token);

    Lexer m_lexer;
    const CKFormulaNames& m_names;
    Token m_token;
    Token m_previous;
    bool m_hasPrevious = false;
    // Empty as long as nothing has failed; Formula also uses it to tell a failed operand from one
    // that is still to come.
    QString m_error;
};

void Parser::Advance()
{
    // On the first call m_token is still the default token, End with no source, and must not count
    // as something already read. Otherwise an error on the first token would claim to come after
    // an empty text.
    if (m_token.kind != Token::End || !m_token.source.isEmpty()) {
        m_previous = m_token;
        m_hasPrevious = true;
    }
    m_token = m_lexer.Next();
}

bool Parser::Accept(const char* symbol)
{
    if (!m_token.Is(symbol))
        return false;
    Advance();
    return true;
}

bool Parser::AcceptAny(std::initializer_list<const char*> symbols)
{
    // The search stops at the first symbol accepted, so at most one token is consumed.
    return std::any_of(symbols.begin(), symbols.end(), [this](const char* symbol) { return Accept(symbol); });
}

std::nullopt_t Parser::TooDeep(Where where, const char* what)
{
    return FailAt(
        where, QStringLiteral("%1 deeper than %2 levels").arg(QLatin1String(what)).arg(CKFormula::MaxDepth));
}

std::nullopt_t Parser::Expected(const char* text)
{
    const QString what = QLatin1String(text);
    // The lexer's own reason, such as a missing closing quote, tells more than what was expected
    // here.
    if (m_token.kind == Token::Bad)
        return FailAt(m_token, m_token.text);
    if (!m_hasPrevious)
        return FailAt(m_token, QStringLiteral("expected %1").arg(what));
    // Both texts go into one arg call, because chained calls would search the inserted text again
    // and replace a %2 that happens to stand in a name.
    return FailAt(m_token, QStringLiteral("expected %1 after %2").arg(what, Shown(m_previous.source)));
}

std::nullopt_t Parser::FailAt(Where where, const QString& message)
{
    // Only the first failure is kept, so a caller that reports again while giving up cannot hide
    // the real cause. The message is inserted last, which leaves percent signs in the user's names
    // untouched.
    if (m_error.isEmpty())
        m_error = QStringLiteral("%1:%2: %3").arg(where.line).arg(where.column).arg(message);
    // Returned as nullopt_t so that methods with different optional results can fail in one return
    // statement. Term and Number, which return bool, call it and then return false.
    return std::nullopt;
}

std::optional<Node> Parser::Make(Op op, std::vector<Node> operands, Where at)
{
    int depth = 0;
    for (const Node& operand : operands)
        depth = std::max(depth, operand.depth);
    // Checked before the node exists, so no tree deeper than the limit is ever built here. An and
    // over operands of depth 1 and 3 has depth 4.
    if (depth + 1 > CKFormula::MaxDepth)
        return TooDeep(at, "the formula nests");
    std::vector<CKFormula> children;
    children.reserve(operands.size());
    for (Node& operand : operands)
        children.push_back(std::move(operand.formula));
    return Node{CKFormula::Nary(op, std::move(children)), depth + 1};
}

std::optional<CKFormula> Parser::Parse()
{
    std::optional<Node> node = Formula();
    if (!node)
        return std::nullopt;
    // Formula stops at the first token that cannot continue the outermost level. A U there gets
    // its own message, since p U q without parentheses is an easy slip.
    if (m_token.Is("U"))
        return FailAt(m_token, QStringLiteral("until is written in parentheses: (p U q)"));
    // Anything left over is an error: a text that ends with one closing parenthesis too many is
    // refused here, not cut short.
    if (m_token.kind != Token::End)
        return m_token.kind == Token::Bad
                   ? FailAt(m_token, m_token.text)
                   : FailAt(m_token, QStringLiteral("unexpected %1 after %2")
                                         .arg(Shown(m_token.source), Shown(m_previous.source)));
    return std::move(node->formula);
}

std::optional<Node> Parser::Formula()
{
    // Implications a -> b -> c of disjunctions of conjunctions of prefixed operands, read in
    // one loop: an opening parenthesis starts a level of its own, and its closing one hands
    // the level's formula as an operand to the level around it. No call recurses, so nesting
    // costs heap, not stack.
    std::vector<Level> levels(1);
    while (true) {
        // At the start of an operand.
        Level& level = levels.back();
        // An empty list means that a new conjunction begins, and empty disjuncts as well mean a
        // new implication side. In a and b or c -> d, first is set at a, c and d, and starts gets
        // the positions of a and d.
        if (level.conjuncts.empty()) {
            level.first = At(m_token);
            if (level.disjuncts.empty())
                level.starts.push_back(At(m_token));
        }
        // Prefixes are only collected here and applied once their operand is complete, which takes
        // the place of recursion. The limit stops a long run of not before it fills the list.
        while (const Prefix* prefix = CurrentPrefix()) {
            if (level.prefixes.size() >= size_t(CKFormula::MaxDepth))
                return TooDeep(At(m_token), "the formula nests");
            level.prefixes.emplace_back(prefix, At(m_token));
            Advance();
        }
        if (m_token.Is("(")) {
            const Where open = At(m_token);
            // Parentheses add no node, so the depth check in Make would not notice them. The
            // outermost level is counted in levels, so MaxDepth of them may be open at once.
            if (levels.size() > size_t(CKFormula::MaxDepth))
                return TooDeep(open, "parentheses nest");
            Advance();
            // Growing the vector may move the levels and leave the reference level dangling, so
            // the loop starts over and fetches it again. The prefixes before the parenthesis wait
            // in the outer level.
            levels.emplace_back().open = open;
            continue;
        }
        std::optional<Node> node = Atom();
        // The operand is read: end what it ends, up to the next operand.
        while (node) {
            // Works from the tightest binding to the loosest and leaves at the first operator that
            // needs another operand. For a or b and c -> d, a goes to disjuncts, b and c join as
            // one and, both are combined into an or that becomes the first side, and d becomes the
            // second. Fetched anew on each pass, because a closing parenthesis removes the level.
            Level& current = levels.back();
            // Prefixes bind tightest: not a and b means (not a) and b.
            node = Prefixed(std::move(node), current.prefixes);
            current.prefixes.clear();
            if (!node)
                return std::nullopt;
            current.conjuncts.push_back(std::move(*node));
            node.reset();
            if (AcceptAny({"and", "&&", "&"}))
                break;
            if (!Combine(Op::And, current.conjuncts, current.first, current.disjuncts))
                return std::nullopt;
            if (AcceptAny({"or", "||", "|"}))
                break;
            if (!Combine(Op::Or, current.disjuncts, current.starts.back(), current.sides))
                return std::nullopt;
            if (Accept("->"))
                break;
            node = Implications(current.sides, current.starts);
            current.sides.clear();
            current.starts.clear();
            // The outermost level has no closing parenthesis to wait for; Parse checks what
            // follows it.
            if (!node || levels.size() == 1)
                return node;
            // One U is allowed for each pair of parentheses. In (p U q U r) the second one finds
            // before already set and ends in the error that a closing parenthesis was expected.
            if (m_token.Is("U") && !current.before) {
                current.before = std::move(node);
                Advance();
                break;
            }
            if (current.before) {
                node = Until(std::move(*current.before), std::move(*node), current.open);
                if (!node)
                    return std::nullopt;
            }
            if (!Accept(")"))
                return Expected("')'");
            // The finished group is now an operand of the level around it, and the next pass
            // applies the prefixes that waited there: in not (a or b) the not covers the whole or.
            levels.pop_back();
        }
        // Two ways lead here: an operator was read and another operand must follow, or Atom
        // failed. Each failure in Atom leaves a message, which tells them apart.
        if (!m_error.isEmpty())
            return std::nullopt;
    }
}

bool Parser::Combine(Op op, std::vector<Node>& operands, Where at, std::vector<Node>& into)
{
    // A lone operand moves up without a node around it, so p in plain parentheses is just p. Three
    // operands of and make one node with three children, not a nested pair. The caller has put in
    // at least one operand.
    if (operands.size() == 1) {
        into.push_back(std::move(operands.front()));
        operands.clear();
        return true;
    }
    // The exchange leaves the list empty, which is how Formula later sees that a new conjunction
    // or side begins.
    std::optional<Node> node = Make(op, std::exchange(operands, {}), at);
    if (!node)
        return false;
    into.push_back(std::move(*node));
    return true;
}

std::optional<Node> Parser::Implications(std::vector<Node>& sides, const std::vector<Where>& at)
{
    // Folded from the right: a -> (b -> c).
    Node result = std::move(sides.back());
    // Starts at the side before the last and counts down to 0; a single side skips the loop and is
    // returned unchanged. For a -> b -> c the first pass gives not b or c, the second not a or
    // (not b or c).
    for (size_t i = sides.size() - 1; i-- > 0;) {
        std::vector<Node> premise;
        premise.push_back(std::move(sides[i]));
        std::optional<Node> negated = Make(Op::Not, std::move(premise), at[i]);
        if (!negated)
            return std::nullopt;
        std::vector<Node> operands;
        operands.push_back(std::move(*negated));
        operands.push_back(std::move(result));
        std::optional<Node> implication = Make(Op::Or, std::move(operands), at[i]);
        if (!implication)
            return std::nullopt;
        result = std::move(*implication);
    }
    return result;
}

const Prefix* Parser::CurrentPrefix() const
{
    const auto it = std::find_if(std::begin(Prefixes), std::end(Prefixes),
                                 [this](const Prefix& prefix) { return m_token.Is(prefix.text); });
    // Points into the constant table, so Level can keep it after the token is gone.
    return it == std::end(Prefixes) ? nullptr : it;
}

std::optional<Node> Parser::Prefixed(std::optional<Node> node,
                                     const std::vector<std::pair<const Prefix*, Where>>& prefixes)
{
    // The innermost prefix first.
    for (auto it = prefixes.rbegin(); node && it != prefixes.rend(); ++it) {
        // A two-letter prefix makes its temporal node first and its quantifier around it. With the
        // list read backwards, not AG p becomes Not over All over Globally over p.
        if (it->first->second) {
            std::vector<Node> operand;
            operand.push_back(std::move(*node));
            node = Make(*it->first->second, std::move(operand), it->second);
            if (!node)
                break;
        }
        std::vector<Node> operand;
        operand.push_back(std::move(*node));
        node = Make(it->first->first, std::move(operand), it->second);
    }
    return node;
}

std::optional<Node> Parser::Atom()
{
    // A copy, because Accept replaces m_token and the text is still needed to tell true from
    // false.
    const Token token = m_token;
    if (token.kind == Token::Word) {
        if (Accept("true") || Accept("false"))
            return Node{CKFormula::Constant(token.text == QLatin1String("true"))};
        if (Accept("deadlock"))
            return Node{CKFormula::MakeDeadlock()};
        if (Accept("fireable"))
            return Names(false);
        if (Accept("bound"))
            return Names(true);
        // Prefix words were consumed before the call, so the words that end up here are those like
        // and, or and U, which cannot begin a formula.
        if (Keywords().contains(token.text))
            return Expected("a formula");
    }
    // A name or number is no formula by itself: p alone fails in Comparison, which expects a
    // comparison after it.
    if (token.kind == Token::Word || token.kind == Token::Quoted || token.kind == Token::Number ||
        token.Is("-"))
        return Comparison();
    return Expected("a formula");
}

std::optional<Node> Parser::Until(Node before, Node reach, Where open)
{
    std::vector<Node> sides;
    sides.push_back(std::move(before));
    sides.push_back(std::move(reach));
    // The order is fixed: child 0 is what holds before, child 1 what is reached. The printer
    // relies on it.
    return Make(Op::Until, std::move(sides), open);
}

std::optional<Node> Parser::Names(bool places)
{
    if (!Accept("("))
        return Expected("'('");
    std::vector<int> indices;
    // An empty list is allowed: no transition may fire, and no place holds a token.
    if (Accept(")"))
        return Node{places ? CKFormula::MakeBound({}) : CKFormula::MakeFireable({})};
    // A comma must be followed by another name, so a list that ends in a comma is refused. Indices
    // keep the order written, repeats included.
    do {
        // Only names can stand here, so a keyword is taken as a name even without quotes, unlike
        // in Term.
        if (m_token.kind != Token::Word && m_token.kind != Token::Quoted)
            return Expected(places ? "a place" : "a transition");
        // Resolved before moving on, so that a message about an unknown name points at the name
        // itself.
        const std::optional<int> index = places ? ResolvePlace(m_token) : ResolveTransition(m_token);
        if (!index)
            return std::nullopt;
        indices.push_back(*index);
        Advance();
    } while (Accept(","));
    if (!Accept(")"))
        return Expected("')'");
    return Node{places ? CKFormula::MakeBound(std::move(indices))
                       : CKFormula::MakeFireable(std::move(indices))};
}

std::optional<Node> Parser::Comparison()
{
    std::optional<CKIntExpr> left = Sum();
    if (!left)
        return std::nullopt;
    const auto it = std::find_if(std::begin(Compares), std::end(Compares),
                                 [this](const auto& compare) { return m_token.Is(compare.first); });
    if (it == std::end(Compares))
        return Expected("a comparison");
    Advance();
    std::optional<CKIntExpr> right = Sum();
    if (!right)
        return std::nullopt;
    return Node{CKFormula::MakeCompare(std::move(*left), it->second, std::move(*right))};
}

std::optional<CKIntExpr> Parser::Sum()
{
    CKIntExpr sum;
    if (!Term(sum))
        return std::nullopt;
    while (true) {
        // Number terms are folded into one constant as they come: in p + 2 - 5 the 2 and the 5
        // leave -3 beside the place.
        if (Accept("+")) {
            if (!Term(sum))
                return std::nullopt;
        } else if (Accept("-")) {
            // Only constants are subtracted: a sum counts places, it does not take them away.
            if (!Number(sum, true))
                return std::nullopt;
        } else {
            return sum;
        }
    }
}

bool Parser::Term(CKIntExpr& sum)
{
    if (Accept("-"))
        return Number(sum, true);
    if (m_token.kind == Token::Number)
        return Number(sum, false);
    // A keyword has to be quoted to count as a place here, otherwise p + and would look for a
    // place called and.
    const bool name =
        m_token.kind == Token::Quoted || (m_token.kind == Token::Word && !Keywords().contains(m_token.text));
    if (!name) {
        Expected("a place or a number");
        return false;
    }
    const std::optional<int> place = ResolvePlace(m_token);
    if (!place)
        return false;
    // Repeats are kept: p + p holds the place twice and so counts its tokens twice.
    sum.places.push_back(*place);
    Advance();
    return true;
}

bool Parser::Number(CKIntExpr& sum, bool negative)
{
    if (m_token.kind != Token::Number) {
        Expected("a number");
        return false;
    }
    // One past the 64-bit range is allowed when negated, for the most negative value.
    bool ok = false;
    const qulonglong magnitude = m_token.text.toULongLong(&ok);
    // The limit is 9223372036854775807, or one more after a minus sign.
    const qulonglong limit = qulonglong(INT64_MAX) + (negative ? 1 : 0);
    if (!ok || magnitude > limit) {
        FailAt(m_token, QStringLiteral("the number %1 is out of range").arg(Shown(m_token.text)));
        return false;
    }
    // Negated while still unsigned, where wrapping is defined; as a signed number,
    // 9223372036854775808 could not be represented before the minus applied.
    const int64_t value = negative ? int64_t(0 - magnitude) : int64_t(magnitude);
    // Checked after each term, so 9223372036854775807 + 1 - 1 is refused although its total would
    // fit.
    if (__builtin_add_overflow(sum.constant, value, &sum.constant)) {
        FailAt(m_token, QStringLiteral("the sum's constant is out of range"));
        return false;
    }
    Advance();
    return true;
}

std::optional<int> Parser::ResolvePlace(const Token& token)
{
    const int place = m_names.Place(token.text);
    // An index is zero or more; the negative results say why there is none. Only then is the name
    // tried as a transition, to give a message that names the mix-up.
    if (place >= 0)
        return place;
    if (place == CKFormulaNames::Ambiguous)
        return FailAt(token, QStringLiteral("several places are named %1").arg(Shown(token.text)));
    if (m_names.Transition(token.text) != CKFormulaNames::Unknown)
        return FailAt(token, QStringLiteral("%1 is a transition, not a place").arg(Shown(token.text)));
    return FailAt(token, QStringLiteral("no place or transition named %1").arg(Shown(token.text)));
}

std::optional<int> Parser::ResolveTransition(const Token& token)
{
    const int transition = m_names.Transition(token.text);
    if (transition >= 0)
        return transition;
    if (transition == CKFormulaNames::Ambiguous)
        return FailAt(token, QStringLiteral("several transitions are named %1").arg(Shown(token.text)));
    if (m_names.Place(token.text) != CKFormulaNames::Unknown)
        return FailAt(token, QStringLiteral("%1 is a place, not a transition").arg(Shown(token.text)));
    return FailAt(token, QStringLiteral("no place or transition named %1").arg(Shown(token.text)));
}

// Prints a formula; each node in parentheses where the place it stands in binds tighter.
class Printer {
public:
    explicit Printer(const CKFormulaNames& names) : m_names(names) {}

    // The binding strength a position asks for: 0 anything, 1 a conjunction or tighter, 2 a
    // prefix operand or tighter.
    void Print(const CKFormula& formula, int binding);
    // Print appends to this, so the text is complete only when the outermost call has returned.
    QString m_out;

private:
    static int Strength(const CKFormula& formula);
    // The operand of a prefix operator; a comparison goes in parentheses to be read at a glance.
    void Operand(const CKFormula& formula);
    void Sum(const CKIntExpr& sum);
    void List(const char* word, const std::vector<int>& indices, bool places);
    QString PlaceText(int place) const;

    const CKFormulaNames& m_names;
};

int Printer::Strength(const CKFormula& formula)
{
    // An and or or with fewer than two operands prints no operator: an empty one becomes true or
    // false, a single one just its operand. Its strength must follow what is really printed.
    const bool list = formula.op == Op::And || formula.op == Op::Or;
    if (list && formula.children.size() < 2)
        return formula.children.empty() ? 3 : Strength(formula.children.front());
    switch (formula.op) {
    case Op::Or:
        return 0;
    case Op::And:
        return 1;
    case Op::Not:
    case Op::All:
    case Op::Exists:
    case Op::Next:
    case Op::Finally:
    case Op::Globally:
        return 2;
    // Atoms, and also until, which writes its own parentheses and so needs no more around it.
    default:
        return 3;
    }
}

void Printer::Print(const CKFormula& formula, int binding)
{
    // An or (0) inside an and, which asks for 2, gives (a or b) and c; an and (1) inside an or,
    // which asks for 1, stays bare.
    const bool wrap = Strength(formula) < binding;
    if (wrap)
        m_out += QLatin1Char('(');
    switch (formula.op) {
    case Op::True:
        m_out += QLatin1String("true");
        break;
    case Op::False:
        m_out += QLatin1String("false");
        break;
    case Op::Deadlock:
        m_out += QLatin1String("deadlock");
        break;
    case Op::Fireable:
        List("fireable", formula.transitions, false);
        break;
    case Op::Bound:
        List("bound", formula.lhs.places, true);
        break;
    case Op::Compare: {
        Sum(formula.lhs);
        // Relies on the table having an entry for each comparison, as the result is used without a
        // check.
        const auto it = std::find_if(std::begin(Compares), std::end(Compares),
                                     [&](const auto& compare) { return compare.second == formula.compare; });
        m_out += QLatin1Char(' ') + QLatin1String(it->first) + QLatin1Char(' ');
        Sum(formula.rhs);
        break;
    }
    case Op::And:
    case Op::Or: {
        if (formula.children.empty()) {
            m_out += QLatin1String(formula.op == Op::And ? "true" : "false");
            break;
        }
        // Each asks for one step more than its own strength, so an and directly inside an and
        // keeps its parentheses and is read back nested, not flattened.
        const int inner = formula.op == Op::And ? 2 : 1;
        for (size_t i = 0; i < formula.children.size(); ++i) {
            if (i > 0)
                m_out += QLatin1String(formula.op == Op::And ? " and " : " or ");
            Print(formula.children[i], inner);
        }
        break;
    }
    case Op::Until:
        // Written here whatever the binding, because the parser takes U only inside parentheses.
        m_out += QLatin1Char('(');
        Print(formula.children[0], 2);
        m_out += QLatin1String(" U ");
        Print(formula.children[1], 2);
        m_out += QLatin1Char(')');
        break;
    case Op::All:
    case Op::Exists: {
        m_out += QLatin1Char(formula.op == Op::All ? 'A' : 'E');
        // A G p prints as AG p, the way CTL is written; a run of temporal operators below (as in
        // LTL's A G F p) keeps its spaces.
        const CKFormula& path = formula.children.front();
        // Both spellings parse to the same tree, so this choice affects only how the text looks.
        const bool joined = (path.op == Op::Globally || path.op == Op::Finally || path.op == Op::Next) &&
                            !path.children.front().IsTemporal();
        if (joined) {
            m_out += QLatin1Char(path.op == Op::Globally ? 'G' : path.op == Op::Finally ? 'F' : 'X');
            m_out += QLatin1Char(' ');
            Operand(path.children.front());
        } else {
            m_out += QLatin1Char(' ');
            Operand(path);
        }
        break;
    }
    case Op::Not:
    case Op::Next:
    case Op::Finally:
    case Op::Globally:
        m_out += QLatin1String(formula.op == Op::Not       ? "not "
                               : formula.op == Op::Next    ? "X "
                               : formula.op == Op::Finally ? "F "
                                                           : "G ");
        Operand(formula.children.front());
        break;
    }
    if (wrap)
        m_out += QLatin1Char(')');
}

void Printer::Operand(const CKFormula& formula)
{
    // A comparison has the highest strength, so Print would leave it bare. The parser would read
    // not p > 0 the same way as not (p > 0).
    if (formula.op == Op::Compare) {
        m_out += QLatin1Char('(');
        Print(formula, 0);
        m_out += QLatin1Char(')');
    } else {
        Print(formula, 2);
    }
}

void Printer::Sum(const CKIntExpr& sum)
{
    for (size_t i = 0; i < sum.places.size(); ++i) {
        if (i > 0)
            m_out += QLatin1String(" + ");
        m_out += PlaceText(sum.places[i]);
    }
    // A sum without places must still print something, so its constant appears even when it is 0;
    // beside places a 0 is left out. A negative constant is shown as a subtraction, with its size
    // worked out unsigned because the lowest 64-bit value has no positive counterpart.
    if (sum.places.empty())
        m_out += QString::number(sum.constant);
    else if (sum.constant > 0)
        m_out += QLatin1String(" + ") + QString::number(sum.constant);
    else if (sum.constant < 0)
        m_out += QLatin1String(" - ") + QString::number(qulonglong(0) - qulonglong(sum.constant));
}

void Printer::List(const char* word, const std::vector<int>& indices, bool places)
{
    // An empty list prints as the word with empty parentheses, which Names accepts.
    m_out += QLatin1String(word) + QLatin1Char('(');
    for (size_t i = 0; i < indices.size(); ++i) {
        if (i > 0)
            m_out += QLatin1String(", ");
        m_out += places ? PlaceText(indices[i]) : NameText(m_names.TransitionName(indices[i]));
    }
    m_out += QLatin1Char(')');
}

QString Printer::PlaceText(int place) const
{
    return NameText(m_names.PlaceName(place));
}

} // namespace

std::optional<CKFormula> CKFormulaText::Parse(const QString& text, const CKFormulaNames& names,
                                              QString* error)
{
    // Refused before any token is read; the message carries a position like the parser's own.
    if (text.size() > MaxLength) {
        if (error)
            *error = QStringLiteral("1:1: the text is longer than %1 characters").arg(MaxLength);
        return std::nullopt;
    }
    Parser parser(text, names);
    std::optional<CKFormula> formula = parser.Parse();
    // The message is written only on failure, and error may be null; on success the caller's
    // string stays as it was.
    if (!formula && error)
        *error = parser.Error();
    return formula;
}

QString CKFormulaText::Print(const CKFormula& formula, const CKFormulaNames& names)
{
    // Print recurses once or more for each level, so a formula that is too deep gives an empty
    // string instead of using up the stack.
    if (formula.DeeperThan(CKFormula::MaxDepth))
        return QString();
    Printer printer(names);
    printer.Print(formula, 0);
    return printer.m_out;
}
