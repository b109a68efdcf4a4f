// The button that stands for a child page on its mother page. A drawn child page's screen is at
// once a sprite of the mother's screen (LiveScreenChild); a child page with a window of its own
// has a screen that also stands in the mother's object list (LiveScreenWinChild). Mouse activity
// on the button is passed on to the child page's own handlers, so that the child's buttons react,
// while the button keeps the mother's state machine, drag and focus behaviour.
//
// The child page owns its screen; the button shows it and lets go of it without killing it. A
// button whose page is gone behaves as a plain OnButton.
#pragma once

#include "pages/OnButton.h"

class LiveScreen;

class ChildPageOnButton : public OnButton {
public:
    // The sprite is the child screen's own; the screen's picture is the inactive picture. The
    // button starts where the child page stands.
    ChildPageOnButton(ActiveObject* sprite, Page* mother, Page* child);
    ~ChildPageOnButton() override;

    CRect2 GetLastDisplayRect() override;
    void Down() override;
    void SetActive() override;
    void SetRActive() override;
    void SetInactive(bool over, bool passOn) override;
    void SetRInactive(bool over, bool passOn) override;
    bool IsDragging() override;
    bool IsRDragging() override;
    bool CheckOut(int x, int y) override;
    bool CheckIn(int x, int y) override;
    int ExecDoDragDropFunc(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) override;
    int ExecCheckDragDropFunc(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) override;
    void PoschangeCallback(int x, int y) override;
    bool IsChildPage() override { return true; }

    virtual void SetNoFocus(bool noFocus) { m_noFocus = noFocus; }
    virtual void SetKeepZOrder(bool keep) { m_keepZOrder = keep; }
    bool GetNoFocus() const { return m_noFocus; }
    bool GetKeepZOrder() const { return m_keepZOrder; }

    Page* GetChildPage() const { return m_child; }
    // The page is gone: the button lets go of its sprite and behaves as a plain button.
    void ForgetPage();

protected:
    // The display box: the whole child picture, or (drawn child pages) what its mask shows.
    virtual void ComputeDisplayBox();
    void SetDisplayBox(int left, int top, int right, int bottom);
    // Whether a press of that mouse button goes on to the child page.
    virtual bool PassesPressOn() { return true; }
    // The top page's SetActivePage for the child, unless its own held button is a child page.
    virtual bool TakesActivePage();
    // The child screen's picture, which a window child page replaces when its size changes.
    Picture* GetChildPicture() const;

    Page* m_child;

private:
    // The press or release of one mouse button for the child page at the mother's position.
    // True when the child page took the press (one of its buttons, or its mother's window).
    bool PassPress(bool right);
    void PassRelease(bool right);
    // SetInactive (left) and SetRInactive (right).
    void Release(bool right, bool over, bool passOn);
    OnButton* ChildPressed(bool right) const;
    // Runs the base press or release with the drag data of that mouse button hidden.
    template <class Step>
    void WithoutDragData(bool right, Step step);
    LPARAM MotherPosition() const;

    // Set while a press goes to the child page: a press the child sends back to the mother's
    // window does not come through this button again.
    bool m_passing = false;
    int m_boxLeft = 0, m_boxTop = 0, m_boxRight = 0, m_boxBottom = 0;
    bool m_noFocus = false;
    bool m_keepZOrder = false;
};

class WinChildPageOnButton : public ChildPageOnButton {
public:
    WinChildPageOnButton(ActiveObject* sprite, Page* mother, Page* child);

    int IsAt(int x, int y) override;
    int IsAtAndEnabled(int x, int y) override { return IsAt(x, y); }
    bool IsWinChildPage() override { return true; }
    CPoint32 GetWinChildPagePosition() override;
    void SetWinChildPagePosition(CPoint32 point) override;
    // The window child page changed its size: the box is the whole child picture again.
    void ResetDisplayBox();

protected:
    void ComputeDisplayBox() override { ResetDisplayBox(); }
    bool PassesPressOn() override;
    bool TakesActivePage() override;
};
