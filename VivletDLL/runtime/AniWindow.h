// The window in which the engine shows a page. It has no behaviour of its own: its procedure
// hands every message to a list of handlers (object, function and the parts of a member-function
// pointer, so one object may register several functions) until one claims it. It also keeps a
// wanted client size and a minimum size, and enlarges its parent frame when the frame is made
// smaller than the minimum.
#pragma once

#include "win32/WinTypes.h"

#include <memory>
#include <vector>

class AniWindow {
public:
    // Called with the object plus the adjustment.
    typedef long (*MessageHandler)(void* object, UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    // The frame-size hook of a handler object.
    typedef void (*FrameSizeHook)(void* object, int width, int height);

    static constexpr const char* kDefaultClassName = "ZelkoAnimationWindowNeu";
    static constexpr int kExtraBytes = 40;

    // Without a rectangle 640 x 480, centred in the parent's client area (or the screen); with
    // one, its left and top place the window and its right and bottom are width and height.
    // The first window registers the class under className or the default name, and every
    // later window uses that registered name.
    AniWindow(HWND parent, DWORD style, RECT* rect, const char* className, DWORD exStyle, bool show);
    virtual ~AniWindow();
    AniWindow(const AniWindow&) = delete;
    AniWindow& operator=(const AniWindow&) = delete;

    void AddMessageHandler(void* object, MessageHandler function, int adjustment, int key2, int key3,
        FrameSizeHook frameHook = nullptr);
    // Removes the first record of the object and function (and, for a function, the same
    // adjustment and keys). A record removed while a message walks the list is not called again.
    void RemoveMessageHandler(void* object, MessageHandler function, int adjustment, int key2, int key3);
    static LRESULT staticWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    // The instance dispatcher, under the dispatch lock.
    long WindowProc(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    HWND GetHwnd() const { return m_hwnd; }

    // Recorded only when both values are at least the minimum.
    void SetSize(int width, int height);
    void SetMinSize(int width, int height);
    // The host calls it when the frame around the window changes size.
    void FrameSizeChanged(int width, int height);
    int GetWantedWidth() const { return m_wantedWidth; }
    int GetWantedHeight() const { return m_wantedHeight; }
    bool HasDefaultSize() const { return m_defaultSize != 0; }

    static void staticLock();
    static void staticUnlock();
    // The name the class is registered under; empty while no window exists.
    static const char* GetRegisteredClassName();

protected:
    // For windows that make their own window and hand messages to WindowProc.
    AniWindow() = default;
    HWND m_hwnd = nullptr;

private:
    struct HandlerRecord {
        void* object;
        MessageHandler function;
        int adjustment;
        int key2;
        int key3;
        FrameSizeHook frameHook;
        bool removed = false;
    };

    bool m_show = false;
    std::vector<std::shared_ptr<HandlerRecord>> m_handlers;
    int m_defaultSize = 0;
    int m_wantedWidth = -1;
    int m_wantedHeight = -1;
    int m_minWidth = -1;
    int m_minHeight = -1;
    bool m_registered = false;
};
