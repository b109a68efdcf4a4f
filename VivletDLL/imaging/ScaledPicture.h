// A bitmap picture shown at another size, sampled through column and row maps while it draws.
#pragma once

#include "imaging/Picture.h"

#include <vector>

// Nearest neighbour over a 24-bit source; the maps always match the current size and source.
class ScaledPicture : public Picture {
public:
    ScaledPicture(BitmapPicture* source, int width, int height, bool ownsSource);
    ~ScaledPicture() override;

    void Reinit(BitmapPicture* source, int width, int height, bool ownsSource);
    // False for a negative size; true (and nothing marked) for the current one.
    bool ParametricResize(int width, int height) override;
    eChanged Changed(int& lastVersion, unsigned int& msToNextChange) override;
    bool IsPolled() const override { return true; }
    // Replaces the source by an owned 1 x 1 fully transparent bitmap: the picture draws nothing.
    void Clear() override;
    int IsPointWithinPixels(int x, int y, long, CRect2* clip) override { return IsPointWithinRect(x, y, clip); }

protected:
    void Blit_(BitmapPicture* dst, int dstX, int dstY, int srcX, int srcY, int width, int rows, void* param) override;
    void BlitInv_(BitmapPicture* dst, int dstX, int dstY, int srcX, int srcY, int width, int rows,
        void* param) override;

private:
    void BuildMaps();
    void BlendRows(BitmapPicture* dst, int dstX, int dstY, int srcX, int srcY, int width, int rows, bool mirrored);

    BitmapPicture* m_source = nullptr;
    std::vector<int> m_columnMap;
    std::vector<int> m_rowMap;
    int m_sourceStamp = 0;
    bool m_ownsSource = false;
    // The source size the maps were built for: a source resized behind the picture's back gets
    // new maps before anything is read through the old ones.
    int m_mappedWidth = 0;
    int m_mappedHeight = 0;
};
