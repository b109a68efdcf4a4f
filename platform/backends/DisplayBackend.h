// The display backend: what the window layer needs of a screen. Top-level visible windows get a
// surface; frames are presented rectangle by rectangle; input comes back as SDL events, which the
// window layer turns into window messages. `VIVLET_DISPLAY=sdl|headless` chooses the backend.
#pragma once

#include "win32/WinTypes.h"

#include <SDL2/SDL_events.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vivlet {

// The icons of a message box.
enum class MessageIcon { Information, Warning, Error };

enum class PointerShape { Arrow, IBeam, Wait, Cross, UpArrow, SizeAll, No, Hand, AppStarting, Hidden };

class DisplayBackend {
public:
    virtual ~DisplayBackend() = default;

    virtual const char* Name() const = 0;
    virtual SIZE ScreenSize() = 0;

    // A surface for a top-level window; returns its id (an SDL window id), 0 on failure.
    // The title is UTF-8. Rectangles are in screen pixels.
    virtual uint32_t OpenSurface(const char* title, const RECT& rect, bool topmost) = 0;
    virtual void CloseSurface(uint32_t id) = 0;
    virtual void PlaceSurface(uint32_t id, const RECT& rect) = 0;
    virtual void SetSurfaceTitle(uint32_t id, const char* title) = 0;
    virtual void RaiseSurface(uint32_t id) = 0;

    // Presents the changed rectangle of a frame of 32-bit 0x00RRGGBB pixels, rows top down.
    virtual void Present(uint32_t id, const uint32_t* frame, int width, int height, const RECT& changed) = 0;
    // What the surface shows, in the same pixel form; false when the surface does not exist.
    virtual bool ReadFrame(uint32_t id, std::vector<uint32_t>& pixels, int& width, int& height) = 0;

    // Takes the next pending input event; false when there is none. The text of a drop event
    // belongs to the backend and stays valid until the next call.
    virtual bool PollEvent(SDL_Event& event) = 0;
    // Where the pointer stood on the surface (in its coordinates) when the drop event taken last
    // arrived: SDL's drop events carry no point of their own, and the window sees no motion while
    // another program drags over it.
    virtual POINT DropPoint() = 0;
    // Blocks until input is pending, Wake is called or the time-out (milliseconds, -1 for none)
    // passes. Only the thread that pumps the backend waits here.
    virtual void WaitEvent(int timeoutMs) = 0;
    // From any thread: ends the current or the next WaitEvent.
    virtual void Wake() = 0;
    // A descriptor that turns readable when input may be pending, for waits that also watch
    // kernel objects; -1 when there is none.
    virtual int EventFd() = 0;

    virtual POINT MousePosition() = 0;
    virtual void SetMousePosition(POINT screen) = 0;
    virtual void SetCursor(PointerShape shape) = 0;

    // A modal message box over the surface (0 for none), in UTF-8, with the buttons in order;
    // Return chooses returnButton and Escape escapeButton (0: Escape chooses none). Returns the id
    // of the button the user chose, -1 when the box was closed without one, 0 when the display
    // shows no box.
    struct MessageBoxButton {
        int id;
        const char* text;
    };
    virtual int ShowMessageBox(uint32_t owner, const char* caption, const char* text, MessageIcon icon,
        const std::vector<MessageBoxButton>& buttons, int returnButton, int escapeButton) = 0;

    virtual bool SetClipboardText(const std::string& utf8) = 0;
    virtual bool GetClipboardText(std::string& utf8) = 0;
};

inline bool IsDrop(uint32_t type)
{
    return type == SDL_DROPFILE || type == SDL_DROPTEXT || type == SDL_DROPBEGIN || type == SDL_DROPCOMPLETE;
}

// The process's display backend, made on first use.
DisplayBackend& Display();
// The process's display backend when it has been made, else null; makes none.
DisplayBackend* MadeDisplay();

// The backend surface of a window's top-level window, 0 when it has none.
uint32_t DisplaySurfaceOf(HWND hwnd);

} // namespace vivlet
