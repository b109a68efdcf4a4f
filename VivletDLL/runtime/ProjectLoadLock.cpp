/*
 * Keeps one process-wide busy flag under a mutex; a second Take returns false at once instead of
 * waiting.
 */
#include "runtime/ProjectLoadLock.h"

#include <mutex>

namespace {
std::mutex g_mutex;
bool g_busy = false;
}

bool ProjectLoadLock::Take()
{
    std::lock_guard<std::mutex> hold(g_mutex);
    if (g_busy)
        return false;
    g_busy = true;
    return true;
}

void ProjectLoadLock::Release()
{
    std::lock_guard<std::mutex> hold(g_mutex);
    g_busy = false;
}
