// Windows whose procedure records every message it sees, for the window-layer tests.
#pragma once

#include "backends/DisplayBackend.h"
#include "win32/Windows.h"

#include <mutex>
#include <utility>
#include <vector>

struct SeenMessage {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    // The id is taken inside the procedure, so it names the thread that handled the message.
    DWORD thread;
};

class Recorder {
public:
    static Recorder& Get()
    {
        static Recorder recorder;
        return recorder;
    }
    void Add(const SeenMessage& m)
    {
        std::lock_guard lock(mutex_);
        seen_.push_back(m);
    }
    std::vector<SeenMessage> Take()
    {
        std::lock_guard lock(mutex_);
        // The exchange empties the list under the lock, so a later Take returns only what came in
        // since.
        return std::exchange(seen_, {});
    }
    // The messages of one kind, in order.
    std::vector<SeenMessage> Take(UINT message)
    {
        std::vector<SeenMessage> out;
        // The full Take has already emptied the recorder, so messages of other kinds are dropped,
        // not kept for a later call.
        for (const auto& m : Take())
            if (m.message == message)
                out.push_back(m);
        return out;
    }

private:
    std::mutex mutex_;
    std::vector<SeenMessage> seen_;
};

inline LRESULT RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Recording comes before the default handling, so messages that DefWindowProc sends from
    // within follow the one that caused them. Add has released its lock by then, so those nested
    // calls can record too.
    Recorder::Get().Add({ hwnd, message, wParam, lParam, GetCurrentThreadId() });
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// A window of the recording class ("Recording", or "RecordingDbl" with double clicks).
inline HWND MakeWindow(DWORD style, int x, int y, int w, int h, HWND parent = nullptr, bool doubleClicks = false)
{
    const char* name = doubleClicks ? "RecordingDbl" : "Recording";
    WNDCLASS wc {};
    wc.style = doubleClicks ? CS_DBLCLKS : 0;
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = name;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    // From the second call on the name is taken and this fails; the first registration still
    // serves.
    RegisterClass(&wc);
    return CreateWindowEx(0, name, "test", style, x, y, w, h, parent, nullptr, nullptr, nullptr);
}
