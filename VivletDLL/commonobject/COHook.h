// A filter chained in front of one object: the object's hooks see each event before the object's
// own handler and may consume it. The hook added last is the head of the chain and sees events first.
#pragma once

#include "commonobject/COEvent.h"

class CommonObjectBase;
class ICommonObject;

class COHook {
public:
    COHook() = default;
    // Deletes the rest of the chain.
    virtual ~COHook();
    COHook(const COHook&) = delete;
    COHook& operator=(const COHook&) = delete;

    // A hook that answers false is refused by AddHook.
    virtual bool Init(ICommonObject* object);
    // True consumes the event.
    virtual bool HandleEvent(CommonObjectBase* object, COEvent* e);
    virtual bool IsObjectType(const char* name);

    COHook* GetNext() const { return m_next; }
    void SetNext(COHook* next) { m_next = next; }

private:
    COHook* m_next = nullptr;
};
