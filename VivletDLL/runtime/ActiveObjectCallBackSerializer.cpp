/*
 * Ties a page callback to a sprite's lifetime: the constructor registers KillCallback on the
 * sprite, and when the sprite dies the page is told to clear the callback.
 */
#include "runtime/ActiveObjectCallBackSerializer.h"

#include "runtime/ActiveObject.h"

#include "pages/Page.h"

ActiveObjectCallBackSerializer::ActiveObjectCallBackSerializer(ActiveObject* object, Page* page)
    : CallBackSerializer(page), m_object(object), m_page(page)
{
    if (m_object)
        m_object->SetKillCallback(KillCallback, this);
}

ActiveObjectCallBackSerializer::~ActiveObjectCallBackSerializer()
{
    if (m_object)
        m_object->ClearKillCallback(KillCallback, this);
}

void ActiveObjectCallBackSerializer::KillCallback(void* self, ActiveObject* dying, bool, void*)
{
    auto* serializer = static_cast<ActiveObjectCallBackSerializer*>(self);
    if (serializer->m_object != dying)
        return;
    // Cleared before ObjectKilled, because that call may delete this serializer and the destructor
    // must not unregister from a dying sprite.
    serializer->m_object = nullptr;
    serializer->ObjectKilled();
}

void ActiveObjectCallBackSerializer::ObjectKilled()
{
    if (m_page)
        m_page->ClearCallback(this);
}
