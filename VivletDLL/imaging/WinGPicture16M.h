// The 24-bit screen picture of a true-colour display: rows in a DIB section that is both the
// composition bitmap and the source of the copies to the window.
#pragma once

#include "imaging/BitmapPicture.h"
#include "imaging/ScreenSection.h"

#include <memory>

class WinGPicture16M : public BitmapPicture {
public:
    // Sizes below 1 become 1. ownDC: a private memory DC instead of the library's shared one.
    WinGPicture16M(int width, int height, bool ownDC);
    ~WinGPicture16M() override;

    using BitmapPicture::Clear;
    void Clear() override;
    void Lock(HWND hwnd) override;
    void Unlock() override;
    // Repaints the paint rectangle once the picture has been copied to the window.
    void BlitOnDC(PAINTSTRUCT* paint) override;
    // The border lines the page keeps in the window's extra value at 12, bits 16 to 23.
    void DrawMyBorder(HWND hwnd) override;

protected:
    // Without a destination: copies the area to the same place in the locked window.
    void Blit_(BitmapPicture* dst, int dstX, int dstY, int srcX, int srcY, int width, int rows, void* param) override;

private:
    void Rectangle3D(int left, int top, int right, int bottom, COLORREF topLeft, COLORREF bottomRight);

    BITMAPINFO m_info{};
    HDC m_ownDC = nullptr;
    std::unique_ptr<ScreenSection> m_section;
    bool m_painted = false;
};
