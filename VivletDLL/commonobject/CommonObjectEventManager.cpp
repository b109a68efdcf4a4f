/*
 * Runs one event bus shared by the managers of all pages: it maps IDs and names to objects,
 * delivers events at once or from queues, and tears down what a page leaves behind. A delivery
 * pins its receiver for the current thread, and RetireObjectID waits until no other thread has the
 * object pinned. Posted events lie in two queues until a dispatch call drains them. The maps,
 * queues and pins are guarded by one lock, which is let go before a handler runs. The first
 * manager creates the idle and broadcast dispatchers, and the last one to go frees the shared
 * state.
 */
#include "commonobject/CommonObjectEventManager.h"

#include "commonobject/CODispatcher.h"
#include "commonobject/CommonObjectBase.h"
#include "commonobject/ICommonObject.h"
#include "mfc/CCriticalSection.h"
#include "pages/Page.h"
#include "mfc/CList.h"
#include "mfc/CMap.h"
#include "win32/Messages.h"
#include "win32/Time.h"
#include "win32/Wait.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// One record per object and thread; count is the number of nested deliveries on that thread.
struct Pin {
    long id;
    std::thread::id thread;
    int count;
};

// The event-bus lock, usable by the condition that waits for pins to go.
class BusLock {
public:
    // The lower-case names are the ones std::lock_guard and std::unique_lock call.
    void lock() { m_section.Lock(); }
    void unlock() { m_section.Unlock(); }

private:
    CCriticalSection m_section;
};

struct BusState {
    BusState()
    {
        // The table size has to be set while the map is still empty.
        ids.InitHashTable(1009);
        names.InitHashTable(1009);
    }
    ~BusState() { FreeQueues(); }
    // Drops events that were never delivered, together with the blocks copied for them.
    void FreeQueues()
    {
        for (CList<COEvent>* queue : {&posted, &delayed})
            while (!queue->IsEmpty())
                FreeBlock(queue->RemoveHead());
    }
    void FreeBlock(const COEvent& e)
    {
        // A positive length marks data as a block the bus owns. With length 0, data is a plain
        // value and must not be freed.
        if (e.length > 0)
            FreeBlock(e.Pointer());
    }
    void FreeBlock(void* block)
    {
        std::free(block);
        --heldBlocks;
    }

    BusLock lock;
    CMap<long, long, CommonObjectBase*, CommonObjectBase*> ids;
    CMap<CString, LPCSTR, long, long> names;
    CList<COEvent> posted;
    CList<COEvent> delayed;
    long counter = CommonObjectEventManager::kFirstID;
    // A count and not a flag, so that disabling can nest.
    std::atomic<int> disabled{0};
    // Blocks copied by posts and not yet freed.
    std::atomic<size_t> heldBlocks{0};
    int liveManagers = 0;
    CODispatcher* idle = nullptr;
    CODispatcher* broadcast = nullptr;
    // Dispatchers the bus made itself, deleted by FreeStatics.
    std::vector<long> own;
    std::vector<Pin> pins;
    // Threads waiting in RetireObjectID for a delivery elsewhere to end.
    int retiring = 0;
};

BusState& Bus()
{
    // Built on first use, so the bus is ready even for callers that run during static
    // initialisation.
    static BusState state;
    return state;
}

using Hold = std::lock_guard<BusLock>;

// Takes no lock itself: the caller must hold the bus lock.
CommonObjectBase* Lookup(long id)
{
    CommonObjectBase* object = nullptr;
    Bus().ids.Lookup(id, object);
    return object;
}

// This thread's own pins do not count, or a handler that deletes its own object would wait for
// itself for ever. The caller must hold the bus lock.
bool PinnedElsewhere(long id)
{
    std::thread::id self = std::this_thread::get_id();
    for (const Pin& pin : Bus().pins)
        if (pin.id == id && pin.thread != self)
            return true;
    return false;
}

COEvent MakeEvent(long from, long to, unsigned code, void* data, int length, unsigned short flags)
{
    COEvent e{};
    e.sender = from;
    e.receiver = to;
    // Keeps the first address of the event; staticSendEvent can later redirect receiver without
    // changing this.
    e.firstReceiver = to;
    e.routeFlags = flags;
    e.code = code;
    e.length = length;
    e.data = reinterpret_cast<LONG_PTR>(data);
    return e;
}

void AddReceiverTo(CODispatcher* dispatcher, long id)
{
    if (dispatcher)
        dispatcher->AddReceiver(id);
}

void RemoveReceiverFrom(CODispatcher* dispatcher, long id)
{
    if (dispatcher)
        dispatcher->RemoveReceiver(id);
}

} // namespace

// Finding the object and pinning it happen under one hold of the lock, so it cannot be retired in
// between. An ID of 0 or one that is not registered leaves the pin empty, and callers test Get for
// that.
CommonObjectEventManager::Pin::Pin(long id) : m_id(id), m_object(nullptr)
{
    if (!id)
        return;
    Hold hold(Bus().lock);
    m_object = Lookup(id);
    if (!m_object)
        return;
    std::thread::id self = std::this_thread::get_id();
    for (::Pin& pin : Bus().pins)
        if (pin.id == id && pin.thread == self) {
            // A nested delivery to the same object only raises the count, so the object stays
            // pinned until the outermost pin goes.
            ++pin.count;
            return;
        }
    Bus().pins.push_back({id, self, 1});
}

CommonObjectEventManager::Pin::~Pin()
{
    if (!m_object)
        return;
    bool wake = false;
    {
        Hold hold(Bus().lock);
        std::vector<::Pin>& pins = Bus().pins;
        std::thread::id self = std::this_thread::get_id();
        for (size_t i = 0; i < pins.size(); ++i)
            if (pins[i].id == m_id && pins[i].thread == self) {
                if (--pins[i].count == 0) {
                    // The order of the pins has no meaning, so the last one fills the gap.
                    pins[i] = pins.back();
                    pins.pop_back();
                    wake = Bus().retiring > 0;
                }
                break;
            }
    }
    // Done after the lock is released, because the woken thread takes that lock to test its
    // condition.
    if (wake)
        WakeThreadWait(0);
}

CommonObjectEventManager::CommonObjectEventManager(Page* page) : m_page(page)
{
    Hold hold(Bus().lock);
    ++Bus().liveManagers;
    // Made only when missing, so all managers share these two dispatchers. Their IDs are noted for
    // FreeStatics.
    if (!Bus().idle) {
        Bus().idle = new CODispatcher("Idle");
        Bus().own.push_back(Bus().idle->GetID());
    }
    if (!Bus().broadcast) {
        Bus().broadcast = new CODispatcher("Broadcast");
        Bus().own.push_back(Bus().broadcast->GetID());
    }
}

CommonObjectEventManager::~CommonObjectEventManager()
{
    CommonObjectBase::FlushDeferredDeletes(this);
    // Each pass deletes one tree of this page, then walks the map again: a deletion may take any
    // number of other entries with it.
    for (;;) {
        CommonObjectBase* found = nullptr;
        {
            Hold hold(Bus().lock);
            POSITION pos = Bus().ids.GetStartPosition();
            while (pos && !found) {
                long id;
                CommonObjectBase* object;
                Bus().ids.GetNextAssoc(pos, id, object);
                if (object->m_manager == this)
                    found = object;
            }
        }
        if (!found)
            break;
        CommonObjectBase* top = found;
        // Deletion starts at the root, so that the tree goes as a whole and not from the middle.
        while (top->GetParent())
            top = top->GetParent();
        // Clearing the link also lets the loop end: the object no longer matches this manager on
        // the next walk.
        if (top->m_manager != this || top->IsOwnedElsewhere() || top->IsDeletionDeferred()) {
            // Another owner's tree: only the link to this manager goes.
            found->m_manager = nullptr;
            continue;
        }
        // The ID is read before the delete because found may die with its tree. Only when the ID
        // is still registered afterwards may the pointer be used again.
        long foundID = found->GetID();
        top->ExportObject();
        delete top;
        Hold hold(Bus().lock);
        if (Lookup(foundID))
            found->m_manager = nullptr; // outlived its tree: it has an owner of its own
    }
    bool last;
    {
        Hold hold(Bus().lock);
        last = --Bus().liveManagers == 0;
    }
    if (last)
        FreeStatics();
}

long CommonObjectEventManager::GetNewID()
{
    // One counter serves every page, so an ID names one object across the whole bus.
    Hold hold(Bus().lock);
    return Bus().counter++;
}

void CommonObjectEventManager::RegisterObjectID(long id, CommonObjectBase* object)
{
    Hold hold(Bus().lock);
    Bus().ids.SetAt(id, object);
}

// Does not wait for running deliveries, unlike RetireObjectID.
void CommonObjectEventManager::UnregisterObjectID(long id)
{
    Hold hold(Bus().lock);
    Bus().ids.RemoveKey(id);
}

// Once this returns, no delivery on another thread is still using the object. The key goes first,
// so no new pin can be made, and then the existing pins are waited for. The caller must not hold
// the bus lock, since the other thread needs it to drop its pin.
void CommonObjectEventManager::RetireObjectID(long id)
{
    std::unique_lock<BusLock> hold(Bus().lock);
    Bus().ids.RemoveKey(id);
    if (!PinnedElsewhere(id))
        return;
    // The delivery on the other thread may need the page lock to end: the wait lets go of it and
    // takes it again afterwards, outside the bus lock, as every holder of both takes them. It may
    // also wait for this thread, sending to it: the messages sent here are answered meanwhile.
    ++Bus().retiring;
    // The waiting thread is counted before the lock is let go, so a pin that ends right after this
    // sees the count and wakes it.
    hold.unlock();
    const int pageLocks = Page::ReleaseLockFully();
    WaitWake wake;
    wake.arrived = [id] {
        MSG msg;
        // Called for its side effect: it lets messages sent from other threads be handled, while
        // PM_NOREMOVE leaves posted ones in the queue.
        PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
        Hold again(Bus().lock);
        return !PinnedElsewhere(id);
    };
    WaitForObjectsOrWake(0, nullptr, FALSE, INFINITE, wake);
    hold.lock();
    --Bus().retiring;
    hold.unlock();
    Page::TakeLockAgain(pageLocks);
}

// The result is not pinned. Code that delivers to an object takes a Pin instead, which keeps
// RetireObjectID waiting on other threads.
CommonObjectBase* CommonObjectEventManager::FindObjectByID(long id)
{
    Hold hold(Bus().lock);
    return Lookup(id);
}

CommonObjectBase* CommonObjectEventManager::FindObjectByCOName(const char* name)
{
    if (!name)
        return nullptr;
    Hold hold(Bus().lock);
    // Walks all registered objects, of every page; when several share a name, the first in map
    // order is returned.
    POSITION pos = Bus().ids.GetStartPosition();
    while (pos) {
        long id;
        CommonObjectBase* object;
        Bus().ids.GetNextAssoc(pos, id, object);
        if (std::strcmp(object->GetCOName(), name) == 0)
            return object;
    }
    return nullptr;
}

long CommonObjectEventManager::staticSendEvent(long from, long to, unsigned code, void* data, int length,
    unsigned short flags)
{
    COEvent e = MakeEvent(from, to, code, data, length, flags);
    Pin pin(to);
    if (!pin.Get())
        return 0;
    // Returns the receiver as it stands in the event after handling, which a handler may have
    // changed, or 0 if nobody handled it.
    return pin.Get()->HandleEventWithHooks(&e) ? e.receiver : 0;
}

long CommonObjectEventManager::staticSendEvent(long from, const char* dispatcher, unsigned code, void* data,
    int length, unsigned short flags)
{
    // An unknown name gives the ID 0, for which no object is pinned, so the result is 0.
    return staticSendEvent(from, staticGetDispatcher(dispatcher), code, data, length, flags);
}

bool CommonObjectEventManager::staticSendEvent(COEvent* e, long to)
{
    // A receiver of 0 leaves the one already in the event. The handlers work on the caller's own
    // event, so the caller sees their changes.
    if (to)
        e->receiver = to;
    Pin pin(e->receiver);
    return pin.Get() && pin.Get()->HandleEventWithHooks(e);
}

long CommonObjectEventManager::SendSimpleEvent(long to, unsigned code, long value)
{
    return SendRoutedEvent(to, 0, code, value);
}

long CommonObjectEventManager::SendSimpleEvent(long to, unsigned code, short x, short y)
{
    return SendRoutedEvent(to, 0, code, COPackXY(x, y));
}

long CommonObjectEventManager::SendRoutedEvent(long to, unsigned short flags, unsigned code, long value)
{
    // Length 0 marks the pointer as a plain value that is neither copied nor freed.
    return staticSendEvent(0, to, code, reinterpret_cast<void*>(value), 0, flags);
}

// A block with a positive length is copied, so the sender may release its own as soon as this
// returns. The copy belongs to the bus until DrainQueue or FreeQueues frees it.
void CommonObjectEventManager::staticPostEvent(long from, long to, unsigned code, void* data, int length,
    unsigned short flags)
{
    void* copy = data;
    if (length > 0 && data) {
        copy = std::malloc(static_cast<size_t>(length));
        if (!copy)
            throw std::bad_alloc();
        std::memcpy(copy, data, static_cast<size_t>(length));
        ++Bus().heldBlocks;
    } else if (length > 0) {
        length = 0; // no block to own
    }
    COEvent e = MakeEvent(from, to, code, copy, length, flags);
    Hold hold(Bus().lock);
    (flags & CO_ROUTE_DELAYED ? Bus().delayed : Bus().posted).AddTail(e);
}

// Takes one event per hold of the lock, so handlers run without it and may post again. What they
// post to the same queue is delivered in this same call, since the loop ends only when the queue
// is empty.
void CommonObjectEventManager::DrainQueue(bool delayed)
{
    for (;;) {
        COEvent e;
        {
            Hold hold(Bus().lock);
            CList<COEvent>& queue = delayed ? Bus().delayed : Bus().posted;
            if (queue.IsEmpty())
                return;
            e = queue.RemoveHead();
        }
        // The handler may rewrite the event; the block the bus copied is freed all the same.
        void* block = e.length > 0 ? e.Pointer() : nullptr;
        {
            // An event whose receiver is gone is dropped, but its block is still freed below.
            Pin pin(e.receiver);
            if (pin.Get())
                pin.Get()->HandleEventWithHooks(&e);
        }
        if (block)
            Bus().FreeBlock(block);
    }
}

size_t CommonObjectEventManager::staticHeldBlocks()
{
    return Bus().heldBlocks;
}

// Posted events go first, then the idle tick, then posted events once more, so that what the idle
// handlers posted does not wait for the next call.
void CommonObjectEventManager::staticDispatchEvents(unsigned long time)
{
    if (staticIsEventDispatchingDisabled())
        return;
    DrainQueue(false);
    long idleID;
    {
        Hold hold(Bus().lock);
        idleID = Bus().idle ? Bus().idle->GetID() : 0;
    }
    // Pinned by ID because FreeStatics may take the dispatcher away once the lock is released.
    Pin pin(idleID);
    if (auto* idle = dynamic_cast<CODispatcher*>(pin.Get())) {
        bool anyReceiver = false;
        // An ID of 0 does not count as a receiver; if there is no other, no idle event is sent.
        for (int i = 0, n = idle->GetCount(); i < n && !anyReceiver; ++i)
            anyReceiver = idle->GetNthID(i) != 0;
        if (anyReceiver) {
            COEvent e = MakeEvent(0, idleID, EVT_CO_IDLE, nullptr, 0, CO_ROUTE_ALL);
            // A time of 0 means now. The time travels as a plain value, not as a block.
            e.data = static_cast<LONG_PTR>(time ? time : timeGetTime());
            idle->HandleEvent(&e);
        }
    }
    DrainQueue(false);
}

void CommonObjectEventManager::staticDispatchDelayedEvents(unsigned long)
{
    // While dispatching is disabled the events stay queued for a later call.
    if (!staticIsEventDispatchingDisabled())
        DrainQueue(true);
}

// Each disabling call needs its own enabling call: after two disables and one enable the count is
// 1 and dispatching is still off.
void CommonObjectEventManager::staticDisableDispatchingEvents(bool disable)
{
    Bus().disabled += disable ? 1 : -1;
}

bool CommonObjectEventManager::staticIsEventDispatchingDisabled()
{
    return Bus().disabled != 0;
}

long CommonObjectEventManager::staticGetDispatcher(const char* name)
{
    long id = 0;
    if (!name)
        return 0;
    Hold hold(Bus().lock);
    Bus().names.Lookup(name, id);
    return id;
}

bool CommonObjectEventManager::staticRegisterDispatcher(const char* name, long id)
{
    if (!name)
        return false;
    Hold hold(Bus().lock);
    long present;
    // The first owner of a name keeps it; a second registration is refused, not swapped in.
    if (Bus().names.Lookup(name, present))
        return false;
    Bus().names.SetAt(name, id);
    return true;
}

bool CommonObjectEventManager::staticUnregisterDispatcher(const char* name)
{
    if (!name)
        return false;
    Hold hold(Bus().lock);
    return Bus().names.RemoveKey(name);
}

// Removes the name only while it still stands for this ID, so an object cannot take away a name
// that now belongs to another.
bool CommonObjectEventManager::UnregisterDispatcherOf(const char* name, long id)
{
    Hold hold(Bus().lock);
    long present;
    if (!name || !Bus().names.Lookup(name, present) || present != id)
        return false;
    return Bus().names.RemoveKey(name);
}

// True means an existing dispatcher took the receiver. False is also the answer when a new
// dispatcher was made, and the receiver has been added to that one too, so only with a null name
// does false mean nothing was done.
bool CommonObjectEventManager::staticRequestDispatcher(const char* name, long id)
{
    if (!name)
        return false;
    // Held throughout, so that two threads asking for a new name get one dispatcher between them.
    Hold hold(Bus().lock);
    long present = 0;
    if (Bus().names.Lookup(name, present)) {
        CommonObjectBase* object = Lookup(present);
        if (auto* dispatcher = dynamic_cast<CODispatcher*>(object)) {
            dispatcher->AddReceiver(id);
            return true;
        }
        // A name left behind by an object that is gone would make the new dispatcher unreachable.
        if (!object)
            Bus().names.RemoveKey(name);
    }
    auto* dispatcher = new CODispatcher(name);
    Bus().own.push_back(dispatcher->GetID());
    dispatcher->AddReceiver(id);
    return false;
}

bool CommonObjectEventManager::staticUnrequestDispatcher(const char* name, long id)
{
    if (!name)
        return false;
    Hold hold(Bus().lock);
    long present;
    if (!Bus().names.Lookup(name, present))
        return false;
    // A name whose object is gone, or is not a dispatcher, gives a null here and so false.
    auto* dispatcher = dynamic_cast<CODispatcher*>(Lookup(present));
    return dispatcher && dispatcher->RemoveReceiver(id);
}

void CommonObjectEventManager::staticRequestIdleEvents(long id)
{
    Hold hold(Bus().lock);
    // Without an idle dispatcher, before the first manager or after FreeStatics, the request is
    // dropped silently.
    AddReceiverTo(Bus().idle, id);
}

void CommonObjectEventManager::staticUnrequestIdleEvents(long id)
{
    Hold hold(Bus().lock);
    RemoveReceiverFrom(Bus().idle, id);
}

void CommonObjectEventManager::staticRequestBroadcasts(long id)
{
    Hold hold(Bus().lock);
    AddReceiverTo(Bus().broadcast, id);
}

void CommonObjectEventManager::staticUnrequestBroadcasts(long id)
{
    Hold hold(Bus().lock);
    RemoveReceiverFrom(Bus().broadcast, id);
}

void CommonObjectEventManager::staticPosChangeCallback(void* user, int x, int y)
{
    long id = reinterpret_cast<long>(user);
    // Posted and not sent, so the object handles its move at the next dispatch and not inside the
    // callback. Both coordinates are cut to 16 bits to fit in one value.
    staticPostEvent(id, id, EVT_CO_POS_CHANGED,
        reinterpret_cast<void*>(COPackXY(static_cast<short>(x), static_cast<short>(y))), 0, 0);
}

void CommonObjectEventManager::staticKillCallback(void* user, ActiveObject*, bool, void*)
{
    // The typed null picks the OnButton overload; a plain nullptr would not say which function is
    // meant.
    staticKillCallback(user, static_cast<OnButton*>(nullptr));
}

// The user value is the object ID of the widget whose resource died.
void CommonObjectEventManager::staticKillCallback(void* user, OnButton*)
{
    // The callback carries an ID and not a pointer, so one that arrives after its widget has gone
    // finds nothing and does nothing.
    Pin pin(reinterpret_cast<long>(user));
    if (pin.Get())
        pin.Get()->OnKilled();
}

void CommonObjectEventManager::FreeStatics()
{
    std::vector<long> own;
    {
        Hold hold(Bus().lock);
        // The pointers are cleared and the list is taken over before anything is deleted, so a
        // request arriving meanwhile finds no dispatcher instead of a dying one. The deletions
        // themselves run outside this hold.
        Bus().idle = nullptr;
        Bus().broadcast = nullptr;
        own.swap(Bus().own);
    }
    // Only the bus's own dispatchers: every other object belongs to someone who deletes it.
    for (long id : own)
        if (CommonObjectBase* dispatcher = FindObjectByID(id)) {
            dispatcher->ExportObject();
            delete dispatcher;
        }
    Hold hold(Bus().lock);
    // Emptied after the dispatchers are gone, so events posted while they were being deleted are
    // dropped too.
    Bus().FreeQueues();
    POSITION pos = Bus().names.GetStartPosition();
    while (pos) {
        CString name;
        long id;
        Bus().names.GetNextAssoc(pos, name, id);
        // Names of objects that still live are kept. GetNextAssoc has already moved pos on, so
        // removing the current entry does not disturb the walk.
        if (!Lookup(id))
            Bus().names.RemoveKey(name);
    }
    // Counting again from the start is safe only when no object keeps an ID.
    if (Bus().ids.IsEmpty())
        Bus().counter = kFirstID;
}
