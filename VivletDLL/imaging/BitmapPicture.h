// The picture whose pixels live in memory as rows, and the blit between two of them.
#pragma once

#include "imaging/Picture.h"
#include "win32/WinTypes.h"

#include <cstdint>

class AlphaTables;
struct PAINTSTRUCT;

// Rows of width pixels, 3 bytes each (blue, green, red) when flag k24Bit is set, else one
// palette index; mask rows of one byte per pixel. The row tables and rows belong to the derived
// classes. Every blit destination is a BitmapPicture.
class BitmapPicture : public Picture {
public:
    void Clear() override { Clear(0, 0, 0, 255); }
    bool IsAllocated() override { return true; }
    // A hit where the mask is not fully transparent (any picture without mask: the rectangle).
    int IsPointWithinPixels(int x, int y, long mirror, CRect2* clip) override;

    // Screen pictures take the window's device context; here nothing.
    virtual void Lock(HWND) {}
    virtual void Unlock() {}
    virtual void BlitOnDC(PAINTSTRUCT*) {}
    // 24-bit pixels get b, g, r, 8-bit ones index r; every mask byte the transparency.
    virtual void Clear(uint8_t r, uint8_t g, uint8_t b, uint8_t transparency);
    virtual void Clear(uint8_t r, uint8_t g, uint8_t b, uint8_t transparency, CRectWithZOrder* rect);
    // Fills the entries at depth kBackground; not counted as a change of the picture.
    virtual void Clear(uint8_t r, uint8_t g, uint8_t b, uint8_t transparency, UpdateRectList* list);
    virtual void DrawMyBorder(HWND) {}

    // Null outside 0..height-1 or without rows.
    uint8_t* GetDataRow(int row) const;
    // The pixel at column x of the row; null outside the picture or without rows.
    uint8_t* GetDataRow(int row, int x) const;
    uint8_t* GetMaskRow(int row) const;
    uint8_t* GetMaskRow(int row, int x) const;

    int Is24Bit() const { return (m_flags & k24Bit) != 0; }
    int PixelBytes() const { return Is24Bit() ? 3 : 1; }

    // The palette screen's translucency tables that 8-bit blends from this picture read.
    void SetPaletteScreen(const AlphaTables* tables) { m_paletteScreen = tables; }
    const AlphaTables* GetPaletteScreen() const { return m_paletteScreen; }

protected:
    void Blit_(BitmapPicture* dst, int dstX, int dstY, int srcX, int srcY, int width, int rows, void* param) override;
    void BlitInv_(BitmapPicture* dst, int dstX, int dstY, int srcX, int srcY, int width, int rows,
        void* param) override;

    uint8_t** m_dataRows = nullptr;
    uint8_t** m_maskRows = nullptr;
    const AlphaTables* m_paletteScreen = nullptr;

private:
    void BlitRows(BitmapPicture* dst, int dstX, int dstY, int srcX, int srcY, int width, int rows, bool mirrored);
    void FillRows(uint8_t r, uint8_t g, uint8_t b, uint8_t transparency, int left, int bottom, int right, int top);
    // The rectangle cut to the picture; false when nothing of it is inside.
    bool FillArea(uint8_t r, uint8_t g, uint8_t b, uint8_t transparency, const CRectWithZOrder& rect);
};
