// The event bus. One manager belongs to each page; the bus itself (the object IDs, the dispatcher
// names, the posted and delayed queues) is shared by all of them as class statics, guarded by one
// lock that is never held while a handler runs.
#pragma once

#include "commonobject/COEvent.h"

#include <cstddef>

class ActiveObject;
class CODispatcher;
class CommonObjectBase;
class OnButton;
class Page;

class CommonObjectEventManager {
public:
    static constexpr long kFirstID = 0x10000000;

    explicit CommonObjectEventManager(Page* page);
    // Deletes the object trees of this page and, with the last manager, the bus's own state.
    ~CommonObjectEventManager();
    CommonObjectEventManager(const CommonObjectEventManager&) = delete;
    CommonObjectEventManager& operator=(const CommonObjectEventManager&) = delete;

    Page* GetPage() const { return m_page; }
    void SetNoRearrange(bool on) { m_noRearrange = on; }
    bool GetNoRearrange() const { return m_noRearrange; }

    static long GetNewID();
    static void UnregisterObjectID(long id);
    static CommonObjectBase* FindObjectByID(long id);
    static CommonObjectBase* FindObjectByCOName(const char* name);

    // The receiver field after handling when a handler took the event, else 0.
    static long staticSendEvent(long from, long to, unsigned code, void* data, int length, unsigned short flags);
    static long staticSendEvent(long from, const char* dispatcher, unsigned code, void* data, int length,
        unsigned short flags);
    // Redelivers an event; a non-zero `to` replaces its receiver. The handler's answer.
    static bool staticSendEvent(COEvent* e, long to);
    static long SendSimpleEvent(long to, unsigned code, long value);
    static long SendSimpleEvent(long to, unsigned code, short x, short y);
    static long SendRoutedEvent(long to, unsigned short flags, unsigned code, long value);
    // A block of positive length is copied at once; the bus frees the copy after dispatch.
    static void staticPostEvent(long from, long to, unsigned code, void* data, int length, unsigned short flags);
    static void staticDispatchEvents(unsigned long time);
    // How many copied blocks the queues hold.
    static size_t staticHeldBlocks();
    static void staticDispatchDelayedEvents(unsigned long time);
    static void staticDisableDispatchingEvents(bool disable);
    static bool staticIsEventDispatchingDisabled();

    static long staticGetDispatcher(const char* name);
    static bool staticRegisterDispatcher(const char* name, long id);
    static bool staticUnregisterDispatcher(const char* name);
    static bool staticRequestDispatcher(const char* name, long id);
    static bool staticUnrequestDispatcher(const char* name, long id);

    static void staticPosChangeCallback(void* user, int x, int y);
    static void staticKillCallback(void* user, ActiveObject* object, bool valid,
        void* pageMapEntry);
    static void staticKillCallback(void* user, OnButton* button);

    static void FreeStatics();

    // Holds an object found by ID for one delivery: while held, a deletion of the object on
    // another thread waits. Empty when no live object has the ID.
    class Pin {
    public:
        explicit Pin(long id);
        ~Pin();
        Pin(const Pin&) = delete;
        Pin& operator=(const Pin&) = delete;
        CommonObjectBase* Get() const { return m_object; }

    private:
        long m_id;
        CommonObjectBase* m_object;
    };

protected:
    static void RegisterObjectID(long id, CommonObjectBase* object);
    static void staticRequestIdleEvents(long id);
    static void staticUnrequestIdleEvents(long id);
    static void staticRequestBroadcasts(long id);
    static void staticUnrequestBroadcasts(long id);

private:
    friend class CommonObjectBase;
    friend class CommonObject;
    friend class CODispatcher;

    // Takes the ID off the bus and waits for the pins other threads hold on it.
    static void RetireObjectID(long id);
    // Removes the name only while it still names `id`.
    static bool UnregisterDispatcherOf(const char* name, long id);
    static void DrainQueue(bool delayed);

    Page* m_page;
    bool m_noRearrange = false;
};
