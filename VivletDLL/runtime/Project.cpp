#include "runtime/Project.h"

#include "core/MemoryPool.h"

#include <atomic>

IMPLEMENT_SERIAL(Project, CObject, 1)

namespace {
std::atomic<Project*> g_currentProject{nullptr};
}

Project::Project() : m_pMemoryPool(DObject::GetCurrentMemoryPool())
{
    Project* none = nullptr;
    g_currentProject.compare_exchange_strong(none, this);
}

Project::~Project()
{
    Project* self = this;
    g_currentProject.compare_exchange_strong(self, nullptr);
    MemoryPool::UseMemoryPoolOfProject(this);
    DObject::SetBlockAlloc(1);
}

Project* Project::GetCurrentProject()
{
    return g_currentProject.load();
}

void Project::SetCurrentProject(Project* project)
{
    g_currentProject.store(project);
}
