// A page button: a sprite on the page's screen that shows one of up to seven pictures by a small
// state machine, answers hit tests, and turns presses, releases, double clicks, mouse-over and
// drags into calls of page member functions. The page owns its buttons and drives them; a button
// never reads window messages itself.
#pragma once

#include "imaging/CPoint32.h"
#include "imaging/CRect2.h"
#include "win32/WinTypes.h"

#include <map>
#include <utility>

class ActiveObject;
class CString;
class DynaButton;
class DynaRadio;
class DynaSeq;
class Page;
class Picture;
class SimpString;
class TransformMatrix;
struct IDataObject;

class OnButton {
public:
    enum State {
        Hidden = 0,
        Disabled = 1,
        DisabledTracked = 2,
        DisabledAll = 3,
        Inactive = 4,
        Active = 5,
        ActiveAway = 6,
        RActive = 7,
        RActiveAway = 8,
        RLActive = 9,
        RLActiveAway = 10,
        Focus = 11,
        Frozen = 12,
        DisabledTrackedOver = 13,
    };
    enum StateSet { StateSet0 = 0, StateSet1 = 1, StateSet2 = 2 };
    // Entry order of a picture set.
    enum Entry { EDisabled, EInactive, EActive, ERActive, ERLActive, EFocus, EMask, kEntries };

    // A page member function called with the button's user data.
    using Callback = void (Page::*)(void* data);
    using KillCallback = void (*)(void* data, OnButton* button);
    // A drop check or drop action of the page's class.
    using DropFunction = int (*)(void* self, const char* text, IDataObject* data, DWORD keyState, POINTL point,
                                 DWORD* effect);

    // The pictures of one set; an entry is a picture or, when no picture has its name, an
    // animated frame controller. Nothing in a set is owned.
    struct ButtonPictureSet {
        void* entries[kEntries] = {};
        unsigned char frames[kEntries] = {};
    };

    // How one mouse button drags the button.
    struct DragData {
        DragData(TransformMatrix* matrix, short minX, short minY, short maxX, short maxY, int border);
        // Null: the button itself moves.
        TransformMatrix* matrix;
        short minX, minY, maxX, maxY;
        int grabX = 0, grabY = 0;
        int offX = 0, offY = 0;
        // Pixels of the button that stay on the screen on every side; kNoBorder: no limit.
        int border;
    };
    static constexpr int kNoBorder = int(0x80000000);
    static constexpr int kAway = int(0x80000000);

    // The page functions that check and perform a drop on the button.
    struct OLEDragAndDropData {
        OLEDragAndDropData(const char* checkName, SimpString* checkParameter, const char* doName,
                           SimpString* doParameter, Page* page);
        DropFunction check = nullptr;
        SimpString* checkParameter;
        DropFunction doFunction = nullptr;
        SimpString* doParameter;
    };

    // The eleven member callbacks of the constructor, in their order.
    struct Callbacks {
        Callback down = nullptr, rDown = nullptr, click = nullptr, rClick = nullptr;
        Callback doubleClick = nullptr, doubleRClick = nullptr;
        Callback cancelClick = nullptr, cancelRClick = nullptr;
        Callback into = nullptr, outof = nullptr, cancelDrag = nullptr;
    };

    // Names win over pictures: a non-null name replaces its picture by the name's resolution.
    OnButton(Page* page, int x, int y, short z, ActiveObject* object, const char* const names[kEntries],
             Picture* const pictures[kEntries], void* userData, const Callbacks& callbacks, bool keepPageCursor);

    // Virtual operations, in the order derived buttons know them.
    virtual ~OnButton();
    virtual int IsAt(int x, int y);
    virtual int IsAtAndEnabled(int x, int y);
    virtual CRect2 GetLastDisplayRect();
    virtual void MoveTo(int x, int y);
    virtual void GetXY(int* x, int* y);
    virtual void Down();
    virtual void RDown();
    virtual void Click();
    virtual void RClick();
    virtual void DoubleClick();
    virtual void DoubleRClick();
    virtual void CancelClick();
    virtual void CancelRClick();
    virtual void CallIntoFunc();
    virtual void CallOutofFunc();
    virtual void DownOrDoubleClick();
    virtual void RDownOrDoubleRClick();
    virtual bool CancelDrag();
    virtual void SetInactive(bool over, bool passOn);
    virtual void SetRInactive(bool over, bool passOn);
    virtual void SetActive();
    virtual void SetRActive();
    virtual void SetIgnorePageFocusOnClick(bool ignore) { m_ignorePageFocusOnClick = ignore; }
    virtual bool GetIgnorePageFocusOnClick() { return m_ignorePageFocusOnClick; }
    virtual DynaSeq* GetBeginDragSeq();
    virtual DynaSeq* GetRBeginDragSeq();
    virtual bool IsDragging();
    virtual bool IsRDragging();
    virtual void BeginDrag();
    virtual void BeginRDrag();
    virtual bool DoesBeginDrag();
    virtual bool DoesBeginRDrag();
    virtual bool CheckOut(int x, int y);
    virtual bool CheckIn(int x, int y);
    virtual int ExecDoDragDropFunc(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect);
    virtual int ExecCheckDragDropFunc(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect);
    virtual void ExecLeaveDragDropFunc() {}
    virtual void ShowButtonCursor();
    virtual void ShowDefaultCursor() {}
    virtual void PoschangeCallback(int, int) {}
    virtual bool IsChildPage() { return false; }
    virtual bool IsWinChildPage() { return false; }
    // Where a window child page's window stands, relative to its mother window (y upward).
    virtual CPoint32 GetWinChildPagePosition() { return CPoint32{}; }
    virtual void SetWinChildPagePosition(CPoint32) {}

    void SetButtonCallbacks(const Callbacks& callbacks);
    void SetBeginDragFunc(Callback callback) { m_beginDrag = callback; }
    void SetBeginRDragFunc(Callback callback) { m_beginRDrag = callback; }
    void SetKillCallback(KillCallback function, void* data);
    void ClearKillCallback(KillCallback function, void* data);
    void SetCallbackPage(Page* page);
    void ClearCallbackPage(Page* page);
    Page* GetCallbackPage() const { return m_callbackPage; }
    Page* GetPage() const { return m_page; }

    void SetPictures(StateSet set, Picture* const pictures[kEntries]);
    void SetPictures(StateSet set, Page* page, const char* disabled, const char* inactive, const char* active,
                     const char* rActive, const char* rlActive, const char* focus, const char* mask);
    void SetPicture(StateSet set, State kind, Picture* picture);
    void SetPicture(StateSet set, State kind, Page* page, const char* name);
    Picture* GetPicture(StateSet set, State kind);

    void SetState(State state);
    State GetState() const { return m_state; }
    void SetStateSet(StateSet set);
    StateSet GetStateSet() const { return m_stateSet; }
    void SetPressed(int pressed);

    ActiveObject* GetCurrentActObj() const { return m_object; }
    DynaButton* GetDynaButton() const { return m_description; }
    DynaRadio* GetDynaRadio() const { return m_radio; }
    short GetZOrder() const { return m_z; }
    bool IsHidden() const { return m_state == Hidden; }
    // States in which the left (right) mouse button holds the button: 5, 6, 9, 10 (7 to 10).
    static bool IsPressedState(int state);
    static bool IsRPressedState(int state);
    bool IsActive() const { return m_state == Active || m_state == RLActive; }
    bool IsRActive() const { return m_state == RActive || m_state == RLActive; }
    void SetDynaButton(DynaButton* description) { m_description = description; }
    void SetDynaRadio(DynaRadio* radio) { m_radio = radio; }
    void* GetUserData() const { return m_userData; }
    void SetUserData(void* data) { m_userData = data; }

    void ChangeZOrder(short z);
    void ChangeZOrderWithoutSort(short z);

    void SetDragData(DragData* data);
    void SetRDragData(DragData* data);
    DragData* GetDragData() const { return m_drag; }
    DragData* GetRDragData() const { return m_rDrag; }
    bool HasDragGroup() const { return m_drag != nullptr; }
    bool HasRDragGroup() const { return m_rDrag != nullptr; }
    void SetDragMinMax(int minX, int minY, int maxX, int maxY);
    void SetRDragMinMax(int minX, int minY, int maxX, int maxY);
    void SetOLEDragAndDropData(OLEDragAndDropData* data);

    CString GetKeyClick();
    CString GetKeyRClick();

    // Leaves the page: runs the kill sequence; returns the old owner page.
    Page* DetachFromPage();
    void DetachAndDelete();
    // Marks the button killed, to be deleted at its page's next flush; false when it was already.
    bool MarkKilled() { return !std::exchange(m_killed, true); }
    // The sprite was drawn in the last screen update.
    void RegisterVisible();

    // The entry of the page's name map that refers to this button.
    using NameEntry = std::map<CString, OnButton*>::iterator;
    void SetNameEntry(NameEntry entry)
    {
        m_nameEntry = entry;
        m_hasNameEntry = true;
    }
    void ClearNameEntry() { m_hasNameEntry = false; }
    NameEntry GetNameEntry() const { return m_nameEntry; }
    bool HasNameEntry() const { return m_hasNameEntry; }

protected:
    // Lets go of the sprite without killing it: the sprite belongs to someone else.
    void ReleaseObject();
    // The drag data of the left or right mouse button, to hide it for a while.
    DragData*& DragSlot(bool right) { return right ? m_rDrag : m_drag; }
    Page* GetTopPage() const { return m_topPage; }
    void Refresh();
    // The page's recorded press was this button's, at the present mouse position, recently.
    bool IsDoubleClick(POINT press, DWORD time, OnButton* last);
    void Call(Callback callback);
    // Runs a sequence of the description on the callback page.
    void RunSeq(DynaSeq* sequence, int kind);
    // The set the state set selects, falling back to set 0.
    ButtonPictureSet& ShownSet();
    void* ResolveName(const char* name, Page* page, unsigned char& frame);
    // Offers a drop to the callback page's runnables under the description's name; their answer.
    int CallDropFunction(const char* name, IDataObject* data);

private:
    bool m_killed = false;
    struct KillRecord {
        KillCallback function;
        void* data;
        KillRecord* next;
    };

    static void ObjectKilled(void* self, ActiveObject* dying, bool, void*);
    static void ObjectMoved(void* self, int x, int y);
    void AttachObject(ActiveObject* object);
    ButtonPictureSet* Set(StateSet set, bool allocate);
    void StartDrag(DragData* drag);
    void DragStep(DragData* drag, bool right);
    // The drag step's clamp to the screen border.
    void KeepVisible(DragData* drag, int& x, int& y);
    bool HitTest(int x, int y);
    // A press (and, while held, a drag step) or a release of the left or right mouse button.
    void Press(bool right);
    void Release(bool right, bool over);

    Page* m_page;
    Page* m_callbackPage;
    ActiveObject* m_object = nullptr;
    int m_x, m_y;
    State m_state = Inactive;
    StateSet m_stateSet = StateSet0;
    ButtonPictureSet m_set0;
    ButtonPictureSet* m_set1 = nullptr;
    ButtonPictureSet* m_set2 = nullptr;
    DragData* m_drag = nullptr;
    DragData* m_rDrag = nullptr;
    Page* m_topPage;
    KillRecord* m_killCallbacks = nullptr;
    Callbacks m_callbacks;
    Callback m_beginDrag = nullptr;
    Callback m_beginRDrag = nullptr;
    void* m_userData;
    void* m_currentEntry = nullptr;
    short m_z;
    bool m_keepPageCursor;
    bool m_ignorePageFocusOnClick = false;
    DynaRadio* m_radio = nullptr;
    DynaButton* m_description = nullptr;
    OLEDragAndDropData* m_dropFunctions = nullptr;
    NameEntry m_nameEntry{};
    bool m_hasNameEntry = false;
};
