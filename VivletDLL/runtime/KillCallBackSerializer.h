// A deferred callback that calls a page member function after a sprite was destroyed, with the
// sprite's pointer (which then only identifies it), the killed flag and its page-map entry.
#pragma once

#include "runtime/CallBackSerializer.h"

class ActiveObject;

class KillCallBackSerializer : public CallBackSerializer {
public:
    using Function = void (Page::*)(ActiveObject* object, bool killed, void* nameMapEntry);

    // Registers a kill callback on the object.
    KillCallBackSerializer(Function function, ActiveObject* object, Page* page);
    // Removes the kill callback while the object lives.
    ~KillCallBackSerializer() override;

    // Asks the page to delete the serializer, then calls the function.
    void Call() override;

private:
    static void ObjectDying(void* self, ActiveObject* dying, bool killed, void* nameMapEntry);

    Function m_function;
    ActiveObject* m_object;
    ActiveObject* m_killedObject = nullptr;
    bool m_killed = false;
    void* m_nameMapEntry = nullptr;
};
