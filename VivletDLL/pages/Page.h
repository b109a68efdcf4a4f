// The running page, as far as the core's text sources ask it: its class, the object its
// procedures are called on, and the calls it offers to its runnables.
#pragma once

#include "mfc/CString.h"
#include "win32/WinTypes.h"

#include "pages/PageButtonLists.h"

#include <atomic>
#include <map>
#include <string>
#include <vector>

class ActiveObject;
class CallBackSerializer;
class DynaButton;
class LiveScreen;
class OnButton;
class Project;
class TransformMatrix;
class Value;
struct PageClass;

class Page {
public:
    virtual ~Page();

    // The descriptor of the page's class; for a plain page the engine's base class, which has no
    // base class and no functions.
    virtual const PageClass* GetPageClass();
    // The object the page's class functions are called on.
    virtual void* GetCallbackThis();

    Project* GetProject() const { return m_project; }
    // The page's screen and its mother page; null for none.
    LiveScreen* GetScreen() const { return m_screen; }
    Page* GetMother() const { return m_mother; }

    // Offers a named call to the page's runnables: 0 when one answered, the text result then
    // lying in the page's 1024-byte result buffer, or -1.
    int COMFunktionsAufruf(const char* name, const char* argument, char** result);
    // The same with an integer result.
    int COMFunktionsAufruf(const char* name, const char* argument, int* result);

    // Raised by a deferred callback that became pending; the page's tick clears it.
    void SetCallbacksPending() { m_callbacksPending.store(true, std::memory_order_release); }
    bool GetCallbacksPending() const { return m_callbacksPending.load(std::memory_order_acquire); }
    void ClearCallbacksPending() { m_callbacksPending.store(false, std::memory_order_release); }

    using NodeCallback = void (*)(void* data, short value);
    // Creates or overwrites the record of that node name; a null function leaves a record that
    // calls nothing.
    void SetNodeCallback(const char* name, NodeCallback function, void* data);
    // Calls the record of that name with (data, value) when it has a function.
    void CallNodeCallback(const char* name, short value);

    // The mouse position in page coordinates, y counted upward from the bottom of the page.
    short GetMousePosX() const { return m_mousePosX; }
    short GetMousePosY() const { return m_mousePosY; }
    void SetMousePosX(short x) { m_mousePosX = x; }
    void SetMousePosY(short y) { m_mousePosY = y; }

    // Lowers the longest time the page waits for input in its next tick.
    void SetMaxWait(unsigned long ms);
    unsigned long GetMaxWait() const { return m_maxWait; }

    // What the screens and their sprites ask of the page.
    // A child page with a window of its own inside its mother's window.
    virtual bool IsWinWinPage() { return false; }
    virtual HWND GetPageWindow() { return nullptr; }
    // A new frame starts: no button is visible until its sprite registers it.
    virtual void ClearVisibleButtons();
    // Called by every sprite of the page's screen as it is destroyed; nothing here.
    virtual void ActiveObjectDestroyed(ActiveObject*) {}
    // The run loop's idle flag: a tick that painted something is not idle.
    void ClearQuiet() { m_quiet = false; }
    void SetQuiet() { m_quiet = true; }
    bool IsQuiet() const { return m_quiet; }
    // Deletes a deferred callback of the page.
    void ClearCallback(CallBackSerializer* callback);

    // The page owns the matrices handed to it.
    void AddTransformMatrix(TransformMatrix* matrix);
    // The first of the page's matrices with that name; null when none has it.
    TransformMatrix* GetTransformMatrix(const char* name);

    // The values of the page by name. With owned non-zero the page owns value, and a value it
    // owned under that name before is deleted.
    void SetValue(const char* name, Value* value, int owned);
    // The named value evaluated for this page; 0, with a log line, when there is none.
    int GetValue(const char* name);

    // TEMPORARY until the running page lands.
    Page* GetOutermostPage()
    {
        Page* page = this;
        while (page->m_mother)
            page = page->m_mother;
        return page;
    }
    const char* GetPageName() const { return ""; }
    bool IsInDrag() { return false; }

    // Page buttons (PageButtons.cpp).
    using MemberCallback = void (Page::*)(void* data);
    OnButton* SetOnButton(OnButton* button);
    OnButton* AddButton(DynaButton* description, const char* name, int x, int y, short z, const char* disabled,
                        const char* inactive, const char* active, const char* rActive, const char* rlActive,
                        const char* focus, const char* mask, bool keepPageCursor, const char* matrixName,
                        const char* dragMatrixName, const char* rDragMatrixName, short minX, short minY, short maxX,
                        short maxY, short rMinX, short rMinY, short rMaxX, short rMaxY);
    // Activates the description's button of that name on this page.
    OnButton* Button(const char* name);
    OnButton* GetOnButton(const char* name);
    void EnableButton(const char* name);
    void DisableButton(const char* name);
    void MoveButtonTo(const char* name, int x, int y);
    void ChangeZOrderOfButtonTo(const char* name, short z);
    void ChangeZOrderOfButtonTo(OnButton* button, short z);
    void SetButtonPressed(const char* name, int pressed);
    void KillButton(const char* name) { RemoveButton(name); }
    // Takes the button off the page now; it is deleted at the end of the tick.
    void RemoveButton(const char* name);
    void RemoveButton(OnButton* button);
    // Takes the button off the page and deletes it at once (its own destructor's way out).
    void RemoveOnButton(OnButton* button);
    void RemoveOnButtonFromLists(OnButton* button);
    void GetDragRegionOfButton(const char* name, bool* has, int* minX, int* minY, int* maxX, int* maxY);
    void GetRDragRegionOfButton(const char* name, bool* has, int* minX, int* minY, int* maxX, int* maxY);
    void ActivateButtonClickKey(const char* key, DynaButton* description);
    void ActivateButtonRClickKey(const char* key, DynaButton* description);
    void ExecuteButtonKeyClick(UINT wParam, LONG lParam, bool& handled);
    void ExecuteButtonKeyRClick(UINT wParam, LONG lParam, bool& handled);
    virtual void DisableAllButtons();
    virtual void EnableAllButtons();
    // Called when a child-page button is pressed.
    virtual void NotifyDown() {}
    void AddVisibleButton(OnButton* button);
    void AddEnteredButton(OnButton* button, bool exclusive);
    // Once per tick: which button is under the mouse, and which one is held.
    void PollMouseOver();
    void TrackPressedButtons();
    // The message pump dispatched a left-button press or release.
    static void NoteLeftButtonMessage();
    // The end of the tick: deletes the buttons removed in it.
    void FlushKilledButtons();
    OnButton* GetMouseOverButton() const { return m_buttons.mouseOver; }
    void SetMouseOverButton(OnButton* button) { m_buttons.mouseOver = button; }
    POINT GetLClickedMousePos() const { return m_buttons.lPressPos; }
    POINT GetRClickedMousePos() const { return m_buttons.rPressPos; }
    DWORD GetLClickedTime() const { return m_buttons.lPressTime; }
    DWORD GetRClickedTime() const { return m_buttons.rPressTime; }
    OnButton* GetLastLClickedButton() const { return m_buttons.lastLPressed; }
    OnButton* GetLastRClickedButton() const { return m_buttons.lastRPressed; }
    OnButton* GetLPressedButton() const { return m_buttons.lPressed; }
    OnButton* GetRPressedButton() const { return m_buttons.rPressed; }
    // The sequences that the callbacks of description buttons run; data is the description.
    void RunDownSeq(void* description);
    void RunRDownSeq(void* description);
    void RunClickSeq(void* description);
    void RunRClickSeq(void* description);
    void RunDoubleClickSeq(void* description);
    void RunDoubleRClickSeq(void* description);
    void RunCancelClickSeq(void* description);
    void RunCancelRClickSeq(void* description);
    void RunCancelDragSeq(void* description);
    void DynaInto(void* description);
    void DynaOutof(void* description);

    // The engine's own page-class list, holding the base page class.
    static const PageClass* GetPageClassList();

    static PageClass s_basePageClass;

protected:
    Page() = default;

    LiveScreen* m_screen = nullptr;
    Page* m_mother = nullptr;

private:
    friend class PageButtonsTestAccess;
    PageButtonLists m_buttons;
    // TEMPORARY until the running page lands.
    std::vector<OnButton*> m_killedButtons;

    struct NodeCallbackRecord {
        NodeCallback function;
        void* data;
    };

    Project* m_project = nullptr;
    std::atomic<bool> m_callbacksPending{false};
    std::map<std::string, NodeCallbackRecord> m_nodeCallbacks;
    unsigned long m_maxWait = 0xFFFFFFFFul;
    short m_mousePosX = 0;
    short m_mousePosY = 0;
    bool m_quiet = true;
    std::vector<TransformMatrix*> m_matrices;
    std::map<std::string, Value*> m_values;
    std::vector<Value*> m_ownedValues;
};
