// One undoable step held open for the lifetime of a scope.
#include "document/CKEditScope.h"

#include "document/CTessellorDoc.h"

#include <utility>

CKEditScope::CKEditScope(CTessellorDoc* document, const QString& name, const DrawObjectList& objects,
                         const void* owner)
    : m_document(document)
{
    m_document->BeginEdit(name, objects, owner);
}

CKEditScope::~CKEditScope()
{
    End();
}

bool CKEditScope::End()
{
    CTessellorDoc* document = std::exchange(m_document, nullptr);
    return document && document->EndEdit();
}
