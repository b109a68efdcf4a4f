// A DIB section in its own memory DC with a font selected, for tests of text drawing.
#pragma once

#include "win32/Font.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vivlet::test {

inline LOGFONTA LogFont(const char* face, int height, int weight = FW_NORMAL)
{
    LOGFONTA lf {};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    std::memcpy(lf.lfFaceName, face, std::min<size_t>(std::strlen(face), LF_FACESIZE - 1));
    return lf;
}

// 8-bit surfaces get the grey palette (entry i is i, i, i) and start white; 24-bit ones black.
struct TextSurface {
    TextSurface(int width, int height, int bitCount, const LOGFONTA& lf) : width(width), height(height)
    {
        std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
        auto* bi = reinterpret_cast<BITMAPINFO*>(info.data());
        bi->bmiHeader = { sizeof(BITMAPINFOHEADER), width, -height, 1, static_cast<WORD>(bitCount), BI_RGB, 0, 0, 0,
            bitCount == 8 ? 256u : 0u, 0 };
        for (int i = 0; i < 256; ++i)
            bi->bmiColors[i] = { static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0 };
        bitmap = CreateDIBSection(nullptr, bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        stride = ((width * bitCount + 31) / 32) * 4;
        if (bitCount == 8)
            std::memset(bits, 255, static_cast<size_t>(stride) * height);
        dc = CreateCompatibleDC(nullptr);
        oldBitmap = SelectObject(dc, bitmap);
        font = CreateFontIndirectA(&lf);
        oldFont = SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
    }
    ~TextSurface()
    {
        SelectObject(dc, oldFont);
        SelectObject(dc, oldBitmap);
        DeleteDC(dc);
        DeleteObject(font);
        DeleteObject(bitmap);
    }
    BYTE* Row(int y) const { return static_cast<BYTE*>(bits) + static_cast<ptrdiff_t>(y) * stride; }
    // The box around the pixels of an 8-bit surface that are not white; empty when none.
    RECT Ink() const
    {
        RECT r { width, height, 0, 0 };
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (Row(y)[x] != 255)
                    r = { std::min<LONG>(r.left, x), std::min<LONG>(r.top, y), std::max<LONG>(r.right, x + 1),
                        std::max<LONG>(r.bottom, y + 1) };
        return r.left < r.right ? r : RECT {};
    }

    int width, height, stride = 0;
    HBITMAP bitmap = nullptr;
    void* bits = nullptr;
    HDC dc = nullptr;
    HGDIOBJ oldBitmap = nullptr;
    HFONT font = nullptr;
    HGDIOBJ oldFont = nullptr;
};

} // namespace vivlet::test
