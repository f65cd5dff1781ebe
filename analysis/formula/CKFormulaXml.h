// Property files in the contest's XML property language (namespace http://mcc.lip6.fr/): a
// <property-set> of <property> elements, each with an <id> and a <formula>.
//
// Reading turns each formula into a CKFormula bound to a net, resolving place and transition
// names through a name table. The file comes from elsewhere and is read as untrusted text: its
// size is checked before it is read, a document type declaration (the way to entity expansion)
// or an entity reference is refused, and so are elements nested deeper than CKFormula::MaxDepth,
// start tags with more attributes than any property file needs, and files with more operators
// than MaxOperators. Every refusal is one line naming the line and column where it was found.
//
// Writing gives the same language back. The language compares with integer-le only and sums
// places without constants, so other comparisons are rewritten on the way out (see Write); a
// comparison it cannot express at all is an error.
#pragma once

#include "analysis/formula/CKFormula.h"

#include <QByteArray>
#include <QString>
#include <vector>

class CKFormulaNames;

class CKFormulaXml {
public:
    // The namespace of the property language.
    static constexpr const char* Namespace = "http://mcc.lip6.fr/";
    // The largest file read. Contest property files reach a few megabytes (a tokens-count may
    // list every place of a large net), so the limit leaves them room many times over.
    static constexpr qint64 MaxFileBytes = 64LL * 1024 * 1024;
    // The most attributes one start tag may have (the reader's cost grows with their square).
    static constexpr int MaxAttributes = 64;
    // The most operators (formula nodes) one file may hold.
    static constexpr int MaxOperators = 1'000'000;

    // Reads every property of the file. False with a one-line error (without the file's name)
    // when the file cannot be read or is refused; properties is then left empty.
    static bool ReadFile(const QString& path, const CKFormulaNames& names,
                         std::vector<CKProperty>& properties, QString* error = nullptr);
    // The same for a document in memory.
    static bool Read(const QByteArray& xml, const CKFormulaNames& names, std::vector<CKProperty>& properties,
                     QString* error = nullptr);

    // Writes the properties as one document. The language has integer-le as its only comparison
    // and no constant beside places, so each comparison is rewritten with integer-le, negation
    // and conjunction alone: a >= b as b <= a, a < b as not (b <= a), a > b as not (a <= b),
    // a = b as a <= b and b <= a, a != b as not (a = b); constants move to the side without
    // places (P + 2 <= 5 as P <= 3). With places on both sides the constants must cancel, or
    // differ by one (P + 1 <= Q is not (Q <= P)); any other such comparison cannot be written.
    // False with a one-line error naming the property when a formula cannot be written or would
    // nest too deep to be read back.
    static bool Write(const std::vector<CKProperty>& properties, const CKFormulaNames& names, QByteArray& xml,
                      QString* error = nullptr);
};
