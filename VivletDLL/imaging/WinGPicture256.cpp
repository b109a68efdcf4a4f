/*
 * Holds palette indices in an 8-bit DIB section whose rows serve as the picture's data rows.
 * Between Lock and Unlock, a blit without a destination copies an area to the window, where the
 * bitmap's colour table turns indices into colours.
 */
#include "imaging/WinGPicture256.h"

#include "imaging/ScreenDC.h"

#include <algorithm>
#include <cstring>

WinGPicture256::WinGPicture256(int width, int height, const RGBQUAD colours[256])
{
    m_width = m_origWidth = width;
    m_height = m_origHeight = height;
    // Without k24Bit the picture counts as 8-bit, so a 24-bit uniform picture refuses to draw into
    // it.
    m_flags = kNoAlpha;
    m_info.header = {sizeof(BITMAPINFOHEADER), width, height, 1, 8, BI_RGB, 0, 0, 0, 256, 0};
    std::copy(colours, colours + 256, m_info.colours);
    m_section = std::make_unique<ScreenSection>(ScreenMemoryDC(), m_info.Info(),
        width, height, "WinGBitmap - can't create WinG Bitmap");
    m_dataRows = m_section->NewRowTable(m_height, width);
    m_section->UseIdentityPalette(m_info.colours);
}

WinGPicture256::~WinGPicture256()
{
    m_section.reset();
    delete[] m_dataRows;
}

void WinGPicture256::Clear()
{
    // This writes index 0, which shows as whatever colour that entry holds.
    for (int i = 0; i < m_height; ++i)
        std::memset(m_dataRows[i], 0, static_cast<size_t>(m_width));
    SetChanged();
}

void WinGPicture256::Lock(HWND hwnd)
{
    m_section->Lock(hwnd, m_width, m_height);
}

void WinGPicture256::Unlock()
{
    m_section->Unlock();
}

void WinGPicture256::SetPalette(const RGBQUAD colours[256])
{
    std::copy(colours, colours + 256, m_info.colours);
    // Only the colour table changes; the indices stay, so the window shows the new colours after
    // the next copy.
    SetDIBColorTable(m_section->Selected(), 0, 256, m_info.colours);
}

void WinGPicture256::Blit_(BitmapPicture* dst, int dstX, int dstY, int srcX, int srcY, int width, int rows, void* param)
{
    if (dst)
        BitmapPicture::Blit_(dst, dstX, dstY, srcX, srcY, width, rows, param);
    else
        m_section->CopyToWindow(m_height, srcX, srcY, width, rows, "WinGPicture16M::Blit onto Unlocked resource!");
}
