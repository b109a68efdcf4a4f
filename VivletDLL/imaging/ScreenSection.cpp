/*
 * Owns a DIB section selected into a memory DC and copies parts of it to a window. Drawing code
 * writes through the row table, then CopyToWindow works between Lock and Unlock, which hold and
 * release the window DC. The memory DC is not owned and may be shared, so the bitmap is selected
 * again before each copy.
 */
#include "imaging/ScreenSection.h"

#include "imaging/IdentityPalette.h"

#include "core/BfxMessageBox.h"

#include "QXDebugMonitor.h"
#include "mfc/CException.h"
#include "win32/LastError.h"
#include "win32/MessageBox.h"

#include <algorithm>
#include <cstdio>

ScreenSection::ScreenSection(HDC dc, const BITMAPINFO* info, int width, int height, const char* boxText)
    : m_dc(dc)
{
    void* bits = nullptr;
    m_bitmap = CreateDIBSection(dc, info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!m_bitmap) {
        // Fetched first, because the logging call could change the last error.
        DWORD error = GetLastError();
        QXDebugMonitor("VivletDLL_Error", "WinGBitmap(%d, %d) - can't create WinG Bitmap", width, height);
        if (boxText) {
            BfxMessageBox(boxText, MB_OK, 0);
        } else {
            char text[96];
            std::snprintf(text, sizeof text, "CreateDIBSection(%d, %d) failed. Last error code: %d", width, height,
                static_cast<int>(error));
            BfxMessageBox(text, MB_OK, 0);
        }
        AfxThrowUserException();
    }
    m_bits = static_cast<uint8_t*>(bits);
    m_oldBitmap = SelectObject(dc, m_bitmap);
}

ScreenSection::~ScreenSection()
{
    // Takes the palette out of the window DC before it is deleted below.
    Unlock();
    // Put back what the DC held before, unless another screen selected its own since.
    HGDIOBJ current = SelectObject(m_dc, m_oldBitmap);
    if (current != m_bitmap)
        SelectObject(m_dc, current);
    DeleteObject(m_bitmap);
    if (m_palette)
        DeleteObject(m_palette);
}

uint8_t** ScreenSection::NewRowTable(int height, int bytesPerRow) const
{
    if (height <= 0)
        return nullptr;
    // DIB rows are padded to 4 bytes, so 10 bytes of pixels take 12.
    const size_t stride = (static_cast<size_t>(std::max(bytesPerRow, 0)) + 3) & ~size_t(3);
    // The caller owns this array; the rows it points to belong to the section and die with it.
    auto** rows = new uint8_t*[static_cast<size_t>(height)];
    for (int i = 0; i < height; ++i)
        rows[i] = m_bits + stride * static_cast<size_t>(i);
    return rows;
}

void ScreenSection::UseIdentityPalette(const RGBQUAD colours[256])
{
    m_palette = CreateIdentityPalette(colours, 256);
}

HDC ScreenSection::Selected() const
{
    // Another screen may have put its own bitmap into a shared DC since the last call.
    SelectObject(m_dc, m_bitmap);
    return m_dc;
}

void ScreenSection::Lock(HWND hwnd, int width, int height)
{
    m_windowDC = GetDC(hwnd);
    m_window = hwnd;
    if (!m_windowDC || !m_palette)
        return;
    if (m_firstPaint) {
        RECT all{0, 0, width, height};
        FillRect(m_windowDC, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        m_firstPaint = false;
    }
    // The previous palette is kept for Unlock to put back. Realizing comes after selecting, as it
    // acts on the palette currently in the DC.
    m_oldPalette = SelectPalette(m_windowDC, m_palette, FALSE);
    RealizePalette(m_windowDC);
}

void ScreenSection::Unlock()
{
    if (!m_windowDC)
        return;
    // Has to happen before ReleaseDC, while the handle is still valid.
    if (m_palette && m_oldPalette)
        SelectPalette(m_windowDC, m_oldPalette, FALSE);
    m_oldPalette = nullptr;
    ReleaseDC(m_window, m_windowDC);
    m_windowDC = nullptr;
    m_window = nullptr;
}

bool ScreenSection::CopyToWindow(int screenHeight, int srcX, int srcY, int width, int rows, const char* unlockedText)
{
    if (!m_windowDC) {
        QXDebugMonitor("VivletDLL_Error", "%s", unlockedText);
        return false;
    }
    // Rows count from the bottom here and from the top in the DCs.
    int top = screenHeight - srcY - rows;
    // With a height of 480, 10 rows from srcY = 0 are DC rows 470 to 479.
    return BitBlt(m_windowDC, srcX, top, width, rows, Selected(), srcX, top, SRCCOPY);
}
