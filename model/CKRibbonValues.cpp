/*
 * Holds the single process-wide pointer to the ribbon implementation; replacing it deletes
 * nothing, and it starts null.
 */
#include "model/CKRibbonValues.h"

#include <atomic>

namespace {
std::atomic<CKRibbonValues*> g_instance{nullptr};
}

CKRibbonValues* CKRibbonValues::Instance()
{
    return g_instance.load();
}

void CKRibbonValues::SetInstance(CKRibbonValues* values)
{
    g_instance.store(values);
}
