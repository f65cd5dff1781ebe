// A short text syntax for formulas, for people: read (with the net's names) and printed.
//
//   AG (P1 + P2 <= 3)                   EF (fireable(T1) and not deadlock)
//   A G F (Done >= 1)                   E (P1 >= 1 U P2 >= 1)
//   AG (Request >= 1 -> AF Grant >= 1)  bound(P1, P2)
//
// The grammar, loosest binding first:
//
//   formula     = disjunction [ "->" formula ]          implication, grouping to the right
//   disjunction = conjunction { "or" conjunction }      also "|" and "||"
//   conjunction = unary { "and" unary }                 also "&" and "&&"
//   unary       = prefix unary | primary
//   prefix      = "not" | "!" | "A" | "E" | "X" | "F" | "G"
//               | "AG" | "AF" | "AX" | "EG" | "EF" | "EX"    (AG p is A G p, and so on)
//   primary     = "(" formula [ "U" formula ] ")"       until only directly in parentheses
//               | "true" | "false" | "deadlock"
//               | "fireable" "(" [ name { "," name } ] ")"   some of the transitions may fire
//               | "bound" "(" [ name { "," name } ] ")"      the most tokens the places hold
//               | sum compare sum
//   sum         = term { "+" term | "-" number }
//   term        = number | "-" number | name            a name is a place's token count
//   compare     = "<" | "<=" | "=" | "==" | "!=" | ">=" | ">"
//   name        = identifier | quoted
//
// An identifier is a letter or '_' followed by letters, digits, '_' and '.', and is not one of
// the words above; any other name is written in double quotes, with \" and \\ for a quote and a
// backslash inside ("Buffer 1", "A", "p-3"). The prefix operators bind tighter than and/or:
// AG p and q is (AG p) and q. A comparison is one atom: not P1 <= 3 is not (P1 <= 3).
//
// Printing writes the same syntax back in one form (words, not symbols; implication spelt as
// not ... or ...), so parsing a printed formula gives the same formula. An error is one line
// that says where: "1:14: expected ')' after 'P2'".
#pragma once

#include "analysis/formula/CKFormula.h"

#include <QString>
#include <optional>

class CKFormulaNames;

class CKFormulaText {
public:
    // The longest text read, in characters.
    static constexpr qsizetype MaxLength = 16 * 1024 * 1024;

    // The formula the text spells, with names resolved through the table; nothing, with a
    // one-line error "line:column: message", when the text is not a formula of the net. Formulas
    // and parentheses nested deeper than CKFormula::MaxDepth are refused.
    static std::optional<CKFormula> Parse(const QString& text, const CKFormulaNames& names,
                                          QString* error = nullptr);

    // The formula as text, names from the table; an empty string for a formula nested deeper
    // than CKFormula::MaxDepth.
    static QString Print(const CKFormula& formula, const CKFormulaNames& names);
};
