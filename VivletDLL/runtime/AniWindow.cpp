/*
 * Creates a window and passes its messages to a changeable list of handlers. The windows share one
 * window class, registered for the first and unregistered after the last. The instance pointer in
 * the window's extra bytes leads staticWindowProc to WindowProc; while it is null, messages get
 * default treatment. Handler records are shared pointers, so a walk over a copied list still sees
 * when a record has been removed.
 */
#include "runtime/AniWindow.h"

#include "pages/Page.h"

#include "mfc/CString.h"
#include "win32/Gdi.h"
#include "win32/Input.h"
#include "win32/Paint.h"
#include "win32/Windows.h"

#include <algorithm>
#include <mutex>

namespace {

// Recursive, because a handler may send the window another message and so enter WindowProc again
// on the same thread. It is allocated once and not deleted, so it stays usable while static
// objects are being destroyed.
std::recursive_mutex& DispatchLock()
{
    static auto* lock = new std::recursive_mutex;
    return *lock;
}

// The registration count and the registered name, under the registration mutex.
std::mutex& RegistrationMutex()
{
    static auto* mutex = new std::mutex;
    return *mutex;
}

// Going from 0 to 1 registers the class, and going back to 0 unregisters it.
int registrations = 0;

CString& RegisteredName()
{
    static auto* name = new CString;
    return *name;
}

// Shared by all windows: a double click sets it, and the next button-up clears it and is
// swallowed.
bool doubleClickSeen = false;

// The client area of the parent, or the screen without one.
void AvailableArea(HWND parent, int& width, int& height)
{
    RECT client;
    if (parent && GetClientRect(parent, &client)) {
        width = client.right - client.left;
        height = client.bottom - client.top;
        return;
    }
    width = GetSystemMetrics(SM_CXSCREEN);
    height = GetSystemMetrics(SM_CYSCREEN);
}

} // namespace

AniWindow::AniWindow(HWND parent, DWORD style, RECT* rect, const char* className, DWORD exStyle, bool show)
    : m_show(show)
{
    int x, y, width, height;
    if (!rect) {
        int availableWidth, availableHeight;
        AvailableArea(parent, availableWidth, availableHeight);
        width = 640;
        height = 480;
        // A 1024 x 768 area gives (192, 144). An area narrower than 640 gives a negative x, for
        // example -20 for 600.
        x = (availableWidth - width) / 2;
        y = (availableHeight - height) / 2;
        m_defaultSize = 1;
    } else {
        x = rect->left;
        y = rect->top;
        width = rect->right;
        height = rect->bottom;
    }
    CString name;
    {
        // The name is copied while the mutex is held, since another window's destructor may empty
        // the shared string before CreateWindowEx runs.
        std::lock_guard lock(RegistrationMutex());
        if (registrations == 0) {
            RegisteredName() = className && *className ? className : kDefaultClassName;
            WNDCLASS wc{};
            wc.style = CS_BYTEALIGNWINDOW | CS_OWNDC;
            wc.lpfnWndProc = staticWindowProc;
            // Room for the instance pointer at offset 0 and the value at offset 16, both set once
            // the window exists.
            wc.cbWndExtra = kExtraBytes;
            wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
            wc.lpszClassName = RegisteredName();
            RegisterClass(&wc);
        }
        // Counted before the window is created, so a window whose creation fails still gives its
        // share back in the destructor through m_registered.
        ++registrations;
        m_registered = true;
        name = RegisteredName();
    }
    m_hwnd = CreateWindowEx(exStyle, name, name, style | WS_CLIPCHILDREN, x, y, width, height, parent, nullptr,
        nullptr, nullptr);
    if (!m_hwnd)
        return;
    // Messages sent during CreateWindowEx arrive before this pointer is stored, so the handlers do
    // not see them.
    SetWindowLongPtr(m_hwnd, 0, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtr(m_hwnd, 16, 0);
    if (m_show) {
        ShowWindow(m_hwnd, SW_SHOW);
        if (parent)
            InvalidateRect(parent, nullptr, TRUE);
        UpdateWindow(m_hwnd);
        BringWindowToTop(m_hwnd);
    }
}

AniWindow::~AniWindow()
{
    if (m_hwnd) {
        // Cleared first, so the messages that DestroyWindow sends no longer reach WindowProc on an
        // object being destroyed.
        SetWindowLongPtr(m_hwnd, 0, 0);
        DestroyWindow(m_hwnd);
    }
    if (m_registered) {
        std::lock_guard lock(RegistrationMutex());
        // Done after DestroyWindow, because Windows does not unregister a class that still has
        // windows.
        if (--registrations == 0) {
            UnregisterClass(RegisteredName(), nullptr);
            RegisteredName().Empty();
        }
    }
    // A walk that is still running holds these same records in its copy and skips them once they
    // are marked.
    for (auto& h : m_handlers)
        h->removed = true;
}

const char* AniWindow::GetRegisteredClassName()
{
    std::lock_guard lock(RegistrationMutex());
    return RegisteredName();
}

void AniWindow::AddMessageHandler(void* object, MessageHandler function, int adjustment, int key2, int key3,
    FrameSizeHook frameHook)
{
    auto record = std::make_shared<HandlerRecord>();
    *record = { object, function, adjustment, key2, key3, frameHook };
    m_handlers.push_back(record);
}

void AniWindow::RemoveMessageHandler(void* object, MessageHandler function, int adjustment, int key2, int key3)
{
    // A null function matches only records added without one, such as those with just a frame
    // hook, and then the adjustment and keys are ignored.
    auto it = std::find_if(m_handlers.begin(), m_handlers.end(), [&](const auto& h) {
        return h->object == object && h->function == function
            && (!function || (h->adjustment == adjustment && h->key2 == key2 && h->key3 == key3));
    });
    if (it == m_handlers.end())
        return;
    (*it)->removed = true;
    m_handlers.erase(it);
}

LRESULT AniWindow::staticWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A nonzero answer means the background is already erased, so the class's black brush is not
    // painted over the page.
    if (message == WM_ERASEBKGND)
        return 1;
    // Answered before WindowProc, so hit tests take neither lock and do not reach the handlers.
    if (message == WM_NCHITTEST)
        return DefWindowProc(hwnd, message, wParam, lParam);
    auto* self = reinterpret_cast<AniWindow*>(GetWindowLongPtr(hwnd, 0));
    if (!self)
        return DefWindowProc(hwnd, message, wParam, lParam);
    bool handled = false;
    return self->WindowProc(message, wParam, lParam, handled);
}

long AniWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam, bool& handled)
{
    // The page lock first, then the dispatch lock: the order of every tick and of a page's
    // destruction, whose handlers take the page lock again.
    struct PageLock {
        PageLock() { Page::Lock(); }
        ~PageLock() { Page::Unlock(); }
    } pageLock;
    std::lock_guard lock(DispatchLock());
    if (message == WM_LBUTTONDOWN)
        SetFocus(m_hwnd);
    if (message == WM_LBUTTONDBLCLK) {
        doubleClickSeen = true;
        return 0;
    }
    if (message == WM_LBUTTONUP && doubleClickSeen) {
        doubleClickSeen = false;
        return 0;
    }
    // A snapshot, so handlers may change the list; removed records are skipped.
    std::vector<std::shared_ptr<HandlerRecord>> handlers = m_handlers;
    for (const auto& h : handlers) {
        if (h->removed || !h->function)
            continue;
        // The result counts only if the handler sets handled; otherwise it is dropped and the next
        // handler is asked.
        long result = h->function(static_cast<char*>(h->object) + h->adjustment, message, wParam, lParam, handled);
        if (handled)
            return result;
    }
    // An unclaimed close request ends here, because DefWindowProc would destroy the window.
    if (message == WM_CLOSE)
        return 0;
    return static_cast<long>(DefWindowProc(m_hwnd, message, wParam, lParam));
}

void AniWindow::SetSize(int width, int height)
{
    // Both values are taken or neither: with a minimum of 320 x 240, a request for 400 x 200
    // changes nothing.
    if (width >= m_minWidth && height >= m_minHeight) {
        m_wantedWidth = width;
        m_wantedHeight = height;
    }
}

void AniWindow::SetMinSize(int width, int height)
{
    m_minWidth = width;
    m_minHeight = height;
    HWND parent = GetParent(m_hwnd);
    RECT frame{};
    if (!parent || !GetWindowRect(parent, &frame))
        return;
    int frameWidth = frame.right - frame.left, frameHeight = frame.bottom - frame.top;
    // The wanted size starts at -1, so this also applies when no size was ever set. The frame is
    // read again afterwards because FrameSizeChanged may have enlarged it.
    if (m_wantedWidth < width || m_wantedHeight < height) {
        FrameSizeChanged(frameWidth, frameHeight);
        GetWindowRect(parent, &frame);
        frameWidth = frame.right - frame.left;
        frameHeight = frame.bottom - frame.top;
    }
    int availableWidth = GetSystemMetrics(SM_CXSCREEN), availableHeight = GetSystemMetrics(SM_CYSCREEN);
    // Moves the frame so that the minimum fits on the screen. With a screen 1024 wide, a frame at
    // left 600 and a minimum of 640, x becomes 1024 - 640 = 384; a minimum wider than the screen
    // gives 0.
    if (availableWidth < width + frame.left || availableHeight < height + frame.top) {
        int x = frame.left + width <= availableWidth ? frame.left : std::max(availableWidth - width, 0);
        int y = frame.top + height <= availableHeight ? frame.top : std::max(availableHeight - height, 0);
        MoveWindow(parent, x, y, std::max(frameWidth, width), std::max(frameHeight, height), TRUE);
    }
}

void AniWindow::FrameSizeChanged(int width, int height)
{
    if (width < m_minWidth || height < m_minHeight) {
        HWND parent = GetParent(m_hwnd);
        RECT frame{};
        if (parent && GetWindowRect(parent, &frame)) {
            // Only the shortfall is added to the frame's outer size: a width of 500 against a
            // minimum of 640 widens the frame by 140.
            int growX = std::max(m_minWidth - width, 0), growY = std::max(m_minHeight - height, 0);
            MoveWindow(parent, frame.left, frame.top, frame.right - frame.left + growX,
                frame.bottom - frame.top + growY, TRUE);
        }
        width = std::max(width, m_minWidth);
        height = std::max(height, m_minHeight);
    }
    // Copied so that hooks may change the list. They receive the size already raised to the
    // minimum, and the object without the adjustment.
    std::vector<std::shared_ptr<HandlerRecord>> handlers = m_handlers;
    for (const auto& h : handlers)
        if (!h->removed && h->frameHook)
            h->frameHook(h->object, width, height);
}

// Holds back message dispatch on other threads until the same thread calls staticUnlock. Code that
// also needs the page lock must take that one first, as WindowProc does.
void AniWindow::staticLock()
{
    DispatchLock().lock();
}

void AniWindow::staticUnlock()
{
    DispatchLock().unlock();
}
