// The DIB section behind a screen picture: its memory is both a blit destination and the source
// of the copies to the window. Made on a memory DC (the library's shared one, or a private one);
// a palette screen also realises its identity palette in the window DC while locked.
#pragma once

#include "win32/Gdi.h"

#include <cstdint>

// The header and colour table of an 8-bit section.
struct PaletteBitmapInfo {
    BITMAPINFOHEADER header;
    RGBQUAD colours[256];

    const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(this); }
};

class ScreenSection {
public:
    // Makes the section; on failure reports the requested size on the debug monitor, shows boxText
    // in the message box (null: the failed call with the last error code) and throws the MFC
    // user exception.
    ScreenSection(HDC dc, const BITMAPINFO* info, int width, int height, const char* boxText);
    ~ScreenSection();
    ScreenSection(const ScreenSection&) = delete;
    ScreenSection& operator=(const ScreenSection&) = delete;

    uint8_t* Bits() const { return m_bits; }
    // A new table of pointers to rows 0..height-1 (row 0 first in memory) of `bytesPerRow`
    // bytes, padded to 4; null for no rows.
    uint8_t** NewRowTable(int height, int bytesPerRow) const;
    HDC MemoryDC() const { return m_dc; }
    // The section's bitmap selected into its DC, which other screens may share.
    HDC Selected() const;

    // Builds and keeps the identity palette of the colours, realised in the window DC on every
    // lock; the first lock also blackens the window area.
    void UseIdentityPalette(const RGBQUAD colours[256]);
    void Lock(HWND hwnd, int width, int height);
    void Unlock();
    // Copies rows srcY..srcY+rows-1 (counted from the bottom) of columns srcX.. to the same
    // place in the window; logs `unlockedText` when not locked. False when nothing was copied.
    bool CopyToWindow(int screenHeight, int srcX, int srcY, int width, int rows, const char* unlockedText);

private:
    HDC m_dc;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_oldBitmap = nullptr;
    uint8_t* m_bits = nullptr;
    HWND m_window = nullptr;
    HDC m_windowDC = nullptr;
    HPALETTE m_palette = nullptr;
    HPALETTE m_oldPalette = nullptr;
    bool m_firstPaint = true;
};
