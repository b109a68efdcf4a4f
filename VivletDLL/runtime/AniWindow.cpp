#include "runtime/AniWindow.h"

#include "win32/Windows.h"

#include <algorithm>
#include <mutex>

namespace {

std::recursive_mutex& DispatchLock()
{
    static auto* lock = new std::recursive_mutex;
    return *lock;
}

bool doubleClickSeen = false;

} // namespace

AniWindow::~AniWindow()
{
    for (auto& h : m_handlers)
        h->removed = true;
}

void AniWindow::AddMessageHandler(void* object, MessageHandler function, int adjustment, int key2, int key3)
{
    auto record = std::make_shared<HandlerRecord>();
    *record = { object, function, adjustment, key2, key3 };
    m_handlers.push_back(record);
}

void AniWindow::RemoveMessageHandler(void* object, MessageHandler function, int adjustment, int key2, int key3)
{
    auto it = std::find_if(m_handlers.begin(), m_handlers.end(), [&](const auto& h) {
        return h->object == object && h->function == function
            && (!function || (h->adjustment == adjustment && h->key2 == key2 && h->key3 == key3));
    });
    if (it == m_handlers.end())
        return;
    (*it)->removed = true;
    m_handlers.erase(it);
}

long AniWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam, bool& handled)
{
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
        long result = h->function(static_cast<char*>(h->object) + h->adjustment, message, wParam, lParam, handled);
        if (handled)
            return result;
    }
    if (message == WM_CLOSE)
        return 0;
    return static_cast<long>(DefWindowProc(m_hwnd, message, wParam, lParam));
}

void AniWindow::staticLock()
{
    DispatchLock().lock();
}

void AniWindow::staticUnlock()
{
    DispatchLock().unlock();
}
