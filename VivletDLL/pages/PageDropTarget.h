// A page's two OLE faces: the drop source that answers while the page drags data out, and the
// drop target that hands a drag over the page's window to the button under it. Both are parts of
// the page: their IUnknown is the page's.
#pragma once

#include "com/DataObject.h"

#include <vector>

class OnButton;
class Page;

class PageDropSource : public IDropSource {
public:
    explicit PageDropSource(Page* page) : m_page(page) { }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    // Cancels on Escape, drops once the mouse button of the drag is up.
    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escapePressed, DWORD keyState) override;
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD effect) override;
    // MK_LBUTTON or MK_RBUTTON: the button whose release drops.
    void SetDragButton(DWORD button) { m_button = button; }
    DWORD GetDragButton() const { return m_button; }

private:
    ULONG m_uses = 0;
    Page* m_page;
    DWORD m_button = 0x0001; // MK_LBUTTON
};

class PageDropTarget : public IDropTarget {
public:
    explicit PageDropTarget(Page* page) : m_page(page) { }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) override;
    HRESULT STDMETHODCALLTYPE DragOver(DWORD keyState, POINTL point, DWORD* effect) override;
    HRESULT STDMETHODCALLTYPE DragLeave() override;
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) override;

    // The effect of entering with these keys when the source allows `allowed`.
    static DWORD EffectFor(DWORD keyState, DWORD allowed, bool acceptMoveCopy, bool acceptLink);
    // The button last seen under the drag; a button leaving the page is forgotten, also by the
    // drags that wait for a drag begun inside their page loop.
    OnButton* GetButton() const { return m_drag.button; }
    void ForgetButton(OnButton* button);

private:
    // What the target keeps of one drag. A drag begun inside the page loop of another (a press
    // and a move while a desktop drop is delivered) has the target to itself until it ends; the
    // other one's state then comes back.
    struct DragState {
        IDataObject* data = nullptr; // valid for the drag only; not counted
        OnButton* button = nullptr;
        bool accepted = false; // the button's last check gave an effect
        DWORD keyState = 0;
        bool acceptMoveCopy = true;
        bool acceptLink = true;
    };
    // The page's loop during a drag: its tick without event dispatch, and that of its outermost
    // page when it has a window of its own.
    void PageLoop();

    ULONG m_uses = 0;
    Page* m_page;
    DragState m_drag;
    // The states of the drags whose page loops run, innermost last.
    std::vector<DragState*> m_waiting;
};
