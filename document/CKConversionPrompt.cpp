/*
 * Holds one process-wide prompt pointer atomically, null until set; replacing it deletes nothing.
 */
#include "document/CKConversionPrompt.h"

#include <atomic>

namespace {
std::atomic<CKConversionPrompt*> g_instance{nullptr};
}

CKConversionPrompt* CKConversionPrompt::Instance()
{
    return g_instance.load();
}

void CKConversionPrompt::SetInstance(CKConversionPrompt* prompt)
{
    g_instance.store(prompt);
}
