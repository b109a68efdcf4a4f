// Logical palettes. The display is true-colour: realizing maps nothing, and the system palette
// reads as the twenty reserved colours with black between them.
#include "win32/Gdi.h"

#include "win32/GdiObjects.h"
#include "win32/LastError.h"

#include <algorithm>
#include <climits>

using namespace vivlet;

namespace {

std::shared_ptr<GdiPalette> FindPalette(HPALETTE palette)
{
    return FindGdi<GdiPalette>(reinterpret_cast<HGDIOBJ>(palette), GdiObject::Kind::Palette);
}

} // namespace

// An empty palette is refused, so a palette made here has at least one entry and the index 0 that
// GetNearestPaletteIndex starts from exists in it.
HPALETTE CreatePalette(const LOGPALETTE* palette)
{
    if (!palette || palette->palNumEntries == 0 || palette->palNumEntries > 1024) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto p = std::make_shared<GdiPalette>();
    p->entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
    return reinterpret_cast<HPALETTE>(AddGdiObject(p));
}

// Both handles are checked before the device context changes, so a failed call leaves its palette
// as it was. The old handle is returned so that the caller can select it again.
HPALETTE SelectPalette(HDC hdc, HPALETTE palette, BOOL)
{
    auto dc = FindDC(hdc);
    if (!dc || !FindPalette(palette))
        return nullptr;
    HPALETTE old = dc->palette;
    dc->palette = palette;
    return old;
}

// 0 is a success here, the number of entries mapped; only an unknown device context gives
// GDI_ERROR.
UINT RealizePalette(HDC hdc)
{
    return FindDC(hdc) ? 0 : GDI_ERROR;
}

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, LPPALETTEENTRY entries)
{
    auto p = FindPalette(palette);
    if (!p)
        return 0;
    // Without a buffer the call asks for the size: start and count play no part.
    if (!entries)
        return static_cast<UINT>(p->entries.size());
    if (start >= p->entries.size())
        return 0;
    // start is below the size here, so the subtraction cannot wrap. Of 16 entries, start 10 and
    // count 20 give 6.
    count = std::min<UINT>(count, static_cast<UINT>(p->entries.size()) - start);
    std::copy_n(p->entries.begin() + start, count, entries);
    return count;
}

UINT SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries)
{
    auto p = FindPalette(palette);
    // A stock palette is read-only.
    if (!p || p->stock || !entries || start >= p->entries.size())
        return 0;
    count = std::min<UINT>(count, static_cast<UINT>(p->entries.size()) - start);
    std::copy_n(entries, count, p->entries.begin() + start);
    return count;
}

UINT GetSystemPaletteEntries(HDC hdc, UINT start, UINT count, LPPALETTEENTRY entries)
{
    if (!FindDC(hdc))
        return 0;
    if (!entries)
        return 256;
    UINT n = 0;
    // A start of 256 or more copies nothing and returns 0. The last ten indexes take the second
    // half of the reserved colours: 246 reads staticColors[10] and 255 reads staticColors[19].
    for (UINT i = start; i < 256 && n < count; ++i, ++n) {
        if (i < 10)
            entries[n] = staticColors[i];
        else if (i >= 246)
            entries[n] = staticColors[i - 236];
        else
            entries[n] = { 0, 0, 0, 0 };
    }
    return n;
}

UINT GetSystemPaletteUse(HDC hdc)
{
    return FindDC(hdc) ? SYSPAL_STATIC : SYSPAL_ERROR;
}

UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF color)
{
    auto p = FindPalette(palette);
    if (!p)
        return CLR_INVALID;
    UINT best = 0;
    long bestDistance = LONG_MAX;
    for (UINT i = 0; i < p->entries.size(); ++i) {
        long dr = GetRValue(color) - p->entries[i].peRed;
        long dg = GetGValue(color) - p->entries[i].peGreen;
        long db = GetBValue(color) - p->entries[i].peBlue;
        long d = dr * dr + dg * dg + db * db;
        // The greatest distance is 3 * 255 * 255 = 195075, below LONG_MAX, so the first entry is
        // always taken. The strict comparison keeps the lowest index among equally near colours.
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}
