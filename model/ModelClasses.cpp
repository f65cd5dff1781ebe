/*
 * Hands the run-time classes of ten drawing and net types to ClassRegistry, where CArchive looks
 * up the class names it reads.
 */
#include "model/ModelClasses.h"

#include "model/CKConnector.h"
#include "model/CKGroup.h"
#include "model/CKLabel.h"
#include "model/CKLine.h"
#include "model/CKNetMember.h"
#include "model/CKPoly.h"
#include "model/CKPosition.h"
#include "model/CKRect.h"
#include "model/CKText.h"
#include "model/CKTransition.h"

void RegisterModelClasses()
{
    // A name that the registry does not know makes CArchive::ReadNewClass fail with BadClass.
    for (const CRuntimeClass* cls :
         {RUNTIME_CLASS(CKRect), RUNTIME_CLASS(CKPoly), RUNTIME_CLASS(CKLine), RUNTIME_CLASS(CKText),
          RUNTIME_CLASS(CKGroup), RUNTIME_CLASS(CKLabel), RUNTIME_CLASS(CKNetMember), RUNTIME_CLASS(CKPosition),
          RUNTIME_CLASS(CKTransition), RUNTIME_CLASS(CKConnector)})
        ClassRegistry::Add(cls);
}
