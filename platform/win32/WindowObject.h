// Internal: the window table. Windows are kept by handle under one process-wide lock; window
// procedures are always called with that lock released.
#pragma once

#include <functional>

#include "win32/Window.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vivlet {

class ThreadQueue;

struct WindowClass {
    std::string name;
    UINT style = 0;
    WNDPROC proc = nullptr;
    int wndExtra = 0;
    HINSTANCE instance = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    ATOM atom = 0;
    int windows = 0;
};

struct WindowObject {
    HWND hwnd = nullptr;
    std::shared_ptr<WindowClass> cls;
    WNDPROC proc = nullptr;
    std::string title;
    DWORD style = 0;
    DWORD exStyle = 0;
    HWND parent = nullptr; // child windows only
    HWND owner = nullptr;  // top-level windows only
    bool messageOnly = false;
    RECT rect {};          // in the parent's client coordinates, or on the screen
    RECT restoreRect {};
    std::vector<LONG_PTR> extra;
    LONG_PTR userData = 0;
    LONG_PTR id = 0;
    HINSTANCE instance = nullptr;
    std::shared_ptr<ThreadQueue> queue;
    std::vector<HWND> children; // topmost first
    bool destroying = false;
    RECT invalid {};
    bool erase = false;
    bool maximized = false;
    bool minimized = false;
    // Top-level visible windows: the backend surface and the composed client area.
    uint32_t surface = 0;
    std::vector<uint32_t> frame;
    int frameWidth = 0;
    int frameHeight = 0;
    RECT dirty {};

    int Width() const { return rect.right - rect.left; }
    int Height() const { return rect.bottom - rect.top; }
    bool IsChild() const { return (style & WS_CHILD) && parent; }
};

std::recursive_mutex& WindowLock();
void AddWindowObject(const std::shared_ptr<WindowObject>& w);
void RemoveWindowObject(HWND hwnd);
// Moves a window to the top of its siblings (below topmost ones) or to the bottom.
void RaiseInZOrder(HWND hwnd, bool bottom);
void OpenSurface(WindowObject& w);
void CloseSurface(WindowObject& w);
// Follows a top-level window's new size with its frame.
void ResizeFrame(WindowObject& w);
std::shared_ptr<WindowObject> FindWindowObject(HWND hwnd);
// FindWindowObject that sets ERROR_INVALID_WINDOW_HANDLE when there is none.
std::shared_ptr<WindowObject> LookupWindow(HWND hwnd);
// A window and all its descendants, parents before children.
void CollectTree(HWND hwnd, std::vector<HWND>& out);
void InvalidateTree(HWND hwnd);
// Marks an area of a window's client area for repaint, with the parts of its visible children
// (and theirs) that lie in it: what a child that went or moved left uncovered.
void InvalidateArea(HWND hwnd, const RECT& area);
bool IsWithin(HWND hwnd, HWND ancestor);
// Screen position of a window's client origin.
POINT ClientOrigin(HWND hwnd);
// Shows or hides a window's surface with its visibility.
void SetVisible(const std::shared_ptr<WindowObject>& w, bool visible);
// Every window, for walks that need them all (paint, thread exit).
std::vector<std::shared_ptr<WindowObject>> AllWindows();
// Visible top-level windows with a surface, topmost first.
std::vector<HWND> TopLevelOrder();
HWND WindowFromSurface(uint32_t surface);
// Called for every window as it is destroyed, after its last message; for the layer's own
// tables that remember windows.
void AddWindowGoneHook(void (*hook)(HWND hwnd));
// The top-level window a window belongs to and the window's client origin inside it.
HWND TopLevelOf(HWND hwnd, POINT* originInTop = nullptr);
bool IsVisibleOnScreen(HWND hwnd);
// The deepest visible child under a point given in the window's client coordinates.
HWND ChildFromClientPoint(HWND hwnd, POINT client);
// Copies the changed part of a top-level window's frame to its surface; from other threads the
// change waits for the display thread.
void MarkFrameDirty(HWND top, const RECT& rect);
void PresentPendingFrames();
bool IsDisplayThread();
bool IsDisplayThreadId(DWORD threadId);
// When the display thread ends, a thread that still has surfaces drives the display, or none.
void HandOverDisplay(DWORD endingThread);
// Whether the display thread should wait on the display (it has surfaces to watch).
bool DisplayHasSurfaces();
// Display input of the display thread becomes window messages.
void PumpDisplay();
// Runs `call` on the display thread, as a message sent to it runs, and waits for its answer,
// running what is sent to the calling thread meanwhile; false, with nothing run, on the display
// thread itself or when no thread drives the display.
bool RunOnDisplayThread(const std::function<LRESULT()>& call, LRESULT& result);
// Calls the window's procedure; 0 for a window that no longer exists.
LRESULT CallWindowProcOf(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// A window of the thread that waits for WM_PAINT, within the filter; null when none.
HWND NextWindowToPaint(DWORD threadId, HWND filter);
// The number of a registered window message or clipboard format name (0xC000..0xFFFF).
UINT RegisteredNameNumber(LPCSTR name);
// Windows of a thread that ends go with it.
void ForgetThreadWindows(DWORD threadId);

RECT IntersectRects(const RECT& a, const RECT& b);
RECT UnionRects(const RECT& a, const RECT& b);
bool RectIsEmpty(const RECT& r);

} // namespace vivlet
