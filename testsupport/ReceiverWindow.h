// A top-level window on a thread of its own that answers one message through a function given
// by the test (on the window's thread), as the window of another program would.
#pragma once

#include "win32/Windows.h"

#include <atomic>
#include <functional>
#include <string>
#include <thread>

class ReceiverWindow {
public:
    using Answer = std::function<LRESULT(WPARAM, LPARAM)>;

    // Returns only once the window exists and its thread id is stored, so a test can send to it at
    // once.
    ReceiverWindow(UINT message, Answer answer) : message_(message), answer_(std::move(answer))
    {
        // Started in the body, not in the initialiser list: thread_ is declared before the members
        // the lambda uses, which must be initialised first.
        thread_ = std::thread([this] {
            // A number in the class name keeps several receivers in one process from registering
            // the same class.
            static std::atomic<int> classes { 0 };
            std::string cls = "ReceiverWindow" + std::to_string(classes++);
            WNDCLASS wc {};
            wc.lpfnWndProc = Proc;
            wc.lpszClassName = cls.c_str();
            RegisterClass(&wc);
            HWND hwnd = CreateWindowEx(0, cls.c_str(), "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
            // Messages that arrive during creation find no pointer yet, and Proc passes them to
            // DefWindowProc.
            SetWindowLongPtr(hwnd, GWL_USERDATA, reinterpret_cast<LONG_PTR>(this));
            threadId_ = GetCurrentThreadId();
            // Set last, since the destructor needs threadId_ to end the loop.
            ready_ = true;
            MSG msg;
            while (GetMessage(&msg, nullptr, 0, 0) > 0)
                DispatchMessage(&msg);
            // Only the thread that made a window may destroy it.
            DestroyWindow(hwnd);
        });
        while (!ready_)
            std::this_thread::yield();
    }
    ~ReceiverWindow()
    {
        PostThreadMessage(threadId_, WM_QUIT, 0, 0);
        // Proc uses this object until the thread has ended.
        thread_.join();
    }
    ReceiverWindow(const ReceiverWindow&) = delete;
    ReceiverWindow& operator=(const ReceiverWindow&) = delete;

    int Calls() const { return calls_; }
    DWORD ThreadOfCall() const { return callThread_; }
    DWORD ThreadId() const { return threadId_; }

private:
    static LRESULT Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* self = reinterpret_cast<ReceiverWindow*>(GetWindowLongPtr(hwnd, GWL_USERDATA));
        if (!self || message != self->message_)
            return DefWindowProc(hwnd, message, wParam, lParam);
        // Counted before the answer runs, so the answer already sees its own call in Calls().
        self->calls_++;
        self->callThread_ = GetCurrentThreadId();
        return self->answer_(wParam, lParam);
    }

    std::thread thread_;
    std::atomic<bool> ready_ { false };
    UINT message_;
    Answer answer_;
    std::atomic<DWORD> threadId_ { 0 };
    std::atomic<int> calls_ { 0 };
    std::atomic<DWORD> callThread_ { 0 };
};
