// A picture with a size and a hot spot and nothing to draw: invisible hit areas.
#pragma once

#include "imaging/Picture.h"

// Never adds an area to an update list. In keep-in mode a dragged area keeps the mouse: every
// hit test succeeds while the primary button is held.
class EmptyPicture : public Picture {
public:
    EmptyPicture() = default;
    EmptyPicture(int width, int height, int hotX, int hotY) { Reinit(width, height, hotX, hotY); }

    // Sets size, original size and hot spot; no change is signalled.
    void Reinit(int width, int height, int hotX, int hotY);
    void SetKeepIn(bool keepIn) { m_keepIn = keepIn; }

    int IsNoAlpha() override { return 1; }
    int IsMaskOnly() override { return 1; }
    bool ParametricResize(int width, int height) override;
    void Clear() override {}
    int IsPointWithinPixels(int x, int y, long mirror, CRect2* clip) override;

protected:
    void Blit_(BitmapPicture*, int, int, int, int, int, int, void*) override {}
    void BlitInv_(BitmapPicture*, int, int, int, int, int, int, void*) override {}

private:
    bool m_keepIn = false;
};
