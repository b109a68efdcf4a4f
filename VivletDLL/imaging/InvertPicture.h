// Effect pictures that change what lies below them: InvertPicture inverts every colour byte of
// its area (carets, selections), InvertPatternPicture inverts or recolours pixels by a repeating
// pattern of cells anchored at the picture's own pixel (0, 0) (hollow markers and frames).
#pragma once

#include "imaging/Picture.h"
#include "win32/WinTypes.h"

#include <cstdint>

// Both count as 24-bit pictures with transparency, so that placing one in an update list has the
// area below repainted first. Mask-only destinations are left alone.
class InvertPicture : public Picture {
public:
    InvertPicture(int width, int height);
    // -1 keeps a value; a change is signalled unless both are -1.
    void Reinit(int width, int height);
    void Clear() override {}
    virtual void Lock(HWND) {}
    virtual void Unlock() {}

protected:
    void Blit_(BitmapPicture* dst, int dstX, int dstY, int srcX, int srcY, int width, int rows, void* param) override;
    void BlitInv_(BitmapPicture* dst, int dstX, int dstY, int srcX, int srcY, int width, int rows,
        void* param) override;
    // Flags and size; true when a size was given.
    bool Resize(int width, int height);
};

// Cells, row by row: 0 leaves a pixel, 1 inverts it, 2 paints it cyan when its red outweighs
// green and blue together, else red. Mirrored drawing inverts for every cell other than 0. The
// pattern is not owned and must outlive the picture.
class InvertPatternPicture : public InvertPicture {
public:
    InvertPatternPicture(int width, int height, int patternWidth, int patternHeight, const unsigned char* pattern);
    // -1 keeps a number and a null pattern the pattern.
    void Reinit(int width, int height, int patternWidth, int patternHeight, const unsigned char* pattern);

protected:
    void Blit_(BitmapPicture* dst, int dstX, int dstY, int srcX, int srcY, int width, int rows, void* param) override;
    void BlitInv_(BitmapPicture* dst, int dstX, int dstY, int srcX, int srcY, int width, int rows,
        void* param) override;

private:
    void Draw(BitmapPicture* dst, int dstX, int dstY, int srcX, int srcY, int width, int rows, bool mirrored);

    int32_t m_patternWidth = 0;
    int32_t m_patternHeight = 0;
    const unsigned char* m_pattern = nullptr;
};
