// The page's buttons: creation from descriptions, lookups, enabling and disabling, removal, and
// the sequences their callbacks run.
#include "pages/Page.h"

#include "commonobject/CommonObjectBase.h"

#include "commonobject/CommonObjectButton.h"
#include "pages/DynaButton.h"
#include "pages/PageCollection.h"
#include "pages/DynaPage.h"
#include "pages/PageNames.h"
#include "pages/DynaSeq.h"
#include "pages/OnButton.h"
#include "runtime/ActiveObject.h"

#include "QXDebugMonitor.h"

#include <algorithm>

namespace {
// A null pointer and an empty string both count as no name here.
bool NonEmpty(const char* name)
{
    return name && *name;
}

// Turns an empty entry name into null, so the button gets either real text or null and has one
// case of absence to handle.
const char* NullIfEmpty(const char* text)
{
    return NonEmpty(text) ? text : nullptr;
}

// Common end of the key and callback runners: a missing sequence is simply skipped, so callers
// pass whatever the description returns. The description travels as void* because the button
// callbacks carry it that way.
void RunSequence(DynaSeq* sequence, Page* page, void* description, DynaSeq::SeqKind kind)
{
    if (sequence)
        sequence->Execute(page, static_cast<DynaButton*>(description), kind);
}

DynaButton* Description(void* data)
{
    return static_cast<DynaButton*>(data);
}
}

// Enters the button in the z-order list and remembers its iterator there, so that removal can
// erase exactly this button among several of equal z. Call it once per button; a second call would
// add a z-order entry that zOrderPlaces does not know. A null button is passed through.
OnButton* Page::SetOnButton(OnButton* button)
{
    if (button)
        m_buttons.zOrderPlaces.emplace(button, m_buttons.byZOrder.emplace(button->GetZOrder(), button));
    return button;
}

// Builds a button, lists it by z-order and name, and attaches its optional drag, drop, matrix and
// repeat data. The description may be null; the button then has no sequences.
OnButton* Page::AddButton(DynaButton* description, const char* name, int x, int y, short z, const char* disabled,
                          const char* inactive, const char* active, const char* rActive, const char* rlActive,
                          const char* focus, const char* mask, bool keepPageCursor, const char* matrixName,
                          const char* dragMatrixName, const char* rDragMatrixName, short minX, short minY,
                          short maxX, short maxY, short rMinX, short rMinY, short rMaxX, short rMaxY)
{
    // Once the lists are closed no button may join them, so callers must expect null.
    if (m_buttons.closed) {
        QXDebugMonitor("VivletDLL_Page", "Page::AddButton %s: the page is ending", name ? name : "");
        return nullptr;
    }
    // The order of this array is the order of the button's entries; a swap here would show the
    // wrong picture for a state.
    const char* names[OnButton::kEntries] = {NullIfEmpty(disabled), NullIfEmpty(inactive), NullIfEmpty(active),
        NullIfEmpty(rActive), NullIfEmpty(rlActive), NullIfEmpty(focus), NullIfEmpty(mask)};
    // Only sequences the description has at this moment get a callback; one added to it later
    // would not be called.
    OnButton::Callbacks callbacks;
    if (description) {
        DynaButton& d = *description;
        if (d.GetDownSeq())
            callbacks.down = &Page::RunDownSeq;
        if (d.GetRDownSeq())
            callbacks.rDown = &Page::RunRDownSeq;
        if (d.GetClickSeq())
            callbacks.click = &Page::RunClickSeq;
        if (d.GetRClickSeq())
            callbacks.rClick = &Page::RunRClickSeq;
        if (d.GetDoubleClickSeq())
            callbacks.doubleClick = &Page::RunDoubleClickSeq;
        if (d.GetRDoubleClickSeq())
            callbacks.doubleRClick = &Page::RunDoubleRClickSeq;
        if (d.GetCancelClickSeq())
            callbacks.cancelClick = &Page::RunCancelClickSeq;
        if (d.GetCancelRClickSeq())
            callbacks.cancelRClick = &Page::RunCancelRClickSeq;
        // Either sequence needs both callbacks: DynaInto also ends a wait of the out-of sequence,
        // and DynaOutof one of the into sequence.
        if (d.GetInSeq() || d.GetOutSeq()) {
            callbacks.into = &Page::DynaInto;
            callbacks.outof = &Page::DynaOutof;
        }
        if (d.GetCancelDragSeq())
            callbacks.cancelDrag = &Page::RunCancelDragSeq;
    }
    auto* button = new OnButton(this, x, y, z, nullptr, names, nullptr, description, callbacks, keepPageCursor);
    SetOnButton(button);

    // Four zero limits mean the button cannot be dragged. One non-zero limit is enough: 0, 0, 100,
    // 0 gives a drag along x only. Without a matrix name the drag data gets a null matrix.
    if (minX || minY || maxX || maxY)
        button->SetDragData(new OnButton::DragData(NonEmpty(dragMatrixName) ? GetTransformMatrix(dragMatrixName) : nullptr,
                                                   minX, minY, maxX, maxY, OnButton::kNoBorder));
    if (rMinX || rMinY || rMaxX || rMaxY)
        button->SetRDragData(new OnButton::DragData(
            NonEmpty(rDragMatrixName) ? GetTransformMatrix(rDragMatrixName) : nullptr, rMinX, rMinY, rMaxX, rMaxY,
            OnButton::kNoBorder));
    // One of the two functions is enough; the other is then passed on as null.
    if (description && (description->GetCheckDragDropFunc() || description->GetDoDragDropFunc()))
        button->SetOLEDragAndDropData(new OnButton::OLEDragAndDropData(description->GetCheckDragDropFunc(),
            description->GetCheckDragDropFuncParm(), description->GetDoDragDropFunc(),
            description->GetDoDragDropFuncParm(), this));

    // A name leads to one button, the newest. The older holder loses its name entry but stays on
    // the page; otherwise its later removal would erase the entry that now belongs to the new
    // button.
    if (NonEmpty(name)) {
        auto [entry, added] = m_buttons.byName.emplace(CString(name), button);
        if (!added) {
            entry->second->ClearNameEntry();
            entry->second = button;
        }
        button->SetNameEntry(entry);
    }
    if (NonEmpty(matrixName))
        if (TransformMatrix* matrix = GetTransformMatrix(matrixName))
            if (button->GetCurrentActObj())
                button->GetCurrentActObj()->SetTransformMatrix(matrix);

    if (description && GetEventManager() && GetRootCollection() &&
        (description->GetDownInitialDelay() || description->GetDownDelay() || description->GetRDownInitialDelay() ||
         description->GetRDownDelay())) {
        // The page's event manager owns the widget; the root collection runs the repeated sequence.
        auto* repeater = new CommonObjectButton(GetEventManager(), button);
        // The root collection is addressed by ID and gets the description's address as event data,
        // which PageCollection::HandleEvent turns back into a DynaButton. The description must
        // therefore outlive the repeater's events.
        const long root = GetRootCollection()->GetID();
        const long data = reinterpret_cast<long>(description);
        const short initial = description->GetDownInitialDelay(), delay = description->GetDownDelay();
        // True when either delay is non-zero: 0 and 50 pass because they differ, 0 and 0 do not.
        // RunDownSeq tests the opposite, so a delayed sequence is not also run directly by the
        // press.
        if (description->GetDownSeq() && (initial || initial != delay))
            repeater->RequestTriggerEvents(root, EVT_PAGE_BUTTON_KEY, data, initial, delay);
        const short rInitial = description->GetRDownInitialDelay(), rDelay = description->GetRDownDelay();
        if (description->GetRDownSeq() && (rInitial || rInitial != rDelay))
            repeater->RequestRTriggerEvents(root, EVT_PAGE_BUTTON_RKEY, data, rInitial, rDelay);
    }
    return button;
}

// Activates a button of the description by name. A menu page borrows its buttons: the search
// climbs to the first mother that is no menu page, yet the button is activated on this page.
OnButton* Page::Button(const char* name)
{
    Page* owner = this;
    while (owner->GetMotherPage() && PageNames::IsMenuPage(owner->GetPageName()))
        owner = owner->GetMotherPage();
    DynaPage* page = owner->GetDynaPage();
    // A search result that is not a DynaButton is treated as not found.
    auto* description = page && NonEmpty(name) ? dynamic_cast<DynaButton*>(page->SearchButton(name)) : nullptr;
    if (!description) {
        QXDebugMonitor("VivletDLL_Page", "Button %s not found!", name ? name : "");
        return nullptr;
    }
    return description->Activate(this);
}

// Finds a live button, not a description. Where several were added under one name, the last one is
// returned.
OnButton* Page::GetOnButton(const char* name)
{
    if (!NonEmpty(name))
        return nullptr;
    auto it = m_buttons.byName.find(CString(name));
    return it == m_buttons.byName.end() ? nullptr : it->second;
}

void Page::EnableButton(const char* name)
{
    if (OnButton* button = GetOnButton(name))
        button->SetState(OnButton::Inactive);
}

void Page::DisableButton(const char* name)
{
    if (OnButton* button = GetOnButton(name)) {
        // CheckOut comes first, with both coordinates away, while the button still has its old
        // state; only then is it disabled.
        button->CheckOut(OnButton::kAway, OnButton::kAway);
        button->SetState(OnButton::Disabled);
    }
}

void Page::MoveButtonTo(const char* name, int x, int y)
{
    if (OnButton* button = GetOnButton(name))
        button->MoveTo(x, y);
}

void Page::ChangeZOrderOfButtonTo(const char* name, short z)
{
    if (OnButton* button = GetOnButton(name))
        ChangeZOrderOfButtonTo(button, z);
}

// Moves the button to z in both the page's list and the button itself. Between the erase and the
// new emplace its stored place is a dead iterator, so nothing called in between may use it. A
// button not yet listed is added.
void Page::ChangeZOrderOfButtonTo(OnButton* button, short z)
{
    if (!button)
        return;
    PageButtonLists& b = m_buttons;
    auto place = b.zOrderPlaces.find(button);
    if (place != b.zOrderPlaces.end())
        b.byZOrder.erase(place->second);
    // An object already at z would gain nothing from the number alone, so it is brought in front
    // of the others of that z.
    if (ActiveObject* object = button->GetCurrentActObj())
        if (object->GetZOrder() == z)
            object->PutToFrontWithinSameZOrder();
    button->ChangeZOrder(z);
    // Equal keys are inserted after the existing ones: moved to 5 where two buttons have 5, this
    // one becomes the third.
    const auto at = b.byZOrder.emplace(z, button);
    if (place != b.zOrderPlaces.end())
        place->second = at;
    else
        b.zOrderPlaces.emplace(button, at);
}

void Page::SetButtonPressed(const char* name, int pressed)
{
    if (OnButton* button = GetOnButton(name))
        button->SetPressed(pressed);
    else
        QXDebugMonitor("VivletDLL_Page", "Button %s not found!", name ? name : "");
}

void Page::RemoveButton(const char* name)
{
    if (OnButton* button = GetOnButton(name))
        RemoveButton(button);
}

// Removes a button in two steps, as it may be running its own callback: here it leaves the lists,
// its page and the screen, and FlushKilledButtons deletes it later.
void Page::RemoveButton(OnButton* button)
{
    if (!button)
        return;
    // Killed before, on its own page or another: it still leaves this page's lists, which may
    // hold it (a mother page holds the button of its child window page it pressed).
    if (!button->MarkKilled())
        return RemoveOnButtonFromLists(button);
    m_killedButtons.push_back(button);
    RemoveOnButtonFromLists(button);
    button->DetachFromPage();
    button->SetState(OnButton::Hidden);
    if (ActiveObject* object = button->GetCurrentActObj())
        object->SetKillState(2);
}

// Removes a button at once. It is deleted only if DetachFromPage returned a page; otherwise it is
// left to whoever still holds it, such as the killed list.
void Page::RemoveOnButton(OnButton* button)
{
    if (!button)
        return;
    Page* owner = button->DetachFromPage();
    RemoveOnButtonFromLists(button);
    if (owner)
        delete button;
}

// Clears this page's references to the button without deleting it. Each step tolerates a button
// that is not there, so it may be called for a button of another page or one already removed.
void Page::RemoveOnButtonFromLists(OnButton* button)
{
    PageButtonLists& b = m_buttons;
    for (OnButton** slot : {&b.lPressed, &b.rPressed, &b.lastLPressed, &b.lastRPressed})
        if (*slot == button)
            *slot = nullptr;
    m_dropTarget.ForgetButton(button);
    if (auto place = b.zOrderPlaces.find(button); place != b.zOrderPlaces.end()) {
        b.byZOrder.erase(place->second);
        b.zOrderPlaces.erase(place);
    }
    // The last element fills the gap, which avoids shifting but does not keep the order of the
    // entered buttons.
    auto entered = std::find(b.entered.begin(), b.entered.end(), button);
    if (entered != b.entered.end()) {
        *entered = b.entered.back();
        b.entered.pop_back();
    }
    // A key may since have been taken over by another description, so it is dropped only while it
    // still leads to this button's own.
    auto dropKey = [button](std::map<CString, DynaButton*>& keys, const CString& key) {
        auto it = keys.find(key);
        if (it != keys.end() && button->GetDynaButton() == it->second)
            keys.erase(it);
    };
    if (button->GetDynaButton()) {
        dropKey(b.clickKeys, button->GetKeyClick());
        dropKey(b.rClickKeys, button->GetKeyRClick());
    }
    if (button->HasNameEntry()) {
        // The entry must be erased before it is cleared, since clearing gives up the iterator.
        b.byName.erase(button->GetNameEntry());
        button->ClearNameEntry();
    }
    // Every level of the stack is searched, so that no saved record keeps a pointer to the button.
    for (auto& list : b.disabledStack)
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [button](const PageButtonLists::DisabledRecord& r) {
                                      return r.kind == 0 && r.button == button;
                                  }),
                   list.end());
    if (b.mouseOver == button)
        b.mouseOver = nullptr;
}

// Deletes what RemoveButton put aside, child pages first. Call it when no button of these pages is
// still running code.
void Page::FlushKilledButtons()
{
    // Widgets deleted while an event was delivered to them go first: they may let buttons go.
    CommonObjectBase::FlushDeferredDeletes();
    // ChildPage keeps a null entry in the child list while it makes a page.
    for (Page* child : GetChildPages())
        if (child)
            child->FlushKilledButtons();
    std::vector<OnButton*> killed;
    // Deleting a button may kill others. They land in the emptied member list, not in the one
    // being walked, and wait for the next flush.
    killed.swap(m_killedButtons);
    for (OnButton* button : killed)
        button->DetachAndDelete();
    // The next thousands of buttons killed at once go without growing the list again.
    if (m_killedButtons.empty()) {
        // clear keeps the capacity, which the swap hands back to the page. With newly killed
        // buttons in the member list the swap would lose them, so it is left out then.
        killed.clear();
        m_killedButtons.swap(killed);
    }
}

// Reads the limits from the description, and only when it names a drag group. When has comes back
// false the four limits are untouched, so callers must test it first.
void Page::GetDragRegionOfButton(const char* name, bool* has, int* minX, int* minY, int* maxX, int* maxY)
{
    OnButton* button = GetOnButton(name);
    DynaButton* d = button ? button->GetDynaButton() : nullptr;
    *has = false;
    if (!button) {
        QXDebugMonitor("VivletDLL_Page", "Button %s not found!", name ? name : "");
        return;
    }
    if (d && !d->GetDragGroupName(this).IsEmpty()) {
        *has = true;
        *minX = d->GetDragMinX(), *minY = d->GetDragMinY(), *maxX = d->GetDragMaxX(), *maxY = d->GetDragMaxY();
    }
}

void Page::GetRDragRegionOfButton(const char* name, bool* has, int* minX, int* minY, int* maxX, int* maxY)
{
    OnButton* button = GetOnButton(name);
    DynaButton* d = button ? button->GetDynaButton() : nullptr;
    *has = false;
    if (!button) {
        QXDebugMonitor("VivletDLL_Page", "Button %s not found!", name ? name : "");
        return;
    }
    if (d && !d->GetRDragGroupName(this).IsEmpty()) {
        *has = true;
        *minX = d->GetRDragMinX(), *minY = d->GetRDragMinY(), *maxX = d->GetRDragMaxX(), *maxY = d->GetRDragMaxY();
    }
}

// A key leads to one description; a later activation replaces the earlier. The description must
// not be null, because the key handler uses it unchecked.
void Page::ActivateButtonClickKey(const char* key, DynaButton* description)
{
    m_buttons.clickKeys[CString(key ? key : "")] = description;
}

void Page::ActivateButtonRClickKey(const char* key, DynaButton* description)
{
    m_buttons.rClickKeys[CString(key ? key : "")] = description;
}

void Page::ExecuteButtonKeyClick(UINT wParam, LONG, bool& handled)
{
    // Only the low byte counts: 0x41 looks up "A".
    const char key[2] = {char(wParam & 0xFF), 0};
    auto it = m_buttons.clickKeys.find(CString(key));
    if (it == m_buttons.clickKeys.end())
        return;
    RunSequence(it->second->GetClickSeq(), this, it->second, DynaSeq::SeqKindGeneral);
    // Set even when the description has no click sequence; an unknown key leaves the flag as it
    // was.
    handled = true;
}

void Page::ExecuteButtonKeyRClick(UINT wParam, LONG, bool& handled)
{
    const char key[2] = {char(wParam & 0xFF), 0};
    auto it = m_buttons.rClickKeys.find(CString(key));
    if (it == m_buttons.rClickKeys.end())
        return;
    RunSequence(it->second->GetRClickSeq(), this, it->second, DynaSeq::SeqKindGeneral);
    handled = true;
}

// Runs the sequence directly only when both delays are zero; otherwise the repeater set up in
// AddButton triggers it through the root collection.
void Page::RunDownSeq(void* data)
{
    DynaButton* d = Description(data);
    if (!d->GetDownInitialDelay() && !d->GetDownDelay())
        RunSequence(d->GetDownSeq(), this, d, DynaSeq::SeqKindGeneral);
}

void Page::RunRDownSeq(void* data)
{
    DynaButton* d = Description(data);
    if (!d->GetRDownInitialDelay() && !d->GetRDownDelay())
        RunSequence(d->GetRDownSeq(), this, d, DynaSeq::SeqKindGeneral);
}

// These callbacks need a description: AddButton installs them only when there is one.
void Page::RunClickSeq(void* data) { RunSequence(Description(data)->GetClickSeq(), this, data, DynaSeq::SeqKindClick); }
void Page::RunRClickSeq(void* data) { RunSequence(Description(data)->GetRClickSeq(), this, data, DynaSeq::SeqKindRClick); }

// Double click and cancelled click run under the same kind as a click.
void Page::RunDoubleClickSeq(void* data)
{
    RunSequence(Description(data)->GetDoubleClickSeq(), this, data, DynaSeq::SeqKindClick);
}

void Page::RunDoubleRClickSeq(void* data)
{
    RunSequence(Description(data)->GetRDoubleClickSeq(), this, data, DynaSeq::SeqKindRClick);
}

void Page::RunCancelClickSeq(void* data)
{
    RunSequence(Description(data)->GetCancelClickSeq(), this, data, DynaSeq::SeqKindClick);
}

void Page::RunCancelRClickSeq(void* data)
{
    RunSequence(Description(data)->GetCancelRClickSeq(), this, data, DynaSeq::SeqKindRClick);
}

// Unlike the click cancels, this runs under the general kind.
void Page::RunCancelDragSeq(void* data)
{
    RunSequence(Description(data)->GetCancelDragSeq(), this, data, DynaSeq::SeqKindGeneral);
}

void Page::DynaInto(void* data)
{
    // Entering again ends a wait of the out-of sequence.
    KillTimerOnInto(Description(data)->GetOutSeq());
    RunSequence(Description(data)->GetInSeq(), this, data, DynaSeq::SeqKindInto);
}

// The mirror of DynaInto: a waiting into sequence is stopped before the out-of sequence starts, so
// the two do not overlap.
void Page::DynaOutof(void* data)
{
    KillTimerOnOutof(Description(data)->GetInSeq());
    RunSequence(Description(data)->GetOutSeq(), this, data, DynaSeq::SeqKindOutOf);
}

// Stops the waits of all three left-button sequences that run under the click kind, since any of
// them may be the one waiting.
void Page::DynaClickCancel(void* data)
{
    DynaButton* d = Description(data);
    for (DynaSeq* sequence : {d->GetClickSeq(), d->GetDoubleClickSeq(), d->GetCancelClickSeq()})
        KillTimerOnClickCancel(sequence);
}

void Page::DynaRClickCancel(void* data)
{
    DynaButton* d = Description(data);
    for (DynaSeq* sequence : {d->GetRClickSeq(), d->GetRDoubleClickSeq(), d->GetCancelRClickSeq()})
        KillTimerOnRClickCancel(sequence);
}
