/*
 * Keeps two sets of pixels: the inherited 24-bit rows, where pictures are composed, and 8-bit rows
 * in a DIB section for the window. A blit without a destination dithers the requested area from
 * the first into the second and then copies it, so it belongs between Lock and Unlock.
 */
#include "imaging/WinGPicture16Mon256.h"

#include "imaging/ScreenDC.h"
#include "imaging/ScreenDither.h"

#include <algorithm>
#include <cstring>

WinGPicture16Mon256::WinGPicture16Mon256(int width, int height, bool)
    : PDibPicture(24, width, height, 1, 0)
{
    m_info.header = {sizeof(BITMAPINFOHEADER), width, height, 1, 8, BI_RGB, 0, 0, 0, 256, 0};
    // The colours must be in m_info before the section is created from it.
    ScreenDither::ColourCube(m_info.colours);
    m_section = std::make_unique<ScreenSection>(ScreenMemoryDC(), m_info.Info(),
        width, height, "WinGBitmap - can't create WinG Bitmap");
    m_rows8 = m_section->NewRowTable(m_height, width);
    m_section->UseIdentityPalette(m_info.colours);
}

WinGPicture16Mon256::~WinGPicture16Mon256()
{
    m_section.reset();
    delete[] m_rows8;
}

void WinGPicture16Mon256::Clear()
{
    for (int i = 0; i < m_height; ++i) {
        std::memset(m_rows8[i], 0, static_cast<size_t>(m_width));
        std::memset(GetDataRow(i), 10, static_cast<size_t>(m_width) * 3);
    }
    SetChanged();
}

void WinGPicture16Mon256::Lock(HWND hwnd)
{
    m_section->Lock(hwnd, m_width, m_height);
}

void WinGPicture16Mon256::Unlock()
{
    m_section->Unlock();
}

void WinGPicture16Mon256::Blit_(BitmapPicture* dst, int dstX, int dstY, int srcX, int srcY, int width, int rows,
    void* param)
{
    if (dst) {
        BitmapPicture::Blit_(dst, dstX, dstY, srcX, srcY, width, rows, param);
        return;
    }
    // The loops index the rows directly, so the area is cut first: srcX = -5 with width 20 dithers
    // columns 0 to 14.
    const int x0 = std::max(srcX, 0), x1 = std::min(srcX + width, m_width);
    const int y0 = std::max(srcY, 0), y1 = std::min(srcY + rows, m_height);
    for (int y = y0; y < y1; ++y) {
        const uint8_t* s = GetDataRow(y);
        // The dither position is the pixel's place in the picture, not in the area, so partial
        // copies keep one pattern.
        for (int x = x0; x < x1; ++x)
            m_rows8[y][x] = ScreenDither::Index(x, y, s[3 * x + 2], s[3 * x + 1], s[3 * x]);
    }
    m_section->CopyToWindow(m_height, srcX, srcY, width, rows, "WinGPicture16Mon256::Blit onto Unlocked resource!");
}
