/*
 * Turns what the page reports on a button into events sent through CommonObjectEventManager.
 * Presses, releases and hovering go to the mouse receiver first; a click then also goes to the
 * receiver of its own kind. For clicks and hovering the plain OnButton action runs only when the
 * matching receiver is 0, while presses and cancels run it in either case. Drags take another
 * path: SetDnDCallback builds the sequence that GetBeginDragSeq hands out, and SendDnD carries
 * drag checks and drops.
 */
#include "commonobject/OnButtonWithClick.h"

#include "commonobject/CommonObjectEventManager.h"
#include "commonobject/FunctionDynaSeq.h"
#include "commonobject/ICommonObject.h"
#include "imaging/Picture.h"
#include "pages/Page.h"

#include <array>

// The hit picture goes in at index 6 of the entry array, and the other entries are null.
OnButtonWithClick::OnButtonWithClick(Page* page, Picture* hitPicture, short zOrder, int x, int y)
    : OnButton(page, x, y, zOrder, nullptr, nullptr,
               std::array<Picture*, kEntries>{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, hitPicture}.data(),
               nullptr, Callbacks{}, false)
{
}

OnButtonWithClick::~OnButtonWithClick()
{
    delete m_beginDragSeq;
}

long OnButtonWithClick::Send(long receiver, unsigned code)
{
    if (!receiver)
        return 0;
    Page* page = GetPage();
    // The packed position itself travels in the pointer argument, so a receiver must unpack it and
    // not dereference it. With no sender set, the receiver also stands as the sender.
    const long position = page ? COPackXY(page->GetMousePosX(), page->GetMousePosY()) : 0;
    return CommonObjectEventManager::staticSendEvent(m_sender ? m_sender : receiver, receiver, code,
                                                     reinterpret_cast<void*>(position), 0, 0);
}

void OnButtonWithClick::Down()
{
    Send(m_mouse, EVT_CO_MOUSE_DOWN);
    OnButton::Down();
}

void OnButtonWithClick::RDown()
{
    Send(m_mouse, EVT_CO_MOUSE_RDOWN);
    OnButton::RDown();
}

void OnButtonWithClick::Click()
{
    Send(m_mouse, EVT_CO_MOUSE_UP);
    Send(m_click, EVT_CO_CLICKED);
    if (!m_click)
        OnButton::Click();
}

void OnButtonWithClick::RClick()
{
    Send(m_mouse, EVT_CO_MOUSE_RUP);
    Send(m_rClick, EVT_CO_RCLICKED);
    if (!m_rClick)
        OnButton::RClick();
}

void OnButtonWithClick::DoubleClick()
{
    // The second press of a double click comes here in place of Down, so the mouse receiver still
    // gets its press event, but OnButton::Down does not run.
    Send(m_mouse, EVT_CO_MOUSE_DOWN);
    Send(m_doubleClick, EVT_CO_DOUBLE_CLICKED);
}

void OnButtonWithClick::DoubleRClick()
{
    Send(m_mouse, EVT_CO_MOUSE_RDOWN);
    Send(m_doubleRClick, EVT_CO_DOUBLE_RCLICKED);
}

void OnButtonWithClick::CancelClick()
{
    Send(m_mouse, EVT_CO_MOUSE_UP);
    OnButton::CancelClick();
}

void OnButtonWithClick::CancelRClick()
{
    Send(m_mouse, EVT_CO_MOUSE_RUP);
    OnButton::CancelRClick();
}

void OnButtonWithClick::CallIntoFunc()
{
    Send(m_mouse, EVT_CO_MOUSE_MOVE_IN);
    if (!m_mouse)
        OnButton::CallIntoFunc();
}

void OnButtonWithClick::CallOutofFunc()
{
    Send(m_mouse, EVT_CO_MOUSE_MOVE_OUT);
    if (!m_mouse)
        OnButton::CallOutofFunc();
}

void OnButtonWithClick::DownOrDoubleClick()
{
    Page* page = GetPage();
    // Without a double-click receiver, a quick second press is an ordinary Down.
    if (m_doubleClick && page &&
        IsDoubleClick(page->GetLClickedMousePos(), page->GetLClickedTime(), page->GetLastLClickedButton()))
        DoubleClick();
    else
        Down();
}

void OnButtonWithClick::RDownOrDoubleRClick()
{
    Page* page = GetPage();
    if (m_doubleRClick && page &&
        IsDoubleClick(page->GetRClickedMousePos(), page->GetRClickedTime(), page->GetLastRClickedButton()))
        DoubleRClick();
    else
        RDown();
}

DynaSeq* OnButtonWithClick::GetBeginDragSeq()
{
    return m_beginDragSeq;
}

void OnButtonWithClick::SetDnDCallback(long id)
{
    m_dnd = id;
    delete m_beginDragSeq;
    m_beginDragSeq = nullptr;
    if (id) {
        // The sender is copied now, so SetSender has to come first. The sequence keeps the address
        // of this member array, which is why the destructor deletes it along with the button.
        m_beginDragPair[0] = m_sender;
        m_beginDragPair[1] = id;
        m_beginDragSeq = new FunctionDynaSeq(staticSeqCallback, reinterpret_cast<long>(m_beginDragPair));
    }
}

void OnButtonWithClick::staticSeqCallback(Page* page, DynaSeq::SeqKind kind, long user)
{
    if (kind != DynaSeq::SeqKindBeginDrag)
        return;
    const long* pair = reinterpret_cast<const long*>(user);
    // With the pair {0, 40}, the event goes from 40 to 40. The pointer argument is the page here,
    // not a packed position.
    CommonObjectEventManager::staticSendEvent(pair[0] ? pair[0] : pair[1], pair[1], EVT_CO_BEGIN_DRAG, page, 0, 0);
}

long OnButtonWithClick::SendDnD(unsigned code, IDataObject* data, DWORD keyState, POINTL point, DWORD* effect)
{
    // This lives on the stack, so it holds only while the event is being sent.
    ICommonObject::DnDData dnd{data, keyState, POINT{point.x, point.y}, effect, m_dnd};
    return CommonObjectEventManager::staticSendEvent(m_sender ? m_sender : m_dnd, m_dnd, code, &dnd, 0, 0);
}

int OnButtonWithClick::ExecDoDragDropFunc(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect)
{
    if (!m_dnd)
        return OnButton::ExecDoDragDropFunc(data, keyState, point, effect);
    return int(SendDnD(EVT_CO_DROP, data, keyState, point, effect));
}

int OnButtonWithClick::ExecCheckDragDropFunc(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect)
{
    if (!m_dnd)
        return OnButton::ExecCheckDragDropFunc(data, keyState, point, effect);
    return int(SendDnD(EVT_CO_DRAG, data, keyState, point, effect));
}

void BlitWithHotspot(BitmapPicture* dest, Picture* src, int x, int y)
{
    if (!dest || !src)
        return;
    const int hotX = src->GetHotX(), hotY = src->GetHotY();
    // For (30, 20) the hot spot becomes (-30, -20), so drawing at (0, 0) puts the origin at (30,
    // 20). The old hot spot is put back afterwards for other users of the picture.
    src->SetHotspot(-x, -y);
    src->Blit(dest, 0, 0, nullptr);
    src->SetHotspot(hotX, hotY);
}
