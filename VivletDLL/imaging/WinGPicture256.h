// The 8-bit screen picture of the palette screen mode: palette indices in a DIB section with the
// 256 colours of the screen data file, which expand through them on the way to the window.
#pragma once

#include "imaging/BitmapPicture.h"
#include "imaging/ScreenSection.h"

#include <memory>

class WinGPicture256 : public BitmapPicture {
public:
    WinGPicture256(int width, int height, const RGBQUAD colours[256]);
    ~WinGPicture256() override;

    using BitmapPicture::Clear;
    void Clear() override;
    // Takes the window DC and realises the identity palette in it; the first lock blackens the
    // window area.
    void Lock(HWND hwnd) override;
    void Unlock() override;
    // New colours for the bitmap; the identity palette stays as it was built.
    void SetPalette(const RGBQUAD colours[256]);

protected:
    void Blit_(BitmapPicture* dst, int dstX, int dstY, int srcX, int srcY, int width, int rows, void* param) override;

private:
    PaletteBitmapInfo m_info{};
    std::unique_ptr<ScreenSection> m_section;
};
