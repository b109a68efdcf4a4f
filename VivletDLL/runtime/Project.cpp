#include "runtime/Project.h"

#include "core/MemoryPool.h"

IMPLEMENT_SERIAL(Project, CObject, 1)

Project::Project() : m_pMemoryPool(DObject::GetCurrentMemoryPool())
{
}

Project::~Project()
{
    MemoryPool::UseMemoryPoolOfProject(this);
    DObject::SetBlockAlloc(1);
}
