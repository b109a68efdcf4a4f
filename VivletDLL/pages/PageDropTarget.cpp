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

void PageDropTarget::PageLoop()
{
    m_page->SetMaxWait(0);
    m_page->DuringRunLoop(static_cast<unsigned long>(-1));
    if (m_page->IsWinWinPage())
        m_page->GetOutermostPage()->DuringRunLoop(static_cast<unsigned long>(-1));
}

HRESULT PageDropTarget::DragEnter(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect)
{
    m_button = nullptr;
    m_acceptMoveCopy = true;
    m_acceptLink = false;
    m_keyState = keyState;
    if (effect)
        *effect = EffectFor(keyState, *effect, m_acceptMoveCopy, m_acceptLink);
    m_data = data;
    DWORD unused = DROPEFFECT_NONE;
    m_page->DragEnter(data, keyState, point, effect ? effect : &unused);
    PageLoop();
    return S_OK;
}

HRESULT PageDropTarget::DragOver(DWORD keyState, POINTL point, DWORD* effect)
{
    m_keyState = keyState;
    DWORD unused = DROPEFFECT_NONE;
    if (!effect)
        effect = &unused;
    *effect = DROPEFFECT_NONE;
    OnButton* under = m_page->GetMouseOverButton();
    OnButton* before = m_button;
    // Remembered before the calls: a button the calls remove is forgotten with it.
    m_button = under;
    if (before && before != under)
        before->ExecLeaveDragDropFunc();
    if (under && m_button == under)
        under->ExecCheckDragDropFunc(m_data, keyState, point, effect);
    PageLoop();
    return S_OK;
}

// The data and the button go before anything is called: a drag that an exception ended leaves
// no data object behind in the target, whatever the calls throw.
HRESULT PageDropTarget::DragLeave()
{
    m_data = nullptr;
    OnButton* button = m_button;
    m_button = nullptr;
    m_page->DragLeave();
    if (button)
        button->ExecLeaveDragDropFunc();
    m_page->SetMaxWait(0);
    if (m_page->IsInDrag())
        m_page->DuringRunLoop(static_cast<unsigned long>(-1));
    return S_OK;
}

HRESULT PageDropTarget::Drop(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect)
{
    DWORD unused = DROPEFFECT_NONE;
    if (!effect)
        effect = &unused;
    *effect = DROPEFFECT_NONE;
    IDataObject* dropped = data ? data : m_data;
    m_data = nullptr;
    if (OnButton* under = m_page->GetMouseOverButton()) {
        m_keyState ^= keyState & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON);
        under->ExecDoDragDropFunc(dropped, m_keyState, point, effect);
    }
    return S_OK;
}
