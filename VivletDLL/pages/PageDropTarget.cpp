#include "pages/PageDropTarget.h"

#include "pages/OnButton.h"
#include "pages/Page.h"

#include "win32/Messages.h"

HRESULT PageDropSource::QueryInterface(REFIID iid, void** object)
{
    ++m_uses;
    return m_page->QueryInterface(iid, object);
}

ULONG PageDropSource::AddRef()
{
    ++m_uses;
    return m_page->AddRef();
}

ULONG PageDropSource::Release()
{
    --m_uses;
    return m_page->Release();
}

HRESULT PageDropSource::QueryContinueDrag(BOOL escapePressed, DWORD keyState)
{
    if (escapePressed)
        return DRAGDROP_S_CANCEL;
    if (!(keyState & m_button))
        return DRAGDROP_S_DROP;
    return S_OK;
}

HRESULT PageDropSource::GiveFeedback(DWORD)
{
    return DRAGDROP_S_USEDEFAULTCURSORS;
}

HRESULT PageDropTarget::QueryInterface(REFIID iid, void** object)
{
    ++m_uses;
    return m_page->QueryInterface(iid, object);
}

ULONG PageDropTarget::AddRef()
{
    ++m_uses;
    return m_page->AddRef();
}

ULONG PageDropTarget::Release()
{
    --m_uses;
    return m_page->Release();
}

DWORD PageDropTarget::EffectFor(DWORD keyState, DWORD allowed, bool acceptMoveCopy, bool acceptLink)
{
    if (!acceptMoveCopy && !acceptLink)
        return DROPEFFECT_NONE;
    const bool control = keyState & MK_CONTROL, shift = keyState & MK_SHIFT;
    DWORD wanted = DROPEFFECT_NONE;
    if (control && shift)
        wanted = DROPEFFECT_LINK;
    else if (control)
        wanted = DROPEFFECT_COPY;
    else if (shift)
        wanted = DROPEFFECT_MOVE;
    if (wanted == DROPEFFECT_NONE) {
        if (acceptMoveCopy && (allowed & DROPEFFECT_MOVE))
            return DROPEFFECT_MOVE;
        if (acceptMoveCopy && (allowed & DROPEFFECT_COPY))
            return DROPEFFECT_COPY;
        if (acceptLink && (allowed & DROPEFFECT_LINK))
            return DROPEFFECT_LINK;
        return DROPEFFECT_NONE;
    }
    const bool accepted = wanted == DROPEFFECT_LINK ? acceptLink : acceptMoveCopy;
    return (allowed & wanted) && accepted ? wanted : DROPEFFECT_NONE;
}

void PageDropTarget::ForgetButton(OnButton* button)
{
    if (m_drag.button == button)
        m_drag.button = nullptr;
    for (DragState* waiting : m_waiting)
        if (waiting->button == button)
            waiting->button = nullptr;
}

void PageDropTarget::PageLoop()
{
    DragState mine = m_drag;
    m_waiting.push_back(&mine);
    struct Back {
        ~Back()
        {
            target->m_waiting.pop_back();
            target->m_drag = *mine;
        }
        PageDropTarget* target;
        DragState* mine;
    } back{this, &mine};
    m_page->SetMaxWait(0);
    m_page->DuringRunLoop(static_cast<unsigned long>(-1));
    if (m_page->IsWinWinPage())
        m_page->GetOutermostPage()->DuringRunLoop(static_cast<unsigned long>(-1));
}

HRESULT PageDropTarget::DragEnter(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect)
{
    m_drag = DragState{};
    m_drag.acceptMoveCopy = true;
    m_drag.acceptLink = false;
    m_drag.keyState = keyState;
    if (effect)
        *effect = EffectFor(keyState, *effect, m_drag.acceptMoveCopy, m_drag.acceptLink);
    m_drag.data = data;
    DWORD unused = DROPEFFECT_NONE;
    m_page->DragEnter(data, keyState, point, effect ? effect : &unused);
    PageLoop();
    return S_OK;
}

// The button under the drag's own point is asked, not the one under the mouse when the page last
// polled it: a drop from another program arrives with its point while the mouse has moved on.
HRESULT PageDropTarget::DragOver(DWORD keyState, POINTL point, DWORD* effect)
{
    m_drag.keyState = keyState;
    DWORD unused = DROPEFFECT_NONE;
    if (!effect)
        effect = &unused;
    *effect = DROPEFFECT_NONE;
    OnButton* under = m_page->GetDropButtonAt(point);
    OnButton* before = m_drag.button;
    // Remembered before the calls: a button the calls remove is forgotten with it.
    m_drag.button = under;
    m_drag.accepted = false;
    if (before && before != under)
        before->ExecLeaveDragDropFunc();
    if (under && m_drag.button == under) {
        under->ExecCheckDragDropFunc(m_drag.data, keyState, point, effect);
        m_drag.accepted = m_drag.button == under && *effect != DROPEFFECT_NONE;
    }
    PageLoop();
    return S_OK;
}

// The data and the button go before anything is called: a drag that an exception ended leaves
// no data object behind in the target, whatever the calls throw.
HRESULT PageDropTarget::DragLeave()
{
    OnButton* button = m_drag.button;
    m_drag.data = nullptr;
    m_drag.button = nullptr;
    m_drag.accepted = false;
    m_page->DragLeave();
    if (button)
        button->ExecLeaveDragDropFunc();
    m_page->SetMaxWait(0);
    if (m_page->IsInDrag())
        m_page->DuringRunLoop(static_cast<unsigned long>(-1));
    return S_OK;
}

// Only the button whose check took the drag at this point gets the drop; any other button that
// was asked is left.
HRESULT PageDropTarget::Drop(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect)
{
    DWORD unused = DROPEFFECT_NONE;
    if (!effect)
        effect = &unused;
    *effect = DROPEFFECT_NONE;
    IDataObject* dropped = m_drag.data ? m_drag.data : data;
    OnButton* button = m_drag.button;
    const bool takes = button && m_drag.accepted && m_page->GetDropButtonAt(point) == button;
    const DWORD keys = m_drag.keyState ^ (keyState & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON));
    m_drag = DragState{};
    if (takes)
        button->ExecDoDragDropFunc(dropped, keys, point, effect);
    else if (button)
        button->ExecLeaveDragDropFunc();
    return S_OK;
}
