// The bitmap picture most code passes around: an 8- or 24-bit device-independent bitmap with an
// optional 8-bit transparency mask, normally packed with its row tables into one buffer it owns,
// or made of DIBs the caller hands over.
#pragma once

#include "imaging/BitmapPicture.h"
#include "win32/Gdi.h"

#include <cstddef>
#include <cstdint>

// Bare DIBs: a 40-byte header, the colour table (256 entries for 8 bits, 16 for 4), the rows,
// each a multiple of 4 bytes, bottom row first. A mask DIB has biBitCount -8 (0xFFF8), no
// colour table and one byte per pixel.
class PDibPicture : public BitmapPicture {
public:
    PDibPicture(int depth, int width, int height, int withData, int withMask);
    // Copies the DIBs (copy set) or adopts them with the caller's row tables where given; owns:
    // the picture frees adopted DIBs (made by CreateDib) when it lets them go.
    PDibPicture(int depth, BITMAPINFOHEADER* data, BITMAPINFOHEADER* mask, int copy, uint8_t** dataRows,
        uint8_t** maskRows, bool owns);
    ~PDibPicture() override;

    PDibPicture* GetPDibPicture() override { return this; }

    // Rebuilds the picture in the packed buffer, reusing it unless it is much too large. The
    // colour rows are left as they are; a fresh mask is fully transparent unless keepBuffer is set.
    // Sizes are checked first: an illegal size gives an empty (0 x 0) picture and a log line.
    virtual void Reinit(int depth, int width, int height, int withData, int withMask, int keepBuffer);
    virtual void Reinit(int depth, BITMAPINFOHEADER* data, BITMAPINFOHEADER* mask, int copy, uint8_t** dataRows,
        uint8_t** maskRows, bool owns);

    // Frees what the picture owns and forgets rows and DIBs; the flags stay.
    void ReleaseBuffer();
    // A fresh packed buffer for the current size and parts.
    void ReallocateBuffer();
    // Exchanges pixels, buffers and geometry with another picture; names, change counters and
    // the filtered flag stay where they are.
    void SwapContents(PDibPicture& other);

    BITMAPINFOHEADER* GetPic() const { return m_dataDib; }
    BITMAPINFOHEADER* GetMask() const { return m_maskDib; }
    // Null when no rows exist.
    uint8_t** GetDataRowTable() const { return m_height > 0 ? m_dataRows : nullptr; }
    uint8_t** GetMaskRowTable() const { return m_height > 0 ? m_maskRows : nullptr; }
    size_t GetCapacity() const { return m_capacity; }

    // Crops to the rows and columns whose mask is below the threshold, moving the hot spot with
    // the crop; with move the kept rows are packed to the start of the DIBs.
    void Shrink(int threshold, bool move);
    void SetTransparency(int delta);
    void ClipTransparency(int minimum);
    void ChangeBGR(int blue, int green, int red);

    static BITMAPINFOHEADER* CreateDib(int depth, int width, int height);
    static void DeleteDib(BITMAPINFOHEADER* dib);
    static void ReinitDib(BITMAPINFOHEADER* dib, int depth, int width, int height);
    // Fills *table (allocated with new[] when null) with the row addresses of the DIB.
    static void CreateRowPointer(short depth, BITMAPINFOHEADER* dib, uint8_t*** table);
    // Whether a picture of this size may be made (the limits of Reinit); logs an illegal or
    // suspicious one with the entry's name.
    static bool SizeAllowed(const char* entry, int width, int height);
    // Bytes of the packed buffer for these parts, without touching a picture.
    static size_t BufferSize(int depth, int width, int height, int withData, int withMask);
    // True when the constructor would make a picture of this size (silent: no log line).
    static bool IsLegalSize(int width, int height);
    // The most pixels a picture made by size may hold: also the most the bitmap readers take, so
    // that every image read can become a picture.
    static constexpr long long kMaxPixels = 1LL << 26;

private:
    struct SizeLimits;
    static const SizeLimits kConstructorLimits, kReinitLimits;
    static bool CheckSize(const SizeLimits& limits, const char* entry, int width, int height);
    static void WriteDib(BITMAPINFOHEADER* dib, int depth, int width, int height);
    void FreeOwned();
    void CopyFrom(int depth, BITMAPINFOHEADER* data, BITMAPINFOHEADER* mask);
    void Adopt(int depth, BITMAPINFOHEADER* data, BITMAPINFOHEADER* mask, uint8_t** dataRows, uint8_t** maskRows,
        bool owns);
    void SetSize(int width, int height);

    size_t m_capacity = 0;
    uint8_t* m_buffer = nullptr;
    BITMAPINFOHEADER* m_dataDib = nullptr;
    BITMAPINFOHEADER* m_maskDib = nullptr;
};
