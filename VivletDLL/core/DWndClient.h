// Base of engine objects that receive window messages without being windows: the client owns a
// DummyWindow, a hidden window of its own or a hook into an animation window's handler list,
// whose message map calls member functions of the client class.
#pragma once

#include "win32/WinTypes.h"

class AniWindow;
class DummyWindow;

class DWndClient {
public:
    // Own-window form: a hidden window of the client's own.
    DWndClient();
    // Hook form: the messages of the animation window (none with null).
    explicit DWndClient(AniWindow* window);

    // The object the message handlers, member functions of the client class, are called on.
    virtual DWndClient* GetThis() = 0;
    virtual void FrameSizeChanged(int width, int height);
    virtual ~DWndClient();
    // The own hidden window was destroyed from outside while the client still had it; each
    // client class says what that means for it (a page ends its project). The default does
    // nothing.
    virtual void WindowDestroyed();

    HWND GetHwnd() const { return m_hwnd; }
    DummyWindow* GetDummyWindow() const { return m_window; }

protected:
    HWND m_hwnd = nullptr;
    DummyWindow* m_window = nullptr;
};
