#include "core/DisplaySize.h"

#include "win32/Input.h"
#include "win32/Window.h"

namespace {

// The client rectangle of the window's parent; false when it has none.
bool ParentClient(HWND hwnd, RECT& client)
{
    HWND parent = hwnd ? GetParent(hwnd) : nullptr;
    return parent && GetClientRect(parent, &client);
}

} // namespace

int GetDisplaySizeX(HWND hwnd)
{
    RECT client;
    return ParentClient(hwnd, client) ? client.right - client.left : GetSystemMetrics(SM_CXSCREEN);
}

int GetDisplaySizeY(HWND hwnd)
{
    RECT client;
    return ParentClient(hwnd, client) ? client.bottom - client.top : GetSystemMetrics(SM_CYSCREEN);
}
