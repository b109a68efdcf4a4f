// The page's IUnknown, its registration for drops and the drags it starts.
#include "pages/Page.h"

#include "QXDebugMonitor.h"

#include "com/DragDrop.h"
#include "mfc/CException.h"
#include "win32/Input.h"
#include "win32/Window.h"

HRESULT Page::QueryInterface(REFIID iid, void** object)
{
    QXDebugMonitor("VivletDLL_Page_IUNK", "In Page::QueryInterface");
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (iid == IID_IUnknown) {
        AddRef();
        *object = static_cast<IUnknown*>(this);
    } else if (iid == IID_IDropTarget) {
        m_dropTarget.AddRef();
        *object = static_cast<IDropTarget*>(&m_dropTarget);
    } else if (iid == IID_IDropSource) {
        m_dropSource.AddRef();
        *object = static_cast<IDropSource*>(&m_dropSource);
    } else {
        return E_NOINTERFACE;
    }
    return S_OK;
}

ULONG Page::AddRef()
{
    QXDebugMonitor("VivletDLL_Page_IUNK", "In Page::AddRef");
    return ++m_refs;
}

ULONG Page::Release()
{
    QXDebugMonitor("VivletDLL_Page_IUNK", "In Page::Release");
    return --m_refs;
}

int Page::EnableDragAndDrop()
{
    if (m_mother && !IsWinWinPage())
        return m_mother->EnableDragAndDrop();
    if (m_dragRegistered || !m_hwnd || !IsWindow(m_hwnd))
        return 1;
    if (SUCCEEDED(RegisterDragDrop(m_hwnd, &m_dropTarget))) {
        CoLockObjectExternal(&m_dropTarget, TRUE, FALSE);
        m_dropWindow = m_hwnd;
        m_dragRegistered = 1;
    }
    return 1;
}

void Page::RevokeDragAndDrop()
{
    if (!m_dragRegistered)
        return;
    CoLockObjectExternal(&m_dropTarget, FALSE, FALSE);
    // The window may be gone already, and its registration with it.
    RevokeDragDrop(m_dropWindow);
    m_dropWindow = nullptr;
    m_dragRegistered = 0;
}

int Page::DragEnter(IDataObject*, DWORD, POINTL, DWORD*)
{
    return 1;
}

int Page::DragLeave()
{
    return 1;
}

// The release reaches the page while the drag still shows; the drag is over once it has gone by.
void Page::EndDrag(Page* top, bool right)
{
    struct Over {
        ~Over() { top->m_inDrag = 0; }
        Page* top;
    } over{top};
    if (m_hwnd) {
        SendMessage(m_hwnd, WM_LBUTTONUP, 0, 0);
        if (right)
            SendMessage(m_hwnd, WM_RBUTTONUP, 0, 0);
    }
}

// The drag counts as a tick: a page whose window goes during it is deleted once the drag is over,
// never inside it, also when a host begins the drag outside the page's tick. A drag the platform
// refuses (one already runs on this thread) changes nothing.
DWORD Page::DoDragDrop(IDataObject* data, DWORD okEffects, DWORD* effect)
{
    const TickScope tick;
    const bool left = GetKeyState(VK_LBUTTON) < 0;
    const bool right = !left && GetKeyState(VK_RBUTTON) < 0;
    if (!left && !right) {
        QXDebugMonitor("VivletDLL_Page", "Page::DoDragDrop: no mouse button is down, no drag");
        if (effect)
            *effect = DROPEFFECT_NONE;
        return DWORD(DRAGDROP_S_CANCEL);
    }
    Page* top = GetOutermostPage();
    const int topWasInDrag = top->m_inDrag;
    const DWORD dragButton = m_dropSource.GetDragButton();
    top->m_inDrag = 1;
    m_dropSource.SetDragButton(left ? MK_LBUTTON : MK_RBUTTON);
    // Whatever deletes a page during the drag, nothing of it is touched afterwards.
    const LifeWatch pageAlive(m_lifeline), topAlive(top->m_lifeline);
    auto over = [&] {
        if (pageAlive.Alive() && topAlive.Alive())
            EndDrag(top, right);
        else if (topAlive.Alive())
            top->m_inDrag = 0;
    };
    DWORD unused = DROPEFFECT_NONE;
    HRESULT result = DRAGDROP_S_CANCEL;
    try {
        result = ::DoDragDrop(data, &m_dropSource, okEffects, effect ? effect : &unused);
    } catch (...) {
        // A target's function failed, or the page's window went with its timer: the drag ends
        // as cancelled and the exception goes on, to the run loop that ends the page. What the
        // release itself throws meanwhile is logged, never raised in its place.
        QXDebugMonitor("VivletDLL_Page", "Page::DoDragDrop: the drag ended by an exception");
        if (effect)
            *effect = DROPEFFECT_NONE;
        try {
            over();
        } catch (CException* e) {
            CExceptionGuard guard(e);
            QXDebugMonitor("VivletDLL_Page", "Page::DoDragDrop: the release after the drag failed");
        } catch (...) {
            QXDebugMonitor("VivletDLL_Page", "Page::DoDragDrop: the release after the drag failed");
        }
        throw;
    }
    if (FAILED(result)) {
        QXDebugMonitor("VivletDLL_Page", "Page::DoDragDrop: the drag was refused");
        top->m_inDrag = topWasInDrag;
        m_dropSource.SetDragButton(dragButton);
        return DWORD(result);
    }
    over();
    return DWORD(result);
}
