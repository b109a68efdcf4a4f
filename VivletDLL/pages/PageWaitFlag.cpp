/*
 * Links a reference-counted flag with the serializer that created it: setting the flag marks the
 * serializer pending, and the serializer's destructor cuts the link.
 */
#include "pages/PageWaitFlag.h"

void PageWaitFlag::Set()
{
    m_flag.store(1, std::memory_order_release);
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_serializer)
        m_serializer->SetPending();
}

void PageWaitFlag::Release()
{
    if (m_refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

WaitFlagCallBackSerializer::WaitFlagCallBackSerializer(Page* page, Function callback, Function destroy, void* data)
    : MemberCallBackSerializer(page, callback, destroy, data), m_flag(new PageWaitFlag(this))
{
}

WaitFlagCallBackSerializer::~WaitFlagCallBackSerializer()
{
    {
        // Waits out a Set that is still calling SetPending on this serializer.
        std::lock_guard<std::mutex> guard(m_flag->m_lock);
        m_flag->m_serializer = nullptr;
    }
    m_flag->Release();
}
