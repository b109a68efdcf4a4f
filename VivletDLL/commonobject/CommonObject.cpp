/*
 * Supplies the default behaviour of a widget-tree node that holds no children. Events enter
 * through HandleEvent, which picks a virtual handler by event code. The default handlers for the
 * object's own input send the matching child notification through Notify, and the plain child
 * handlers answer false, which makes HandleEvent forward the event, so input climbs the tree until
 * some override consumes it. Methods that only a collection can fulfil log an error and hand back
 * a neutral value. Layout settings are kept as additional data under two fixed keys, and hooks
 * form a linked list with the newest at its head.
 */
#include "commonobject/CommonObject.h"

#include "QXDebugMonitor.h"
#include "commonobject/COHook.h"
#include "commonobject/COLayout.h"
#include "commonobject/CommonObjectEventManager.h"
#include "imaging/CRect2.h"
#include "pages/Page.h"
#include "win32/Input.h"
#include "win32/MessageBox.h"

#include <cstdint>
#include <cstring>

namespace {

// Only logs and never stops the caller, so each method that uses it still has to pick its own
// harmless return value.
void CollectionFunctionOnObject()
{
    QXDebugMonitor("CommonObjectPrimitives", "ERROR: Collection-Function called on Object!!!");
}

} // namespace

CommonObject::CommonObject(CommonObjectEventManager* manager)
{
    SetManager(manager);
}

// The derived parts are already destroyed here, so virtual calls the parent makes on this object
// while unlinking it reach no override of a subclass.
CommonObject::~CommonObject()
{
    if (GetParent())
        GetParent()->ExportChild(this);
}

void CommonObject::ExportObject()
{
}

CommonObject* CommonObject::CastIfCommonObject()
{
    return this;
}

// A plain object answers false for 0, the type GetNextLivingSibling skips, and so counts as living
// there.
bool CommonObject::IsObjectType(int type)
{
    return type == 13;
}

// Works in two stages. Codes of the object itself are settled in the first switch and return at
// once; child codes only record whether their handler consumed the event, so that an unconsumed
// one can still travel on.
bool CommonObject::HandleEvent(COEvent* e)
{
    // Decoded for every code in advance, but meaningful only to the cases that use them; the drag
    // pointer is merely cast here, not dereferenced.
    int x = e->X();
    int y = e->Y();
    long child = e->sender;
    auto* dnd = static_cast<DnDData*>(e->Pointer());
    switch (e->code) {
    case EVT_CO_KILLED: OnKilled(); return true;
    // The handler's own result is dropped: a click counts as handled even when nobody took the
    // notification. Button presses, releases, drags and drops below return the handler's answer
    // instead.
    case EVT_CO_CLICKED: OnClicked(x, y); return true;
    case EVT_CO_MOUSE_MOVE_IN: OnMouseMoveIn(x, y); return true;
    case EVT_CO_MOUSE_MOVE_OUT: OnMouseMoveOut(x, y); return true;
    case EVT_CO_MOUSE_DOWN: return OnMouseDown(x, y);
    case EVT_CO_MOUSE_RDOWN: return OnMouseRDown(x, y);
    case EVT_CO_MOUSE_UP: return OnMouseUp(x, y);
    case EVT_CO_MOUSE_RUP: return OnMouseRUp(x, y);
    case EVT_CO_DRAG: return OnDrag(dnd);
    case EVT_CO_DROP: return OnDrop(dnd);
    case EVT_CO_BEGIN_DRAG: return OnBeginDrag(static_cast<Page*>(e->Pointer()));
    case EVT_CO_ARRANGE: Arrange(); return true;
    case EVT_CO_RCLICKED: OnRClicked(x, y); return true;
    case EVT_CO_DOUBLE_CLICKED: OnDoubleClicked(x, y); return true;
    case EVT_CO_DOUBLE_RCLICKED: OnDoubleRClicked(x, y); return true;
    case EVT_CO_POS_CHANGED: OnPosChanged(x, y); return true;
    case EVT_CO_IDLE: OnIdle(static_cast<unsigned long>(e->data)); return true;
    default: break;
    }
    bool answered = false;
    switch (e->code) {
    case EVT_CO_CHILD_POS_CHANGED: answered = OnChildPosChanged(child, x, y); break;
    case EVT_CO_CHILD_KILLED: answered = OnChildKilled(child); break;
    case EVT_CO_CHILD_CLICKED: answered = OnChildClicked(child, x, y); break;
    case EVT_CO_CHILD_RCLICKED: answered = OnChildRClicked(child, x, y); break;
    case EVT_CO_CHILD_MOUSE_MOVE_IN: answered = OnChildMouseMoveIn(child, x, y); break;
    case EVT_CO_CHILD_MOUSE_MOVE_OUT: answered = OnChildMouseMoveOut(child, x, y); break;
    case EVT_CO_CHILD_MOUSE_DOWN: answered = OnChildMouseDown(child, x, y); break;
    case EVT_CO_CHILD_MOUSE_RDOWN: answered = OnChildMouseRDown(child, x, y); break;
    case EVT_CO_CHILD_MOUSE_UP: answered = OnChildMouseUp(child, x, y); break;
    case EVT_CO_CHILD_MOUSE_RUP: answered = OnChildMouseRUp(child, x, y); break;
    case EVT_CO_CHILD_DRAG: answered = OnChildDrag(dnd); break;
    case EVT_CO_CHILD_DROP: answered = OnChildDrop(dnd); break;
    // Here and for an added child the ID travels in the event's data, not in its sender field.
    case EVT_CO_CHILD_BEGIN_DRAG: answered = OnChildBeginDrag(static_cast<long>(e->data)); break;
    case EVT_CO_CHILD_ADDED: answered = OnChildAdded(static_cast<long>(e->data)); break;
    case EVT_CO_CHILD_DOUBLE_CLICKED: answered = OnChildDoubleClicked(child, x, y); break;
    case EVT_CO_CHILD_DOUBLE_RCLICKED: answered = OnChildDoubleRClicked(child, x, y); break;
    default: break;
    }
    if (answered)
        return true;
    // Bits 12 to 15 of the code select its family: a code ending in 0xD005 gives 0xD and is passed
    // on unchanged, while one ending in 0x2005 gives 2 and goes to the base class.
    unsigned family = (e->code >> 12) & 0xF;
    if (family == 0xC || family == 0xD)
        return Notify(e);
    return CommonObjectBase::HandleEvent(e);
}

// Funnels into the two-integer overload, so a subclass that overrides that one moves correctly
// through both.
void CommonObject::SetPos(POINT pos)
{
    SetPos(pos.x, pos.y);
}

void CommonObject::SetPos(int, int)
{
}

// Agrees with the empty SetWidth and SetHeight; a subclass that makes those work has to override
// the matching answer as well.
bool CommonObject::HasFixedWidth()
{
    return true;
}

bool CommonObject::HasFixedHeight()
{
    return true;
}

void CommonObject::SetWidth(int)
{
}

void CommonObject::SetHeight(int)
{
}

void CommonObject::SetCycle(int)
{
}

// Hiding works through clipping alone: the object stays in the tree and keeps its sibling links.
// The far corner lies before the near one, so the rectangle encloses nothing.
void CommonObject::Hide()
{
    CRect2 nothing(0, 0, -1, -1);
    SetClipRect(&nothing);
}

void CommonObject::Unhide()
{
    // The cast picks one of the pointer overloads of SetClipRect; a bare nullptr would be
    // ambiguous.
    SetClipRect(static_cast<ActiveObject*>(nullptr));
    // Showing the object again is announced with the same event as a new child, which HandleEvent
    // routes to OnChildAdded.
    Notify(EVT_CO_CHILD_ADDED, GetID());
}

ICommonObject* CommonObject::GetSibling()
{
    return m_sibling;
}

// Starts at the following sibling, steps over those of type 0, and returns null when the list ends
// first.
ICommonObject* CommonObject::GetNextLivingSibling()
{
    ICommonObject* sibling = GetSibling();
    while (sibling && sibling->IsObjectType(0))
        sibling = sibling->GetSibling();
    return sibling;
}

ICommonObject* CommonObject::GetChild()
{
    return nullptr;
}

ICommonObject* CommonObject::GetFirstLivingChild()
{
    return nullptr;
}

bool CommonObject::RequestPosChangedEvents()
{
    return false;
}

bool CommonObject::RequestKilledEvents(OnButton*)
{
    return false;
}

bool CommonObject::RequestKilledEvents(ActiveObject*)
{
    return false;
}

bool CommonObject::RequestClickEvents()
{
    return false;
}

bool CommonObject::RequestMouseMoveEvents()
{
    return false;
}

bool CommonObject::RequestDragNDropEvents()
{
    return false;
}

// Registers by ID through a static function, without consulting the object's own manager, and
// reports success unconditionally.
bool CommonObject::RequestBroadcasts()
{
    CommonObjectEventManager::staticRequestBroadcasts(GetID());
    return true;
}

bool CommonObject::UnrequestBroadcasts()
{
    CommonObjectEventManager::staticUnrequestBroadcasts(GetID());
    return true;
}

void CommonObject::Arrange()
{
}

void CommonObject::ArrangeSelf()
{
}

void CommonObject::Recalc()
{
}

namespace {

// Null and any length other than two fall back to "LB". Only the length is tested, so any two
// characters pass unchanged.
const char* CheckedAnchor(const char* anchor)
{
    return anchor && std::strlen(anchor) == 2 ? anchor : "LB";
}

} // namespace

void CommonObject::SetGenericLayoutInfo(const char* anchor, int left, int top, int right, int bottom)
{
    SetAdditionalData("sLyXY", CheckedAnchor(anchor));
    // Stored as one raw block of 16 bytes in the order left, top, right, bottom; both overloads
    // must keep this layout, as they write the same key.
    int32_t offsets[4] = {left, top, right, bottom};
    SetAdditionalData("bLyFO", offsets, sizeof offsets);
}

// Derives the offsets from the current geometry, so position and size must be set first. Without a
// parent only the anchor is stored and earlier offsets stay as they were.
void CommonObject::SetGenericLayoutInfo(const char* anchor)
{
    SetAdditionalData("sLyXY", CheckedAnchor(anchor));
    ICommonObjectCollection* parent = GetParent();
    if (!parent)
        return;
    POINT own = GetPos();
    POINT outer = parent->GetPos();
    int width = GetWidth(), height = GetHeight();
    // Gaps to the parent's edges, with y growing upward from the lower edge. A parent at (10, 20)
    // sized 100 by 50 and an object at (15, 30) sized 20 by 10 give 5, 30, 75 and 10.
    int32_t offsets[4] = {
        own.x - outer.x,
        outer.y + parent->GetHeight() - own.y - height,
        outer.x + parent->GetWidth() - own.x - width,
        own.y - outer.y,
    };
    SetAdditionalData("bLyFO", offsets, sizeof offsets);
}

void CommonObject::Redraw()
{
}

void CommonObject::KillObject()
{
}

char* CommonObject::DumpSequence(bool, char*, int)
{
    return nullptr;
}

// Takes ownership of the hook: if Init refuses, the hook is deleted and null returned, so the
// caller must go on with the result and not with its own pointer.
COHook* CommonObject::AddHook(COHook* hook)
{
    if (!hook)
        return nullptr;
    if (!hook->Init(this)) {
        delete hook;
        return nullptr;
    }
    // The old head has to be linked behind the new hook before SetHook replaces it, or the
    // existing chain would be lost.
    hook->SetNext(GetHook());
    SetHook(hook);
    return hook;
}

// Without a current page the value is dropped, not remembered for later.
void CommonObject::SetMaxWait(unsigned long ms)
{
    if (Page* page = GetCurrentPage())
        page->SetMaxWait(ms);
}

ICommonObject* CommonObject::AddChild(ICommonObject*, ICommonObject*)
{
    CollectionFunctionOnObject();
    return nullptr;
}

ICommonObject* CommonObject::AddObject(ICommonObject*)
{
    CollectionFunctionOnObject();
    return nullptr;
}

ICommonObject* CommonObject::AddObjectAtPosition(ICommonObject*, int, int)
{
    CollectionFunctionOnObject();
    return nullptr;
}

bool CommonObject::KillChild(ICommonObject*)
{
    CollectionFunctionOnObject();
    return true;
}

ICommonObject* CommonObject::ExportChild(ICommonObject*)
{
    CollectionFunctionOnObject();
    return nullptr;
}

void CommonObject::GroupCollection(const char*)
{
    CollectionFunctionOnObject();
}

void CommonObject::GroupCollection(TransformMatrix*)
{
    CollectionFunctionOnObject();
}

void CommonObject::SetLayout(COLayout* layout)
{
    CollectionFunctionOnObject();
    // The layout was handed over to be owned; nothing here can use it.
    delete layout;
}

bool CommonObject::OnChildArranged(long)
{
    return false;
}

POINT CommonObject::GetGroupOffset()
{
    CollectionFunctionOnObject();
    return POINT{0, 0};
}

ICommonObject* CommonObject::FindChildByName(const char*)
{
    CollectionFunctionOnObject();
    return nullptr;
}

// Null when no manager is set, so callers have to test the result.
Page* CommonObject::GetCurrentPage()
{
    return GetManager() ? GetManager()->GetPage() : nullptr;
}

bool CommonObject::OnPosChanged(int x, int y)
{
    return Notify(EVT_CO_CHILD_POS_CHANGED, static_cast<short>(x), static_cast<short>(y));
}

// False does not discard the event: it tells HandleEvent to go on to its family test and forward
// the event.
bool CommonObject::OnChildPosChanged(long, int, int) { return false; }
bool CommonObject::OnChildKilled(long) { return false; }
bool CommonObject::OnChildAdded(long) { return false; }
bool CommonObject::OnChildDoubleClicked(long, int, int) { return false; }
bool CommonObject::OnChildDoubleRClicked(long, int, int) { return false; }
bool CommonObject::OnChildClicked(long, int, int) { return false; }
bool CommonObject::OnChildRClicked(long, int, int) { return false; }
bool CommonObject::OnChildMouseMoveIn(long, int, int) { return false; }
bool CommonObject::OnChildMouseMoveOut(long, int, int) { return false; }
bool CommonObject::OnChildMouseDown(long, int, int) { return false; }
bool CommonObject::OnChildMouseRDown(long, int, int) { return false; }
bool CommonObject::OnChildMouseUp(long, int, int) { return false; }
bool CommonObject::OnChildMouseRUp(long, int, int) { return false; }

namespace {

bool NotifyXY(CommonObject* object, unsigned code, int x, int y)
{
    // Coordinates are narrowed to 16 bits: -5 survives, but 70000 would arrive as 4464.
    return object->Notify(code, static_cast<short>(x), static_cast<short>(y));
}

} // namespace

bool CommonObject::OnDoubleClicked(int x, int y) { return NotifyXY(this, EVT_CO_CHILD_DOUBLE_CLICKED, x, y); }
bool CommonObject::OnDoubleRClicked(int x, int y) { return NotifyXY(this, EVT_CO_CHILD_DOUBLE_RCLICKED, x, y); }
bool CommonObject::OnClicked(int x, int y) { return NotifyXY(this, EVT_CO_CHILD_CLICKED, x, y); }
bool CommonObject::OnRClicked(int x, int y) { return NotifyXY(this, EVT_CO_CHILD_RCLICKED, x, y); }
bool CommonObject::OnMouseMoveIn(int x, int y) { return NotifyXY(this, EVT_CO_CHILD_MOUSE_MOVE_IN, x, y); }
bool CommonObject::OnMouseMoveOut(int x, int y) { return NotifyXY(this, EVT_CO_CHILD_MOUSE_MOVE_OUT, x, y); }
bool CommonObject::OnMouseDown(int x, int y) { return NotifyXY(this, EVT_CO_CHILD_MOUSE_DOWN, x, y); }
bool CommonObject::OnMouseRDown(int x, int y) { return NotifyXY(this, EVT_CO_CHILD_MOUSE_RDOWN, x, y); }
bool CommonObject::OnMouseUp(int x, int y) { return NotifyXY(this, EVT_CO_CHILD_MOUSE_UP, x, y); }
bool CommonObject::OnMouseRUp(int x, int y) { return NotifyXY(this, EVT_CO_CHILD_MOUSE_RUP, x, y); }

bool CommonObject::OnDrag(DnDData* data)
{
    // Travels as an untyped pointer that the receiver's HandleEvent casts back to DnDData, so
    // nothing else may be sent with this code.
    return Notify(EVT_CO_CHILD_DRAG, static_cast<void*>(data));
}

bool CommonObject::OnDrop(DnDData* data)
{
    return Notify(EVT_CO_CHILD_DROP, static_cast<void*>(data));
}

// Forwards the drag itself and then answers true, because false would make HandleEvent forward it
// again. If nobody took it, the effect is zeroed, provided the event carries one.
bool CommonObject::OnChildDrag(DnDData* data)
{
    if (!Notify(EVT_CO_CHILD_DRAG, static_cast<void*>(data)) && data && data->effect)
        *data->effect = 0;
    return true;
}

bool CommonObject::OnChildDrop(DnDData* data)
{
    if (!Notify(EVT_CO_CHILD_DROP, static_cast<void*>(data))) {
        // The box is modal, so the drop does not return, nor is its effect cleared, until the user
        // dismisses it.
        MessageBoxA(GetActiveWindow(),
            "Ooops, someone droped something on me,\nbut has forgotten to inherit an OnChildDrop()-Handler.\n"
            "Do not drop on CommonObjectMasks any more!",
            "Alert", MB_OK);
        if (data && data->effect)
            *data->effect = 0;
    }
    return true;
}

// Sends the object's own ID in place of the page; OnChildBeginDrag repeats that ID unchanged, so
// an ancestor further up still learns which object began the drag.
bool CommonObject::OnBeginDrag(Page*)
{
    return Notify(EVT_CO_CHILD_BEGIN_DRAG, GetID());
}

bool CommonObject::OnChildBeginDrag(long id)
{
    return Notify(EVT_CO_CHILD_BEGIN_DRAG, id);
}
