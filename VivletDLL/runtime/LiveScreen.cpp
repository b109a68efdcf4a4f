/*
 * Keeps the sprites and texts of one screen and composes them into its picture, tick by tick.
 * Update lets UpdateObjects delete, cycle, re-sort and draw the sprites while collecting changed
 * rectangles, then paints those to the window. m_objects holds the sprites by z-order, and m_order
 * is a flat copy of it without the dormant ones, brought up to date from queued changes when a
 * walk begins. Ticks in which nothing relevant changed visit only m_awake. Kills, re-sorts and
 * redraws are queued on lists that UpdateObjects works off.
 */
#include "runtime/LiveScreen.h"

#include "runtime/BaseObject.h"
#include "runtime/SoundServer.h"
#include "runtime/WaveMixer.h"

#include "TraceLogStd.h"
#include "imaging/BitmapPicture.h"
#include "imaging/PDibPicture.h"
#include "imaging/SpriteChanges.h"
#include "pages/Page.h"
#include "text/TextObject.h"
#include "win32/Paint.h"
#include "win32/Window.h"

#include <algorithm>
#include <chrono>

LiveScreen::LiveScreen(Project* project, int width, int height, Page* page)
    : m_width(width), m_height(height), m_project(project), m_page(page)
{
    if (page)
        m_pageName = page->GetPageName();
}

LiveScreen::~LiveScreen()
{
    // The list is swapped out first, so a keeper that removes itself from within ScreenGone does
    // not disturb the walk.
    std::vector<DormancyKeeper*> keepers;
    keepers.swap(m_keepers);
    for (DormancyKeeper* keeper : keepers)
        keeper->ScreenGone(this);
    SoundServer::ForgetEverywhere(&m_baseObjects);
    delete m_picture;
    m_picture = nullptr;
    // The screen's sounds end with it, not a second of queued blocks later.
    for (auto& [z, object] : m_objects)
        object->StopSoundsAtOnce();
    // The slots are reset before the list is emptied; otherwise RemoveObject would index the empty
    // list with an old slot number when such an object is deleted below.
    for (ActiveObject* object : m_killList)
        if (object)
            object->SetKillSlot(ActiveObject::kNoKillSlot);
    m_killList.clear();
    m_resortList.clear();
    m_redrawList.clear();
    // The loop ends only because deleting an object takes it out of m_objects. Reading begin()
    // afresh each time also allows for a deletion that takes others along.
    while (!m_objects.empty())
        delete m_objects.begin()->second;
    while (!m_texts.empty()) {
        TextObject* text = m_texts.front();
        // Erased before the kill, so that a RemoveTextObject call for this text finds nothing and
        // returns.
        m_texts.erase(m_texts.begin());
        text->KillFromScreen();
    }
    ActiveObject::FlushDeferredDeletes();
}

int LiveScreen::GetSizeX(const LiveScreen* screen)
{
    if (!screen) {
        TraceLog(1).Write(1, "Fatal: LiveScreen::GetSizeX = NULL!", true);
        return 1;
    }
    return screen->m_width;
}

int LiveScreen::GetSizeY(const LiveScreen* screen)
{
    if (!screen) {
        TraceLog(1).Write(1, "Fatal: LiveScreen::GetSizeY = NULL!", true);
        return 1;
    }
    return screen->m_height;
}

int LiveScreen::Activate(CObList* baseObjects, const char* dataName, SoundServer* server)
{
    SetLoadStrategy(0);
    m_dataName = dataName ? dataName : "";
    if (baseObjects)
        m_baseObjects.AddTail(baseObjects);
    if (server)
        server->Update(&m_baseObjects);
    return 0;
}

// Objects are loaded only at 24 bits per pixel; at other depths they join the list unloaded. The
// server is updated last, when the list is complete.
void LiveScreen::AddBaseObjects(BaseObject* one, CObList* list, Project* project, SoundServer* server)
{
    if (one) {
        if (GetBitsPerPixel() == 24)
            one->Load(project);
        m_baseObjects.AddTail(one);
    }
    if (list) {
        for (POSITION pos = list->GetHeadPosition(); pos;) {
            auto* object = static_cast<BaseObject*>(list->GetNext(pos));
            if (GetBitsPerPixel() == 24) {
                object->Load(project);
                if (server)
                    object->RegisterSounds(server);
            }
        }
        m_baseObjects.AddTail(list);
    }
    if (server)
        server->Update(&m_baseObjects);
}

void LiveScreen::RemoveBaseObjects(BaseObject* one, CObList* list, SoundServer* server)
{
    if (one) {
        if (POSITION at = m_baseObjects.Find(one)) {
            one->Unload();
            m_baseObjects.RemoveAt(at);
        }
    }
    if (list && !list->IsEmpty()) {
        // Given the screen's own list, the walk unloads the objects but leaves their entries in
        // place. ParkBaseObjects relies on this, as it moves the entries to the parked list
        // afterwards.
        bool own = list == &m_baseObjects;
        for (POSITION pos = list->GetHeadPosition(); pos;) {
            auto* object = static_cast<BaseObject*>(list->GetNext(pos));
            object->Unload();
            if (!own)
                if (POSITION at = m_baseObjects.Find(object))
                    m_baseObjects.RemoveAt(at);
        }
    }
    if (server)
        server->Update(&m_baseObjects);
}

// Unloading comes first and emptying last: the entries must still be there when they are appended
// to the parked list.
void LiveScreen::ParkBaseObjects(SoundServer* server)
{
    RemoveBaseObjects(nullptr, &m_baseObjects, server);
    m_parkedBaseObjects.AddTail(&m_baseObjects);
    m_baseObjects.RemoveAll();
    // A parked screen is not current: what it asked for is kept only while another screen asks.
    if (server)
        server->Forget(&m_baseObjects);
}

void LiveScreen::UnparkBaseObjects(SoundServer* server, LiveScreen*)
{
    AddBaseObjects(nullptr, &m_parkedBaseObjects, m_project, server);
    m_parkedBaseObjects.RemoveAll();
}

void LiveScreen::Paint(PAINTSTRUCT* paint)
{
    if (m_picture)
        m_picture->BlitOnDC(paint);
}

void LiveScreen::Redraw(HWND window, HDC dc)
{
    if (!m_picture)
        return;
    // Such a page is not drawn here; the change state goes back to 0, the value the next Update
    // hands to Changed.
    if (m_page && m_page->IsWinWinPage()) {
        m_pictureChangeState = 0;
        return;
    }
    if (dc) {
        PAINTSTRUCT paint{};
        paint.hdc = dc;
        GetClientRect(window, &paint.rcPaint);
        m_picture->BlitOnDC(&paint);
        return;
    }
    m_picture->Lock(window);
    m_picture->Blit(nullptr, 0, 0, nullptr);
    m_picture->Unlock();
}

void LiveScreen::Update(HWND window, unsigned long time)
{
    using Clock = std::chrono::steady_clock;
    UpdateRectList list;
    // Reset before the early return, so that a screen without a picture reports no time spent.
    m_composeSeconds = m_presentSeconds = 0;
    if (!m_picture)
        return;
    Clock::time_point start = Clock::now();
    unsigned int wait = 0xFFFFFFFFu;
    if (m_picture->Changed(m_pictureChangeState, wait))
        CRectWithZOrder::AddRectWithZOrder(&list,
            new CRectWithZOrder(0, 0, m_width + 1, m_height + 1, CRectWithZOrder::kBackground));
    UpdateObjects(&list, m_picture, time);
    Clock::time_point composed = Clock::now();
    PaintRects(window, &list);
    Clock::time_point presented = Clock::now();
    m_composeSeconds = std::chrono::duration<double>(composed - start).count();
    m_presentSeconds = std::chrono::duration<double>(presented - composed).count();
    // The list is still needed here to tell whether anything changed, so its rectangles are freed
    // only afterwards.
    if (!list.IsEmpty() && m_page)
        m_page->ClearQuiet();
    CRectWithZOrder::KillAll(&list);
}

// Visits the objects in only, or all awake ones, in z-order. When a visit makes the order stale,
// or notes a sprite change during a short walk, the rest is walked in m_objects from the next
// entry on, so that newcomers and resting objects further up still get their turn. If the visited
// object itself has left the screen, there is no entry to go on from and the walk ends.
template <class Visit>
void LiveScreen::ForEachObject(Visit&& visit, const std::vector<ActiveObject*>* only, uint64_t changes)
{
    // Changes can wait without the stale flag when resting objects were made dormant. These are
    // not in m_awake, so the short list stays usable; any other change to the order means a full
    // walk.
    if (m_orderStale || !m_orderChanges.empty()) {
        UpdateOrder();
        if (m_orderStale)
            only = nullptr;
        m_orderStale = false;
    }
    const std::vector<ActiveObject*>& order = only ? *only : m_order;
    const size_t count = order.size();
    constexpr size_t kAhead = 4;
    for (size_t i = 0; i < count; ++i) {
        // Only a hint to the processor to fetch an object a few visits early; the result does not
        // depend on it.
        if (i + kAhead < count)
            __builtin_prefetch(order[i + kAhead]);
        ActiveObject* object = order[i];
        visit(object);
        if (m_orderStale || (only && SpriteChanges::Count() != changes)) {
            if (!object->IsInScreenList())
                return;
            for (auto it = std::next(object->GetScreenEntry()); it != m_objects.end(); ++it)
                if (!it->second->m_dormant)
                    visit(it->second);
            return;
        }
    }
}

// Records what clipping takes from the clip object: its picture, position, size and hot spot.
// Without a picture the last four values stay 0. RestClipsUnchanged takes a new view and compares
// it with the stored one.
LiveScreen::ClipView LiveScreen::ViewOf(ActiveObject* clip)
{
    ClipView view{ clip, clip->GetNewPic(), clip->GetNewPosition().x, clip->GetNewPosition().y, 0, 0, 0, 0 };
    if (Picture* p = view.picture) {
        view.width = p->GetXSize();
        view.height = p->GetYSize();
        view.hotX = p->GetHotX();
        view.hotY = p->GetHotY();
    }
    return view;
}

bool LiveScreen::RestClipsUnchanged() const
{
    for (const ClipView& view : m_restClips)
        if (!(ViewOf(view.object) == view))
            return false;
    return true;
}

// The order of the steps matters: keepers wake objects, the dead are deleted, the living cycle,
// re-sorted objects get their new place, PrepareDraw collects the changed areas, and only then is
// the picture cleared and drawn. At the end it is settled which objects the next tick may leave
// out.
void LiveScreen::UpdateObjects(UpdateRectList* list, BitmapPicture* picture, unsigned long time)
{
    // The keepers wake what may show in this tick; one may leave the screen meanwhile.
    if (!m_keepers.empty()) {
        // A copy is walked and the live list asked before each call, so a keeper removed by an
        // earlier one is not called any more.
        std::vector<DormancyKeeper*> keepers = m_keepers;
        for (DormancyKeeper* keeper : keepers)
            if (std::find(m_keepers.begin(), m_keepers.end(), keeper) != m_keepers.end())
                keeper->KeepDormancy(this);
    }
    const uint64_t changes = SpriteChanges::Count();
    // The resort and redraw lists lose the dying all at once, not one walk per object; again
    // whenever a deletion queued more.
    auto dying = [](ActiveObject* object) { return object->IsOnKillList(); };
    bool unfiltered = true;
    // By index: a deletion may kill more objects (appended) or take one out (its slot emptied).
    for (size_t at = 0; at < m_killList.size(); ++at) {
        ActiveObject* object = m_killList[at];
        if (!object)
            continue;
        if (unfiltered) {
            std::erase_if(m_resortList, dying);
            std::erase_if(m_redrawList, dying);
        }
        m_killList[at] = nullptr;
        object->SetKillSlot(ActiveObject::kNoKillSlot);
        // Once the object has left the screen list, a RemoveObject call during its deletion
        // returns at once and does not search the resort and redraw lists. That is why both were
        // filtered beforehand.
        LeaveObjectList(object);
        object->AddOldAreaToUpdateList(list);
        const size_t left = m_killList.size();
        delete object;
        // If the list held 3 entries and the deletion killed one more, 4 is above 3 and the two
        // lists are filtered again before the next delete.
        unfiltered = m_killList.size() > left;
    }
    m_killList.clear();
    const int width = picture ? picture->GetXSize() : m_width;
    const int height = picture ? picture->GetYSize() : m_height;
    // Resting objects are left out while nothing they depend on changed: no sprite change noted,
    // no object added, removed or re-sorted, the same picture size (their default clip).
    bool quiet = m_awakeValid && !m_orderStale && !m_sleepPending && changes == m_restChanges && width == m_restWidth
        && height == m_restHeight;
    const std::vector<ActiveObject*>* only = quiet ? &m_awake : nullptr;
    ForEachObject([time](ActiveObject* object) { object->Cycle(time); }, only, changes);
    // Swapped out, so that re-sorts asked for from here on wait for the next tick.
    std::vector<ActiveObject*> resort;
    resort.swap(m_resortList);
    for (ActiveObject* object : resort) {
        m_objects.erase(object->GetScreenEntry());
        // The old key has to be given up before AddObject writes a new one into the object, or the
        // old place in the order could not be found again.
        if (!object->m_dormant)
            LeaveOrder(object);
    }
    if (!resort.empty())
        m_orderStale = true;
    // Each object gets a new running number and so lands behind those already at its z-order.
    for (ActiveObject* object : resort)
        AddObject(object, object->GetZOrder());
    // Requests made up to here, those from the cycles included, are dropped; the list then fills
    // anew.
    m_redrawList.clear();
    if (m_page)
        m_page->ClearVisibleButtons();
    // The clip objects of resting objects may have moved in their own cycles.
    quiet = quiet && !m_orderStale && SpriteChanges::Count() == changes && RestClipsUnchanged();
    // False when a resting object takes up a picture in this tick's Draw: the next preparation
    // looks at that picture whole, so the next tick walks every object again.
    bool settled = true;
    std::vector<ActiveObject*>& sleepers = m_sleepers; // told dormant and seen resting
    sleepers.clear();
    if (quiet) {
        ForEachObject([&](ActiveObject* object) { object->PrepareDraw(list, width, height); }, &m_awake, changes);
    } else {
        // A walk of every object finds out again which of them rest.
        std::vector<ActiveObject*> awake;
        std::vector<ClipView> clips;
        ActiveObject* lastClip = nullptr;
        ForEachObject([&](ActiveObject* object) {
            object->PrepareDraw(list, width, height);
            if (!object->MayRest()) {
                awake.push_back(object);
                return;
            }
            settled = settled && !object->TakesUpPicture();
            if (object->m_wantsDormant)
                sleepers.push_back(object);
            // Neighbours often share a clip object, so a repeat of the last one is skipped here
            // and the others are dropped after the sort.
            if (ActiveObject* clip = object->GetClipObject(); clip && clip != lastClip) {
                lastClip = clip;
                clips.push_back(ViewOf(clip));
            }
        });
        std::sort(clips.begin(), clips.end(),
            [](const ClipView& a, const ClipView& b) { return a.object < b.object; });
        // Whole views are compared, not just objects. If a clip object changed between two visits,
        // both views stay, one of them cannot match later, and the next tick walks every object.
        clips.erase(std::unique(clips.begin(), clips.end()), clips.end());
        m_awake.swap(awake);
        m_restClips.swap(clips);
        // The count from the start of the tick is kept, so a change noted during the tick also
        // stops the next one from being quiet.
        m_restChanges = changes;
        m_restWidth = width;
        m_restHeight = height;
    }
    const bool drawn = !m_redrawList.empty() && picture;
    if (drawn) {
        // Cleared only where the list says and only if something is to be drawn, and before the
        // first Draw, which would otherwise be wiped out.
        picture->Clear(255, 255, 255, 255, list);
        for (ActiveObject* object : m_redrawList)
            object->Draw(list, picture);
    }
    // A rest found out is kept only when the tick went through as walked: an object in the
    // redraw list takes its new place in Draw, and a change noted or an object added or removed
    // during the tick may have come after the object's visit.
    if (!quiet) {
        m_awakeValid = settled && !m_orderStale && SpriteChanges::Count() == changes && (drawn || m_redrawList.empty());
        // The objects told dormant that this walk saw rest leave the ticks: they gave their areas
        // back, and their owners answer for what they show from now on. Not when objects came or
        // went during the tick (the list of those seen may hold one that went).
        if (!m_orderStale) {
            // The conditions are tested again because Draw may have changed them since the walk.
            for (ActiveObject* object : sleepers)
                if (m_dormancyAllowed && object->m_wantsDormant && !object->m_dormant && object->IsInScreenList() &&
                    object->MayRest()) {
                    // The stale flag stays unset on purpose: a resting object is not in m_awake,
                    // so the next tick can still take the short walk.
                    LeaveOrder(object);
                    object->m_dormant = true;
                }
            m_sleepPending = false;
        }
    }
}

void LiveScreen::PaintRects(HWND window, UpdateRectList* list)
{
    if (!m_picture)
        return;
    if (m_page && m_page->IsWinWinPage() && !list->IsEmpty())
        m_picture->DrawMyBorder(window);
    m_picture->Lock(window);
    m_picture->Blit(nullptr, 0, 0, nullptr, 32767, list, nullptr);
    m_picture->Unlock();
}

// Ownership of the picture passes to this screen, and the old pointer is cleared so that it is not
// deleted twice. The previous screen must be a different one, as this screen's picture is deleted
// first.
void LiveScreen::TakeOverPicture(LiveScreen* previous)
{
    delete m_picture;
    m_picture = previous->m_picture;
    if (m_picture)
        m_picture->Clear();
    previous->m_picture = nullptr;
}

void LiveScreen::FreePicture()
{
    delete m_picture;
    m_picture = nullptr;
}

// An existing picture is reused at the screen's size and a null one is replaced by a new picture
// that the caller receives. Without a screen picture the target is still set up, but nothing is
// copied into it.
void LiveScreen::CopyPicture(PDibPicture** target)
{
    if (!target)
        return;
    if (*target)
        (*target)->Reinit(GetBitsPerPixel(), m_width, m_height, 1, 0, 0);
    else
        *target = new PDibPicture(GetBitsPerPixel(), m_width, m_height, 1, 0);
    if (m_picture)
        m_picture->Blit(*target, 0, 0, nullptr);
}

// The order key has the z-order in its top 16 bits and a running number below. Flipping the sign
// bit makes negative values sort first: z -1 becomes 0x7FFF and z 0 becomes 0x8000.
void LiveScreen::AddObject(ActiveObject* object, short z)
{
    object->SetScreenEntry(m_objects.emplace(z, object));
    // Among equal z-orders in the order they came in, as in m_objects.
    object->m_orderKey = (uint64_t(uint16_t(z) ^ 0x8000u) << 48) | (++m_orderCount & ((uint64_t(1) << 48) - 1));
    if (object->m_dormant)
        return; // a dormant object re-sorted stays out of the ticks
    EnterOrder(object);
    m_orderStale = true;
    // Forces a full walk in the next tick, which is where an object can become dormant.
    if (object->m_wantsDormant)
        m_sleepPending = true;
}

void LiveScreen::RemoveObject(ActiveObject* object)
{
    if (!object->IsInScreenList())
        return;
    LeaveObjectList(object);
    if (object->IsOnKillList()) {
        // The slot is emptied, not erased, because the other objects on the list know their places
        // by index.
        m_killList[object->GetKillSlot()] = nullptr;
        object->SetKillSlot(ActiveObject::kNoKillSlot);
    }
    std::erase(m_resortList, object);
    std::erase(m_redrawList, object);
}

void LiveScreen::LeaveObjectList(ActiveObject* object)
{
    if (!object->IsInScreenList())
        return;
    m_objects.erase(object->GetScreenEntry());
    // A dormant object has already left the order; a second LeaveOrder would count it out of
    // m_liveCount twice.
    if (object->m_dormant) {
        // It showed nothing since it rested: the walks do not miss it.
        object->m_dormant = false;
    } else {
        LeaveOrder(object);
        m_orderStale = true;
    }
    object->LeaveScreenList();
}

// Going dormant is only noted here and happens at the end of a full walk that sees the object
// rest; waking takes effect at once.
void LiveScreen::SetDormant(ActiveObject* object, bool dormant)
{
    if (object->m_wantsDormant == dormant && object->m_dormant == dormant)
        return;
    object->m_wantsDormant = dormant;
    if (!dormant)
        Wake(object);
    else if (!object->m_dormant)
        m_sleepPending = true;
}

// The wish to be dormant is kept, so an object woken by AllowDormancy(false) can rest again once
// dormancy is allowed.
void LiveScreen::Wake(ActiveObject* object)
{
    if (!object->m_dormant)
        return;
    object->m_dormant = false;
    if (object->IsInScreenList()) {
        EnterOrder(object);
        m_orderStale = true;
    }
}

void LiveScreen::EnterOrder(ActiveObject* object)
{
    m_orderChanges.emplace_back(object->m_orderKey, object);
    ++m_liveCount;
}

void LiveScreen::LeaveOrder(ActiveObject* object)
{
    // A null object under a key means that the key leaves the order.
    m_orderChanges.emplace_back(object->m_orderKey, nullptr);
    --m_liveCount;
}

// Merges the queued changes into the present order, with m_order and m_orderKeys kept parallel and
// sorted. Keys 10, 20, 30 with 20 removed and 25 added become 10, 25, 30. The sort must be stable,
// since the last of several changes to one key has to be the newest.
void LiveScreen::UpdateOrder()
{
    // The last word for each key, by key; then one merge with the present order.
    std::stable_sort(m_orderChanges.begin(), m_orderChanges.end(),
        [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<ActiveObject*>& order = m_nextOrder;
    std::vector<uint64_t>& keys = m_nextOrderKeys;
    order.clear();
    keys.clear();
    order.reserve(m_liveCount);
    keys.reserve(m_liveCount);
    size_t at = 0;
    const size_t count = m_orderKeys.size(), changes = m_orderChanges.size();
    for (size_t c = 0; c < changes;) {
        size_t last = c;
        while (last + 1 < changes && m_orderChanges[last + 1].first == m_orderChanges[c].first)
            ++last;
        const auto [key, object] = m_orderChanges[last];
        for (; at < count && m_orderKeys[at] < key; ++at) {
            order.push_back(m_order[at]);
            keys.push_back(m_orderKeys[at]);
        }
        if (at < count && m_orderKeys[at] == key)
            ++at; // the last word decides whether it stays
        if (object) {
            order.push_back(object);
            keys.push_back(key);
        }
        c = last + 1;
    }
    for (; at < count; ++at) {
        order.push_back(m_order[at]);
        keys.push_back(m_orderKeys[at]);
    }
    // The old vectors stay behind as buffers for the next merge, which can then reuse their
    // memory.
    m_order.swap(order);
    m_orderKeys.swap(keys);
    m_orderChanges.clear();
}

void LiveScreen::AllowDormancy(bool allowed)
{
    if (allowed == m_dormancyAllowed)
        return;
    m_dormancyAllowed = allowed;
    if (allowed) {
        m_sleepPending = true;
        return;
    }
    for (auto& [z, object] : m_objects)
        Wake(object);
}

void LiveScreen::AddDormancyKeeper(DormancyKeeper* keeper)
{
    if (std::find(m_keepers.begin(), m_keepers.end(), keeper) == m_keepers.end())
        m_keepers.push_back(keeper);
}

void LiveScreen::RemoveDormancyKeeper(DormancyKeeper* keeper)
{
    std::erase(m_keepers, keeper);
}

// The object lives on until the next UpdateObjects. Its slot number lets RemoveObject take it off
// the list without a search.
void LiveScreen::AddToKillList(ActiveObject* object)
{
    if (object->IsOnKillList())
        return;
    // Room for every object of the screen at the first growth: a page that lets thousands of
    // sprites go at once grows the list once, not once for each doubling.
    if (m_killList.size() == m_killList.capacity())
        m_killList.reserve(std::max(m_killList.size() * 2, m_objects.size() + 10));
    object->SetKillSlot(m_killList.size());
    m_killList.push_back(object);
}

// An object must not be queued twice for one tick, because UpdateObjects erases its screen entry
// once for each time it is listed.
void LiveScreen::AddToResortList(ActiveObject* object)
{
    m_resortList.push_back(object);
}

void LiveScreen::AddToRedrawList(ActiveObject* object)
{
    if (m_redrawList.size() == m_redrawList.capacity())
        m_redrawList.reserve(m_objects.size() + 10);
    m_redrawList.push_back(object);
}

// Walks from the highest z-order down, and among equals from the latest added, so the object drawn
// on top is found first.
ActiveObject* LiveScreen::GetObjectAt(int x, int y)
{
    for (auto it = m_objects.rbegin(); it != m_objects.rend(); ++it)
        if (ActiveObject* hit = it->second->IsObjectAt(x, y))
            return hit;
    return nullptr;
}

ActiveObject* LiveScreen::GetAnyObjectAt(int x, int y)
{
    for (auto it = m_objects.rbegin(); it != m_objects.rend(); ++it)
        if (ActiveObject* hit = it->second->HitTest(x, y, true))
            return hit;
    return nullptr;
}

TextObject* LiveScreen::GetTextAt(int x, int y)
{
    for (auto it = m_texts.rbegin(); it != m_texts.rend(); ++it)
        if (TextObject* hit = (*it)->IsTextAt(x, y))
            return hit;
    return nullptr;
}

// New texts go to the front while GetTextAt and ForEachText walk from the back, so both meet the
// texts in the order they were added.
void LiveScreen::AddTextObject(TextObject* text)
{
    m_texts.insert(m_texts.begin(), text);
}

void LiveScreen::RemoveTextObject(TextObject* text, bool deleteIt)
{
    auto it = std::find(m_texts.begin(), m_texts.end(), text);
    if (it == m_texts.end())
        return;
    m_texts.erase(it);
    if (deleteIt)
        text->KillFromScreen();
    else
        text->DetachFromScreen();
}

// The first result other than 0 ends the walk and is returned. The function must not add or remove
// texts, as that would invalidate the iterator.
int LiveScreen::ForEachText(TextFunction function, int a, void* user)
{
    for (auto it = m_texts.rbegin(); it != m_texts.rend(); ++it)
        if (int result = function(*it, a, user))
            return result;
    return 0;
}

void LiveScreen::RefreshAllWindowsOffsets()
{
    for (auto& [z, object] : m_objects)
        object->RefreshWindowsOffsets();
}

// Walks m_objects, not the draw order, so dormant objects are told as well.
void LiveScreen::NotifyCycled(unsigned long time)
{
    for (auto& [z, object] : m_objects)
        object->OnCycled(time);
}

void LiveScreen::ClearAllKillCallbacks()
{
    for (auto& [z, object] : m_objects)
        object->ClearAllKillCallbacks();
}
