/*
 * Composes 24-bit pixels directly in a DIB section, so whatever is drawn into the data rows is
 * what a copy to the window shows. Copies are made between Lock and Unlock by blitting without a
 * destination. The first successful copy sets m_painted, and from then on BlitOnDC can answer
 * paint requests from the same bitmap. Border lines go into the rows too and appear with the next
 * copy.
 */
#include "imaging/WinGPicture16M.h"

#include "imaging/ScreenDC.h"

#include "win32/Paint.h"
#include "win32/Window.h"

#include <algorithm>
#include <cstring>

WinGPicture16M::WinGPicture16M(int width, int height, bool ownDC)
{
    HDC dc = ScreenMemoryDC();
    if (ownDC)
        dc = m_ownDC = CreateCompatibleDC(dc);
    m_width = m_origWidth = std::max(width, 1);
    m_height = m_origHeight = std::max(height, 1);
    m_flags = k24Bit | kNoAlpha;
    // The positive height makes the bitmap bottom-up: row 0 is the lowest line.
    m_info.bmiHeader = {sizeof(BITMAPINFOHEADER), m_width, m_height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    try {
        m_section = std::make_unique<ScreenSection>(dc, &m_info, width, height, nullptr);
    } catch (...) {
        // The destructor does not run when a constructor throws, so the private DC is released
        // here.
        if (m_ownDC)
            DeleteDC(m_ownDC);
        throw;
    }
    m_dataRows = m_section->NewRowTable(m_height, m_width * 3);
}

WinGPicture16M::~WinGPicture16M()
{
    // The section was built on this DC, so it goes first. The shared DC is left alone, as m_ownDC
    // is then null.
    m_section.reset();
    if (m_ownDC)
        DeleteDC(m_ownDC);
    delete[] m_dataRows;
}

void WinGPicture16M::Clear()
{
    for (int i = 0; i < m_height; ++i)
        std::memset(m_dataRows[i], 0, static_cast<size_t>(m_width) * 3);
    SetChanged();
}

void WinGPicture16M::Lock(HWND hwnd)
{
    m_section->Lock(hwnd, m_width, m_height);
}

void WinGPicture16M::Unlock()
{
    m_section->Unlock();
}

void WinGPicture16M::Blit_(BitmapPicture* dst, int dstX, int dstY, int srcX, int srcY, int width, int rows, void* param)
{
    if (dst) {
        BitmapPicture::Blit_(dst, dstX, dstY, srcX, srcY, width, rows, param);
        return;
    }
    if (m_section->CopyToWindow(m_height, srcX, srcY, width, rows, "WinGPicture16M::Blit onto Unlocked resource!"))
        m_painted = true;
}

void WinGPicture16M::BlitOnDC(PAINTSTRUCT* paint)
{
    if (!m_painted || !paint)
        return;
    const RECT& r = paint->rcPaint;
    // Source and target use the same coordinates, so the picture's top left corner sits at the
    // client origin.
    BitBlt(paint->hdc, r.left, r.top, r.right - r.left, r.bottom - r.top, m_section->Selected(), r.left, r.top,
        SRCCOPY);
}

void WinGPicture16M::DrawMyBorder(HWND hwnd)
{
    int n = (GetWindowLong(hwnd, 12) >> 16) & 0xFF;
    RECT client{};
    if (n == 0 || !GetClientRect(hwnd, &client))
        return;
    const COLORREF grey = RGB(128, 128, 128), silver = RGB(192, 192, 192);
    if (n == 1) {
        Rectangle3D(0, 0, client.right, client.bottom, grey, grey);
        return;
    }
    // Each ring lies one pixel further in: in a 100 x 80 client area, k = 1 spans (1, 1) to (99,
    // 79).
    for (int k = 0; k < n; ++k)
        Rectangle3D(k, k, client.right - k, client.bottom - k, silver, grey);
}

// One-pixel lines in window coordinates (top down, right and bottom exclusive): top and left
// in one colour, bottom and right in the other, cut to the picture.
void WinGPicture16M::Rectangle3D(int left, int top, int right, int bottom, COLORREF topLeft, COLORREF bottomRight)
{
    auto put = [&](int x, int y, COLORREF c) {
        // Window lines count from the top, rows from the bottom: with a height of 100, y = 0 is
        // row 99.
        int row = m_height - 1 - y;
        if (x < 0 || x >= m_width || row < 0 || row >= m_height)
            return;
        uint8_t* p = m_dataRows[row] + 3 * x;
        p[0] = GetBValue(c), p[1] = GetGValue(c), p[2] = GetRValue(c);
    };
    if (right - left < 1 || bottom - top < 1)
        return;
    // Top and left stop one pixel short, so the top right and bottom left corners take the
    // bottom-right colour.
    for (int x = left; x < right - 1; ++x)
        put(x, top, topLeft);
    for (int y = top; y < bottom - 1; ++y)
        put(left, y, topLeft);
    for (int x = left; x < right; ++x)
        put(x, bottom - 1, bottomRight);
    for (int y = top; y < bottom; ++y)
        put(right - 1, y, bottomRight);
}
