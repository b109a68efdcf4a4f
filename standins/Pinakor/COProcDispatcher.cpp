/*
 * Spreads an event to receivers in this process and, through a channel named after the dispatcher,
 * to other processes. HandleEvent sends outward what was raised here, then delivers it locally; an
 * incoming frame is posted to the bus and comes back through the same HandleEvent. An unnamed
 * dispatcher has no channel and works locally only.
 */
#include "COProcDispatcher.h"

#include "ProcChannel.h"
#include "TraceLogStd.h"
#include "commonobject/CommonObjectEventManager.h"

COProcDispatcher::COProcDispatcher(const char* name) : CODispatcher(name)
{
    if (!*GetName())
        return;
    // The callback captures the ID by value, so it holds no pointer to this object.
    long self = GetID();
    m_channel = std::make_unique<ProcChannel>(GetName(), [self](const ProcChannel::Frame& frame) {
        // Posted from this dispatcher to itself: HandleEvent then knows it came from outside.
        if (frame.hasBlock)
            CommonObjectEventManager::staticPostEvent(self, self, frame.code,
                const_cast<unsigned char*>(frame.block.data()), static_cast<int>(frame.block.size()), 0);
        else
            CommonObjectEventManager::staticPostEvent(self, self, frame.code,
                reinterpret_cast<void*>(static_cast<intptr_t>(frame.value)), 0, 0);
    });
}

COProcDispatcher::~COProcDispatcher()
{
    if (m_channel)
        m_channel->Close();
}

bool COProcDispatcher::HandleEvent(COEvent* e)
{
    // An incoming frame carries this dispatcher's own ID as sender; sending it on would bounce it
    // between the processes without end.
    if (e->sender != GetID() && m_channel) {
        bool block = e->length > 0;
        // A block of 672 bytes still goes out; one of 673 is only logged, yet local receivers get
        // it all the same.
        if (block && e->length > kMaxData)
            TraceLog(1).Format(1, "Dispatcher \"%s\": event 0x%X of %d bytes is not passed on", GetName(), e->code,
                e->length);
        else
            m_channel->Send(e->code, block ? e->Pointer() : nullptr, block ? e->length : 0,
                block ? 0 : static_cast<int64_t>(e->data));
    }
    return CODispatcher::HandleEvent(e);
}

bool COProcDispatcher::HasPeer(pid_t process)
{
    return m_channel && m_channel->PeerCount(process) > 0;
}

COProcDispatcher* COProcDispatcher::Find(const char* name)
{
    CommonObjectEventManager::Pin pin(CommonObjectEventManager::staticGetDispatcher(name));
    return dynamic_cast<COProcDispatcher*>(pin.Get());
}
