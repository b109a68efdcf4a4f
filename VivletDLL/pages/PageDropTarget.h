// A page's two OLE faces: the drop source that answers while the page drags data out, and the
// drop target that hands a drag over the page's window to the button under it. Both are parts of
// the page: their IUnknown is the page's.
#pragma once

#include "com/DataObject.h"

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
    // The button last seen under the drag; a button leaving the page is forgotten.
    OnButton* GetButton() const { return m_button; }
    void ForgetButton(OnButton* button)
    {
        if (m_button == button)
            m_button = nullptr;
    }

private:
    // The page's loop during a drag: its tick without event dispatch, and that of its outermost
    // page when it has a window of its own.
    void PageLoop();

    ULONG m_uses = 0;
    Page* m_page;
    bool m_acceptMoveCopy = true;
    bool m_acceptLink = true;
    DWORD m_keyState = 0;
    // Valid for the drag only; not counted.
    IDataObject* m_data = nullptr;
    OnButton* m_button = nullptr;
};
