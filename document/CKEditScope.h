// One undoable step held open for the lifetime of a scope.
#pragma once

#include <QString>

#include <vector>

class CKDrawObject;
class CTessellorDoc;
using DrawObjectList = std::vector<CKDrawObject*>;

// Opens an edit on the document when constructed and closes it when destroyed, so that every
// way out of a gesture or command closes what it opened. Edits nest: the step is pushed when the
// outermost scope ends.
class CKEditScope {
public:
    CKEditScope(CTessellorDoc* document, const QString& name, const DrawObjectList& objects = {},
                const void* owner = nullptr);
    ~CKEditScope();
    CKEditScope(const CKEditScope&) = delete;
    CKEditScope& operator=(const CKEditScope&) = delete;

    // Closes the edit now; true when a step was pushed. The destructor then does nothing.
    bool End();
    // Gives up the duty to close: the owner went away and the document closed its edits already.
    void Release() { m_document = nullptr; }

private:
    CTessellorDoc* m_document;
};
