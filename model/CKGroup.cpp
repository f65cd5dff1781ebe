// Groups: registered with their own schema number (not versionable) and no stored data.
#include "model/CKGroup.h"

TL_IMPLEMENT_SERIAL(CKGroup, CKRect, 10002, false)

void CKGroup::Serialize(CArchive&) {}
