// The 24-bit screen picture of a 256-colour display: composed in 24 bits, dithered into an 8-bit
// DIB section of the fixed colour cube on the way to the window.
#pragma once

#include "imaging/PDibPicture.h"
#include "imaging/ScreenSection.h"

#include <memory>

class WinGPicture16Mon256 : public PDibPicture {
public:
    // The third argument is not used.
    WinGPicture16Mon256(int width, int height, bool);
    ~WinGPicture16Mon256() override;

    using PDibPicture::Clear;
    void Clear() override;
    void Lock(HWND hwnd) override;
    void Unlock() override;

protected:
    void Blit_(BitmapPicture* dst, int dstX, int dstY, int srcX, int srcY, int width, int rows, void* param) override;

private:
    PaletteBitmapInfo m_info{};
    std::unique_ptr<ScreenSection> m_section;
    uint8_t** m_rows8 = nullptr;
};
