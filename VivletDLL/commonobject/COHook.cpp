#include "commonobject/COHook.h"

#include <cstring>

COHook::~COHook()
{
    // Iteratively, so a long chain does not recurse once per hook.
    COHook* rest = m_next;
    m_next = nullptr;
    while (rest) {
        COHook* next = rest->m_next;
        rest->m_next = nullptr;
        delete rest;
        rest = next;
    }
}

bool COHook::Init(ICommonObject*)
{
    return true;
}

bool COHook::HandleEvent(CommonObjectBase*, COEvent*)
{
    return false;
}

bool COHook::IsObjectType(const char* name)
{
    return name && std::strcmp(name, "COHook") == 0;
}
