// Image files into device-independent bitmaps: BMP, PNG and JPEG, from a file or from memory.
// Every image comes out as one packed 24-bit DIB (header, no colour table, rows of blue, green,
// red padded to 4 bytes, bottom row first), whatever its depth in the file; transparency in the
// file is composed onto black.
#pragma once

#include "QXImageExport.h"

#include "win32/Gdi.h"

#include <cstddef>

// An image file held in memory; the loader reads it and does not keep it.
struct QXMemoryFile {
    const unsigned char* data;
    size_t size;
};

class QXIMAGE_EXPORT ImageLoader {
public:
    // The largest image accepted, in pixels; larger ones give no bitmap.
    static constexpr size_t kMaxPixels = size_t(1) << 26;
    static constexpr int kMaxSide = 32768;

    // fromMemory 0: source is a file name; 1: source is a QXMemoryFile. A file that cannot be
    // read or decoded gives no bitmap.
    ImageLoader(const void* source, int fromMemory);
    // Frees the bitmap unless KeepDibMemory handed it to the caller.
    ~ImageLoader();
    ImageLoader(const ImageLoader&) = delete;
    ImageLoader& operator=(const ImageLoader&) = delete;

    // The bitmap, or null.
    BITMAPINFOHEADER* ImageDIB() const { return m_dib; }
    // The caller keeps the bitmap past the loader and frees it with QXImageDibFree, or with any
    // other free of malloc blocks.
    void KeepDibMemory() { m_keep = true; }

private:
    void Load(const unsigned char* data, size_t size);

    BITMAPINFOHEADER* m_dib = nullptr;
    bool m_keep = false;
};

// Frees a bitmap of the image library; nothing for null.
QXIMAGE_EXPORT void QXImageDibFree(BITMAPINFOHEADER* dib);
