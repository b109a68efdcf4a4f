#include "imaging/ImagingServices.h"

#include <atomic>

namespace {

std::atomic<ImagingServices*> g_provided{nullptr};

} // namespace

ImagingServices& ImagingServices::Get()
{
    // Never destroyed: pictures may still leave their project while the program ends.
    static ImagingServices* const own = new ImagingServices;
    ImagingServices* provided = g_provided.load(std::memory_order_acquire);
    return provided ? *provided : *own;
}

ImagingServices* ImagingServices::Provide(ImagingServices* services)
{
    return g_provided.exchange(services, std::memory_order_acq_rel);
}
