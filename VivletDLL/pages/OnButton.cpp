/*
 * Keeps a button's sprite in step with its state and passes mouse events on to page member
 * functions. Changes of state, state set or pictures end in Refresh, which picks the first picture
 * available for the state from the selected set and gives it to the sprite. The sprite reports its
 * death and its moves back through static callbacks, so the two must be linked and unlinked
 * together. Events run through Call on the callback page, which may be a page further up than the
 * owner.
 */
#include "pages/OnButton.h"

#include "core/SimpString.h"
#include "imaging/Picture.h"
#include "mfc/CString.h"
#include "pages/DynaButton.h"
#include "pages/DynaRadio.h"
#include "pages/DynaSeq.h"
#include "pages/Page.h"
#include "pages/PageNames.h"
#include "runtime/ActiveObject.h"
#include "runtime/AnimTime.h"
#include "runtime/FrameCtrl.h"
#include "runtime/LiveScreen.h"
#include "runtime/NodeSequence.h"
#include "runtime/Project.h"
#include "runtime/Sequence.h"
#include "runtime/SimplePaths.h"
#include "win32/Input.h"
#include "win32/Time.h"

#include "QXDebugMonitor.h"
#include "TraceLogStd.h"

#include <cstring>

namespace {
// The pictures a state shows, first non-null entry first.
constexpr int kNone = -1;
// Indexed by State, so the rows must follow the enum's values. Elements left out of a row are
// zero, which is EDisabled, so kNone has to end each shorter row; the row for RLActive uses all
// six places and ends with the array.
const int kStateEntries[14][6] = {
    {kNone},
    {OnButton::EDisabled, OnButton::EInactive, OnButton::EMask, kNone},
    {OnButton::EDisabled, OnButton::EInactive, OnButton::EMask, kNone},
    {OnButton::EInactive, OnButton::EMask, kNone},
    {OnButton::EInactive, OnButton::EMask, kNone},
    {OnButton::EActive, OnButton::EFocus, OnButton::EInactive, OnButton::EMask, kNone},
    {OnButton::EInactive, OnButton::EMask, kNone},
    {OnButton::ERActive, OnButton::EFocus, OnButton::EInactive, OnButton::EMask, kNone},
    {OnButton::EInactive, OnButton::EMask, kNone},
    {OnButton::ERLActive, OnButton::EActive, OnButton::ERActive, OnButton::EFocus, OnButton::EInactive, OnButton::EMask},
    {OnButton::EInactive, OnButton::EMask, kNone},
    {OnButton::EFocus, OnButton::EInactive, OnButton::EMask, kNone},
    {OnButton::EMask, kNone},
    {OnButton::EDisabled, OnButton::EInactive, OnButton::EMask, kNone},
};

// The entry a picture kind names; kNone for the kinds without one.
int EntryOfKind(OnButton::State kind)
{
    // Only kinds with a picture of their own are mapped. Frozen stands for the mask, the one entry
    // its row in the state table shows.
    switch (kind) {
    case OnButton::Disabled: return OnButton::EDisabled;
    case OnButton::Inactive: return OnButton::EInactive;
    case OnButton::Active: return OnButton::EActive;
    case OnButton::RActive: return OnButton::ERActive;
    case OnButton::RLActive: return OnButton::ERLActive;
    case OnButton::Focus: return OnButton::EFocus;
    case OnButton::Frozen: return OnButton::EMask;
    default: return kNone;
    }
}

bool IsMenuPage(Page* page)
{
    return PageNames::IsMenuPage(page->GetPageName());
}

// The page whose members a button's callbacks call: past the menu pages up the mother chain.
Page* CallbackPageOf(Page* page)
{
    // A menu page without a mother is returned as it is, and the climb also stops at the outermost
    // page, so the result is null only for a null page.
    if (!page || !page->GetMother() || !IsMenuPage(page))
        return page;
    Page* up = page->GetMother();
    while (up->GetMother() && IsMenuPage(up))
        up = up->GetMother();
    return up;
}

}

OnButton::DragData::DragData(TransformMatrix* matrix_, short minX_, short minY_, short maxX_, short maxY_, int border_)
    : matrix(matrix_), minX(minX_), minY(minY_), maxX(maxX_), maxY(maxY_), border(border_)
{
}

OnButton::OLEDragAndDropData::OLEDragAndDropData(const char* checkName, SimpString* checkParameter_,
                                                 const char* doName, SimpString* doParameter_, Page* page)
    : checkParameter(checkParameter_), doParameter(doParameter_)
{
    // A null name means that no function is wanted and gives null silently; a name that is not
    // found also gives null but is logged.
    auto search = [page](const char* name) -> DropFunction {
        if (!name)
            return nullptr;
        const PageClass* cls = page ? page->GetPageClass() : nullptr;
        if (auto* entry = PageClass::FindInChain(cls, &PageClass::dropProcs, name))
            return entry->function;
        QXDebugMonitor("VivletDLL_Error", "::OLEDragAndDropData::SearchFunc: %s not found!", name);
        return nullptr;
    };
    check = search(checkName);
    doFunction = search(doName);
}

OnButton::OnButton(Page* page, int x, int y, short z, ActiveObject* object, const char* const names[kEntries],
                   Picture* const pictures[kEntries], void* userData, const Callbacks& callbacks,
                   bool keepPageCursor)
    : m_page(page), m_callbackPage(CallbackPageOf(page)), m_x(x), m_y(y),
      m_topPage(page ? page->GetOutermostPage() : nullptr), m_callbacks(callbacks), m_userData(userData), m_z(z),
      m_keepPageCursor(keepPageCursor)
{
    // A non-null name that resolves to nothing empties the entry even if a picture was passed for
    // it. ResolveName also sets the frames flag, which tells later code what type the untyped
    // entry pointer has.
    for (int e = 0; e < kEntries; ++e) {
        m_set0.entries[e] = pictures ? pictures[e] : nullptr;
        if (names && names[e])
            m_set0.entries[e] = ResolveName(names[e], page, m_set0.frames[e]);
    }
    // A sprite passed in is linked before Refresh, which would otherwise create one of its own.
    // Either way the destructor kills the sprite unless it was released first.
    if (object)
        AttachObject(object);
    Refresh();
}

OnButton::~OnButton()
{
    // Each record is unlinked before its function runs, so a callback may clear or add kill
    // callbacks without disturbing the loop; one added here still runs.
    while (KillRecord* record = m_killCallbacks) {
        m_killCallbacks = record->next;
        record->function(record->data, this);
        delete record;
    }
    // Both page pointers are cleared before the owner is told, so Call and RunSeq do nothing from
    // here on. The local copies serve the removal and the kill sequence, which runs after the
    // button has left its page.
    if (m_callbackPage) {
        Page* owner = m_page;
        Page* callbackPage = m_callbackPage;
        m_page = nullptr;
        m_callbackPage = nullptr;
        if (owner)
            owner->RemoveOnButton(this);
        if (m_description && m_description->GetKillSeq())
            m_description->GetKillSeq()->Execute(callbackPage, m_description, DynaSeq::SeqKindGeneral);
    }
    // The callbacks are taken off before Kill, so the dying sprite does not call back into a
    // button that is half destroyed.
    if (m_object) {
        m_object->ClearKillCallback(ObjectKilled, this);
        m_object->SetPoschangeCallback(nullptr, nullptr);
        m_object->SetOnButton(nullptr);
        m_object->Kill();
        m_object = nullptr;
    }
    // A description never presses a button that is gone.
    if (m_description)
        m_description->ForgetLiveButton(this);
    // Drag data, drop functions and the two extra sets belong to the button. The pictures and
    // frame controllers inside the sets do not and are left alone.
    delete m_drag;
    delete m_rDrag;
    delete m_dropFunctions;
    delete m_set1;
    delete m_set2;
}

// A picture takes precedence over a frame controller of the same name. The frame flag is 1 only
// when a controller is returned, so it is 0 whenever the result is null.
void* OnButton::ResolveName(const char* name, Page* page, unsigned char& frame)
{
    frame = 0;
    if (!name || !*name || !page || !page->GetProject())
        return nullptr;
    if (Picture* picture = page->GetProject()->Pic(name, page->GetScreen(), 0))
        return picture;
    FrameCtrl* frames = page->GetProject()->Frames(name, page->GetScreen());
    frame = frames ? 1 : 0;
    return frames;
}

// Sets up the three links between sprite and button. ReleaseObject and the destructor must undo
// all three, or the sprite would keep pointing to a button that has let it go.
void OnButton::AttachObject(ActiveObject* object)
{
    m_object = object;
    object->SetOnButton(this);
    object->SetKillCallback(ObjectKilled, this);
    object->SetPoschangeCallback(ObjectMoved, this);
}

void OnButton::ReleaseObject()
{
    if (!m_object)
        return;
    m_object->ClearKillCallback(ObjectKilled, this);
    m_object->ClearPoschangeCallback(ObjectMoved, this);
    m_object->SetOnButton(nullptr);
    m_object = nullptr;
    // Without this, a later sprite could be taken to show the entry already, and Refresh would
    // leave it without its sequence.
    m_currentEntry = nullptr;
}

// Forgets a sprite that was killed from elsewhere, so the destructor does not kill it a second
// time. The next Refresh then creates a new one.
void OnButton::ObjectKilled(void* self, ActiveObject* dying, bool, void*)
{
    auto* button = static_cast<OnButton*>(self);
    if (button->m_object == dying) {
        button->m_object = nullptr;
        button->m_currentEntry = nullptr;
    }
}

void OnButton::ObjectMoved(void* self, int x, int y)
{
    static_cast<OnButton*>(self)->PoschangeCallback(x, y);
}

// Set 0 is part of the button and is always there. Sets 1 and 2 are made on demand, so the result
// can be null when allocate is false.
OnButton::ButtonPictureSet* OnButton::Set(StateSet set, bool allocate)
{
    if (set == StateSet0)
        return &m_set0;
    ButtonPictureSet*& slot = set == StateSet1 ? m_set1 : m_set2;
    if (!slot && allocate)
        slot = new ButtonPictureSet;
    return slot;
}

OnButton::ButtonPictureSet& OnButton::ShownSet()
{
    if (m_stateSet == StateSet1 && m_set1)
        return *m_set1;
    if (m_stateSet == StateSet2 && m_set2)
        return *m_set2;
    return m_set0;
}

// Brings the sprite in line with state, state set and pictures. It creates a missing sprite at the
// stored position, and without a screen it does nothing, leaving that to a later call.
void OnButton::Refresh()
{
    if (!m_object) {
        LiveScreen* screen = m_page ? m_page->GetScreen() : nullptr;
        if (!screen)
            return;
        ActiveObject* object = new ActiveObject(screen, m_z);
        object->SetPath(new ImmediatePath(CPoint32{m_x, m_y}));
        object->SetFlags(ActiveObject::kHitTest | ActiveObject::kHitTestPixels);
        AttachObject(object);
    }
    // A child page with a window of its own shows there: its sprite among the mother's stays
    // empty, or the mother would draw the child's picture where the sprite stands.
    if (m_state == Hidden || IsWinChildPage()) {
        m_object->SetSequence(EmptySequence::GetTheEmptySequence());
        m_currentEntry = nullptr;
        return;
    }
    ButtonPictureSet& set = ShownSet();
    // The first filled entry wins. In state Active with only EFocus and EInactive filled, EActive
    // is null and EFocus is shown.
    for (int entry : kStateEntries[m_state]) {
        if (entry == kNone)
            break;
        if (void* shown = set.entries[entry]) {
            // The sequence that is already running stays, so a state change that leads to the same
            // entry does not restart an animation. Code that replaces entries clears
            // m_currentEntry first to get past this test.
            if (shown == m_currentEntry)
                return;
            if (set.frames[entry]) {
                m_object->SetSequence(new NodeSequence(animTimeGetTime(), static_cast<FrameCtrl*>(shown), m_object));
            } else {
                m_object->SetSequence(new FixedSequence(static_cast<Picture*>(shown), m_object));
            }
            m_currentEntry = shown;
            return;
        }
    }
    m_object->SetSequence(EmptySequence::GetTheEmptySequence());
    m_currentEntry = nullptr;
}

void OnButton::SetPictures(StateSet set, Picture* const pictures[kEntries])
{
    bool any = false;
    for (int e = 0; e < kEntries; ++e)
        any = any || (pictures && pictures[e]);
    // An extra set without pictures is deleted rather than kept empty, because ShownSet falls back
    // to set 0 only when the extra set does not exist.
    if (set != StateSet0 && !any) {
        ButtonPictureSet*& slot = set == StateSet1 ? m_set1 : m_set2;
        delete slot;
        slot = nullptr;
    } else {
        ButtonPictureSet* target = Set(set, true);
        for (int e = 0; e < kEntries; ++e) {
            target->entries[e] = pictures ? pictures[e] : nullptr;
            target->frames[e] = 0;
        }
    }
    m_currentEntry = nullptr;
    Refresh();
}

void OnButton::SetPictures(StateSet set, Page* page, const char* disabled, const char* inactive, const char* active,
                           const char* rActive, const char* rlActive, const char* focus, const char* mask)
{
    // The order must be that of the Entry enum, since the index is used for the entry directly.
    const char* names[kEntries] = {disabled, inactive, active, rActive, rlActive, focus, mask};
    bool any = false;
    for (const char* name : names)
        any = any || (name && *name);
    if (set != StateSet0 && !any) {
        // With null pictures the other overload deletes the extra set and refreshes.
        SetPictures(set, nullptr);
        return;
    }
    ButtonPictureSet* target = Set(set, true);
    for (int e = 0; e < kEntries; ++e)
        target->entries[e] = ResolveName(names[e], page, target->frames[e]);
    m_currentEntry = nullptr;
    Refresh();
}

void OnButton::SetPicture(StateSet set, State kind, Picture* picture)
{
    // These kinds have no picture of their own; leaving here also keeps an extra set from being
    // created for them.
    if (kind == Hidden || kind == ActiveAway || kind == RActiveAway || kind == RLActiveAway)
        return;
    ButtonPictureSet* target = Set(set, true);
    const int entry = EntryOfKind(kind);
    if (entry != kNone) {
        target->entries[entry] = picture;
        target->frames[entry] = 0;
    }
    m_currentEntry = nullptr;
    Refresh();
}

void OnButton::SetPicture(StateSet set, State kind, Page* page, const char* name)
{
    if (kind == Hidden || kind == ActiveAway || kind == RActiveAway || kind == RLActiveAway)
        return;
    ButtonPictureSet* target = Set(set, true);
    const int entry = EntryOfKind(kind);
    if (entry != kNone)
        target->entries[entry] = ResolveName(name, page, target->frames[entry]);
    m_currentEntry = nullptr;
    Refresh();
}

// Walks the same fallback order as Refresh but in the set asked for, without falling back to set
// 0. Null also comes back when the first filled entry is a frame controller, as that is no
// Picture.
Picture* OnButton::GetPicture(StateSet set, State kind)
{
    ButtonPictureSet* source = Set(set, false);
    if (!source || kind < Hidden || kind > DisabledTrackedOver)
        return nullptr;
    for (int entry : kStateEntries[kind]) {
        if (entry == kNone)
            break;
        if (source->entries[entry])
            return source->frames[entry] ? nullptr : static_cast<Picture*>(source->entries[entry]);
    }
    return nullptr;
}

void OnButton::SetState(State state)
{
    // Frozen is final for this method: later states are ignored, and the button goes on showing
    // its mask.
    if (m_state == Frozen)
        return;
    m_state = state;
    Refresh();
}

void OnButton::SetStateSet(StateSet set)
{
    if (set == m_stateSet)
        return;
    m_stateSet = set;
    Refresh();
}

// Switches between sets 0 and 1 whatever was selected before, so it also leaves set 2.
void OnButton::SetPressed(int pressed)
{
    m_stateSet = pressed ? StateSet1 : StateSet0;
    Refresh();
}

void OnButton::SetButtonCallbacks(const Callbacks& callbacks)
{
    m_callbacks = callbacks;
}

// New records go to the front, so the destructor calls the latest one first. A pair registered
// twice gets two records and is called twice.
void OnButton::SetKillCallback(KillCallback function, void* data)
{
    m_killCallbacks = new KillRecord{function, data, m_killCallbacks};
}

void OnButton::ClearKillCallback(KillCallback function, void* data)
{
    // Walking the links instead of the records lets the first record be removed like the others.
    // One call removes one match, the latest added.
    for (KillRecord** at = &m_killCallbacks; *at; at = &(*at)->next)
        if ((*at)->function == function && (*at)->data == data) {
            KillRecord* gone = *at;
            *at = gone->next;
            delete gone;
            return;
        }
}

void OnButton::SetCallbackPage(Page* page)
{
    m_callbackPage = page ? page : m_page;
}

void OnButton::ClearCallbackPage(Page* page)
{
    // Does nothing if another page has taken over the callbacks meanwhile. Otherwise they go back
    // to the owning page itself, without climbing past menu pages as the constructor does.
    if (m_callbackPage == page)
        m_callbackPage = m_page;
}

// Calls the member function on the object the callback page names as its callback target. An unset
// callback is skipped, which is why the event methods call this without testing.
void OnButton::Call(Callback callback)
{
    if (callback && m_callbackPage)
        (static_cast<Page*>(m_callbackPage->GetCallbackThis())->*callback)(m_userData);
}

void OnButton::RunSeq(DynaSeq* sequence, int kind)
{
    if (sequence && m_callbackPage)
        sequence->Execute(m_callbackPage, m_description, DynaSeq::SeqKind(kind));
}

int OnButton::IsAt(int x, int y)
{
    // A dragged button claims every position, so it keeps the mouse even when the pointer runs
    // ahead of the sprite.
    if (IsDragging() || IsRDragging())
        return 1;
    // DisabledTracked and DisabledTrackedOver are still hit here, unlike in IsAtAndEnabled, which
    // refuses all four disabled states.
    if (m_state == Disabled || m_state == DisabledAll)
        return 0;
    return HitTest(x, y);
}

int OnButton::IsAtAndEnabled(int x, int y)
{
    if (m_state == Disabled || m_state == DisabledTracked || m_state == DisabledAll || m_state == DisabledTrackedOver)
        return 0;
    return HitTest(x, y);
}

bool OnButton::HitTest(int x, int y)
{
    if (!m_object)
        return false;
    ButtonPictureSet& set = ShownSet();
    // A mask picture sets the sensitive area in place of the picture on show, so the area stays
    // the same from state to state. An animated mask cannot serve for this, and the sprite itself
    // is tested.
    if (set.entries[EMask] && !set.frames[EMask])
        return m_object->HitTestOnePicture(x, y, true, static_cast<Picture*>(set.entries[EMask])) != nullptr;
    return m_object->HitTest(x, y, true) != nullptr;
}

CRect2 OnButton::GetLastDisplayRect()
{
    return m_object ? m_object->GetLastDisplayRect() : CRect2();
}

void OnButton::MoveTo(int x, int y)
{
    // The position is stored even without a sprite, because Refresh places a sprite it creates
    // later from these values.
    m_x = x;
    m_y = y;
    if (m_object)
        m_object->SetPath(new ImmediatePath(CPoint32{x, y}));
    if (IsWinChildPage())
        SetWinChildPagePosition(CPoint32{x, y});
}

void OnButton::GetXY(int* x, int* y)
{
    if (x)
        *x = m_x;
    if (y)
        *y = m_y;
}

void OnButton::Down() { Call(m_callbacks.down); }
void OnButton::RDown() { Call(m_callbacks.rDown); }

void OnButton::Click()
{
    // The radio group selects first, so the click callback already finds the new selection.
    if (m_radio)
        m_radio->Select(m_page, m_description);
    Call(m_callbacks.click);
}

void OnButton::RClick() { Call(m_callbacks.rClick); }
void OnButton::DoubleClick() { Call(m_callbacks.doubleClick); }
void OnButton::DoubleRClick() { Call(m_callbacks.doubleRClick); }
void OnButton::CancelClick() { Call(m_callbacks.cancelClick); }
void OnButton::CancelRClick() { Call(m_callbacks.cancelRClick); }
void OnButton::CallIntoFunc() { Call(m_callbacks.into); }
void OnButton::CallOutofFunc() { Call(m_callbacks.outof); }

bool OnButton::IsDoubleClick(POINT press, DWORD time, OnButton* last)
{
    // The mouse may not have moved by even one pixel since the press. The unsigned difference
    // stays right when the timer wraps: from 0xFFFFFF00 to 0x64 it gives 0x164, which is 356 ms.
    return m_topPage && press.x == m_topPage->GetMousePosX() && press.y == m_topPage->GetMousePosY() &&
           last == this && timeGetTime() - time <= GetDoubleClickTime();
}

void OnButton::DownOrDoubleClick()
{
    // Without a double click callback every press counts as Down, so fast presses are not lost.
    // With one, the second press calls DoubleClick instead of Down, not both.
    if (m_callbacks.doubleClick && m_page &&
        IsDoubleClick(m_page->GetLClickedMousePos(), m_page->GetLClickedTime(), m_page->GetLastLClickedButton()))
        DoubleClick();
    else
        Down();
}

void OnButton::RDownOrDoubleRClick()
{
    // Uses the page's separate record of right presses, so a left press followed by a right one
    // does not make a double click.
    if (m_callbacks.doubleRClick && m_page &&
        IsDoubleClick(m_page->GetRClickedMousePos(), m_page->GetRClickedTime(), m_page->GetLastRClickedButton()))
        DoubleRClick();
    else
        RDown();
}
