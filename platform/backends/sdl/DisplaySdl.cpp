// The SDL display: one SDL window with a streaming texture per surface; presenting updates the
// changed rectangle of the texture and shows it.
#include "backends/DisplayBackend.h"

#include "backends/UriList.h"
#include "backends/sdl/BoxColours.h"
#include "backends/sdl/SelectionTransfer.h"
#include "backends/sdl/XdndTarget.h"
#include "com/DesktopDrop.h"
#include "win32/LogSink.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <dlfcn.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>

namespace vivlet {

namespace {

// A window the display cannot show is said once on standard error, and each time in the log.
void TellUnshownWindow(int width, int height, const char* why)
{
    static std::atomic<bool> told { false };
    if (!told.exchange(true))
        LayerLogAndTell(LayerLogLevel::Error, "display: a window of %dx%d cannot be shown: %s", width, height, why);
    else
        LayerLog(LayerLogLevel::Error, "display: a window of %dx%d cannot be shown: %s", width, height, why);
}

// The process a message box is being shown for, set by the thread that shows it: SDL shows the
// box from a child it forks, which then ends with its parent. A box left behind by a program that
// was ended would hold the program's sockets and files, and stand on the screen for nobody.
thread_local pid_t t_boxParent = 0;

void EndBoxWithItsParent()
{
    if (t_boxParent == 0)
        return;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != t_boxParent)
        _exit(1);
}

class DisplaySdl : public DisplayBackend {
public:
    DisplaySdl()
    {
        wakeEvent_ = SDL_RegisterEvents(1);
        SDL_SetEventFilter(TakeEvent, this);
        char host[256] = "";
        if (gethostname(host, sizeof host - 1) == 0)
            hostName_ = host;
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
        if (!window) {
            TellUnshownWindow(w, h, SDL_GetError());
            return 0;
        }
        SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer) {
            TellUnshownWindow(w, h, SDL_GetError());
            SDL_DestroyWindow(window);
            return 0;
        }
        uint32_t id = SDL_GetWindowID(window);
        surfaces_[id] = { window, renderer, nullptr, 0, 0 };
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
            x11_ = info.info.x11.display;
            xdnd_.Watch(x11_, info.info.x11.window);
            xwindows_[info.info.x11.window] = id;
        }
        return id;
    }

    void CloseSurface(uint32_t id) override
    {
        auto it = surfaces_.find(id);
        if (it == surfaces_.end())
            return;
        for (auto x = xwindows_.begin(); x != xwindows_.end(); ++x) {
            if (x->second == id) {
                xdnd_.Forget(x11_, x->first);
                xwindows_.erase(x);
                break;
            }
        }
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
        SDL_MessageBoxColorScheme colours {};
        if (BoxColoursOfTheDisplay(colours))
            box.colorScheme = &colours;
        int chosen = -1;
        t_boxParent = getpid();
        int shown = SDL_ShowMessageBox(&box, &chosen);
        t_boxParent = 0;
        return shown == 0 ? chosen : 0;
    }

    // SDL's box on X opens the display anew and draws in its default visual.
    bool BoxColoursOfTheDisplay(SDL_MessageBoxColorScheme& colours)
    {
        const char* driver = SDL_GetCurrentVideoDriver();
        if (!driver || std::strcmp(driver, "x11") != 0)
            return false;
        ::Display* display = x11_ ? x11_ : XOpenDisplay(nullptr);
        if (!display)
            return false;
        const Visual* visual = DefaultVisual(display, DefaultScreen(display));
        const bool given = BoxColoursFor(visual->red_mask, visual->green_mask, visual->blue_mask, colours);
        if (display != x11_)
            XCloseDisplay(display);
        return given;
    }

    bool SetClipboardText(const std::string& utf8) override
    {
        if (SDL_SetClipboardText(utf8.c_str()) != 0)
            return false;
        // The window SDL holds the clipboard with, asked on its own connection after its claim;
        // unknown when no window was open.
        clipboardOwner_ = x11_ ? XGetSelectionOwner(x11_, XInternAtom(x11_, "CLIPBOARD", False)) : None;
        clipboardOwnerKnown_ = x11_ != nullptr;
        return true;
    }

    // Another program's text is read by the display itself, whole also when it comes in pieces;
    // SDL reads its own (and any, when it took the clipboard before a window of it was open).
    bool GetClipboardText(std::string& utf8) override
    {
        if (x11_ && clipboardOwnerKnown_) {
            switch (ReadClipboardText(DisplayString(x11_), clipboardOwner_, kMaxDropText, 3000, utf8)) {
            case ClipboardRead::Text:
                return true;
            case ClipboardRead::Nothing:
                return false;
            case ClipboardRead::Ours:
                break;
            }
        }
        char* text = SDL_GetClipboardText();
        if (!text)
            return false;
        utf8 = text;
        SDL_free(text);
        return true;
    }

private:
    // Drop events are collected outside SDL's queue: the queue holds 65,535 events, and a drop of
    // more names would lose its end there. The names of one drop come together and land at one
    // point: the drag's last position, which the source told in its last XdndPosition, or the
    // pointer where it told none. Drops from other programs on X come from the display's own
    // reading (DeliverDrop); those SDL posts (pushed by another part of the program) are taken
    // as it posts them, and SDL counts a drop as begun, and as ended, only once it has queued
    // those two events: they go into the queue as well, where the display passes over them.
    static int SDLCALL TakeEvent(void* self, SDL_Event* event)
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
            if (event.type == SDL_DROPBEGIN || !inDrop_)
                collectPoint_ = DropPointOn(event.drop.windowID);
            drops_.push_back({ event, collectPoint_ });
            if (event.type == SDL_DROPBEGIN)
                inDrop_ = true;
            else if (event.type == SDL_DROPCOMPLETE)
                inDrop_ = false;
        }
        Wake();
    }

    // A drop from another program, read whole: its names (a "text/uri-list", each entry that
    // names no local file as an empty name, which the drop counts as left out) or its text, up
    // to a zero byte, as one drop between its begin and its end.
    void DeliverDrop(::Window xwindow, bool names, std::string& data)
    {
        auto it = xwindows_.find(xwindow);
        if (it == xwindows_.end())
            return;
        const Uint32 windowId = it->second;
        {
            std::lock_guard lock(dropsLock_);
            collectPoint_ = DropPointOn(windowId);
            auto push = [&](Uint32 type, const char* text) {
                SDL_Event e {};
                e.type = type;
                e.drop.windowID = windowId;
                e.drop.file = text ? SDL_strdup(text) : nullptr;
                drops_.push_back({ e, collectPoint_ });
            };
            push(SDL_DROPBEGIN, nullptr);
            if (names) {
                for (const std::string& name : LocalNamesOfUriList(data, hostName_))
                    push(SDL_DROPFILE, name.c_str());
            } else {
                push(SDL_DROPTEXT, data.c_str());
            }
            push(SDL_DROPCOMPLETE, nullptr);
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

    // Where a drop on the window lands, in its coordinates: the drag's last position on X; else
    // the pointer. On X the server is asked for the pointer: SDL's global pointer position follows
    // only the moves its windows see, and they see none while another program drags. Elsewhere,
    // SDL's global position less the window's origin.
    POINT DropPointOn(Uint32 windowId)
    {
        int x = 0, y = 0, left = 0, top = 0;
        if (SDL_Window* window = SDL_GetWindowFromID(windowId)) {
            SDL_SysWMinfo info;
            SDL_VERSION(&info.version);
            if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
                ::Display* display = info.info.x11.display;
                ::Window root = 0, child = 0;
                int rootX = 0, rootY = 0;
                unsigned buttons = 0;
                if (xdnd_.PositionOn(info.info.x11.window, rootX, rootY)
                    && XTranslateCoordinates(display, DefaultRootWindow(display), info.info.x11.window, rootX, rootY,
                        &x, &y, &child))
                    return { x, y };
                if (XQueryPointer(display, info.info.x11.window, &root, &child, &rootX, &rootY, &x, &y, &buttons))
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
    // The X display SDL opened, and the surfaces of its windows.
    ::Display* x11_ = nullptr;
    std::map<::Window, uint32_t> xwindows_;
    ::Window clipboardOwner_ = None;
    bool clipboardOwnerKnown_ = true;
    std::string hostName_;
    XdndTarget xdnd_ { [this](::Window window, bool names, std::string& data) { DeliverDrop(window, names, data); } };
    std::atomic<bool> wakePending_ { false };
    SDL_Cursor* cursors_[9] = {};
};

// Xlib's own handlers end the program: on any failed request, and, for a lost connection, by
// exit(), whose exit-time work then waits on the dead connection for ever. A failed request is
// logged and the program goes on: the windows a request names may be another program's, which
// goes whenever it likes (a drag source that closes mid-drag: our answers to it fail with
// BadWindow). A lost connection ends the process at once, by a path that makes no X or SDL call.
pid_t g_displayProcess = 0;

int OnXError(::Display* display, XErrorEvent* e)
{
    char text[160] = "";
    XGetErrorText(display, e->error_code, text, sizeof text);
    LayerLog(LayerLogLevel::Info, "display: a request failed and is passed over: %s (request %d.%d, resource 0x%lx)",
        text, e->request_code, e->minor_code, e->resourceid);
    return 0;
}

void OnWriteToAGonePeer(int)
{
}

// A write to a display that has just gone (its socket closed between the library's look and its
// write) raises SIGPIPE, which ended the program by the signal before the library could see the
// connection lost and end it in words. With a handler that does nothing the write fails with
// EPIPE and the library goes on to OnXConnectionLost. A handler, not SIG_IGN: programs this one
// starts get the signal's default back. A handler the program set itself is kept.
void LetWritesToAGonePeerFail()
{
    struct sigaction current {};
    if (sigaction(SIGPIPE, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) || current.sa_handler != SIG_DFL)
        return;
    struct sigaction quiet {};
    quiet.sa_handler = OnWriteToAGonePeer;
    sigemptyset(&quiet.sa_mask);
    quiet.sa_flags = SA_RESTART;
    sigaction(SIGPIPE, &quiet, nullptr);
}

int OnXConnectionLost(::Display* display)
{
    // A message box's child process, forked from ours, only ends: locks another thread of ours
    // held at the fork may never be let go in it.
    if (getpid() == g_displayProcess) {
        LayerLogAndTell(LayerLogLevel::Error, "display: the connection to the display %s is lost; the program ends",
            DisplayString(display));
        std::fflush(nullptr);
    }
    _exit(1);
}

// SDL's drivers that show nothing: taken only when SDL_VIDEODRIVER names them.
bool ShowsNothing(const char* driver)
{
    if (!driver || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) {
        const char* asked = std::getenv("SDL_VIDEODRIVER");
        return !(driver && asked && std::strstr(asked, driver));
    }
    return false;
}

// Whether SDL can make a renderer for a window never shown.
bool RendersAWindow(std::string& why)
{
    SDL_Window* window = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
    if (!renderer)
        why = SDL_GetError();
    if (renderer)
        SDL_DestroyRenderer(renderer);
    if (window)
        SDL_DestroyWindow(window);
    return renderer != nullptr;
}

// A visual of 8 bits a colour which SDL draws in software, offered beside a default visual it
// cannot draw (30-bit displays offer 32-bit visuals beside their own): the id, or 0.
VisualID DrawableVisual()
{
    SDL_Window* window = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN);
    if (!window)
        return 0;
    VisualID id = 0;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
        ::Display* x11 = info.info.x11.display;
        XVisualInfo visual;
        for (int depth : { 24, 32 }) {
            if (XMatchVisualInfo(x11, DefaultScreen(x11), depth, TrueColor, &visual)
                && visual.red_mask == 0xff0000 && visual.green_mask == 0xff00 && visual.blue_mask == 0xff) {
                id = visual.visualid;
                break;
            }
        }
    }
    SDL_DestroyWindow(window);
    return id;
}

// Whether SDL draws windows on the display it opened. Windows are drawn in software, which knows
// no visual of 30 bits nor a colour map of 8: where the display's own visual is such, every
// window takes a visual SDL draws, if the display offers one.
bool DrawsWindows()
{
    std::string why;
    if (RendersAWindow(why))
        return true;
    if (const VisualID id = DrawableVisual()) {
        char hex[32];
        std::snprintf(hex, sizeof hex, "0x%lx", id);
        SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, hex);
        std::string again;
        if (RendersAWindow(again)) {
            LayerLog(LayerLogLevel::Info, "display: SDL draws no window in the display's own visual (%s); windows take visual %s",
                why.c_str(), hex);
            return true;
        }
        SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, "");
    }
    LayerLog(LayerLogLevel::Warning, "display: SDL shows no window on the display: %s", why.c_str());
    return false;
}

// libwayland writes on standard error when SDL looks for a Wayland display that is not there
// ("XDG_RUNTIME_DIR is invalid", a socket that takes no client): while SDL looks, its lines go to
// the log. libwayland is asked through the library SDL loads.
class QuietWayland {
public:
    QuietWayland()
    {
        m_library = dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_LOCAL);
        if (m_library)
            m_setHandler = reinterpret_cast<SetHandler>(dlsym(m_library, "wl_log_set_handler_client"));
        if (m_setHandler)
            m_setHandler(Log);
    }
    ~QuietWayland()
    {
        if (m_setHandler)
            m_setHandler(Write);
        if (m_library)
            dlclose(m_library);
    }
    QuietWayland(const QuietWayland&) = delete;
    QuietWayland& operator=(const QuietWayland&) = delete;

private:
    using Handler = void (*)(const char*, va_list);
    using SetHandler = void (*)(Handler);
    static void Log(const char* format, va_list args)
    {
        char line[512];
        std::vsnprintf(line, sizeof line, format, args);
        line[strcspn(line, "\n")] = 0;
        LayerLog(LayerLogLevel::Info, "display: Wayland: %s", line);
    }
    static void Write(const char* format, va_list args) { std::vfprintf(stderr, format, args); }

    void* m_library = nullptr;
    SetHandler m_setHandler = nullptr;
};

} // namespace

} // namespace vivlet

// Null when SDL finds no display that shows windows.
extern "C" __attribute__((visibility("default"))) vivlet::DisplayBackend* VivletCreateSdlDisplay()
{
    using namespace vivlet;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // A window's pixels go to the display as images, never through GL: the GL library's own
    // connection to the display ends the program by a crash when the display goes, and costs
    // several times the memory and the time of the images.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    static pthread_once_t boxes = PTHREAD_ONCE_INIT;
    pthread_once(&boxes, [] { pthread_atfork(nullptr, nullptr, EndBoxWithItsParent); });
    // Before SDL opens the display: SDL's own handler passes errors on to the one it found.
    g_displayProcess = getpid();
    LetWritesToAGonePeerFail();
    XSetErrorHandler(OnXError);
    XSetIOErrorHandler(OnXConnectionLost);
    int opened = 0;
    {
        QuietWayland quiet;
        opened = SDL_InitSubSystem(SDL_INIT_VIDEO);
    }
    if (opened != 0) {
        LayerLog(LayerLogLevel::Warning, "display: %s", SDL_GetError());
        return nullptr;
    }
    if (ShowsNothing(SDL_GetCurrentVideoDriver())) {
        LayerLog(LayerLogLevel::Warning, "display: SDL offers only its \"%s\" display, which shows nothing",
            SDL_GetCurrentVideoDriver());
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    if (!DrawsWindows()) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    return new DisplaySdl;
}
