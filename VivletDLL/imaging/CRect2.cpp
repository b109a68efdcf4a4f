#include "imaging/CRect2.h"

#include "imaging/RectPool.h"

namespace {

RectPool<sizeof(CRect2), 4087>& Pool()
{
    static RectPool<sizeof(CRect2), 4087> pool;
    return pool;
}

} // namespace

void* CRect2::operator new(size_t)
{
    return Pool().Take();
}

void CRect2::operator delete(void* p)
{
    Pool().Give(p);
}

size_t CRect2::PoolInUse()
{
    return Pool().InUse();
}
