// The SDL display: one SDL window with a streaming texture per surface; presenting updates the
// changed rectangle of the texture and shows it.
#include "backends/DisplayBackend.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <atomic>
#include <deque>
#include <map>
#include <mutex>

namespace vivlet {

namespace {

class DisplaySdl : public DisplayBackend {
public:
    DisplaySdl()
    {
        wakeEvent_ = SDL_RegisterEvents(1);
        SDL_SetEventFilter(TakeDrop, this);
    }

    const char* Name() const override { return "sdl"; }

    SIZE ScreenSize() override
    {
        SDL_DisplayMode mode;
        if (SDL_GetDesktopDisplayMode(0, &mode) != 0)
            return { 1024, 768 };
        return { mode.w, mode.h };
    }

    uint32_t OpenSurface(const char* title, const RECT& rect, bool topmost) override
    {
        Uint32 flags = SDL_WINDOW_SHOWN | (topmost ? SDL_WINDOW_ALWAYS_ON_TOP : 0);
        int w = std::max<LONG>(1, rect.right - rect.left);
        int h = std::max<LONG>(1, rect.bottom - rect.top);
        SDL_Window* window = SDL_CreateWindow(title, rect.left, rect.top, w, h, flags);
        if (!window)
            return 0;
        SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer) {
            SDL_DestroyWindow(window);
            return 0;
        }
        uint32_t id = SDL_GetWindowID(window);
        surfaces_[id] = { window, renderer, nullptr, 0, 0 };
        return id;
    }

    void CloseSurface(uint32_t id) override
    {
        auto it = surfaces_.find(id);
        if (it == surfaces_.end())
            return;
        if (it->second.texture)
            SDL_DestroyTexture(it->second.texture);
        SDL_DestroyRenderer(it->second.renderer);
        SDL_DestroyWindow(it->second.window);
        surfaces_.erase(it);
    }

    void PlaceSurface(uint32_t id, const RECT& rect) override
    {
        if (auto* s = Find(id)) {
            SDL_SetWindowPosition(s->window, rect.left, rect.top);
            SDL_SetWindowSize(s->window, std::max<LONG>(1, rect.right - rect.left), std::max<LONG>(1, rect.bottom - rect.top));
        }
    }

    void SetSurfaceTitle(uint32_t id, const char* title) override
    {
        if (auto* s = Find(id))
            SDL_SetWindowTitle(s->window, title);
    }

    void RaiseSurface(uint32_t id) override
    {
        if (auto* s = Find(id))
            SDL_RaiseWindow(s->window);
    }

    void Present(uint32_t id, const uint32_t* frame, int width, int height, const RECT& changed) override
    {
        auto* s = Find(id);
        if (!s || width <= 0 || height <= 0)
            return;
        if (!s->texture || s->width != width || s->height != height) {
            if (s->texture)
                SDL_DestroyTexture(s->texture);
            s->texture = SDL_CreateTexture(s->renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
            s->width = width;
            s->height = height;
            if (!s->texture)
                return;
            SDL_Rect all { 0, 0, width, height };
            SDL_UpdateTexture(s->texture, &all, frame, width * 4);
        } else {
            SDL_Rect r { changed.left, changed.top, changed.right - changed.left, changed.bottom - changed.top };
            SDL_UpdateTexture(s->texture, &r, frame + changed.top * width + changed.left, width * 4);
        }
        SDL_RenderCopy(s->renderer, s->texture, nullptr, nullptr);
        SDL_RenderPresent(s->renderer);
    }

    bool ReadFrame(uint32_t id, std::vector<uint32_t>& pixels, int& width, int& height) override
    {
        auto* s = Find(id);
        if (!s || !s->texture)
            return false;
        SDL_GetRendererOutputSize(s->renderer, &width, &height);
        pixels.assign(static_cast<size_t>(width) * height, 0);
        SDL_RenderCopy(s->renderer, s->texture, nullptr, nullptr);
        return SDL_RenderReadPixels(s->renderer, nullptr, SDL_PIXELFORMAT_RGB888, pixels.data(), width * 4) == 0;
    }

    bool PollEvent(SDL_Event& event) override
    {
        if (dropText_) {
            SDL_free(dropText_);
            dropText_ = nullptr;
        }
        for (;;) {
            if (TakeCollectedDrop(event))
                return true;
            if (held_) {
                event = heldEvent_;
                held_ = false;
            } else if (!SDL_PollEvent(&event)) {
                // The poll may have collected drops as it read the display.
                return TakeCollectedDrop(event);
            }
            if (event.type == wakeEvent_)
                wakePending_ = false;
            else if (!IsDrop(event.type))
                return true;
        }
    }

    POINT DropPoint() override { return dropPoint_; }

    void WaitEvent(int timeoutMs) override
    {
        if (held_ || HasCollectedDrop())
            return;
        if (SDL_WaitEventTimeout(&heldEvent_, timeoutMs < 0 ? -1 : timeoutMs) == 1) {
            held_ = heldEvent_.type != wakeEvent_;
            if (!held_)
                wakePending_ = false;
        }
    }

    // One wake event at a time: a thread that posts faster than the display thread looks would
    // otherwise fill SDL's bounded queue, and input arriving then would be dropped.
    void Wake() override
    {
        if (wakePending_.exchange(true))
            return;
        SDL_Event e {};
        e.type = wakeEvent_;
        if (SDL_PushEvent(&e) != 1)
            wakePending_ = false;
    }

    int EventFd() override
    {
        // The X connection: readable when the display has something for us.
        for (const auto& [id, s] : surfaces_) {
            SDL_SysWMinfo info;
            SDL_VERSION(&info.version);
            if (SDL_GetWindowWMInfo(s.window, &info) && info.subsystem == SDL_SYSWM_X11)
                return ConnectionNumber(info.info.x11.display);
        }
        return -1;
    }

    POINT MousePosition() override
    {
        int x = 0, y = 0;
        SDL_GetGlobalMouseState(&x, &y);
        return { x, y };
    }

    void SetMousePosition(POINT screen) override { SDL_WarpMouseGlobal(screen.x, screen.y); }

    void SetCursor(PointerShape shape) override
    {
        if (shape == PointerShape::Hidden) {
            SDL_ShowCursor(SDL_DISABLE);
            return;
        }
        static const SDL_SystemCursor system[] = { SDL_SYSTEM_CURSOR_ARROW, SDL_SYSTEM_CURSOR_IBEAM,
            SDL_SYSTEM_CURSOR_WAIT, SDL_SYSTEM_CURSOR_CROSSHAIR, SDL_SYSTEM_CURSOR_ARROW, SDL_SYSTEM_CURSOR_SIZEALL,
            SDL_SYSTEM_CURSOR_NO, SDL_SYSTEM_CURSOR_HAND, SDL_SYSTEM_CURSOR_WAITARROW };
        int i = static_cast<int>(shape);
        if (!cursors_[i])
            cursors_[i] = SDL_CreateSystemCursor(system[i]);
        SDL_SetCursor(cursors_[i]);
        SDL_ShowCursor(SDL_ENABLE);
    }

    int ShowMessageBox(uint32_t owner, const char* caption, const char* text, MessageIcon icon,
        const std::vector<MessageBoxButton>& buttons, int returnButton, int escapeButton) override
    {
        std::vector<SDL_MessageBoxButtonData> data;
        for (const MessageBoxButton& b : buttons) {
            Uint32 flags = (b.id == returnButton ? SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT : 0)
                | (b.id == escapeButton ? SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT : 0);
            data.push_back({ flags, b.id, b.text });
        }
        static const Uint32 icons[] = { SDL_MESSAGEBOX_INFORMATION, SDL_MESSAGEBOX_WARNING, SDL_MESSAGEBOX_ERROR };
        SDL_MessageBoxData box {};
        box.flags = icons[static_cast<int>(icon)] | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
        auto* s = owner ? Find(owner) : nullptr;
        box.window = s ? s->window : nullptr;
        box.title = caption;
        box.message = text;
        box.numbuttons = static_cast<int>(data.size());
        box.buttons = data.data();
        int chosen = -1;
        if (SDL_ShowMessageBox(&box, &chosen) != 0)
            return 0;
        return chosen;
    }

    bool SetClipboardText(const std::string& utf8) override { return SDL_SetClipboardText(utf8.c_str()) == 0; }

    bool GetClipboardText(std::string& utf8) override
    {
        char* text = SDL_GetClipboardText();
        if (!text)
            return false;
        utf8 = text;
        SDL_free(text);
        return true;
    }

private:
    // Drop events are taken as SDL posts them, outside its queue: the queue holds 65,535 events,
    // and a drop of more names would lose its end there. Each takes the pointer's place at that
    // moment; the names of one drop come together, so the place is read once for them. SDL counts
    // a drop as begun, and as ended, only once it has queued those two events: they go into the
    // queue as well, where the display passes over them.
    static int SDLCALL TakeDrop(void* self, SDL_Event* event)
    {
        if (!IsDrop(event->type))
            return 1;
        static_cast<DisplaySdl*>(self)->CollectDrop(*event);
        return event->type == SDL_DROPBEGIN || event->type == SDL_DROPCOMPLETE;
    }

    void CollectDrop(const SDL_Event& event)
    {
        {
            std::lock_guard lock(dropsLock_);
            if (event.type != SDL_DROPFILE || !inDrop_)
                collectPoint_ = PointerOn(event.drop.windowID);
            if (event.type == SDL_DROPBEGIN)
                inDrop_ = true;
            else if (event.type == SDL_DROPCOMPLETE)
                inDrop_ = false;
            drops_.push_back({ event, collectPoint_ });
        }
        Wake();
    }

    bool HasCollectedDrop()
    {
        std::lock_guard lock(dropsLock_);
        return !drops_.empty();
    }

    bool TakeCollectedDrop(SDL_Event& event)
    {
        std::lock_guard lock(dropsLock_);
        if (drops_.empty())
            return false;
        event = drops_.front().event;
        dropPoint_ = drops_.front().at;
        drops_.pop_front();
        dropText_ = event.drop.file;
        return true;
    }

    // The pointer in the window's coordinates. On X the server is asked: SDL's global pointer
    // position follows only the moves its windows see, and they see none while another program
    // drags. Elsewhere, SDL's global position less the window's origin.
    static POINT PointerOn(Uint32 windowId)
    {
        int x = 0, y = 0, left = 0, top = 0;
        if (SDL_Window* window = SDL_GetWindowFromID(windowId)) {
            SDL_SysWMinfo info;
            SDL_VERSION(&info.version);
            if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
                ::Window root = 0, child = 0;
                int rootX = 0, rootY = 0;
                unsigned buttons = 0;
                if (XQueryPointer(info.info.x11.display, info.info.x11.window, &root, &child, &rootX, &rootY, &x, &y,
                        &buttons))
                    return { x, y };
            }
            SDL_GetWindowPosition(window, &left, &top);
        }
        SDL_GetGlobalMouseState(&x, &y);
        return { x - left, y - top };
    }

    struct Surface {
        SDL_Window* window;
        SDL_Renderer* renderer;
        SDL_Texture* texture;
        int width;
        int height;
    };

    Surface* Find(uint32_t id)
    {
        auto it = surfaces_.find(id);
        return it == surfaces_.end() ? nullptr : &it->second;
    }

    std::map<uint32_t, Surface> surfaces_;
    Uint32 wakeEvent_ = 0;
    SDL_Event heldEvent_ {};
    bool held_ = false;
    // The text of the drop event taken last, freed at the next poll, and its point.
    char* dropText_ = nullptr;
    POINT dropPoint_ {};
    struct CollectedDrop {
        SDL_Event event;
        POINT at;
    };
    std::mutex dropsLock_;
    std::deque<CollectedDrop> drops_;
    bool inDrop_ = false;
    POINT collectPoint_ {};
    std::atomic<bool> wakePending_ { false };
    SDL_Cursor* cursors_[9] = {};
};

} // namespace

} // namespace vivlet

// Null when SDL finds no display.
extern "C" __attribute__((visibility("default"))) vivlet::DisplayBackend* VivletCreateSdlDisplay()
{
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return nullptr;
    return new vivlet::DisplaySdl;
}
