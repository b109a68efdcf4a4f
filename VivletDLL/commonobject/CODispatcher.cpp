/*
 * Fans one event out to a list of object IDs and resolves each ID only when needed, so a
 * subscriber may be gone without having unsubscribed. Delivery runs the handlers on a copy of the
 * list, with the lock released. The array itself shrinks in two places: GetNext, when it meets an
 * ID that no longer resolves, and RemoveAll.
 */
#include "commonobject/CODispatcher.h"

#include "commonobject/CommonObjectEventManager.h"

#include <cstring>
#include <vector>

namespace {

// A null name becomes an empty string, so m_name is never null; empty means unnamed.
char* CopyName(const char* name)
{
    size_t length = name ? std::strlen(name) : 0;
    char* copy = new char[length + 1];
    std::memcpy(copy, name ? name : "", length);
    copy[length] = '\0';
    return copy;
}

} // namespace

CODispatcher::CODispatcher() : CODispatcher(nullptr)
{
}

CODispatcher::CODispatcher(const char* name) : m_name(CopyName(name))
{
    m_receivers.SetSize(0, 25);
    if (*m_name)
        CommonObjectEventManager::staticRegisterDispatcher(m_name, GetID());
}

CODispatcher::~CODispatcher()
{
    if (*m_name)
        CommonObjectEventManager::UnregisterDispatcherOf(m_name, GetID());
    delete[] m_name;
}

bool CODispatcher::IsObjectType(int type)
{
    return type == 11;
}

bool CODispatcher::HandleEvent(COEvent* e)
{
    bool all = e->routeFlags & CO_ROUTE_ALL;
    CommonObjectEventManager* senderManager = nullptr;
    // With the same-page flag, a sender that is gone or has no event manager ends the delivery, as
    // there is nothing to compare receivers with.
    if (e->routeFlags & CO_ROUTE_SAME_PAGE) {
        CommonObjectEventManager::Pin sender(e->sender);
        if (!sender.Get() || !sender.Get()->GetManager())
            return false;
        senderManager = sender.Get()->GetManager();
    }
    // Handlers may subscribe and unsubscribe while this runs: the copy is what gets delivered.
    std::vector<long> receivers;
    {
        // Held for the copy only: a handler that subscribes would otherwise lock this
        // non-recursive mutex again on its own thread.
        std::lock_guard<std::mutex> hold(m_receiversLock);
        receivers.assign(m_receivers.GetData(), m_receivers.GetData() + m_receivers.GetSize());
    }
    bool result = false;
    for (long id : receivers) {
        CommonObjectEventManager::Pin receiver(id);
        if (!receiver.Get())
            continue;
        e->receiver = id;
        if (senderManager && receiver.Get()->GetManager() != senderManager)
            continue;
        result = receiver.Get()->HandleEventWithHooks(e);
        // Without CO_ROUTE_ALL the first receiver to return true ends the delivery; with it, the
        // last receiver called decides the result.
        if (!all && result)
            break;
    }
    return result;
}

CommonObjectBase* CODispatcher::GetNext(int* index)
{
    for (;;) {
        long id;
        {
            std::lock_guard<std::mutex> hold(m_receiversLock);
            if (*index < 0 || *index >= m_receivers.GetSize()) {
                *index = 0;
                return nullptr;
            }
            id = m_receivers[*index];
        }
        if (CommonObjectBase* object = CommonObjectEventManager::FindObjectByID(id)) {
            ++*index;
            return object;
        }
        // The lock was free during the lookup, so the slot is checked again before the last entry
        // fills it. With {7, 9, 12}, index 1 and 9 dead, 12 moves to slot 1 and is tried next;
        // order is not kept.
        std::lock_guard<std::mutex> hold(m_receiversLock);
        INT_PTR last = m_receivers.GetSize() - 1;
        if (*index <= last && m_receivers[*index] == id) {
            m_receivers[*index] = m_receivers[last];
            m_receivers.SetSize(last);
        }
    }
}

long CODispatcher::GetNthID(int index)
{
    std::lock_guard<std::mutex> hold(m_receiversLock);
    return index >= 0 && index < m_receivers.GetSize() ? m_receivers[index] : 0;
}

int CODispatcher::GetCount()
{
    std::lock_guard<std::mutex> hold(m_receiversLock);
    return static_cast<int>(m_receivers.GetSize());
}

long CODispatcher::AddReceiver(long id)
{
    std::lock_guard<std::mutex> hold(m_receiversLock);
    m_receivers.Add(id);
    return id;
}

bool CODispatcher::RemoveReceiver(long id)
{
    std::lock_guard<std::mutex> hold(m_receiversLock);
    bool found = false;
    for (INT_PTR i = 0; i < m_receivers.GetSize(); ++i)
        if (m_receivers[i] == id) {
            // Zeroed in place, so the other entries keep their positions for a caller stepping
            // through by index.
            m_receivers[i] = 0;
            found = true;
        }
    return found;
}

bool CODispatcher::ExistsReceiver(long id)
{
    std::lock_guard<std::mutex> hold(m_receiversLock);
    for (INT_PTR i = 0; i < m_receivers.GetSize(); ++i)
        if (m_receivers[i] == id)
            return true;
    return false;
}

void CODispatcher::RemoveAll()
{
    std::lock_guard<std::mutex> hold(m_receiversLock);
    m_receivers.RemoveAll();
    m_receivers.FreeExtra();
}
