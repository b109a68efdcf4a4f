/*
 * Turns the death of a sprite into a later call on its page. The constructor registers ObjectDying
 * with the sprite; when that fires, it stores the details and marks the serializer pending, and
 * Call passes them on.
 */
#include "runtime/KillCallBackSerializer.h"

#include "runtime/ActiveObject.h"

#include "pages/Page.h"

KillCallBackSerializer::KillCallBackSerializer(Function function, ActiveObject* object, Page* page)
    : CallBackSerializer(page), m_function(function), m_object(object)
{
    if (m_object)
        m_object->SetKillCallback(&ObjectDying, this);
}

KillCallBackSerializer::~KillCallBackSerializer()
{
    if (m_object)
        m_object->ClearKillCallback(&ObjectDying, this);
}

void KillCallBackSerializer::ObjectDying(void* self, ActiveObject* dying, bool killed, void* nameMapEntry)
{
    auto* serializer = static_cast<KillCallBackSerializer*>(self);
    if (dying != serializer->m_object)
        return;
    // The object removes this record itself as it dies.
    serializer->m_object = nullptr;
    serializer->m_killedObject = dying;
    serializer->m_killed = killed;
    serializer->m_nameMapEntry = nameMapEntry;
    serializer->SetPending();
}

void KillCallBackSerializer::Call()
{
    // Everything needed is copied first, because ClearCallback may delete this serializer; after
    // it, no member may be touched.
    ActiveObject* object = m_killedObject;
    bool killed = m_killed;
    void* entry = m_nameMapEntry;
    Function function = m_function;
    Page* page = GetPage();
    if (!page)
        return;
    page->ClearCallback(this);
    if (function)
        (static_cast<Page*>(page->GetCallbackThis())->*function)(object, killed, entry);
}
