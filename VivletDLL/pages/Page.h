// One running page of a presentation: the live form of a page description. A page owns its
// screen, its child pages, its timers and deferred callbacks, its event manager and root widget
// collection. It is a top page (the project's current page, in the host's animation window), a
// child page drawn into its mother's window, or a window-like page with a window of its own.
// Page-class libraries derive their own classes from Page and override its virtual operations.
//
// A page runs tick by tick (Run): the locked part (DuringRunLoop) pumps the thread's messages,
// dispatches events, fires timers, animates the screen and runs pending callbacks; after the
// page lock is released the queued deletions and the navigation are carried out.
#pragma once

#include "core/DWndClient.h"
#include "core/Lifeline.h"
#include "mfc/CList.h"
#include "mfc/CString.h"
#include "pages/PageButtonLists.h"
#include "pages/PageCursorState.h"
#include "pages/PageComponent.h"
#include "pages/PageDropTarget.h"
#include "text/TextObjectNS.h"
#include "win32/WinTypes.h"

#include <array>
#include <atomic>
#include <functional>
#include <initializer_list>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

class ActiveMenu;
class ActiveObject;
class AniWindow;
struct IDataObject;
class CallBackSerializer;
class DynaBubble;
struct DynaBubbleShown;
class DynaButton;
class CString;
class DynaCloneHandler;
class DynaCom;
class DynaCursor;
class DynaFormattedText;
class FormattedTextApplication;
class DynaSeq;
class PageWaitFlag;
class PageCollection;
class CommonObjectEventManager;
class DynaEditField;
class DynaGroup;
class DynaPage;
class DynaText;
class Font;
class FormattedTextPicture;
class LocString;
struct PageElementState;
class TextEdit;
class TextField;
class TextObject;
class TiledPicture;
class LiveScreen;
class OnButton;
class Project;
class SoundServer;
class TransformMatrix;
class Picture;
class Value;
struct PageClass;

// A queued goto, gosub, return or abort; the end of the page's tick carries it out.
struct NavigationRequest {
    enum Kind { Goto = 0, Gosub = 1, Return = 2, Abort = 3 };
    int kind;
    std::string page;
    std::string parameter;
    int result;
};

class COAnimPage;

class Page : public DWndClient, public IUnknown {
public:
    // Thrown when a page's window is destroyed: with rethrow set the project's run loop deletes
    // the current page and throws on; otherwise Project::Run returns result.
    struct Exception {
        int rethrow;
        int result;
    };

    using NodeCallback = void (*)(void* data, short value);

    // Window messages of page windows.
    static constexpr UINT kSingleStepMessage = 0x0402;
    static constexpr UINT WM_DYNASEQ_CONTINUE = 0x0404;
    // GWL_USERDATA of a window made for a window-like page; a window whose high word is 0xCAFE
    // is a page window.
    static constexpr DWORD PageWindowMarker = 0xCAFEBABE;
    // GWL_USERDATA of host windows whose messages never reach the application's pre-translation.
    static constexpr DWORD HostWindowMarker = 0xCAFECAFE;
    // The window long of the page window that counts the nested DisableAllButtons; hosts read it.
    static constexpr int kDisableCountLong = 16;
    // LPARAM of a left click forwarded to the mother's window.
    static constexpr LPARAM kForwardedClick = static_cast<LPARAM>(0xCAFEBABE);
    // A page made with this z-order is left alone by InitWithSubclass.
    static constexpr short kNoInitZOrder = -1234;
    // The longest wait of an idle pump when nothing lowers it.
    static constexpr unsigned long kDefaultMaxWait = 1000;

    Page(AniWindow* window, Project* project, Page* mother, int x, int y, short zOrder, DynaPage* description,
        const char* parameter, Page** slot, Page* previous, TransformMatrix* first, TransformMatrix* second);
    ~Page() override;
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;

    // Virtual operations, in the order page classes know them.
    DWndClient* GetThis() override { return this; }
    void FrameSizeChanged(int width, int height) override;
    // The descriptor of the page's class; for a plain page the engine's base class.
    virtual const PageClass* GetPageClass();
    // DestroyWithSubClass, then the page is deleted.
    virtual void Delete();
    // The object the page's member callbacks and class functions are called on.
    virtual void* GetCallbackThis();
    // A close command from the system menu is refused unless a page class allows it.
    virtual int AnswerCloseRequest() { return 0; }
    virtual void Redraw(HDC dc);
    virtual void SetSize(int width, int height);
    virtual void FrameSizeChangedHookBeforeAnimationCycle() { }
    // The locked part of a tick; time 0 or -1 is the engine time, -1 without event dispatch.
    virtual void DuringRunLoop(unsigned long time);
    virtual void DuringRunLoopHookBefore(unsigned long time);
    virtual void DuringRunLoopHookAfter(unsigned long time);
    virtual void InitWithSubclass();
    virtual void DestroyWithSubClass();
    virtual void LeavePage();
    virtual void BeforeRunLoopHook() { }
    virtual void PostInitHook() { }
    virtual void PostReinitHook() { }
    virtual void Deactivate(SoundServer* server);
    virtual void Reactivate(SoundServer* server, LiveScreen* oldScreen);
    // Non-zero vetoes a goto or gosub.
    virtual int GotoGosubFilter(const char*, const char*) { return 0; }
    virtual void Return(int value);
    virtual void Abort(int value);
    // The host context of the page's formatted texts: the library's default application unless
    // a page class gives its own.
    virtual FormattedTextApplication* GetFormattedTextApplication(DynaFormattedText* text);
    virtual void NotifyChildPageRemoved(Page* child);
    virtual bool IsInDrag() { return m_inDrag != 0; }

    // The page's IUnknown (PageDragDrop.cpp): its drop target and drop source. The count never
    // frees the page, whose life navigation governs.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    // Registers the page's window for drops once; a child in its mother's window asks the
    // mother. Always 1.
    int EnableDragAndDrop();
    // Hooks for page classes, called by the page's drop target; 1.
    virtual int DragEnter(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect);
    virtual int DragLeave();
    PageDropTarget& GetDropTarget() { return m_dropTarget; }
    PageDropSource& GetDropSource() { return m_dropSource; }
    // The COM face handed to the page's component; weak: the face tells the page when it goes.
    COAnimPage* GetAnimPage() const { return m_animPage; }
    void ForgetAnimPage(COAnimPage* face)
    {
        if (m_animPage == face)
            m_animPage = nullptr;
    }
    // The display size the page takes for a description size of -1.
    virtual int GetDisplaySizeX(HWND hwnd);
    virtual int GetDisplaySizeY(HWND hwnd);
    virtual void PositionChanged(int, int) { }
    // Timers, deferred callbacks and the hooks that resume scripts (PageTimers.cpp).
    using TimerFunction = void (Page::*)(unsigned long data);
    using DirectFunction = void (*)(unsigned long data);
    using MemberCallback = void (Page::*)(void* data);
    using KillFunction = void (Page::*)(ActiveObject* object, bool killed, void* nameMapEntry);

    struct TimerCallback {
        long remaining;
        TimerFunction callback;
        TimerFunction cancelCallback;
        DirectFunction directCallback;
        DirectFunction directCancelCallback;
        unsigned long data;
    };

    virtual TimerCallback* SetTimer(unsigned long ms, TimerFunction callback, unsigned long data,
                                    TimerFunction cancel);
    TimerCallback* SetTimerDirect(unsigned long ms, DirectFunction callback, unsigned long data,
                                  DirectFunction cancel);
    // Nothing for null or a timer that already fired or was cancelled.
    virtual void CancelTimer(TimerCallback* timer);
    // The timer that holds a waiting run of the sequence, per page event that ends the wait.
    void SetTimerToKillOnOutof(TimerCallback* timer, DynaSeq* sequence);
    void SetTimerToKillOnInto(TimerCallback* timer, DynaSeq* sequence);
    void SetTimerToKillOnClickCancel(TimerCallback* timer, DynaSeq* sequence);
    void SetTimerToKillOnRClickCancel(TimerCallback* timer, DynaSeq* sequence);
    // Cancels the timer registered for the sequence in the kill-on-into (out-of, click-cancel,
    // r-click-cancel) map and removes the entry; nothing when there is none.
    void KillTimerOnInto(DynaSeq* sequence);
    void KillTimerOnOutof(DynaSeq* sequence);
    void KillTimerOnClickCancel(DynaSeq* sequence);
    void KillTimerOnRClickCancel(DynaSeq* sequence);
    // Ages the timers to time and fires at most one expired timer.
    void ProcessTimers(unsigned long time);

    // Deferred callbacks: each new serializer joins the page's list, which owns it.
    CallBackSerializer* SetSoundCallback(MemberCallback callback, MemberCallback cancel, const char* wave,
                                         int group, void* data);
    CallBackSerializer* SetSoundCallbackDirect(DirectFunction callback, DirectFunction cancel, const char* wave,
                                               int group, unsigned long data);
    CallBackSerializer* SetKillCallback(KillFunction callback, ActiveObject* object);
    // Runs with the object and its latest position after the object moved.
    CallBackSerializer* SetPosCallback(void (Page::*callback)(ActiveObject* object, int x, int y),
                                       ActiveObject* object);
    // Runs when a callback node of that name is reached: with the node's value, or with data.
    CallBackSerializer* SetNodeCallback(void (Page::*callback)(short value), const char* name);
    CallBackSerializer* SetNodeCallback(MemberCallback callback, const char* name, void* data);
    CallBackSerializer* SetTransMatChangedCallback(void (Page::*callback)(TransformMatrix*, void*),
                                                   TransformMatrix* matrix, void* data);
    // The node callback of a named sequence: runs the DynaSeq given as data.
    void RunNamedSeq(void* sequence);
    // A callback that runs in the page's tick once the returned flag is set. The caller holds one
    // reference of the flag (PageWaitFlag::Release); setting it after the page is gone does nothing.
    PageWaitFlag* SetCallbackDirect(DirectFunction callback, DirectFunction cancel, unsigned long data);
    // Adds a serializer made elsewhere to the page's list.
    CallBackSerializer* AddCallback(CallBackSerializer* callback);
    // Removes and deletes a serializer of the page's list; nothing for others. While the list is
    // being walked the deletion waits until the walk is over.
    void ClearCallback(CallBackSerializer* callback);
    // The safe point of the tick: runs every pending serializer when the pending flag is up.
    void RunPendingCallbacks();

    // Single stepping of a suspended script: a new registration replaces the old one, whose
    // release function runs.
    void SetStepCallbacks(DirectFunction step, DirectFunction release, unsigned long data);
    // The runs of the sequence for the clone handler that wait on this page are discarded, with
    // the timers, callbacks or step that would resume them: a button shown again starts its
    // sequence anew in their place.
    void DiscardWaitingRuns(DynaSeq* sequence, DynaCloneHandler* clone);
    // Message 0x402: empties the step slot and calls its step function.
    void PerformSingleStep();
    // Message 0x404: resumes the suspended script run of that id, when it belongs to this page;
    // holds it for its page when that page may not resume runs now, whichever page took it.
    void OnEnable(WPARAM wParam, LPARAM lParam);
    // Whether a suspended run of this page may go on now: not while the page, or a page it lies
    // in, waits for a page it called (from the gosub's work-off to the return), as the page's
    // requests wait. A run resumed meanwhile is held and goes on in the page's first tick after.
    bool MayResumeRuns() const;
    // Posts message 0x404 with the id of a suspended run to the page's window.
    void DynaSeqWaitUntilSystemIsReady(long continuation);
    void SetLastDynaCom(DynaCom* command) { m_lastDynaCom = command; }
    DynaCom* GetLastDynaCom() const { return m_lastDynaCom; }
    // Cancels the timers, deletes the callbacks and releases the step slot: every suspended
    // script run of the page is discarded. The destructor calls it; calling it earlier is fine.
    void DestroyTimersAndCallbacks();

    // The sequences of the description's super pages, outermost first, then its own.
    void RunInitSequences(DynaPage* description);
    void RunPostInitSequences(DynaPage* description);
    void RunReinitSequences(DynaPage* description);
    void RunFocusSequences(DynaPage* description);
    void RunNoFocusSequences(DynaPage* description);
    // Every named sequence of the description's chain becomes a node callback of its name.
    void RegisterNamedSequences(DynaPage* description);
    // The page-click (page-r-click) sequence of the description, else of its nearest super page
    // that has one; null when none has.
    static DynaSeq* FindClickSequence(DynaPage* description);
    static DynaSeq* FindRClickSequence(DynaPage* description);

    // Creation and navigation.
    static Page* CreatePage(AniWindow* window, Project* project, Page* mother, int x, int y, short zOrder,
        TransformMatrix* first, TransformMatrix* second, const char* pageName, const char* parameter, Page** slot,
        Page* previous, bool show);
    Page* ChildPage(const char* pageName, const char* parameter, int x, int y, short zOrder, TransformMatrix* matrix,
        Project* project, bool show);
    void Goto(const char* pageName, const char* parameter);
    void Gosub(const char* pageName, const char* parameter);
    // Works off the navigation queue at the end of a tick; the page result.
    int ProcessNavigation();

    // The run loop.
    int Run();
    void AnimationCycle(unsigned long time);
    void ActualizeMousePosition();
    void PumpMessages(bool idle);
    // Tests watch the pump: the observer is told each pump's wait for input (0 when it does not
    // wait); null stops it.
    using PumpWaitObserver = void (*)(unsigned long milliseconds);
    static void SetPumpWaitObserver(PumpWaitObserver observer);
    // Lowers the longest time the outermost page waits for input in its next tick.
    void SetMaxWait(unsigned long ms);
    unsigned long GetMaxWait() const { return m_maxWait; }
    void CheckTransformMatrices();
    void FlushKilledButtons();
    // Raised by a deferred callback that became pending (possibly on another thread); wakes the
    // page's pump so that the next tick runs it.
    void SetCallbacksPending();
    bool GetCallbacksPending() const { return m_callbacksPending.load(std::memory_order_acquire); }
    void ClearCallbacksPending() { m_callbacksPending.store(false, std::memory_order_release); }
    // Posts a message that ends an idle wait of the page's thread; harmless without a window.
    void Wake();

    // Statics of the run loop.
    static void Lock();
    static void Unlock();
    // Lets go of the page lock however often this thread holds it, so that a wait for another
    // thread cannot hold it up; returns how often, for TakeLockAgain. 0 when this thread does not
    // hold it.
    static int ReleaseLockFully();
    static void TakeLockAgain(int times);
    static int IncrementActiveThreads();
    static int DecrementActiveThreads();
    static bool GetIdleState();
    // The quiet flag: set at every tick, cleared by every message the pump takes (and by a
    // repaint of the screen), so a tick in which nothing arrived counts as idle.
    static void ClearQuiet();
    static void SetQuiet();
    static bool IsQuiet();
    static void ClearIdle();
    // A page window destroyed while messages were dispatched ends the page; the throw waits until
    // the dispatch is back in the pump, or the tick is between two steps, so it never passes the
    // window layer. Inside a tick the page itself goes once the tick has unwound.
    static void ThrowIfWindowDestroyed();
    static void ForgetWindowDestroyed();
    // A delivery from outside the pages' ticks (a drop from another program) counts as a tick
    // while it runs: a page whose window goes meanwhile goes when the outermost one ends.
    static void BeginDelivery();
    static void EndDelivery();
    // True while a tick runs on the user-interface thread.
    static bool IsInTick();
    // The time of the last left-button message routed to a child page's window.
    static DWORD GetChildClickTime() { return s_childClickTime; }

    // Accessors.
    Page* GetMotherPage() const { return m_mother; }
    Page* GetMother() const { return m_mother; }
    // The outermost page: the mother of the mother, and so on (a chain that runs in a circle ends
    // after kMaxPageDepth steps).
    Page* GetOutermostPage();
    static constexpr int kMaxPageDepth = 64;
    // The child pages open at once in all, whatever made them and when: past it a child page asked
    // for is not made, as a page not found.
    static constexpr int kMaxLiveChildPages = 2048;
    // The pages with a window of their own open at once (each a window on the desktop, which the
    // display walks per window and closes one by one): past it such a page asked for is not made,
    // as a page not found.
    static constexpr int kMaxLiveWindowPages = 256;
    // The button that shows this child page on its mother; null for other pages.
    OnButton* GetMyOnButton() const { return m_myOnButton; }
    // The showing button is going.
    void ForgetMyOnButton(OnButton* button)
    {
        if (m_myOnButton == button)
            m_myOnButton = nullptr;
    }
    // A window child page's position in its mother, as its button was moved.
    void SetPagePosition(int x, int y)
    {
        m_x = x;
        m_y = y;
    }
    // The first child page after `after` (from the first without it) whose description has that
    // page name, or the first at all for a null name; null when none, or when `after` is given
    // and is not a child of this page.
    Page* FindChildPage(const char* name, Page* after);
    LiveScreen* GetScreen() const { return m_screen; }
    CommonObjectEventManager* GetEventManager() const { return m_eventManager; }
    PageCollection* GetRootCollection() const { return m_rootCollection; }
    AniWindow* GetAniWindow() const { return m_aniWindow; }
    Project* GetProject() const { return m_project; }
    DynaPage* GetDynaPage() const { return m_description; }
    // The page's name as its description gives it; "" without a description.
    const char* GetPageName() const;
    const std::string& GetParameter() const { return m_parameter; }
    Page* GetCallerPage() const { return m_caller; }
    // The page this one called and waits for; null when it waits for none.
    Page* GetCalleePage() const { return m_callee; }
    Page* GetPreviousPage() const { return m_previous; }
    const std::list<Page*>& GetChildPages() const { return m_children; }
    Page* GetActivePage() const { return m_activePage; }
    void SetActivePageField(Page* page) { m_activePage = page; }
    int GetInitState() const { return m_initState; }
    short GetZOrder() const { return m_zOrder; }
    int GetX() const { return m_x; }
    int GetY() const { return m_y; }
    // The matrix the page's position goes through (the first of the two given at creation).
    TransformMatrix* GetFirstMatrix() const { return m_first; }
    short GetMousePosX() const { return m_mouseX; }
    short GetMousePosY() const { return m_mouseY; }
    void SetMousePosX(short x) { m_mouseX = x; }
    void SetMousePosY(short y) { m_mouseY = y; }
    // The page's window has the keyboard focus.
    bool HasFocus() const { return m_focus != 0; }
    int GetNumberOfLDowns() const { return m_lDowns; }
    int GetNumberOfRDowns() const { return m_rDowns; }
    void IncreaseNumberOfLDowns() { ++m_lDowns; }
    HWND GetPageWindow() { return m_hwnd; }
    // A window of its own (the window differs from the outermost page's), and not the slide
    // show's descriptor page. The frame insets are read back from the window longs; without a
    // window of its own every given inset is 0.
    bool IsWinWinPage(int* left = nullptr, int* top = nullptr, int* right = nullptr, int* bottom = nullptr);

    // Values and node callbacks.
    void SetValue(const char* name, Value* value, int owned);
    int GetValue(const char* name);
    void SetNodeCallback(const char* name, NodeCallback function, void* data);
    void CallNodeCallback(const char* name, short value);

    // Named matrices (PageMatrices.cpp). The page owns the matrices handed to it.
    void AddTransformMatrix(TransformMatrix* matrix);
    // The page's matrix of that name, else one built from the description's group of that name
    // (its changed sequences become the matrix's changed callbacks); null when neither exists.
    TransformMatrix* GetTransformMatrix(const char* name);
    // The named matrix applied to (0, 0); nothing without one.
    void GetGroupPosition(const char* name, int* x, int* y);
    // Moves the named matrix to the translation (x, y).
    void SetGroupPosition(const char* name, int x, int y);
    // The first matrix of the page's list that test accepts, else null.
    TransformMatrix* FindTransformMatrixIf(int (*test)(TransformMatrix* matrix, void* data), void* data);
    // The changed callback of a group's matrix: runs the group's sequence given as data.
    void RunGroupChangedSeq(TransformMatrix* matrix, void* sequence);
    void RemoveTransformMatrixReferences(TransformMatrix* matrix);


    // Calls offered to the page's runnables.
    // The text answer lives in the page's buffer until the page's next such call.
    int COMFunktionsAufruf(const char* name, const char* argument, char** result);
    int COMFunktionsAufruf(const char* name, const char* argument, int* result);
    // The same with a long result, preset to -1.
    int COMFunktionsAufruf(const char* name, const char* argument, long* result);
    // Offers a waiting call: the runnable that takes it sets the flag when done.
    int COMFunktionsAufruf(const char* name, const char* argument, PageWaitFlag* flag);
    // The same without data; the int is not used.
    int COMFunktionsAufruf(const char* name, const char* argument, int unused);

    // Runnables of the page (PageFunctions.cpp); each entry holds one reference.
    void COMAddAnimRunnable(const char* name, IAnimRunnable* runnable);
    void COMRemoveAnimRunnable(const char* name);
    // *result -1 unless a runnable, asked in name order, sets it to 0.
    void COMCallFunction(const char* function, const char* argument, void* data, int size, int* result);
    void COMEventKey(UINT key);
    // A timer callback for hosts: offers "TimerCallback" to the runnables.
    void COMTimerCallback(unsigned long data);
    // The runnables' answer, else the value function of the page's class chain, else 0.
    int CallValueFunc(const char* name, const char* argument);

    // Named sounds of the page (PageSounds.cpp).
    void AddSound(CString name, short group, int loop);
    void StopSound(CString name);
    void COMDuringRunLoopBefore(unsigned long time);
    void COMDuringRunLoopAfter(unsigned long time);


    // Pictures deleted with pages (PagePictures.cpp). A picture goes with the last living page
    // that deletes it with itself: when that page ends, the picture leaves the project's names and
    // is deleted. A picture another owner deletes (Project::OwnedElsewhere) a page neither lists nor
    // releases.
    void DeletePicOnPageDestruct(Picture* picture);
    bool DeletesPicOnPageDestruct(const Picture* picture) const;
    // Whether the page added the picture itself (DeletePicOnPageDestruct), rather than took it up
    // from another page (SharePicOnPageDestruct).
    bool AddedPicture(const Picture* picture) const;
    // A picture that another living page deletes with itself becomes this page's to delete as
    // well, unless this page is ending: the project's lookup of a name for this page's screen
    // hands it every such picture it finds, so what the page shows of it outlives the other page.
    void SharePicOnPageDestruct(Picture* picture);
    // The picture leaves the project's names now and this page lets go of it; it is deleted at
    // once unless another living page deletes it with itself.
    void ReleasePicture(Picture* picture);

    // What the page shows of a bubble description (made empty on first use); null from
    // FindBubbleShown when the page never showed it.
    DynaBubbleShown& BubbleShown(const DynaBubble* bubble);
    DynaBubbleShown* FindBubbleShown(const DynaBubble* bubble);

    // The description's dialog or radio group of that name shown or removed; nothing for a name
    // not found (PageGroups.cpp).
    void Dialog(const char* name);
    void KillDialog(const char* name);
    void Radio(const char* name);
    void KillRadio(const char* name);

    // The mouse cursor (PageCursors.cpp). A named default cursor is a sprite that follows the
    // mouse; an empty name goes back to the system arrow. kind picks the picture shown first: 1
    // the button cursor, 2 focus or button, 3 focus, r-button or button, else the default.
    void CreateDefaultCursor(const char* name, short dx, short dy, int kind);
    void SetButtonCursor(const char* name);
    void SetRButtonCursor(const char* name);
    void SetRLButtonCursor(const char* name);
    void SetFocusCursor(const char* name);
    void SetWaitingCursor(const char* name);
    // The cursor sprite shows the picture of that use; nothing without a sprite or a name.
    void ShowDefaultCursor();
    void ShowButtonCursor();
    void ShowRButtonCursor();
    void ShowRLButtonCursor();
    void ShowFocusCursor();
    // Only while the page's window has the keyboard focus.
    void ShowWaitingCursor();
    ActiveObject* GetCursorSprite() const { return m_cursor.sprite; }
    const CString& GetShownCursorName() const;
    // The system cursor of the page's window; the previous one.
    HCURSOR SetWindowsCursor(HCURSOR cursor);
    HCURSOR GetWindowsCursor() const { return m_cursor.windowsCursor; }
    // The system cursor of every page; the standard arrow clears it.
    static HCURSOR SetStaticWindowsCursor(HCURSOR cursor);
    // The project's cursor description of that name becomes the page cursor and is activated.
    void SetCursor(const char* name);
    void SetCursor(DynaCursor* cursor);
    // The cursor a button under the mouse chose in this tick; null: the page cursor.
    void SetDynaCursor(DynaCursor* cursor);
    DynaCursor* GetDynaCursor() const { return m_cursor.buttonCursor; }
    DynaCursor* GetPageCursor() const { return m_cursor.pageCursor; }
    // The cursor of the description or of its nearest super page that has one.
    static DynaCursor* FindDynaCursor(DynaPage* description);
    virtual long OnSetCursor(WPARAM wParam, LPARAM lParam, bool& handled);

    // Page buttons (PageButtons.cpp).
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
    // The page's menus (PageMenus.cpp). MenuOn replaces an open menu of that name by the
    // description's menu, or by parent when the description has none; the page owns the result.
    ActiveMenu* MenuOn(const char* name, ActiveMenu* parent);
    // Deletes the open menu of that name; nothing when none is open.
    void MenuOff(const char* name);
    ActiveMenu* FindMenu(const char* name);
    void AddVisibleButton(OnButton* button);
    void AddEnteredButton(OnButton* button, bool exclusive);
    // The leave test of the mouse-over poll: every entered button, from the last, that answers
    // CheckOut at (x, y) leaves the entered buttons.
    void CheckOutEntered(int x, int y);
    // Every entered button is forced out and the list emptied.
    void ForceOutEntered();
    // The enter test: the visible buttons from the topmost down are asked CheckIn at (x, y).
    void CheckInVisible(int x, int y);
    // Once per tick: which button is under the mouse, and which one is held.
    void PollMouseOver();
    void TrackPressedButtons();
    // The message pump dispatched a left-button press or release.
    static void NoteLeftButtonMessage();
    OnButton* GetMouseOverButton() const { return m_buttons.mouseOver; }
    // The button a drop at the screen point lands on: the one the mouse-over poll would find there
    // (the topmost visible one, passing over buttons that drag during an OLE drag), without
    // entering it.
    OnButton* GetDropButtonAt(POINTL screen);
    // The screen point in the page's coordinates (y upward), as its mouse position is counted.
    POINT PagePointOf(POINTL screen, int depth = 0);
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
    // Cancel the pending timer waits of the button's left or right click, double-click and
    // cancel-click sequences.
    void DynaClickCancel(void* description);
    void DynaRClickCancel(void* description);
    // The mouse enters or leaves an edit field: the DynaEdit's into or out-of sequence, ending a
    // wait of the other one.
    void DynaIntoEdit(void* description);
    void DynaOutofEdit(void* description);

    // Input handlers (PageInput.cpp).
    long OnLButtonDown(WPARAM wParam, LPARAM lParam, bool& handled);
    long OnLButtonUp(WPARAM wParam, LPARAM lParam, bool& handled);
    long OnRButtonDown(WPARAM wParam, LPARAM lParam, bool& handled);
    long OnRButtonUp(WPARAM wParam, LPARAM lParam, bool& handled);
    long OnKeyDown(WPARAM wParam, LPARAM lParam, bool& handled);
    long OnKeyUp(WPARAM wParam, LPARAM lParam, bool& handled);
    long OnChar(WPARAM wParam, LPARAM lParam, bool& handled);
    long OnMouseWheel(WPARAM wParam, LPARAM lParam, bool& handled);
    // The page's window gains or loses the keyboard focus.
    long OnSetFocus(WPARAM wParam, LPARAM lParam, bool& handled);
    long OnKillFocus(WPARAM wParam, LPARAM lParam, bool& handled);
    void DynaKeyDown(UINT key, LONG lParam, bool& handled);
    // A wheel turn goes to the window's keyboard editor.
    void DynaMouseWheel(UINT wParam, LONG lParam, bool& handled);
    // An OLE drag of the page's data while the left (or, for a right drag, the right) button is
    // down; the top page is in a drag meanwhile. Afterwards the page gets the release of the
    // button, so its pressed button lets go. Without a button down: DRAGDROP_S_CANCEL.
    DWORD DoDragDrop(IDataObject* data, DWORD okEffects, DWORD* effect);
    // The page's key sequences for a key the other handlers left alone.
    virtual void DynaKeyDown(UINT wParam, LONG lParam, bool& handled, int translatedKey);

    // What the screens and their sprites ask of the page.
    // A new frame starts: no button is visible until its sprite registers it.
    virtual void ClearVisibleButtons();
    // Called by every sprite of the page's screen as it is destroyed.
    virtual void ActiveObjectDestroyed(ActiveObject*) { }

    // Objects, texts and edit fields of the page, and the window's keyboard focus (PageElements.cpp,
    // PageEdits.cpp).
    ActiveObject* AddObject(const char* name, const char* pictureName, long x, long y, DynaSeq* killSequence,
                            short z, int tiled, long width, long height, const char* matrixName);
    // A sprite of the page's screen showing the named picture at (x, y); null when there is none.
    ActiveObject* CreateObjectOf(const char* pictureName, long x, long y, short z);
    // The page's kill callback of its objects, run in its tick after the object died: the
    // object's kill sequence and tiled picture.
    void ObjectKilled(ActiveObject* object, bool entryValid, void* entry);
    // Called as the object dies: its name leaves the name map at once.
    void ObjectDied(ActiveObject* object, bool entryValid, void* entry);
    ActiveObject* Object(const char* name);
    ActiveObject* GetAO(const char* name);
    // The object of that name, else the current sprite of the button of that name; for sprites and
    // texts that follow another.
    ActiveObject* FindRelativeSprite(const char* name);
    void MoveObjectTo(const char* name, long x, long y);
    void KillObject(const char* name) { RemoveObject(name); }
    void RemoveObject(const char* name);
    TiledPicture* GetTiledPicOfObject(const char* name);
    void Text(const char* name, const char* text);
    // A null text gives the name itself.
    void Text(const char* name, LocString* text);
    CString StringLocalize(const char* s);
    void SetTextText(const char* name, const char* text);
    CString GetText(const char* name);
    TextObject* AddText(DynaText* description, const char* name, Font* font, TextField* field, long x, long y,
                        TextObjectNS::Alignment alignment, const char* text, short z, const char* matrixName,
                        const char* format);
    TextObject* FindTextA(const char* name);
    void AddFormattedText(const char* name, FormattedTextPicture* picture);
    FormattedTextPicture* FindFormattedText(const char* name);
    // Null also when a script run while the focus passed killed the field.
    TextEdit* Edit(const char* name);
    TextEdit* Edit(TextEdit* editor);
    void KillEdit(const char* name);
    void KillEdit(TextEdit* editor);
    void NoEditFocus();
    TextEdit* SearchEdit(const char* name);
    CString GetEditText(const char* name);
    void SetEditText(const char* name, const char* text);
    // 0xDEADBABE clears the active page without running a sequence.
    void SetActivePage(Page* page);
    // The window's keyboard focus, kept by the top page.
    TextEdit* GetKeyboardEditor();
    DynaEditField* GetKeyboardDescription();
    // This page's own focused field.
    TextEdit* GetFocusedEditor();
    // The focused field while this page's field has the focus; null otherwise.
    bool HasActiveTextEdit();
    TextEdit* GetActiveTextEdit();

    // Watched by code that calls out and touches the page afterwards.
    const Lifeline& GetLifeline() const { return m_lifeline; }

    // The engine's own page-class list, holding the base page class.
    static const PageClass* GetPageClassList();
    static PageClass s_basePageClass;

protected:
    // A page without window, project or description, for page classes made outside a project.
    Page();

    LiveScreen* m_screen = nullptr;
    Page* m_mother = nullptr;

    // Window-message handlers.
    long OnWindowDestroyed(WPARAM, LPARAM, bool& handled);
    long OnPaint(WPARAM, LPARAM, bool& handled);
    long OnQueryNewPalette(WPARAM, LPARAM, bool& handled);
    long OnEraseBackground(WPARAM, LPARAM, bool& handled);

private:
    friend class PageButtonsTestAccess;
    Lifeline m_lifeline;
    PageButtonLists m_buttons;
    PageCursorState m_cursor;
    // The page's mouse position for a mouse message.
    void TakeMousePosition(LPARAM lParam, bool right);
    // A page shown by a button with a sprite takes its mouse position from its mother's; false
    // for other pages.
    bool TakeMotherMousePosition();
    // The topmost enabled button under the mouse that takes presses of that mouse button.
    OnButton* ButtonForPress(bool right);
    // A press over the popup window of a window-like child page shown by one of the buttons goes
    // to that page; the showing button, or null.
    OnButton* PressOnChildWindow(WPARAM wParam, LPARAM lParam, bool& handled);
    // A press on a top or window-like page gives it the focus.
    void TakeFocus(OnButton* found);
    // Cancels the drag of owner's held button at its start position; false without one.
    static bool CancelDragOf(Page* owner);
    bool HandlesKeys();
    bool HasKeySequences() const;
    // The page's destruction: every open menu goes.
    void CloseMenus();
    // The cursor sprite's kill callback: the page forgets it.
    static void CursorSpriteKilled(void* self, ActiveObject* dying, bool, void*);
    void MakeCursorSprite(const CString& name);
    // Kills the cursor sprite without its kill callback.
    void DropCursorSprite();
    // The page's destruction: the sprite stays with the screen, the mouse path goes.
    void CloseCursor();
    // The page's destruction: it lets go of every picture it deletes with itself, newest first,
    // and deletes those no other living page deletes.
    void DeletePicturesWithPage();
    // This page no longer deletes the picture with itself; true when no living page does.
    bool LetGoOfPicture(Picture* picture);
    CString FirstCursorName(std::initializer_list<int> names) const;
    void ShowCursorPicture(const CString& name);
    // At the start of a top or windowed page: the description's cursor, else its super pages'.
    void TakeDescriptionCursor();
    // The mouse-over poll of the child pages with windows of their own; true when one of them
    // has the mouse.
    bool PollWindowChildren();
    void CollectWindowChildren(std::vector<Page*>& out);
    void ShowPollCursor(DynaCursor* enterCursor, DynaCursor* leaveCursor);
    // The editor is one of this page's or its descendants'.
    bool HoldsEditor(TextEdit* editor);
    // A focus record of DisableAllButtons: the focus flag and the active page come back.
    void RestoreFocus(const PageButtonLists::DisabledRecord& record);
    // The end of a drag the page ran: the button releases, then the top page is out of its drag.
    void EndDrag(Page* top, bool right);
    // The page itself or one of its descendants.
    bool IsInSubtree(Page* page);
    // At the page's end: the outermost page forgets this page and its descendants as its active
    // page and their editors as its keyboard field, and the disabled-buttons records of the other
    // pages forget them too. True when the active page was among them.
    bool ForgetSubtreeFocus(Page* outermost);
    // Visits the disabled-buttons records of this page and the pages inside it, leaving out skip
    // and the pages inside it.
    void ForEachDisabledRecord(Page* skip, const std::function<void(PageButtonLists::DisabledRecord&)>& visit);

    static DWORD s_childClickTime;
    static bool s_windowDestroyed;
    // The pages whose windows went during a tick, deleted when the outermost tick ends.
    static std::vector<Page*> s_destroyedPages;
    // The steps of DuringRunLoop, each followed by a look whether it destroyed the page's window.
    void RunTickSteps(unsigned long time);
    void TickWindowedChildren(unsigned long time);
    static void EndTick();
    // Counts as a tick while it lives: a page whose window goes meanwhile is deleted when the
    // outermost one ends.
    struct TickScope {
        TickScope();
        ~TickScope();
        TickScope(const TickScope&) = delete;
        TickScope& operator=(const TickScope&) = delete;
    };
    // A page's making: counts as a tick, and the pumps of the first ticks inside it take what is
    // waiting without waiting for input.
    struct MakingScope {
        MakingScope();
        ~MakingScope();
        MakingScope(const MakingScope&) = delete;
        MakingScope& operator=(const MakingScope&) = delete;
        TickScope tick;
    };
    static bool IsMaking();

    static const char* NestsWithoutEnd(Page* mother, DynaPage* description);
    // CreatePage's work, inside the tick its making counts as.
    static Page* MakePage(AniWindow* window, Project* project, Page* mother, int x, int y, short zOrder,
        TransformMatrix* first, TransformMatrix* second, const char* pageName, const char* parameter, Page** slot,
        Page* previous, bool show);
    // From construction by CreatePage until CreatePage returns the page.
    bool m_underWay = false;
    // Counted among the live child pages (the mother link may be gone by the time the page goes),
    // and among the pages with a window of their own (the count goes with the window when a goto
    // hands it on).
    bool m_countedChild = false;
    bool m_countedWindow = false;
    // Set on the page a goto leaves while the page that takes its place is made: its places among
    // the live pages are as good as free, so the goto adds none.
    bool m_leaving = false;
    // Whether a page about to be made (a child page, one with a window of its own) finds a place
    // among the live pages, or false (told once while a bound is reached) when none is left; a
    // page that takes the place of `previous` by a goto counts that page's places as free.
    static bool MayOpenLivePage(const char* pageName, bool child, bool windowed, const Page* previous);
    // The page takes its places; a counted page gives them back as it goes.
    void CountLivePage(bool child, bool windowed);
    void ForgetLivePage();
    // The previous page makes way for this one; a page that fails to initialise gives it back.
    void DeactivatePrevious(SoundServer* server);
    // A page whose initialisation threw goes at once; its slot and the previous page are left as
    // they were before it came.
    void DiscardHalfMade(Page** slot, Page* inSlot);
    Page* CreateNavigated(const NavigationRequest& request, size_t index);
    // This page and its callers, counted up to kMaxPageDepth.
    int CallerChainLength() const;
    void HoldQueuedResumptions();
    // The caller of a page drawn in another window watches its own window's end.
    void FollowCallee();
    // The pages this one called, and those they called, go, the deepest first: none of them
    // returns to this page any more.
    void EndCalleeChain();
    // The page made in this page's window to take its place keeps the window when this page
    // goes, where this page owned it.
    void HandOnWindow(Page* successor);
    void CreateTopScreen(int width, int height);
    void CreateChildScreen(int width, int height);
    void CreateWindowedScreen(int width, int height);
    void CreateAnchors(int width, int height);
    void MoveAnchors(int width, int height);
    // A window-like page puts its window where its position, size and matrices say.
    void PlaceWindow();
    // Records where the page's window stands: a child window in its mother window's coordinates.
    void RecordWindowRect();
    // Gives the tiled pictures that fill the screen's width (height) the screen's new size.
    void ResizeFitLists(bool width, bool height);
    void RegisterWindowMessages();
    void SelectKeySet();
    void RegisterInputMessages();
    void RunPendingCallbacksOfTree();
    // The runs held while the page waited for a page it called go on, in this page and the child
    // pages that tick with it.
    void ResumeHeldRunsOfTree();
    bool SharesTick(const Page* child) const;
    // Hands a taken message to the page whose window it is addressed to.
    void HandlePageMessage(Page* target, MSG& msg);
    Page* FindWindowChild(HWND hwnd);
    // The project's sound server, for the screens' sprite sets.
    SoundServer* GetSoundServer() const;
    bool IsWindowed() const;

    // Anchors "$LB" .. "$RT"; owned through m_matrices.
    TransformMatrix* m_anchors[9] = {};
    int m_initState = 0;
    Page* m_previous = nullptr;
    bool m_previousDeactivated = false;
    SoundServer* m_previousServer = nullptr;
    std::vector<NavigationRequest> m_navigation;
    Page* m_activePage = nullptr;
    std::list<Page*> m_children;
    int m_x = 0;
    int m_y = 0;
    short m_zOrder = 0;
    Page** m_slot = nullptr;
    Page* m_caller = nullptr;
    // Set while a page this one called has not returned: the rest of the queue waits for it.
    Page* m_callee = nullptr;
    // While a gosub makes the page this one calls, before it is m_callee.
    bool m_makingCallee = false;
    TransformMatrix* m_first = nullptr;
    TransformMatrix* m_second = nullptr;
    int m_lDowns = 0;
    int m_rDowns = 0;
    int m_dragRegistered = 0;
    int m_inDrag = 0;
    // The window registered for drops; revoked by LeavePage and by the destructor.
    HWND m_dropWindow = nullptr;
    ULONG m_refs = 0;
    PageDropTarget m_dropTarget{this};
    PageDropSource m_dropSource{this};
    COAnimPage* m_animPage = nullptr;
    void RevokeDragAndDrop();
    // The text answers of the page's runnables.
    std::array<char, 1024> m_functionText{};
    std::vector<Value*> m_ownedValues;
    std::map<std::string, Value*> m_values;
    struct NodeCallbackRecord {
        NodeCallback function;
        void* data;
    };
    std::map<std::string, NodeCallbackRecord> m_nodeCallbacks;
    Project* m_project = nullptr;
    AniWindow* m_aniWindow = nullptr;
    int m_focus = 0;
    std::string m_parameter;
    CommonObjectEventManager* m_eventManager = nullptr;
    PageCollection* m_rootCollection = nullptr;
    unsigned long m_maxWait = kDefaultMaxWait;
    // The buttons killed since the last flush, in the order they go; a killed button is marked,
    // so that one killed twice (on any page) goes once, without a walk over all the others.
    std::vector<OnButton*> m_killedButtons;
    OnButton* m_myOnButton = nullptr;
    short m_mouseX = 0;
    short m_mouseY = 0;
    DynaPage* m_description = nullptr;
    std::vector<Picture*> m_picturesToDelete;
    // Those of them the page added itself, not only took up.
    std::unordered_set<const Picture*> m_picturesAdded;
    std::atomic<bool> m_callbacksPending{false};
    CObList m_baseObjects;
    std::string m_dataName;
    std::vector<TransformMatrix*> m_matrices;
    // The groups whose matrices are being built, innermost last.
    std::vector<DynaGroup*> m_groupsInBuild;
    int m_designWidth = 0;
    int m_designHeight = 0;
    PageComponent m_component;
    std::map<std::string, IAnimRunnable*> m_runnables;
    bool m_trackWindow = true;
    // Set for pages made by the factory: only they own their screen and know a mother and an
    // outermost page that outlive them.
    bool m_madeByFactory = false;
    bool m_ownsScreen = false;
    // Set for a page that CreatePage gave an animation window of its own: the page deletes it,
    // even when the window itself was destroyed first (its marker is gone with it).
    bool m_ownsWindow = false;
    // Set once the page handed the window it owned on to the page a goto made in it: the page
    // still deletes the screen it drew there, and leaves the window to that page.
    bool m_handedOnWindow = false;
    RECT m_windowRect{0, 0, 0, 0};

    void DestroyTimer(TimerCallback* timer);
    void CallDirectCallback(void* record);
    void CallDirectRelease(void* record);

    std::vector<TimerCallback*> m_timers;
    unsigned long m_timerListTime = 0;
    std::map<DynaSeq*, TimerCallback*> m_killOnOutof, m_killOnInto, m_killOnClickCancel, m_killOnRClickCancel;
    std::vector<CallBackSerializer*> m_callbacks;
    // Serializers cleared while the list was walked, deleted when the walk ends.
    std::vector<CallBackSerializer*> m_clearedCallbacks;
    int m_callbackWalks = 0;
    DirectFunction m_stepFunction = nullptr;
    DirectFunction m_stepRelease = nullptr;
    unsigned long m_stepData = 0;
    DynaCom* m_lastDynaCom = nullptr;

    // Objects, texts and edit fields (PageElements.cpp, PageEdits.cpp).
    PageElementState& Elements();
    // The page's editors go, and its objects stop reporting, while its screen still holds them.
    void CloseElements();
    Page* GetTopPage();
    DynaEditField* FindEditDescription(const char* name);
    // False when the editor was killed on its way in.
    bool GiveKeyboardFocus(DynaEditField* description, TextEdit* editor, bool activate);
    bool ListsEditor(TextEdit* editor);
    std::unique_ptr<PageElementState> m_elements;
};
