// The message map of a DWndClient: member-function handlers per message, called in the order they
// were set until one of them claims the message. Handlers without a handled flag never claim.
#pragma once

#include "win32/WinTypes.h"

#include <memory>
#include <vector>

class AniWindow;
class DWndClient;

class DummyWindow {
public:
    typedef long (DWndClient::*LongHandler)(WPARAM, LPARAM);
    typedef long (DWndClient::*LongHandlerNoArgs)();
    typedef void (DWndClient::*VoidHandler)(WPARAM, LPARAM);
    typedef void (DWndClient::*VoidHandlerNoArgs)();
    typedef long (DWndClient::*LongHandlerFlag)(WPARAM, LPARAM, bool& handled);
    typedef long (DWndClient::*LongHandlerFlagOnly)(bool& handled);
    typedef void (DWndClient::*VoidHandlerFlag)(WPARAM, LPARAM, bool& handled);
    typedef void (DWndClient::*VoidHandlerFlagOnly)(bool& handled);

    // Own-window form: a hidden top-level window of class "ZelkoMessageWatcher".
    explicit DummyWindow(DWndClient* client);
    // Hook form: a handler in the animation window's list; with null, no window at all.
    DummyWindow(DWndClient* client, AniWindow* window);
    ~DummyWindow();
    DummyWindow(const DummyWindow&) = delete;
    DummyWindow& operator=(const DummyWindow&) = delete;

    void SetOnMessage(UINT message, LongHandler handler);
    void SetOnMessage(UINT message, LongHandlerNoArgs handler);
    void SetOnMessage(UINT message, VoidHandler handler);
    void SetOnMessage(UINT message, VoidHandlerNoArgs handler);
    void SetOnMessage(UINT message, LongHandlerFlag handler);
    void SetOnMessage(UINT message, LongHandlerFlagOnly handler);
    void SetOnMessage(UINT message, VoidHandlerFlag handler);
    void SetOnMessage(UINT message, VoidHandlerFlagOnly handler);
    // Handlers of a class derived from DWndClient, taken as handlers of the client.
    template <class Client, class Function> void SetOnMessage(UINT message, Function Client::*handler)
    {
        SetOnMessage(message, static_cast<Function DWndClient::*>(handler));
    }

    void FrameSizeChanged(int width, int height);
    long OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled);
    HWND GetHwnd() const { return m_hwnd; }

    class Entry;

private:
    static LRESULT staticWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static long HookProc(void* object, UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    void Add(std::unique_ptr<Entry> entry);

    HWND m_hwnd = nullptr;
    DWndClient* m_client;
    std::vector<std::unique_ptr<Entry>> m_handlers;
    bool m_ownWindow = false;
    AniWindow* m_aniWindow = nullptr;
    // Cleared when the object goes, so a dispatch in progress stops at once.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
