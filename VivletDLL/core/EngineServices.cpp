#include "core/EngineServices.h"

#include "core/ArchiveOwnership.h"

#include <atomic>

namespace {

std::atomic<EngineServices*> g_provided{nullptr};

} // namespace

Project* EngineServices::ReadProject(CArchive& ar)
{
    // Without the engine no project class is known: only the null reference reads.
    ArchiveOwnership::ReadReference(ar, "Project");
    return nullptr;
}

EngineServices& EngineServices::Get()
{
    // Never destroyed: the core may still ask while the program ends.
    static EngineServices* const own = new EngineServices;
    EngineServices* provided = g_provided.load(std::memory_order_acquire);
    return provided ? *provided : *own;
}

EngineServices* EngineServices::Provide(EngineServices* services)
{
    return g_provided.exchange(services, std::memory_order_acq_rel);
}
