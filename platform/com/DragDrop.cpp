/*
 * Keeps the table of drop targets by window and runs a drag as a nested message loop on the
 * calling thread. During DoDragDrop a window made for the drag captures the mouse, and its
 * procedure only queues what it hears. The loop takes the queued positions in order, asks the
 * source whether to go on, and tells the target registered under the pointer that the drag enters,
 * moves, leaves or drops. Serials show the loop when a window's registration was replaced between
 * steps. The table is shared by all threads under one lock, which is not held while a target's
 * drag methods or Release run.
 */
#include "com/DragDrop.h"

#include "win32/Input.h"
#include "win32/LogSink.h"
#include "win32/Messages.h"
#include "win32/Time.h"
#include "win32/Window.h"
#include "win32/WindowObject.h"

#include <deque>
#include <exception>
#include <map>
#include <mutex>

namespace {

// The table's entry owns one reference to the target; copies of this struct add none. The serial
// tells two registrations of one window apart, even with the same target.
struct Registration {
    IDropTarget* target;
    unsigned long serial;
};

struct Targets {
    std::mutex lock;
    unsigned long nextSerial = 1;
    std::map<HWND, Registration> byWindow;
    // One entry for each outstanding lock: an object locked twice stands here twice and needs two
    // unlocks.
    std::multimap<IUnknown*, int> locks;
};

Targets& TheTargets()
{
    // Never destroyed, so that windows going away at process exit still find the table whatever
    // the order in which statics end.
    static Targets* targets = new Targets;
    return *targets;
}

// A window that goes takes its registration with it.
void ForgetWindow(HWND hwnd)
{
    IDropTarget* target = nullptr;
    {
        Targets& t = TheTargets();
        std::lock_guard guard(t.lock);
        auto found = t.byWindow.find(hwnd);
        if (found == t.byWindow.end())
            return;
        target = found->second.target;
        t.byWindow.erase(found);
    }
    // Released after the lock is dropped: the last Release may run code that comes back to this
    // table, and the mutex is not recursive.
    target->Release();
}

const bool g_hooked = (vivlet::AddWindowGoneHook(&ForgetWindow), true);

// The registration of hwnd or of its nearest ancestor.
bool FindRegistration(HWND hwnd, Registration& out, HWND* registered)
{
    Targets& t = TheTargets();
    std::lock_guard guard(t.lock);
    // Looks at 64 windows at most, hwnd included, so a very long chain of parents cannot hold the
    // lock without end.
    for (int depth = 0; hwnd && depth < 64; ++depth) {
        auto found = t.byWindow.find(hwnd);
        if (found != t.byWindow.end()) {
            out = found->second;
            if (registered)
                *registered = hwnd;
            return true;
        }
        hwnd = GetParent(hwnd);
    }
    return false;
}

// A window revoked and registered again has a new serial, so a drag that entered the old
// registration does not take the new one for it.
bool StillRegistered(HWND hwnd, unsigned long serial)
{
    Targets& t = TheTargets();
    std::lock_guard guard(t.lock);
    auto found = t.byWindow.find(hwnd);
    return found != t.byWindow.end() && found->second.serial == serial;
}

// Milliseconds after which a step is made without input, so a target keeps hearing DragOver while
// the pointer rests.
constexpr DWORD kRestingInterval = 50;
constexpr DWORD kButtons = MK_LBUTTON | MK_RBUTTON | MK_MBUTTON;
constexpr char kCaptureClass[] = "VivletDragCapture";

// What the capture window heard: pointer positions on the screen with the buttons held.
struct Pointer {
    POINT screen;
    DWORD buttons;
};

// A queue and not just the latest state, so that a button change between two moves is not lost.
struct Drag {
    std::deque<Pointer> heard;
};

thread_local Drag* t_drag = nullptr;

LRESULT CaptureProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The wheel message is left out because its position is already in screen coordinates and its
    // wParam also carries the wheel's turn.
    if (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST && message != WM_MOUSEWHEEL) {
        if (t_drag) {
            // With the mouse captured, positions left of or above the window are negative: the
            // cast reads 0xFFFB as -5 and not as 65531.
            POINT at { static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam)) };
            ClientToScreen(hwnd, &at);
            t_drag->heard.push_back({ at, static_cast<DWORD>(wParam) & kButtons });
        }
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

HWND MakeCaptureWindow()
{
    static const bool registered = [] {
        WNDCLASS wc {};
        wc.lpfnWndProc = CaptureProc;
        wc.lpszClassName = kCaptureClass;
        return RegisterClass(&wc) != 0;
    }();
    (void)registered;
    return CreateWindowEx(0, kCaptureClass, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
}

// Polled because mouse messages do not carry the Alt key; CaptureProc keeps only the button bits
// of theirs.
DWORD Modifiers()
{
    DWORD keys = 0;
    if (GetAsyncKeyState(VK_SHIFT) & 0x8000)
        keys |= MK_SHIFT;
    if (GetAsyncKeyState(VK_CONTROL) & 0x8000)
        keys |= MK_CONTROL;
    if (GetAsyncKeyState(VK_MENU) & 0x8000)
        keys |= MK_ALT;
    return keys;
}

// Gives only the buttons at the start of the drag; after that they come with each queued position.
DWORD ButtonsHeld()
{
    DWORD buttons = 0;
    if (GetAsyncKeyState(VK_LBUTTON) & 0x8000)
        buttons |= MK_LBUTTON;
    if (GetAsyncKeyState(VK_RBUTTON) & 0x8000)
        buttons |= MK_RBUTTON;
    if (GetAsyncKeyState(VK_MBUTTON) & 0x8000)
        buttons |= MK_MBUTTON;
    return buttons;
}

bool IsKeyMessage(UINT message)
{
    return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN || message == WM_SYSKEYUP;
}

// One drag: the state of the outer loop, which alone talks to the targets.
class DragLoop {
public:
    DragLoop(IDataObject* data, IDropSource* source, DWORD okEffects)
        : m_data(data), m_source(source), m_ok(okEffects)
    {
        GetCursorPos(&m_pointer);
        m_buttons = ButtonsHeld();
        m_modifiers = Modifiers();
    }

    HRESULT Run(DWORD* effect)
    {
        // The capture and its window go however the loop ends: an exception out of a target or out
        // of a handler of a message the loop dispatched leaves no window holding the mouse.
        struct Capture {
            // SetCapture returns the former holder of the capture, which gets it back at the end
            // if its window still exists.
            explicit Capture(HWND window) : window(window), previous(SetCapture(window)) {}
            ~Capture()
            {
                ReleaseCapture();
                if (previous && IsWindow(previous))
                    SetCapture(previous);
                DestroyWindow(window);
            }
            HWND window;
            HWND previous;
        } capture(m_capture = MakeCaptureWindow());
        // A drag an exception ends is cancelled: its target hears that the drag left it.
        struct LeaveOnThrow {
            // Declared after the capture and so destroyed before it: the target is left while the
            // capture still stands.
            DragLoop& loop;
            int exceptions = std::uncaught_exceptions();
            ~LeaveOnThrow()
            {
                // Counts are compared because a drag may itself start while an exception unwinds.
                // Begun with one in flight, it ends normally with one and does nothing; a throw
                // out of the loop makes it two.
                if (std::uncaught_exceptions() <= exceptions)
                    return;
                // An exception leaving a destructor during unwinding would end the program.
                try {
                    loop.Leave();
                } catch (...) {
                    LayerLog(LayerLogLevel::Warning, "DoDragDrop: the target failed while a failed drag left it");
                }
            }
        } leaveOnThrow{*this};
        HRESULT result = Loop();
        *effect = result == DRAGDROP_S_DROP ? m_dropEffect : DROPEFFECT_NONE;
        return result;
    }

    Drag heard;

private:
    HRESULT Loop()
    {
        // The first step comes before any message is taken, so source and target hear of the drag
        // at once.
        HRESULT answer = Step();
        while (answer == S_OK) {
            // Queued positions go first, one to a step, so each button state is judged at the
            // place where it was heard.
            if (!heard.heard.empty()) {
                Pointer next = heard.heard.front();
                heard.heard.pop_front();
                m_pointer = next.screen;
                m_buttons = next.buttons;
                answer = Step();
                continue;
            }
            if (m_escape || Modifiers() != m_modifiers || (GetAsyncKeyState(VK_ESCAPE) & 0x8000)) {
                // Stays set once seen, so a short press whose key is already up again still
                // reaches the source.
                m_escape = m_escape || (GetAsyncKeyState(VK_ESCAPE) & 0x8000);
                answer = Step();
                continue;
            }
            // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
            // gives 32, which leaves 18 to wait.
            DWORD waited = GetTickCount() - m_lastStep;
            if (waited >= kRestingInterval) {
                answer = Step();
                continue;
            }
            if (!TakeOneMessage(kRestingInterval - waited))
                answer = Finish(DRAGDROP_S_CANCEL, true);
        }
        return answer;
    }

    // False when the thread was told to quit: the quit is posted again for the thread's loop.
    bool TakeOneMessage(DWORD wait)
    {
        MSG msg;
        // Looked at before waiting, because the wait wakes for new input and could sleep past a
        // message seen earlier.
        if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, wait, QS_ALLINPUT);
            if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
                return true;
        }
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return false;
        }
        if (IsKeyMessage(msg.message)) {
            // Keys belong to the drag while it runs.
            if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE)
                m_escape = true;
            return true;
        }
        TranslateMessage(&msg);
        // Fills the queue through CaptureProc, but also runs other windows' handlers, which may
        // revoke the current target or destroy its window.
        DispatchMessage(&msg);
        return true;
    }

    // Asks the source before any target is touched. When it says drop, the target entered in an
    // earlier step receives it; the window under the new position is not looked up again.
    HRESULT Step()
    {
        m_lastStep = GetTickCount();
        m_modifiers = Modifiers();
        const DWORD keyState = m_buttons | m_modifiers;
        HRESULT asked = m_source->QueryContinueDrag(m_escape ? TRUE : FALSE, keyState);
        if (asked == DRAGDROP_S_DROP)
            return Finish(DRAGDROP_S_DROP, false);
        // Every other answer, errors included, cancels the drag.
        if (asked != S_OK)
            return Finish(DRAGDROP_S_CANCEL, true);
        POINTL at { m_pointer.x, m_pointer.y };
        HWND registered = nullptr;
        Registration found {};
        HWND under = WindowFromPoint(m_pointer);
        const bool any = under && FindRegistration(under, found, &registered);
        // Moving between children of one registered ancestor stays a DragOver, as the registered
        // window is compared and not the one under the pointer. A new serial on the same window
        // counts as a new target.
        if (!any || registered != m_targetWindow || found.serial != m_targetSerial) {
            Leave();
            if (any) {
                // Stored before the call, so that a target throwing from DragEnter can still be
                // left.
                m_targetWindow = registered;
                m_targetSerial = found.serial;
                DWORD effect = m_ok;
                found.target->DragEnter(m_data, keyState, at, &effect);
                // A target cannot grant what the source did not offer: copy offered (1) and move
                // answered (2) leaves 0, no effect.
                m_effect = effect & m_ok;
            }
        } else if (Current()) {
            DWORD effect = m_ok;
            Current()->DragOver(keyState, at, &effect);
            m_effect = effect & m_ok;
        }
        // The target may have been revoked during its own call; its answer then no longer counts.
        if (!Current())
            m_effect = DROPEFFECT_NONE;
        m_source->GiveFeedback(m_effect);
        return S_OK;
    }

    // The target is forgotten before it is called: one that throws is not left again.
    HRESULT Finish(HRESULT result, bool cancel)
    {
        // Read before m_targetWindow is cleared, since Current finds nothing afterwards.
        IDropTarget* target = Current();
        m_targetWindow = nullptr;
        m_dropEffect = DROPEFFECT_NONE;
        // A target that last answered with no effect is left, not dropped on; Run still returns
        // DRAGDROP_S_DROP, with an effect of none.
        if (target && (cancel || m_effect == DROPEFFECT_NONE)) {
            target->DragLeave();
        } else if (target) {
            DWORD effect = m_effect;
            POINTL at { m_pointer.x, m_pointer.y };
            target->Drop(m_data, m_buttons | m_modifiers, at, &effect);
            m_dropEffect = effect & m_ok;
        }
        return result;
    }

    // Does nothing but clear the effect when no target is entered, so it may be called again at
    // any time.
    void Leave()
    {
        IDropTarget* target = Current();
        m_targetWindow = nullptr;
        m_effect = DROPEFFECT_NONE;
        if (target)
            target->DragLeave();
    }

    // The target entered last while it is still registered; a target revoked during the drag
    // (its window went, its page ended) is never called again.
    IDropTarget* Current()
    {
        if (!m_targetWindow)
            return nullptr;
        Registration found {};
        if (!StillRegistered(m_targetWindow, m_targetSerial) || !FindRegistration(m_targetWindow, found, nullptr)) {
            m_targetWindow = nullptr;
            return nullptr;
        }
        return found.target;
    }

    // Data and source are borrowed without a reference: the caller must keep both alive until
    // DoDragDrop returns.
    IDataObject* m_data;
    IDropSource* m_source;
    DWORD m_ok;
    HWND m_capture = nullptr;
    POINT m_pointer {};
    DWORD m_buttons = 0;
    DWORD m_modifiers = 0;
    bool m_escape = false;
    DWORD m_lastStep = 0;
    HWND m_targetWindow = nullptr;
    unsigned long m_targetSerial = 0;
    DWORD m_effect = DROPEFFECT_NONE;
    DWORD m_dropEffect = DROPEFFECT_NONE;
};

} // namespace

HRESULT RegisterDragDrop(HWND hwnd, IDropTarget* target)
{
    if (!target)
        return E_INVALIDARG;
    if (!IsWindow(hwnd))
        return DRAGDROP_E_INVALIDHWND;
    Targets& t = TheTargets();
    std::lock_guard guard(t.lock);
    // A window holds one target; a second must wait until the first is revoked.
    if (t.byWindow.count(hwnd))
        return DRAGDROP_E_ALREADYREGISTERED;
    // The table's own reference, given back by RevokeDragDrop or when the window goes.
    target->AddRef();
    t.byWindow[hwnd] = { target, t.nextSerial++ };
    return S_OK;
}

HRESULT RevokeDragDrop(HWND hwnd)
{
    IDropTarget* target = nullptr;
    {
        Targets& t = TheTargets();
        std::lock_guard guard(t.lock);
        auto found = t.byWindow.find(hwnd);
        if (found == t.byWindow.end())
            return DRAGDROP_E_NOTREGISTERED;
        target = found->second.target;
        t.byWindow.erase(found);
    }
    target->Release();
    return S_OK;
}

HRESULT CoLockObjectExternal(IUnknown* object, BOOL lock, BOOL)
{
    if (!object)
        return E_INVALIDARG;
    Targets& t = TheTargets();
    {
        std::lock_guard guard(t.lock);
        if (lock) {
            t.locks.emplace(object, 1);
        } else {
            auto found = t.locks.find(object);
            // An unlock without a matching lock releases nothing, so it cannot take away a
            // reference that was not added here.
            if (found == t.locks.end())
                return S_OK;
            t.locks.erase(found);
        }
    }
    if (lock)
        object->AddRef();
    else
        object->Release();
    return S_OK;
}

IDropTarget* FindDropTarget(HWND hwnd, HWND* registered)
{
    Registration found {};
    if (!FindRegistration(hwnd, found, registered))
        return nullptr;
    // The caller owns this reference and must release it.
    found.target->AddRef();
    return found.target;
}

HRESULT DoDragDrop(IDataObject* data, IDropSource* source, DWORD okEffects, DWORD* effect)
{
    if (!data || !source || !effect)
        return E_INVALIDARG;
    *effect = DROPEFFECT_NONE;
    // A target or a handler run by the loop may try to start a drag of its own; the outer one
    // keeps the thread.
    if (t_drag) {
        LayerLog(LayerLogLevel::Warning, "DoDragDrop: a drag already runs on this thread");
        return E_UNEXPECTED;
    }
    // Declared before the guard that clears t_drag, so the pointer is null again before the queue
    // it points to goes.
    DragLoop loop(data, source, okEffects);
    // The thread's drag is over when the loop's frame is, also when an exception ends it.
    struct Current {
        explicit Current(Drag* drag) { t_drag = drag; }
        ~Current() { t_drag = nullptr; }
    } current(&loop.heard);
    return loop.Run(effect);
}
