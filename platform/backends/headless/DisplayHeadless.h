// The headless display: surfaces are frames in memory, every presented rectangle is recorded, and
// input is whatever SDL events a test injects. Nothing is shown, nothing blocks beyond a wait.
#pragma once

#include "backends/DisplayBackend.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

namespace vivlet {

class DisplayHeadless : public DisplayBackend {
public:
    struct Surface {
        RECT rect {};
        std::string title;
        bool topmost = false;
        std::vector<uint32_t> frame;
        int width = 0;
        int height = 0;
        std::vector<RECT> presented;
    };

    DisplayHeadless();
    ~DisplayHeadless() override;
    const char* Name() const override { return "headless"; }
    SIZE ScreenSize() override { return { 1920, 1080 }; }

    uint32_t OpenSurface(const char* title, const RECT& rect, bool topmost) override;
    void CloseSurface(uint32_t id) override;
    void PlaceSurface(uint32_t id, const RECT& rect) override;
    void SetSurfaceTitle(uint32_t id, const char* title) override;
    void RaiseSurface(uint32_t id) override;
    void Present(uint32_t id, const uint32_t* frame, int width, int height, const RECT& changed) override;
    bool ReadFrame(uint32_t id, std::vector<uint32_t>& pixels, int& width, int& height) override;

    bool PollEvent(SDL_Event& event) override;
    POINT DropPoint() override;
    void WaitEvent(int timeoutMs) override;
    void Wake() override;
    int EventFd() override;

    POINT MousePosition() override;
    void SetMousePosition(POINT screen) override;
    void SetCursor(PointerShape shape) override;
    // Nothing is shown: the caller answers by itself.
    int ShowMessageBox(uint32_t, const char*, const char*, MessageIcon, const std::vector<MessageBoxButton>&, int,
        int) override
    {
        return 0;
    }
    bool SetClipboardText(const std::string& utf8) override;
    bool GetClipboardText(std::string& utf8) override;

    // For tests: queue an input event as SDL would deliver it (mouse coordinates relative to the
    // surface); a motion event also moves the pointer, a drop's text is copied and a drop takes
    // the pointer's place at that moment, as a real drop does when SDL posts it.
    void Inject(const SDL_Event& event);
    // For tests: a copy of a surface's state; false when it does not exist.
    bool SurfaceState(uint32_t id, Surface& out);
    std::vector<RECT> TakePresented(uint32_t id);
    // How many presented rectangles a surface records before it widens the last one instead.
    static constexpr size_t kPresentedCap = 1024;
    PointerShape Cursor();

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool wakePending_ = false;
    // The events with copies of their drop texts and their drop points.
    struct Pending {
        SDL_Event event;
        std::string dropText;
        POINT dropPoint;
    };
    std::deque<Pending> events_;
    // The text and point of the drop taken last.
    std::string dropText_;
    POINT dropPoint_ {};
    std::map<uint32_t, Surface> surfaces_;
    uint32_t nextId_ = 1;
    POINT mouse_ {};
    PointerShape cursor_ = PointerShape::Arrow;
    std::string clipboard_;
    int eventFd_ = -1;
};

// The headless backend when it is the process's display, else null.
DisplayHeadless* HeadlessDisplay();

} // namespace vivlet

// For the shared test main, before each test: the input of the process's headless display is as
// a process starts with it, the pointer at the screen's corner and no key or button held, so that
// no test meets the pointer where an earlier test left it (over the new test's window) nor a key
// or button an earlier test pressed and never let go. A process that made no display, or a real
// one, is left alone.
extern "C" void VivletRestartHeadlessInput();
