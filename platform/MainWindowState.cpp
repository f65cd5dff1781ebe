/*
 * One process-wide atomic flag, false at start; relaxed access orders no other data between
 * threads.
 */
#include "platform/MainWindowState.h"

#include <atomic>

namespace {
std::atomic<bool> g_hasMainWindow{false};
}

bool MainWindowState::Exists()
{
    return g_hasMainWindow.load(std::memory_order_relaxed);
}

void MainWindowState::SetExists(bool exists)
{
    g_hasMainWindow.store(exists, std::memory_order_relaxed);
}
