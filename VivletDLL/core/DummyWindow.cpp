/*
 * Brings window messages to a client's handlers by one of two routes. An own hidden window
 * receives them in staticWindowProc, which finds the object through the window's extra bytes; a
 * hook receives them from an animation window's handler list through HookProc, or through EndProc
 * when only the window's end is watched. These routes meet in OnMessage, which walks the handler
 * entries in the order they were added. The hook form is at any time hooked, watching the end or
 * detached, and two flags keep it from being registered twice.
 */
#include "core/DummyWindow.h"

#include "core/DWndClient.h"
#include "core/EngineServices.h"
#include "win32/Windows.h"

namespace {

// Window classes are one table per process here, so the class needs no module of its own.
const char className[] = "ZelkoMessageWatcher";
// Counts the live own-window objects: the first registers the window class and the last one to go
// unregisters it.
int ownWindows = 0;

} // namespace

DummyWindow::DummyWindow(DWndClient* client) : m_client(client), m_ownWindow(true)
{
    if (ownWindows++ == 0) {
        WNDCLASS wc {};
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = staticWindowProc;
        wc.cbWndExtra = 4;
        wc.hInstance = nullptr;
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        wc.lpszClassName = className;
        RegisterClass(&wc);
    }
    m_hwnd = CreateWindowEx(WS_EX_TOPMOST, className, className, WS_SYSMENU | WS_MINIMIZEBOX, 0, 0, 100, 100, nullptr,
        nullptr, nullptr, nullptr);
    // Messages sent while the window is being created arrive before this pointer is stored;
    // staticWindowProc then reads null and leaves them to DefWindowProc.
    SetWindowLongPtr(m_hwnd, 0, reinterpret_cast<LONG_PTR>(this));
}

DummyWindow::DummyWindow(DWndClient* client, AniWindow* window) : m_client(client), m_aniWindow(window)
{
    if (!window)
        return;
    Rehook();
    m_hwnd = EngineServices::Get().GetWindowHandle(window);
}

// Ends a watch as well as a hook, so a caller who wants only the window's end calls this first and
// WatchEnd afterwards; WatchEnd does nothing while the hook is in place.
void DummyWindow::Unhook()
{
    if (m_aniWindow && m_watchingEnd)
        EngineServices::Get().RemoveMessageHandler(m_aniWindow, this, EndProc);
    m_watchingEnd = false;
    if (!m_aniWindow || !m_hooked)
        return;
    EngineServices::Get().RemoveMessageHandler(m_aniWindow, this, HookProc);
    m_hooked = false;
}

void DummyWindow::WatchEnd()
{
    if (!m_aniWindow || m_hooked || m_watchingEnd)
        return;
    EngineServices::Get().AddMessageHandler(m_aniWindow, this, EndProc, nullptr);
    m_watchingEnd = true;
}

void DummyWindow::Rehook()
{
    // The watch has to go before the full hook returns, otherwise WM_DESTROY would reach the
    // handlers twice.
    if (m_aniWindow && m_watchingEnd) {
        EngineServices::Get().RemoveMessageHandler(m_aniWindow, this, EndProc);
        m_watchingEnd = false;
    }
    if (!m_aniWindow || m_hooked)
        return;
    EngineServices::Get().AddMessageHandler(m_aniWindow, this, HookProc,
        [](void* self, int width, int height) { static_cast<DummyWindow*>(self)->FrameSizeChanged(width, height); });
    m_hooked = true;
}

DummyWindow::~DummyWindow()
{
    *m_alive = false;
    if (m_ownWindow) {
        // With the pointer cleared first, the WM_DESTROY sent by DestroyWindow goes to
        // DefWindowProc, so the client's WindowDestroyed is not called for a destruction started
        // here.
        SetWindowLongPtr(m_hwnd, 0, 0);
        DestroyWindow(m_hwnd);
        if (--ownWindows == 0)
            UnregisterClass(className, nullptr);
    } else {
        Unhook();
    }
}

void DummyWindow::Add(std::unique_ptr<Entry> entry)
{
    m_handlers.push_back(std::move(entry));
}

// The overloads differ only in the handler type given to HandlerEntry, whose Invoke picks the
// matching arguments at compile time.
void DummyWindow::SetOnMessage(UINT message, LongHandler handler)
{
    Add(std::make_unique<HandlerEntry<DWndClient, LongHandler>>(message, handler));
}

void DummyWindow::SetOnMessage(UINT message, LongHandlerNoArgs handler)
{
    Add(std::make_unique<HandlerEntry<DWndClient, LongHandlerNoArgs>>(message, handler));
}

void DummyWindow::SetOnMessage(UINT message, VoidHandler handler)
{
    Add(std::make_unique<HandlerEntry<DWndClient, VoidHandler>>(message, handler));
}

void DummyWindow::SetOnMessage(UINT message, VoidHandlerNoArgs handler)
{
    Add(std::make_unique<HandlerEntry<DWndClient, VoidHandlerNoArgs>>(message, handler));
}

void DummyWindow::SetOnMessage(UINT message, LongHandlerFlag handler)
{
    Add(std::make_unique<HandlerEntry<DWndClient, LongHandlerFlag>>(message, handler));
}

void DummyWindow::SetOnMessage(UINT message, LongHandlerFlagOnly handler)
{
    Add(std::make_unique<HandlerEntry<DWndClient, LongHandlerFlagOnly>>(message, handler));
}

void DummyWindow::SetOnMessage(UINT message, VoidHandlerFlag handler)
{
    Add(std::make_unique<HandlerEntry<DWndClient, VoidHandlerFlag>>(message, handler));
}

void DummyWindow::SetOnMessage(UINT message, VoidHandlerFlagOnly handler)
{
    Add(std::make_unique<HandlerEntry<DWndClient, VoidHandlerFlagOnly>>(message, handler));
}

// Goes straight to the client's virtual function, past GetThis and the handler entries.
void DummyWindow::FrameSizeChanged(int width, int height)
{
    m_client->FrameSizeChanged(width, height);
}

long DummyWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled)
{
    // This copy keeps the flag readable after a handler has deleted the object; from then on no
    // member may be touched.
    std::shared_ptr<bool> alive = m_alive;
    bool local = false;
    if (!handled)
        handled = &local;
    // By index: a handler may add entries, or end this object, while the walk goes on.
    for (size_t i = 0; i < m_handlers.size(); ++i) {
        if (m_handlers[i]->message != message)
            continue;
        long result = m_handlers[i]->Invoke(m_client, wParam, lParam, handled);
        // Only a claiming handler's result counts: if the first returns 5 unclaimed and the second
        // claims with 7, the answer is 7; if none claims, it is 0.
        if (!*alive || *handled)
            return result;
    }
    return 0;
}

LRESULT DummyWindow::staticWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<DummyWindow*>(GetWindowLongPtr(hwnd, 0));
    if (!self)
        return DefWindowProc(hwnd, message, wParam, lParam);
    // For an own window this message goes to WindowDestroyed instead of the handlers, unlike in
    // the hook form.
    if (message == WM_DESTROY) {
        self->m_client->WindowDestroyed();
        return 0;
    }
    bool handled = false;
    return self->OnMessage(message, wParam, lParam, &handled);
}

long DummyWindow::HookProc(void* object, UINT message, WPARAM wParam, LPARAM lParam, bool& handled)
{
    return static_cast<DummyWindow*>(object)->OnMessage(message, wParam, lParam, &handled);
}

long DummyWindow::EndProc(void* object, UINT message, WPARAM wParam, LPARAM lParam, bool& handled)
{
    if (message != WM_DESTROY)
        return 0;
    return static_cast<DummyWindow*>(object)->OnMessage(message, wParam, lParam, &handled);
}
