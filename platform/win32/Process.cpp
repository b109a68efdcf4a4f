#include "win32/Process.h"

#include "win32/KernelObject.h"

#include <unistd.h>

DWORD GetCurrentProcessId()
{
    return static_cast<DWORD>(getpid());
}

HANDLE GetCurrentProcess()
{
    return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));
}

std::shared_ptr<KernelObject> CurrentProcessObject()
{
    // Never signalled: the process is running while it waits.
    static auto* self = new std::shared_ptr<KernelObject>(std::make_shared<KernelObject>());
    return *self;
}
