// Property files in the contest's XML property language (namespace http://mcc.lip6.fr/): a
// <property-set> of <property> elements, each with an <id> and a <formula>.
//
// Reading turns each formula into a CKFormula bound to a net, resolving place and transition
// names through a name table. The file comes from elsewhere and is read as untrusted text: its
// size is checked before it is read, a document type declaration (the way to entity expansion)
// or an entity reference is refused, and so are elements nested deeper than CKFormula::MaxDepth,
// start tags with more attributes than any property file needs, and files with more operators
// than MaxOperators. Every refusal is one line naming the line and column where it was found.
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
    static bool ReadFile(const QString& path, const CKFormulaNames& names, std::vector<CKProperty>& properties,
                         QString* error = nullptr);
    // The same for a document in memory.
    static bool Read(const QByteArray& xml, const CKFormulaNames& names, std::vector<CKProperty>& properties,
                     QString* error = nullptr);
};
