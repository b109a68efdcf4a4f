// The host's frame window: a top-level window around the animation window the engine draws in.
// Closing it destroys it, and with it the animation window, which ends a running presentation.
// It takes the files the launcher hands over: it answers the registered message
// "Ferrovanta_StartFile " by reading the path from the two atoms the message names (each less the
// message's name, which starts it), and deletes them.
#pragma once

#include "win32/WinTypes.h"

#include <string>

class AniWindow;

class HostFrame {
public:
    // A visible frame whose client area is width x height, with an animation window filling it.
    HostFrame(const char* title, int width, int height);
    ~HostFrame();
    HostFrame(const HostFrame&) = delete;
    HostFrame& operator=(const HostFrame&) = delete;

    HWND GetHwnd() const { return m_hwnd; }
    // Takes a file to open (an engine path, byte for byte as the command line or the hand-over
    // named it): the program says which file it received on its standard error (in UTF-8, as
    // the file system names it) and in its trace log.
    static void TakeStartFile(const std::string& path);
    AniWindow* GetAniWindow() const { return m_aniWindow; }

private:
    static LRESULT FrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT TakeHandedOverFile(WPARAM atom1, LPARAM atom2);

    HWND m_hwnd = nullptr;
    AniWindow* m_aniWindow = nullptr;
};
