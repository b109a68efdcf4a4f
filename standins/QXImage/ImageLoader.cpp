/*
 * Turns image bytes into one bitmap block. The constructor takes the bytes from memory or reads a
 * named file whole, Load picks a decoder by the leading bytes, and the PNG and JPEG decoders fill
 * a block from ImageDib::Create. A failed read or an unknown signature leaves m_dib null. The
 * loader frees the block unless KeepDibMemory was called.
 */
#include "ImageLoader.h"

#include "ImageDib.h"

#include "win32/File.h"
#include "win32/KernelObject.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace ImageDib {

BITMAPINFOHEADER* Create(long width, long height)
{
    // Both limits count: 8192 x 8192 is exactly 2^26 pixels and passes, while 20000 x 20000 has
    // allowed sides but too many pixels.
    if (width <= 0 || height <= 0 || width > ImageLoader::kMaxSide || height > ImageLoader::kMaxSide
        || static_cast<size_t>(width) * static_cast<size_t>(height) > ImageLoader::kMaxPixels)
        return nullptr;
    size_t image = Stride(static_cast<int>(width)) * static_cast<size_t>(height);
    // Header and rows share one block, so one free releases both; zeroing keeps rows a decoder
    // never reaches black.
    auto* dib = static_cast<BITMAPINFOHEADER*>(std::calloc(1, sizeof(BITMAPINFOHEADER) + image));
    if (!dib)
        return nullptr;
    dib->biSize = sizeof(BITMAPINFOHEADER);
    dib->biWidth = static_cast<LONG>(width);
    dib->biHeight = static_cast<LONG>(height);
    dib->biPlanes = 1;
    dib->biBitCount = 24;
    dib->biCompression = BI_RGB;
    dib->biSizeImage = static_cast<DWORD>(image);
    return dib;
}

uint8_t* Row(BITMAPINFOHEADER* dib, long r)
{
    // No range check: r must lie between 0 and biHeight - 1.
    return reinterpret_cast<uint8_t*>(dib + 1) + Stride(dib->biWidth) * static_cast<size_t>(r);
}

void Free(BITMAPINFOHEADER* dib)
{
    std::free(dib);
}

} // namespace ImageDib

namespace {

// Files larger than this are not read.
constexpr size_t kMaxFileBytes = size_t(256) << 20;

bool ReadWholeFile(const char* name, std::vector<unsigned char>& out)
{
    HANDLE file = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD high = 0;
    DWORD low = GetFileSize(file, &high);
    bool ok = high == 0 && low != INVALID_FILE_SIZE && low <= kMaxFileBytes;
    if (ok) {
        out.resize(low);
        DWORD got = 0;
        // An empty file counts as read; Load then finds no signature in it.
        ok = low == 0 || (ReadFile(file, out.data(), low, &got, nullptr) && got == low);
    }
    CloseHandle(file);
    return ok;
}

} // namespace

ImageLoader::ImageLoader(const void* source, int fromMemory)
{
    if (!source)
        return;
    if (fromMemory) {
        const auto* file = static_cast<const QXMemoryFile*>(source);
        // Null data is passed as size 0, so Load's length tests fail before a byte is touched.
        Load(file->data, file->data ? file->size : 0);
        return;
    }
    std::vector<unsigned char> bytes;
    if (ReadWholeFile(static_cast<const char*>(source), bytes))
        Load(bytes.data(), bytes.size());
}

ImageLoader::~ImageLoader()
{
    if (!m_keep)
        ImageDib::Free(m_dib);
}

void ImageLoader::Load(const unsigned char* data, size_t size)
{
    static const unsigned char png[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
    if (size >= 2 && data[0] == 'B' && data[1] == 'M')
        m_dib = ReadBmp(data, size);
    else if (size >= 8 && std::memcmp(data, png, 8) == 0)
        m_dib = ReadPng(data, size);
    else if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
        m_dib = ReadJpeg(data, size);
}

void QXImageDibFree(BITMAPINFOHEADER* dib)
{
    ImageDib::Free(dib);
}
