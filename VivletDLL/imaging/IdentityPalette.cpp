/*
 * Fills a 256-entry logical palette in one of two ways, chosen by how the screen currently uses
 * its system palette, and returns the handle from CreatePalette, which the caller has to delete.
 */
#include "imaging/IdentityPalette.h"

#include <algorithm>
#include <vector>

HPALETTE CreateIdentityPalette(const RGBQUAD* colours, int n)
{
    n = std::clamp(n, 0, 256);
    // LOGPALETTE already contains one entry, so room for 255 more makes 256.
    std::vector<BYTE> block(sizeof(LOGPALETTE) + 255 * sizeof(PALETTEENTRY));
    auto* lp = reinterpret_cast<LOGPALETTE*>(block.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = 256;
    PALETTEENTRY* e = lp->palPalEntry;
    auto colour = [&](int i, BYTE flags) {
        return PALETTEENTRY{colours[i].rgbRed, colours[i].rgbGreen, colours[i].rgbBlue, flags};
    };
    HDC screen = GetDC(nullptr);
    if (GetSystemPaletteUse(screen) == SYSPAL_NOSTATIC) {
        for (int i = 0; i < 256; ++i)
            e[i] = i < n ? colour(i, PC_RESERVED) : PALETTEENTRY{0, 0, 0, PC_RESERVED};
        // Black and white take the two ends whatever colours were passed for them.
        e[0] = {0, 0, 0, 0};
        e[255] = {255, 255, 255, 0};
    } else {
        GetSystemPaletteEntries(screen, 0, 256, e);
        for (int i = 0; i < 10; ++i)
            e[i].peFlags = 0;
        // With n = 100, entries 10 to 89 take the given colours and 90 to 245 keep the system's.
        for (int i = 10; i < 246; ++i)
            e[i] = n > 20 && i < n - 10 ? colour(i, PC_NOCOLLAPSE) : PALETTEENTRY{e[i].peRed, e[i].peGreen, e[i].peBlue, PC_NOCOLLAPSE};
        for (int i = 246; i < 256; ++i)
            e[i].peFlags = 0;
    }
    ReleaseDC(nullptr, screen);
    return CreatePalette(lp);
}
