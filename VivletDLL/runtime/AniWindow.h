// The animation window's list of message handlers: every message walks the list in order until
// a handler claims it. Handlers are objects with a function and the parts of a member-function
// pointer (this-adjustment and two keys), so one object may register several functions.
#pragma once

#include "win32/WinTypes.h"

#include <memory>
#include <vector>

class AniWindow {
public:
    // Called with the object plus the adjustment.
    typedef long (*MessageHandler)(void* object, UINT message, WPARAM wParam, LPARAM lParam, bool& handled);

    virtual ~AniWindow();

    void AddMessageHandler(void* object, MessageHandler function, int adjustment, int key2, int key3);
    // Removes the first record of the object and function (and, for a function, the same
    // adjustment and keys). A record removed while a message walks the list is not called again.
    void RemoveMessageHandler(void* object, MessageHandler function, int adjustment, int key2, int key3);
    // The instance dispatcher, under the dispatch lock.
    long WindowProc(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    HWND GetHwnd() const { return m_hwnd; }

    static void staticLock();
    static void staticUnlock();

protected:
    AniWindow() = default;
    HWND m_hwnd = nullptr;

private:
    struct HandlerRecord {
        void* object;
        MessageHandler function;
        int adjustment;
        int key2;
        int key3;
        bool removed = false;
    };
    std::vector<std::shared_ptr<HandlerRecord>> m_handlers;
};
