// The message map of a DWndClient: member-function handlers per message, called in the order they
// were set until one of them claims the message. Handlers without a handled flag never claim.
#pragma once

#include "core/DWndClient.h"
#include "win32/WinTypes.h"

#include <memory>
#include <type_traits>
#include <vector>

class AniWindow;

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
    // Handlers of a class derived from DWndClient: called on GetThis taken as that class.
    template <class Client, class Function> void SetOnMessage(UINT message, Function Client::*handler)
    {
        static_assert(std::is_base_of_v<DWndClient, Client>);
        Add(std::make_unique<HandlerEntry<Client, Function Client::*>>(message, handler));
    }

    void FrameSizeChanged(int width, int height);
    // Hook form: takes the handler out of the animation window's list, and puts it back at the
    // end of the list. Each does nothing when it is already done.
    void Unhook();
    void Rehook();
    // Hook form, unhooked: the window's end (WM_DESTROY) alone still reaches the handlers, until
    // Rehook or the object's end.
    void WatchEnd();
    long OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled);
    HWND GetHwnd() const { return m_hwnd; }

    // A handler behind the one operation every kind shares.
    class Entry {
    public:
        explicit Entry(UINT message) : message(message) { }
        virtual ~Entry() = default;
        virtual long Invoke(DWndClient* client, WPARAM wParam, LPARAM lParam, bool* handled) = 0;
        const UINT message;
    };

    // One entry kind per handler signature: the call on the client's GetThis with what the
    // signature takes, answering the handler's result or 0.
    template <class Client, class Handler> class HandlerEntry : public Entry {
    public:
        HandlerEntry(UINT message, Handler handler) : Entry(message), handler_(handler) { }
        long Invoke(DWndClient* client, WPARAM wParam, LPARAM lParam, bool* handled) override
        {
            Client* self = static_cast<Client*>(client->GetThis());
            if constexpr (std::is_invocable_v<Handler, Client*, WPARAM, LPARAM, bool&>)
                return Result([&] { return (self->*handler_)(wParam, lParam, *handled); });
            else if constexpr (std::is_invocable_v<Handler, Client*, bool&>)
                return Result([&] { return (self->*handler_)(*handled); });
            else if constexpr (std::is_invocable_v<Handler, Client*, WPARAM, LPARAM>)
                return Result([&] { return (self->*handler_)(wParam, lParam); });
            else
                return Result([&] { return (self->*handler_)(); });
        }

    private:
        template <class Call> static long Result(Call call)
        {
            if constexpr (std::is_void_v<decltype(call())>) {
                call();
                return 0;
            } else {
                return call();
            }
        }
        Handler handler_;
    };

private:
    static LRESULT staticWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static long HookProc(void* object, UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    static long EndProc(void* object, UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    void Add(std::unique_ptr<Entry> entry);

    HWND m_hwnd = nullptr;
    DWndClient* m_client;
    std::vector<std::unique_ptr<Entry>> m_handlers;
    bool m_ownWindow = false;
    AniWindow* m_aniWindow = nullptr;
    bool m_hooked = false;
    bool m_watchingEnd = false;
    // Cleared when the object goes, so a dispatch in progress stops at once.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
