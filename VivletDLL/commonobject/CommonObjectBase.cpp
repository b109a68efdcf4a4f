/*
 * Ties event objects to the bus by ID, routes their events and decides when a deleted object may
 * really be destroyed. Sends and posts go to the event manager with the object's ID as sender;
 * deliveries come in through HandleEventWithHooks, which lists the object in t_delivering while
 * its hooks and handler run. Deletion reads that list: an object still in it is unlinked at once
 * and parked in Graveyard(), and a flush destroys it later. Names and additional data are guarded
 * by DataLock(), the parked objects by GraveyardLock().
 */
#include "commonobject/CommonObjectBase.h"

#include "commonobject/COHook.h"
#include "commonobject/CommonObjectEventManager.h"
#include "commonobject/CommonObject.h"
#include "commonobject/ICommonObject.h"
#include "core/RecursiveLock.h"
#include "mfc/CMap.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// One lock for the names and additional data of every object; not the event bus's lock.
RecursiveLock& DataLock()
{
    static RecursiveLock lock;
    return lock;
}

// A value block: a 32-bit length, then that many bytes.
int32_t BlockLength(void* block)
{
    int32_t length;
    std::memcpy(&length, block, sizeof length);
    return length;
}

std::atomic<unsigned long> s_deliveries{0};

// The objects an event delivery on this thread is inside, innermost last.
thread_local std::vector<CommonObjectBase*> t_delivering;

bool Delivering(CommonObjectBase* object)
{
    return std::find(t_delivering.begin(), t_delivering.end(), object) != t_delivering.end();
}

// Objects unlinked and waiting to be freed.
std::mutex& GraveyardLock()
{
    static std::mutex lock;
    return lock;
}

// How many calls to outside code (TellOutside) run on this thread.
thread_local int t_telling = 0;

// Each waits for the thread whose delivery it was inside; one deleted while the thread told
// outside code also waits for the end of the tick, as frames up the stack may still touch it.
struct Buried {
    CommonObjectBase* object;
    std::thread::id thread;
    bool untilTick;
};

// Touched only with GraveyardLock() held.
std::vector<Buried>& Graveyard()
{
    static std::vector<Buried> objects;
    return objects;
}

} // namespace

CommonObjectBase::CommonObjectBase() : m_id(CommonObjectEventManager::GetNewID())
{
    CommonObjectEventManager::RegisterObjectID(m_id, this);
}

CommonObjectBase::~CommonObjectBase()
{
    // Does nothing after a delete expression, which has retired the ID already; it matters for an
    // object destroyed in another way, such as a local.
    Retire();
    if (m_additionalData) {
        POSITION pos = m_additionalData->GetStartPosition();
        while (pos) {
            CString key;
            void* block;
            m_additionalData->GetNextAssoc(pos, key, block);
            // The map holds plain pointers, so the blocks are freed one by one before it goes.
            std::free(block);
        }
        delete m_additionalData;
    }
    delete m_hook;
    m_id = 0;
}

// A destroying delete runs before any destructor, which is what lets it leave the object alive.
// Inside a delivery on this thread it hands over to DeleteLater, or does nothing if the object is
// already deferred. Otherwise it destroys at once; Flush frees parked objects this way too, when
// m_deferred is set but no delivery is inside them.
void CommonObjectBase::operator delete(CommonObjectBase* object, std::destroying_delete_t)
{
    if (!object->m_deferred && Delivering(object)) {
        DeleteLater(object);
        return;
    }
    if (object->m_deferred && Delivering(object))
        return; // already waiting
    object->Retire();
    // It leaves its parent while it is still whole: the parent's ExportChild may ask the child
    // anything (its place, its matrix), which a half-destroyed object could no longer answer.
    if (CommonObject* node = object->CastIfCommonObject())
        if (ICommonObjectCollection* parent = node->GetParent())
            parent->ExportChild(node);
    // The start of the complete object must be found while its dynamic type still exists; with
    // several bases it can differ from the CommonObjectBase address.
    void* block = dynamic_cast<void*>(object);
    object->~CommonObjectBase();
    ::operator delete(block);
}

void CommonObjectBase::Retire()
{
    // Once out of the map, the ID is found by no delivery: a second removal would only look.
    if (m_retired)
        return;
    m_retired = true;
    CommonObjectEventManager::RetireObjectID(m_id);
}

void CommonObjectBase::DeleteLater(CommonObjectBase* object)
{
    if (!object || object->m_deferred)
        return;
    object->m_deferred = true;
    object->Retire();
    if (CommonObject* node = object->CastIfCommonObject()) {
        if (ICommonObjectCollection* parent = node->GetParent())
            parent->ExportChild(node);
        node->Hide();
    }
    object->DeletionDeferred();
    // Taken only after the virtual calls above, since the mutex is not recursive and those calls
    // may themselves delete objects.
    std::lock_guard<std::mutex> hold(GraveyardLock());
    // An object deleted from a plain handler gets untilTick false and can go when the outermost
    // delivery ends; with t_telling at 1 or more it gets true and stays until a
    // FlushDeferredDeletes.
    Graveyard().push_back({object, std::this_thread::get_id(), t_telling > 0});
}

void CommonObjectBase::FlushDeferredDeletes()
{
    Flush(true);
}

// Moves this thread's due objects out of the graveyard under the lock and deletes them after
// releasing it, because a destructor may park further objects. The loop repeats until a pass finds
// none, so those that are due go in the same call.
void CommonObjectBase::Flush(bool tickEnds)
{
    if (!t_delivering.empty())
        return;
    const std::thread::id self = std::this_thread::get_id();
    for (;;) {
        std::vector<CommonObjectBase*> objects;
        {
            std::lock_guard<std::mutex> hold(GraveyardLock());
            std::erase_if(Graveyard(), [&](const Buried& buried) {
                // Another thread's entries are left alone, since t_delivering shows nothing of
                // that thread's frames.
                if (buried.thread != self || (buried.untilTick && !tickEnds))
                    return false;
                objects.push_back(buried.object);
                return true;
            });
        }
        if (objects.empty())
            return;
        // These entries have left the graveyard already, so a nested flush, run when a delivery
        // started by a destructor ends, cannot take the same object again.
        for (CommonObjectBase* object : objects)
            delete object;
    }
}

// Works even while deliveries run and ignores untilTick: it takes the manager's objects that this
// thread parked and is not delivering to. The rest stay parked without a manager until a later
// flush.
void CommonObjectBase::FlushDeferredDeletes(CommonObjectEventManager* manager)
{
    std::vector<CommonObjectBase*> mine;
    {
        std::lock_guard<std::mutex> hold(GraveyardLock());
        const std::thread::id self = std::this_thread::get_id();
        std::erase_if(Graveyard(), [&](const Buried& buried) {
            if (buried.object->m_manager != manager || buried.thread != self || Delivering(buried.object))
                return false;
            mine.push_back(buried.object);
            return true;
        });
    }
    for (CommonObjectBase* object : mine) {
        // Engine resources are let go first; a CommonObjectButton clears m_button here, so its
        // destructor finds nothing to remove from the page.
        object->ExportObject();
        delete object;
    }
    // One still delivered to outlives its page: it lets go of the page's resources now.
    std::lock_guard<std::mutex> hold(GraveyardLock());
    for (const Buried& buried : Graveyard())
        if (buried.object->m_manager == manager) {
            // ExportObject runs with the non-recursive graveyard lock held, so an override must
            // not call DeleteLater.
            buried.object->ExportObject();
            buried.object->m_manager = nullptr;
        }
}

void CommonObjectBase::ExportObject()
{
}

CommonObject* CommonObjectBase::CastIfCommonObject()
{
    return nullptr;
}

void CommonObjectBase::SetCOName(KwString name)
{
    RecursiveLock::ScopedLock hold(&DataLock());
    m_coName = name;
}

KwString CommonObjectBase::GetCOName()
{
    RecursiveLock::ScopedLock hold(&DataLock());
    return m_coName;
}

// Returns the address just behind the length header, inside the stored block and not in a copy, so
// writing there changes the value. A stored empty value gives a non-null pointer with length 0,
// which tells it from an absent key. The lock does not cover the caller's later use of the bytes.
void* CommonObjectBase::GetAdditionalData(const char* key, long* length)
{
    RecursiveLock::ScopedLock hold(&DataLock());
    void* block = nullptr;
    if (!m_additionalData || !m_additionalData->Lookup(key, block)) {
        if (length)
            *length = 0;
        return nullptr;
    }
    if (length)
        *length = BlockLength(block);
    return static_cast<char*>(block) + sizeof(int32_t);
}

// A value of the present length is overwritten in place, which keeps pointers from
// GetAdditionalData valid; another length gets a new block. Three bytes, for example, take a block
// of seven: the length in four, then the data. An absent key counts as length 0, so storing zero
// bytes under it adds no entry.
CommonObjectBase* CommonObjectBase::SetAdditionalData(const char* key, const void* data, long length)
{
    if (length < 0)
        length = 0;
    RecursiveLock::ScopedLock hold(&DataLock());
    if (!m_additionalData)
        m_additionalData = new CMapStringToPtr(10);
    void* block = nullptr;
    long present = m_additionalData->Lookup(key, block) ? BlockLength(block) : 0;
    if (length != present) {
        std::free(block);
        block = std::malloc(static_cast<size_t>(length) + sizeof(int32_t));
        if (!block)
            throw std::bad_alloc();
        int32_t stored = static_cast<int32_t>(length);
        std::memcpy(block, &stored, sizeof stored);
        if (length > 0)
            std::memcpy(static_cast<char*>(block) + sizeof stored, data, static_cast<size_t>(length));
        m_additionalData->SetAt(key, block);
    } else if (length > 0) {
        // The source may be the stored bytes themselves, handed out by GetAdditionalData, so the
        // ranges may overlap.
        std::memmove(static_cast<char*>(block) + sizeof(int32_t), data, static_cast<size_t>(length));
    }
    return this;
}

CommonObjectBase* CommonObjectBase::SetAdditionalData(const char* key, const char* text)
{
    if (text)
        SetAdditionalData(key, text, static_cast<long>(std::strlen(text)) + 1);
    return this;
}

CommonObjectBase* CommonObjectBase::SetAdditionalData(const char* key, int value)
{
    // The longest int, -2147483648, needs 11 characters and the NUL.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return SetAdditionalData(key, static_cast<const char*>(text));
}

bool CommonObjectBase::ClearAdditionalData(const char* key)
{
    RecursiveLock::ScopedLock hold(&DataLock());
    void* block;
    if (!m_additionalData || !m_additionalData->Lookup(key, block))
        return false;
    std::free(block);
    m_additionalData->RemoveKey(key);
    return true;
}

// The lock is recursive, so visit may read additional data on the same thread, but it must not add
// or remove entries while the walk holds a position in the map.
void CommonObjectBase::ForEachAdditionalData(
    const std::function<void(const char* key, const void* bytes, long length)>& visit)
{
    RecursiveLock::ScopedLock hold(&DataLock());
    if (!m_additionalData)
        return;
    POSITION pos = m_additionalData->GetStartPosition();
    while (pos) {
        CString key;
        void* block;
        m_additionalData->GetNextAssoc(pos, key, block);
        visit(key, static_cast<char*>(block) + sizeof(int32_t), BlockLength(block));
    }
}

long CommonObjectBase::SetNotifyID(long id)
{
    long previous = m_notifyID;
    m_notifyID = id;
    return previous;
}

long CommonObjectBase::GetNotifyID()
{
    return m_notifyID;
}

bool CommonObjectBase::IsObjectType(int type)
{
    return type == 13;
}

bool CommonObjectBase::HandleEvent(COEvent* e)
{
    // The idle time travels in the event's data field; the event counts as handled whatever OnIdle
    // returns.
    if (e->code == EVT_CO_IDLE) {
        OnIdle(static_cast<unsigned long>(e->data));
        return true;
    }
    return false;
}

// The first hook that returns true ends the delivery, and HandleEvent does not see the event.
// Leaving the outermost delivery can free this very object if a handler deleted it, so a caller
// that is not itself inside a delivery must not touch the object afterwards.
bool CommonObjectBase::HandleEventWithHooks(COEvent* e)
{
    // When the outermost delivery of the thread ends, no frame is inside the objects whose
    // deletion waited: they go then, or at the end of the page's tick, whichever comes first.
    struct Inside {
        explicit Inside(CommonObjectBase* object) { t_delivering.push_back(object); }
        ~Inside()
        {
            t_delivering.pop_back();
            if (t_delivering.empty())
                Flush(false);
        }
    } inside(this);
    s_deliveries.fetch_add(1, std::memory_order_relaxed);
    // GetNext is called after the hook's handler has returned false, so the hook must still exist
    // then.
    for (COHook* hook = m_hook; hook; hook = hook->GetNext())
        if (hook->HandleEvent(this, e))
            return true;
    return HandleEvent(e);
}

unsigned long CommonObjectBase::DeliveryCount()
{
    return s_deliveries.load(std::memory_order_relaxed);
}

bool CommonObjectBase::OnIdle(unsigned long)
{
    return false;
}

bool CommonObjectBase::OnKilled()
{
    ExportObject();
    if (m_manager && m_manager->GetNoRearrange())
        return true;
    return Notify(EVT_CO_CHILD_KILLED, -1L);
}

bool CommonObjectBase::Notify(unsigned code, short x, short y)
{
    return Notify(code, COPackXY(x, y));
}

bool CommonObjectBase::Notify(unsigned code, void* data)
{
    return Notify(code, reinterpret_cast<long>(data));
}

bool CommonObjectBase::Notify(unsigned code, long value)
{
    COEvent e{};
    e.sender = m_id;
    e.routeFlags = 0;
    e.code = code;
    e.length = 0;
    e.data = value;
    return Notify(&e);
}

// A notify ID takes precedence over the parent and goes through the bus. The parent is called
// directly, without an ID lookup, and the event climbs just one level here.
bool CommonObjectBase::Notify(COEvent* e)
{
    if (m_notifyID)
        return CommonObjectEventManager::staticSendEvent(e, m_notifyID);
    if (m_parent) {
        e->receiver = m_parent->GetID();
        return m_parent->HandleEventWithHooks(e);
    }
    return false;
}

CommonObjectBase* CommonObjectBase::FindObjectByID(long id)
{
    return CommonObjectEventManager::FindObjectByID(id);
}

long CommonObjectBase::SendEvent(long to, unsigned code, void* data, int length)
{
    return CommonObjectEventManager::staticSendEvent(m_id, to, code, data, length, 0);
}

long CommonObjectBase::SendEvent(long to, unsigned code, long value)
{
    return SendRoutedEvent(to, 0, code, value);
}

long CommonObjectBase::SendEvent(long to, unsigned code, short x, short y)
{
    return SendRoutedEvent(to, 0, code, COPackXY(x, y));
}

namespace {

// The object and the collections it stands in count as delivered to while it tells outside code.
class Holding {
public:
    // An object with two collections above it adds three entries. The walk ends at a parent that
    // is not a CommonObjectBase.
    explicit Holding(CommonObjectBase* object)
    {
        for (CommonObjectBase* held = object; held; held = dynamic_cast<CommonObjectBase*>(held->GetParent())) {
            t_delivering.push_back(held);
            ++m_count;
        }
        ++t_telling;
    }
    ~Holding()
    {
        --t_telling;
        // Removes as many entries as were added instead of walking the parents again, since the
        // links may have changed during the call. No flush follows; objects deleted meanwhile wait
        // for the tick.
        t_delivering.resize(t_delivering.size() - m_count);
    }
    Holding(const Holding&) = delete;
    Holding& operator=(const Holding&) = delete;

private:
    size_t m_count = 0;
};

} // namespace

bool CommonObjectBase::Closed() const
{
    for (const CommonObjectBase* object = this; object;
         object = dynamic_cast<const CommonObjectBase*>(object->GetParent()))
        if (object->m_deferred)
            return true;
    return false;
}

// Holding keeps the object allocated through the send, so a caller can ask Closed() afterwards to
// learn whether the receiver deleted it on this thread.
long CommonObjectBase::TellOutside(long to, unsigned code, void* data, int length)
{
    if (Closed())
        return 0;
    const Holding holding(this);
    return SendEvent(to, code, data, length);
}

long CommonObjectBase::TellOutside(long to, unsigned code, long value)
{
    if (Closed())
        return 0;
    const Holding holding(this);
    return SendEvent(to, code, value);
}

long CommonObjectBase::SendRoutedEvent(long to, unsigned short flags, unsigned code, void* data, int length)
{
    return CommonObjectEventManager::staticSendEvent(m_id, to, code, data, length, flags);
}

long CommonObjectBase::SendRoutedEvent(long to, unsigned short flags, unsigned code, long value)
{
    // The value is passed in the pointer argument with length 0; it is a number, not an address.
    return CommonObjectEventManager::staticSendEvent(m_id, to, code, reinterpret_cast<void*>(value), 0, flags);
}

void CommonObjectBase::PostEvent(long to, unsigned code, void* data, int length)
{
    CommonObjectEventManager::staticPostEvent(m_id, to, code, data, length, 0);
}

void CommonObjectBase::PostEvent(long to, unsigned code, long value)
{
    PostRoutedEvent(to, 0, code, value);
}

void CommonObjectBase::PostEvent(long to, unsigned code, short x, short y)
{
    PostRoutedEvent(to, 0, code, COPackXY(x, y));
}

void CommonObjectBase::PostRoutedEvent(long to, unsigned short flags, unsigned code, void* data, int length)
{
    CommonObjectEventManager::staticPostEvent(m_id, to, code, data, length, flags);
}

void CommonObjectBase::PostRoutedEvent(long to, unsigned short flags, unsigned code, long value)
{
    CommonObjectEventManager::staticPostEvent(m_id, to, code, reinterpret_cast<void*>(value), 0, flags);
}

long CommonObjectBase::GetDispatcher(const char* name)
{
    return CommonObjectEventManager::staticGetDispatcher(name);
}

bool CommonObjectBase::Request(const char* name)
{
    return CommonObjectEventManager::staticRequestDispatcher(name, m_id);
}

bool CommonObjectBase::Unrequest(const char* name)
{
    return CommonObjectEventManager::staticUnrequestDispatcher(name, m_id);
}

// Subscribes the ID to idle events, which HandleEvent turns into OnIdle calls. The result is true
// in any case.
bool CommonObjectBase::RequestIdleEvents()
{
    CommonObjectEventManager::staticRequestIdleEvents(m_id);
    return true;
}

bool CommonObjectBase::UnrequestIdleEvents()
{
    CommonObjectEventManager::staticUnrequestIdleEvents(m_id);
    return true;
}
