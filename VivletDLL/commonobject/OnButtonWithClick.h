// The bridge from page buttons to the widget tree: a page button that sends, for each kind of
// activity, the matching bus event to the object ID stored for that kind, and falls back to the
// plain button where none is stored.
#pragma once

#include "pages/DynaSeq.h"
#include "pages/OnButton.h"

class BitmapPicture;
class FunctionDynaSeq;

class OnButtonWithClick : public OnButton {
public:
    // A button on the page at (x, y) whose hit area is the hit picture; the creator registers it
    // with the page.
    OnButtonWithClick(Page* page, Picture* hitPicture, short zOrder, int x, int y);
    ~OnButtonWithClick() override;

    void Down() override;
    void RDown() override;
    void Click() override;
    void RClick() override;
    void DoubleClick() override;
    void DoubleRClick() override;
    void CancelClick() override;
    void CancelRClick() override;
    void CallIntoFunc() override;
    void CallOutofFunc() override;
    void DownOrDoubleClick() override;
    void RDownOrDoubleRClick() override;
    DynaSeq* GetBeginDragSeq() override;
    int ExecDoDragDropFunc(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) override;
    int ExecCheckDragDropFunc(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) override;

    void SetSender(long id) { m_sender = id; }
    void SetDoubleClickCallback(long id) { m_doubleClick = id; }
    void SetDoubleRClickCallback(long id) { m_doubleRClick = id; }
    void SetClickCallback(long id) { m_click = id; }
    void SetRClickCallback(long id) { m_rClick = id; }
    void SetMouseCallback(long id) { m_mouse = id; }
    // A receiver makes the button start drags of its own; 0 stops that.
    void SetDnDCallback(long id);

    // Kind 3 (a begin-drag run): EVT_CO_BEGIN_DRAG to the receiver of the pair user points to.
    static void staticSeqCallback(Page* page, DynaSeq::SeqKind kind, long user);

private:
    // Sends code to receiver with the page's mouse position; nothing for receiver 0.
    long Send(long receiver, unsigned code);
    long SendDnD(unsigned code, IDataObject* data, DWORD keyState, POINTL point, DWORD* effect);

    long m_doubleClick = 0;
    long m_doubleRClick = 0;
    long m_click = 0;
    long m_rClick = 0;
    long m_mouse = 0;
    long m_dnd = 0;
    long m_sender = 0;
    long m_beginDragPair[2] = {0, 0};
    FunctionDynaSeq* m_beginDragSeq = nullptr;
};

extern "C" {
// Draws src into dest with src's origin at (x, y).
void BlitWithHotspot(BitmapPicture* dest, Picture* src, int x, int y);
}
