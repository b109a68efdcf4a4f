// A rectangle of one colour with one transparency, filled or blended into the destination.
#pragma once

#include "imaging/Picture.h"
#include "win32/WinTypes.h"

#include <cstdint>

class AlphaTables;

// 24-bit mode (flag k24Bit) holds a colour, 8-bit mode a palette index in the red byte. Flag
// kNoAlpha is set exactly when the transparency is 0. The destination must be in the same mode.
class UniPicture : public Picture {
public:
    UniPicture(int width, int height, uint8_t red, uint8_t green, uint8_t blue, uint8_t transparency);
    UniPicture(int width, int height, uint8_t index, uint8_t transparency);

    // -1 keeps a value; a change is signalled when any value was given.
    void Reinit(int width, int height, int red, int green, int blue, int transparency);
    void Reinit(int width, int height, int index, int transparency);
    unsigned long GetColor() const;

    bool ParametricResize(int width, int height) override;
    void Clear() override {}
    virtual void Lock(HWND) {}
    virtual void Unlock() {}

    // The palette screen's translucency tables for the 8-bit blends.
    void SetPaletteScreen(const AlphaTables* tables) { m_paletteScreen = tables; }

protected:
    void Blit_(BitmapPicture* dst, int dstX, int dstY, int srcX, int srcY, int width, int rows, void* param) override;
    void BlitInv_(BitmapPicture* dst, int dstX, int dstY, int srcX, int srcY, int width, int rows,
        void* param) override;

private:
    bool ResizeKeeping(int width, int height);
    void SetMode(bool color24);
    void FillRows(BitmapPicture* dst, int dstX, int dstY, int width, int rows, bool mirrored);

    const AlphaTables* m_paletteScreen = nullptr;
    uint8_t m_red = 0; // the palette index in 8-bit mode
    uint8_t m_green = 0;
    uint8_t m_blue = 0;
    uint8_t m_transparency = 0;
};
