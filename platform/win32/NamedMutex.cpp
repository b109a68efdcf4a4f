#include "win32/NamedMutex.h"

#include "win32/MutexObject.h"
#include "win32/NamedObjects.h"

HANDLE CreateNamedMutex(const char* name)
{
    return ProcessNamedObjects::CreateOrOpen<MutexObject>(name, [] { return std::make_shared<MutexObject>(); });
}

HANDLE OpenNamedMutex(const char* name)
{
    auto object = std::dynamic_pointer_cast<MutexObject>(ProcessNamedObjects::Find(name));
    if (!object) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    return AddHandle(object);
}
