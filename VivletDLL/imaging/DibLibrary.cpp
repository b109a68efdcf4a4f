/*
 * Plain C entry points that mostly check their arguments and hand the work to the DIB routines.
 * Their one piece of shared state is the sound turn callback, which SetDibSoundTurn installs and
 * several bitmap functions call once their work is done. The rest build a palette from a DIB, edit
 * path strings in the caller's buffer, format dates and wrap a few system calls.
 */
#include "imaging/DibLibrary.h"

#include "imaging/DibRoutines.h"
#include "win32/MessageBox.h"
#include "win32/PathMapping.h"
#include "win32/Profile.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Atomic because it may be replaced while another thread is drawing; until one is installed
// SoundTurn answers 0.
std::atomic<DibSoundTurn> g_soundTurn{nullptr};

int SoundTurn()
{
    // Read once, so that the pointer tested is the one called even if it is replaced in between.
    DibSoundTurn turn = g_soundTurn.load();
    return turn ? turn() : 0;
}

} // namespace

void SetDibSoundTurn(DibSoundTurn turn)
{
    g_soundTurn = turn;
}

int StrDateOf(char* out, const std::tm& date)
{
    // The caller's buffer must hold up to 42 bytes, the limit given to snprintf below; no size is
    // passed in.
    if (!out)
        return 0;
    // Order 1 puts the day first, order 2 the year, and other values the month. With the separator
    // "." 5 March 2024 becomes 5.3.2024, 2024.3.5 or 3.5.2024, without leading zeros.
    const int order = static_cast<int>(GetProfileIntA("Intl", "iDate", 0));
    char separator[5] = {};
    GetProfileStringA("Intl", "sDate", ".", separator, sizeof separator);
    const int day = date.tm_mday, month = date.tm_mon + 1, year = date.tm_year + 1900;
    int first = month, second = day, third = year;
    if (order == 1)
        first = day, second = month;
    else if (order == 2)
        first = year, second = month, third = day;
    // At most 3 numbers of 11 characters and 2 separators of 4.
    return std::snprintf(out, 42, "%i%s%i%s%i", first, separator, second, separator, third);
}

extern "C" {

BITMAPINFOHEADER* DIBLLoad(const char* name)
{
    return DibOpenFile(name);
}

BITMAPINFOHEADER* DIBLLoadFromResource(const char* name, HMODULE module)
{
    BITMAPINFOHEADER* dib = DibOpenFromModule(name, module);
    SoundTurn();
    return dib;
}

int DIBLDraw(BITMAPINFOHEADER* dib, HDC dc, int x, int y)
{
    const int lines = dib ? DIBPaint(dib, dc, x, y) : 0;
    SoundTurn();
    return lines;
}

int DIBLHeight(BITMAPINFOHEADER* dib)
{
    return dib ? dib->biHeight : 0;
}

int DIBLWidth(BITMAPINFOHEADER* dib)
{
    return dib ? dib->biWidth : 0;
}

void DIBLFree(BITMAPINFOHEADER* dib)
{
    DibFree(dib);
}

int DIBLDibDrawWithMask(HDC dc, BITMAPINFOHEADER* dib, BITMAPINFOHEADER* mask, int x, int y, int width, int height,
    int sourceColumn, int unused)
{
    DIBDrawWithMask(dc, dib, mask, x, y, width, height, sourceColumn, unused, 0);
    return SoundTurn();
}

int DIBLMirror256(BITMAPINFOHEADER* dib)
{
    DibMirrorRows(dib);
    return SoundTurn();
}

int DIBLDibMapToPalette(BITMAPINFOHEADER* dib, HPALETTE palette)
{
    DibMapToPalette(dib, palette);
    return SoundTurn();
}

HPALETTE CreateDIBPalette(BITMAPINFOHEADER* dib)
{
    if (!dib)
        return nullptr;
    // palNumEntries is 16 bits wide, so larger counts are cut to 0xFFFF.
    const DWORD count = dib->biClrUsed ? std::min<DWORD>(dib->biClrUsed, 0xFFFF) : 256;
    // The trailing parentheses zero the block, so entries the stock palette does not fill stay
    // black.
    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[sizeof(LOGPALETTE) + count * sizeof(PALETTEENTRY)]());
    if (!block)
        return nullptr;
    auto* palette = reinterpret_cast<LOGPALETTE*>(block.get());
    palette->palVersion = 0x300;
    palette->palNumEntries = static_cast<WORD>(count);
    if (dib->biClrUsed) {
        const auto* table = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const uint8_t*>(dib) + dib->biSize);
        for (DWORD i = 0; i < count; ++i)
            palette->palPalEntry[i] = {table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, 0};
    } else {
        GetPaletteEntries(static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), 0, count, palette->palPalEntry);
    }
    return CreatePalette(palette);
}

char NeedBackSlash(char* path)
{
    // The size is made up from the string's length, so the caller must really have room for one
    // more character.
    return NeedBackSlashN(path, path ? std::strlen(path) + 2 : 0);
}

char NeedBackSlashN(char* path, size_t size)
{
    if (!path || size == 0)
        return 0;
    const size_t length = strnlen(path, size);
    // Reaching `size` means that no terminator was found within the buffer, and the string is left
    // alone.
    if (length == 0 || length == size)
        return 0;
    const char last = path[length - 1];
    if (last == '\\')
        return last;
    // Backslash and terminator both have to fit: a string of 5 needs a buffer of 7.
    if (length + 2 > size)
        return 0;
    path[length] = '\\';
    path[length + 1] = 0;
    return last;
}

char NoBackSlash(char* path)
{
    if (!path || !*path)
        return 0;
    const size_t length = std::strlen(path);
    const char last = path[length - 1];
    if (last == '\\')
        path[length - 1] = 0;
    return last;
}

int StrCurrDate(char* out)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return StrDateOf(out, local);
}

int ChangeDir(const char* path)
{
    if (!path)
        return 0;
    // The first character is tested before the second so that an empty string is not read past its
    // end.
    if (path[0] && path[1] == ':')
        path += 2;
    return SetCurrentDirectoryA(path) ? 1 : 0;
}

int FileIoErrorBox(UINT flags)
{
    return MessageBoxA(nullptr, "Unable to access neccecary data", "File IO error", flags | MB_SYSTEMMODAL);
}

void DebugStrOut(const char*) {}

int GetPysicalMem()
{
    return 0;
}

int GetMemoryInfo()
{
    return 0;
}

} // extern "C"
