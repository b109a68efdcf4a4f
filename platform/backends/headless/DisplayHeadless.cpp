/*
 * Keeps a display in memory behind one mutex: surfaces by id, a queue of input events, the
 * pointer, the cursor shape and the clipboard text. Present copies changed pixels into a surface's
 * frame and records the rectangle, for callers to read back later. Inject queues events at one end
 * and PollEvent takes them from the other. A waiting thread can sleep in WaitEvent on the
 * condition variable or watch the eventfd, so Inject and Wake signal both, after changing the
 * shared state under the lock.
 */
#include "backends/headless/DisplayHeadless.h"

#include "win32/InputState.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

namespace vivlet {

namespace {

void Signal(int fd)
{
    uint64_t one = 1;
    if (fd >= 0 && write(fd, &one, sizeof one) < 0) {
        // The counter is full, so the descriptor is readable already.
    }
}

void Drain(int fd)
{
    uint64_t count;
    // One read returns the whole counter and resets it to zero, so a single Drain undoes however
    // many Signal calls came before.
    if (fd >= 0 && read(fd, &count, sizeof count) < 0) {
        // Nothing was signalled.
    }
}

} // namespace

// If eventfd fails, the descriptor is -1, which Signal, Drain and the destructor skip; WaitEvent
// still works through the condition variable.
DisplayHeadless::DisplayHeadless() : eventFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) { }

DisplayHeadless::~DisplayHeadless()
{
    if (eventFd_ >= 0)
        close(eventFd_);
}

int DisplayHeadless::EventFd()
{
    return eventFd_;
}

uint32_t DisplayHeadless::OpenSurface(const char* title, const RECT& rect, bool topmost)
{
    std::lock_guard lock(mutex_);
    uint32_t id = nextId_++;
    Surface& s = surfaces_[id];
    s.rect = rect;
    // A std::string must not be built from a null pointer, so a null title becomes an empty one.
    s.title = title ? title : "";
    s.topmost = topmost;
    return id;
}

void DisplayHeadless::CloseSurface(uint32_t id)
{
    std::lock_guard lock(mutex_);
    surfaces_.erase(id);
}

void DisplayHeadless::PlaceSurface(uint32_t id, const RECT& rect)
{
    std::lock_guard lock(mutex_);
    if (auto it = surfaces_.find(id); it != surfaces_.end())
        it->second.rect = rect;
}

void DisplayHeadless::SetSurfaceTitle(uint32_t id, const char* title)
{
    std::lock_guard lock(mutex_);
    if (auto it = surfaces_.find(id); it != surfaces_.end())
        it->second.title = title ? title : "";
}

void DisplayHeadless::RaiseSurface(uint32_t) { }

void DisplayHeadless::Present(uint32_t id, const uint32_t* frame, int width, int height, const RECT& changed)
{
    std::lock_guard lock(mutex_);
    auto it = surfaces_.find(id);
    if (it == surfaces_.end() || width <= 0 || height <= 0)
        return;
    Surface& s = it->second;
    // A new size clears the whole frame, even if the changed rectangle turns out empty. Pixels
    // outside that rectangle stay 0 until a later call covers them.
    if (s.width != width || s.height != height) {
        s.width = width;
        s.height = height;
        s.frame.assign(static_cast<size_t>(width) * height, 0);
    }
    // Right and bottom are exclusive. On a 640 by 480 frame, { -5, 10, 700, 500 } is clipped to {
    // 0, 10, 640, 480 }.
    RECT r { std::max<LONG>(changed.left, 0), std::max<LONG>(changed.top, 0), std::min<LONG>(changed.right, width),
        std::min<LONG>(changed.bottom, height) };
    if (r.left >= r.right || r.top >= r.bottom)
        return;
    for (LONG y = r.top; y < r.bottom; ++y) {
        const uint32_t* src = frame + static_cast<size_t>(y) * width;
        std::copy(src + r.left, src + r.right, s.frame.begin() + static_cast<ptrdiff_t>(y) * width + r.left);
    }
    // Nobody may ever take the record (a long unattended run): past the cap, further rectangles
    // widen the last one, so the record stays bounded and still covers every presented pixel.
    if (s.presented.size() < kPresentedCap) {
        s.presented.push_back(r);
        return;
    }
    // The cap is above zero, so a last element exists here. Widening { 0, 0, 10, 10 } by { 50, 20,
    // 60, 30 } gives { 0, 0, 60, 30 }, which also covers pixels that neither presented.
    RECT& last = s.presented.back();
    last = { std::min(last.left, r.left), std::min(last.top, r.top), std::max(last.right, r.right),
        std::max(last.bottom, r.bottom) };
}

bool DisplayHeadless::ReadFrame(uint32_t id, std::vector<uint32_t>& pixels, int& width, int& height)
{
    std::lock_guard lock(mutex_);
    auto it = surfaces_.find(id);
    if (it == surfaces_.end())
        return false;
    // A surface that was never presented still succeeds, with no pixels and a size of 0 by 0.
    pixels = it->second.frame;
    width = it->second.width;
    height = it->second.height;
    return true;
}

bool DisplayHeadless::PollEvent(SDL_Event& event)
{
    std::lock_guard lock(mutex_);
    // The descriptor is drained only once the queue is empty, so it stays readable while events
    // remain. A caller watching it should poll until this returns false.
    if (events_.empty()) {
        Drain(eventFd_);
        return false;
    }
    Pending& next = events_.front();
    event = next.event;
    // Any event taken replaces the kept text and point, so a drop's file pointer and DropPoint
    // hold only until the next event is taken.
    dropText_ = std::move(next.dropText);
    dropPoint_ = next.dropPoint;
    events_.pop_front();
    // The queued pointer is still the injector's and may be stale, so it is aimed at the kept
    // copy. That memory belongs to this object and the caller must not free it. A null file stays
    // null.
    if (IsDrop(event.type))
        event.drop.file = event.drop.file ? dropText_.data() : nullptr;
    return true;
}

POINT DisplayHeadless::DropPoint()
{
    std::lock_guard lock(mutex_);
    return dropPoint_;
}

void DisplayHeadless::WaitEvent(int timeoutMs)
{
    std::unique_lock lock(mutex_);
    // Checking state rather than the notification alone handles spurious wakeups and a Wake or
    // Inject that came before the wait began.
    auto ready = [this] { return wakePending_ || !events_.empty(); };
    if (timeoutMs < 0)
        wake_.wait(lock, ready);
    else
        wake_.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
    // Several Wake calls before this point count as one.
    wakePending_ = false;
}

void DisplayHeadless::Wake()
{
    {
        // Setting the flag under the lock keeps it from slipping in between a waiter's check and
        // its sleep, where the notification would be lost.
        std::lock_guard lock(mutex_);
        wakePending_ = true;
    }
    wake_.notify_all();
    Signal(eventFd_);
}

POINT DisplayHeadless::MousePosition()
{
    std::lock_guard lock(mutex_);
    return mouse_;
}

void DisplayHeadless::SetMousePosition(POINT screen)
{
    std::lock_guard lock(mutex_);
    mouse_ = screen;
}

void DisplayHeadless::SetCursor(PointerShape shape)
{
    std::lock_guard lock(mutex_);
    cursor_ = shape;
}

PointerShape DisplayHeadless::Cursor()
{
    std::lock_guard lock(mutex_);
    return cursor_;
}

bool DisplayHeadless::SetClipboardText(const std::string& utf8)
{
    std::lock_guard lock(mutex_);
    clipboard_ = utf8;
    return true;
}

bool DisplayHeadless::GetClipboardText(std::string& utf8)
{
    std::lock_guard lock(mutex_);
    utf8 = clipboard_;
    return true;
}

void DisplayHeadless::Inject(const SDL_Event& event)
{
    {
        std::lock_guard lock(mutex_);
        // The pointer follows mouse events, as it does on a screen.
        bool motion = event.type == SDL_MOUSEMOTION;
        bool button = event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP;
        if (motion || button) {
            uint32_t id = motion ? event.motion.windowID : event.button.windowID;
            int x = motion ? event.motion.x : event.button.x;
            int y = motion ? event.motion.y : event.button.y;
            // Event coordinates are relative to the surface: x 5 on a surface whose left is 100
            // puts the pointer at 105. An unknown id leaves the pointer where it was.
            if (auto it = surfaces_.find(id); it != surfaces_.end())
                mouse_ = { it->second.rect.left + x, it->second.rect.top + y };
        }
        Pending pending { event, {}, {} };
        if (IsDrop(event.type)) {
            if (event.drop.file)
                pending.dropText = event.drop.file;
            // This reverses the conversion above: a pointer at 150 over a surface at 100 gives 50.
            // For an unknown window the point stays at zero.
            if (auto it = surfaces_.find(event.drop.windowID); it != surfaces_.end())
                pending.dropPoint = { mouse_.x - it->second.rect.left, mouse_.y - it->second.rect.top };
        }
        events_.push_back(std::move(pending));
    }
    wake_.notify_all();
    Signal(eventFd_);
}

bool DisplayHeadless::SurfaceState(uint32_t id, Surface& out)
{
    std::lock_guard lock(mutex_);
    auto it = surfaces_.find(id);
    if (it == surfaces_.end())
        return false;
    out = it->second;
    return true;
}

std::vector<RECT> DisplayHeadless::TakePresented(uint32_t id)
{
    std::lock_guard lock(mutex_);
    std::vector<RECT> out;
    // Swapping empties the surface's record, so the next call returns only later rectangles and
    // the count towards the cap starts again.
    if (auto it = surfaces_.find(id); it != surfaces_.end())
        out.swap(it->second.presented);
    return out;
}

DisplayHeadless* HeadlessDisplay()
{
    return dynamic_cast<DisplayHeadless*>(&Display());
}

} // namespace vivlet

extern "C" void VivletRestartHeadlessInput()
{
    // The cast yields null for a null pointer as well as for another kind of display, and then
    // nothing is reset.
    if (auto* headless = dynamic_cast<vivlet::DisplayHeadless*>(vivlet::MadeDisplay())) {
        headless->SetMousePosition({});
        vivlet::ReleaseAllKeys();
    }
}
