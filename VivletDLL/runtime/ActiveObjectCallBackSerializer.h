// A deferred page callback bound to one sprite: when the sprite dies, the page deletes the
// callback.
#pragma once

#include "runtime/CallBackSerializer.h"

class ActiveObject;

class ActiveObjectCallBackSerializer : public CallBackSerializer {
public:
    // Registers a kill callback on the object.
    ActiveObjectCallBackSerializer(ActiveObject* object, Page* page);
    // Removes the kill callback while the object is still watched.
    ~ActiveObjectCallBackSerializer() override;

    // The watched object died: the page deletes this serializer.
    virtual void ObjectKilled();

    ActiveObject* GetActiveObject() const { return m_object; }

private:
    static void KillCallback(void* self, ActiveObject* dying, bool, void*);

    ActiveObject* m_object;
    Page* m_page;
};
