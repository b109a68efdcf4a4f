// The root of the event-object model: an object ID under which the event bus finds the object,
// a name, a keyed store of small typed values, a notify target, a parent link, the event manager
// of its page, and a chain of hooks that see every event before the object does.
#pragma once

#include "commonobject/COEvent.h"
#include "core/KwString.h"

#include <functional>
#include <new>

// GCC takes the destroying delete below for a mismatch with the global operator new once it has
// inlined both into one function; the pair is the intended one.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

class COHook;
class CMapStringToPtr;
class CommonObjectEventManager;
class ICommonObjectCollection;

class CommonObjectBase {
public:
    CommonObjectBase();
    virtual ~CommonObjectBase();
    CommonObjectBase(const CommonObjectBase&) = delete;
    CommonObjectBase& operator=(const CommonObjectBase&) = delete;

    // Deleting an object first takes its ID off the bus and waits until no other thread is still
    // delivering an event to it, so that no handler runs while any part of it is destroyed; then
    // it leaves its parent, still whole, before its destructors run.
    // An object that an event delivery on this thread is still inside (it or, as events bubble,
    // one of its children) is only unlinked at once: its ID goes, it leaves its parent and hides;
    // it is freed at the end of the page's tick (FlushDeferredDeletes).
    void operator delete(CommonObjectBase* object, std::destroying_delete_t);
    // Unlinks the object now and frees it at the end of the tick, wherever it is deleted from.
    static void DeleteLater(CommonObjectBase* object);
    // Frees the objects whose deletion waited; nothing while a delivery runs on this thread.
    static void FlushDeferredDeletes();
    // Frees those of one event manager, or lets go of their page when a delivery still runs.
    static void FlushDeferredDeletes(CommonObjectEventManager* manager);
    bool IsDeletionDeferred() const { return m_deferred; }

    // Drops the object's hold on engine resources, so that deleting it later leaves them alone.
    virtual void ExportObject();
    virtual class CommonObject* CastIfCommonObject();
    virtual void SetCOName(KwString name);
    virtual KwString GetCOName();
    // The value bytes under `key` and their count; null and 0 when the key is absent. The bytes
    // stay valid until the key is stored with another length or cleared.
    virtual void* GetAdditionalData(const char* key, long* length);
    virtual CommonObjectBase* SetAdditionalData(const char* key, const void* data, long length);
    // A string with its NUL; a null text stores nothing.
    virtual CommonObjectBase* SetAdditionalData(const char* key, const char* text);
    // The value as decimal text with its NUL.
    virtual CommonObjectBase* SetAdditionalData(const char* key, int value);
    virtual bool ClearAdditionalData(const char* key);
    // Returns the previous notify ID.
    virtual long SetNotifyID(long id);
    virtual long GetNotifyID();
    virtual bool IsObjectType(int type);
    virtual bool HandleEvent(COEvent* e);
    // The hooks from the head of the chain, then HandleEvent.
    virtual bool HandleEventWithHooks(COEvent* e);
    // How many event deliveries began in the process so far: while it stands still, no handler
    // has run that could have changed what a caller measured.
    static unsigned long DeliveryCount();
    virtual bool OnIdle(unsigned long time);
    // The engine resource behind the object is gone: export it, and tell the parent unless the
    // page is being torn down.
    virtual bool OnKilled();
    virtual bool Notify(unsigned code, short x, short y);
    virtual bool Notify(unsigned code, void* data);
    virtual bool Notify(unsigned code, long value);
    // Bubbles the event to the notify target, else to the parent; false when there is neither.
    virtual bool Notify(COEvent* e);

    long GetID() const { return m_id; }
    COHook* GetHook() const { return m_hook; }
    ICommonObjectCollection* GetParent() const { return m_parent; }
    CommonObjectEventManager* GetManager() const { return m_manager; }
    // Collections link and unlink their children through this.
    void SetParent(ICommonObjectCollection* parent) { m_parent = parent; }

    // An object whose owner is not its page (a COM object, the host, another page) is left alone
    // when its event manager goes; it only loses the link to that manager.
    void SetOwnedElsewhere(bool elsewhere) { m_ownedElsewhere = elsewhere; }
    bool IsOwnedElsewhere() const { return m_ownedElsewhere; }

    static CommonObjectBase* FindObjectByID(long id);

    long SendEvent(long to, unsigned code, void* data, int length);
    long SendEvent(long to, unsigned code, long value);
    long SendEvent(long to, unsigned code, short x, short y);
    long SendRoutedEvent(long to, unsigned short flags, unsigned code, void* data, int length);
    long SendRoutedEvent(long to, unsigned short flags, unsigned code, long value);
    void PostEvent(long to, unsigned code, void* data, int length);
    void PostEvent(long to, unsigned code, long value);
    void PostEvent(long to, unsigned code, short x, short y);
    void PostRoutedEvent(long to, unsigned short flags, unsigned code, void* data, int length);
    void PostRoutedEvent(long to, unsigned short flags, unsigned code, long value);

    // Sends to outside code that may delete this object or a collection it stands in (its
    // listener, its scroller). While the call runs they stay whole: one deleted from it leaves its
    // parent and the bus at once and is freed at the end of the page's tick, so every frame up the
    // stack may still touch them; a ControlWatch tells that they went. An object that went, or
    // that stands in one that went, tells nothing more and gets 0.
    long TellOutside(long to, unsigned code, void* data, int length);
    long TellOutside(long to, unsigned code, long value);
    // The object or a collection it stands in was deleted and waits to be freed.
    bool Closed() const;

    long GetDispatcher(const char* name);
    // True when an existing dispatcher was joined, false when one had to be made; the object is
    // a receiver in both cases.
    bool Request(const char* name);
    bool Unrequest(const char* name);
    bool RequestIdleEvents();
    bool UnrequestIdleEvents();

protected:
    void SetManager(CommonObjectEventManager* manager) { m_manager = manager; }
    // The object's deletion waits: it lets go now of what holds it by pointer (a page's field).
    virtual void DeletionDeferred() {}
    // Calls `visit` for every additional-data entry, in the map's order, under the data lock.
    void ForEachAdditionalData(const std::function<void(const char* key, const void* bytes, long length)>& visit);
    void SetHook(COHook* hook) { m_hook = hook; }

private:
    // Takes the ID out of the event manager's map, once.
    void Retire();
    // Frees the objects whose deletion waited; those deleted while the thread told outside code
    // only when the tick ends.
    static void Flush(bool tickEnds);

    friend class CommonObjectEventManager;

    long m_id;
    long m_notifyID = 0;
    ICommonObjectCollection* m_parent = nullptr;
    CommonObjectEventManager* m_manager = nullptr;
    CMapStringToPtr* m_additionalData = nullptr;
    COHook* m_hook = nullptr;
    KwString m_coName;
    bool m_ownedElsewhere = false;
    bool m_deferred = false;
    bool m_retired = false; // its ID has left the event manager's map
};
