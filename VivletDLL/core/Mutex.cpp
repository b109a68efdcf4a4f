/*
 * Wraps a kernel mutex, created unowned; the thread that called Lock must also be the one calling
 * Unlock.
 */
#include "core/Mutex.h"

#include "win32/KernelObject.h"
#include "win32/Mutex.h"
#include "win32/Wait.h"

Mutex::Mutex() : m_handle(CreateMutexA(nullptr, FALSE, nullptr))
{
}

Mutex::~Mutex()
{
    if (m_handle)
        CloseHandle(m_handle);
}

void Mutex::Lock()
{
    WaitForSingleObject(m_handle, INFINITE);
}

void Mutex::Unlock()
{
    ReleaseMutex(m_handle);
}
