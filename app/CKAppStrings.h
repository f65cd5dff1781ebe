// The program's own texts that are looked up by number: the About box lines and addresses, the
// company key of the settings, and the document-type strings.
#pragma once

#include <QString>

class CKAppStrings {
public:
    // The text of a string id of AppId; empty for an id that has none.
    static QString Get(int id);
    // Makes the pictures of the application shell available (they live in a static library).
    static void InitResources();

    // Document type: base of new titles, file-dialog filter and default extension.
    static QString DocumentBaseName() { return QStringLiteral("TLR"); }
    static QString FileFilter() { return QStringLiteral("FileTyp Tessellor   (*.tlr)"); }
    static QString DefaultExtension() { return QStringLiteral(".tlr"); }
};
