// Nearest-neighbour scaling of a 24-bit colour plane and an 8-bit mask, pixel centres aligned so
// that the picture does not drift.
#pragma once

#include "imaging/ScalingFilter.h"

class PicQuickScale : public ScalingFilter {
public:
    // The source index of every result index along an axis of s pixels scaled to d.
    static void Pick(int s, int d, int* indices);

private:
    int NeedDestSize(BITMAPINFOHEADER* colour, uint8_t** colourRows, BITMAPINFOHEADER* mask, uint8_t** maskRows,
        int hotX, int hotY, int origWidth, int origHeight, int& bits, int& width, int& height, int& withData,
        int& withMask) override;
    int Calculate(BITMAPINFOHEADER* colour, uint8_t** colourRows, BITMAPINFOHEADER* mask, uint8_t** maskRows,
        BITMAPINFOHEADER* resultColour, uint8_t** resultColourRows, BITMAPINFOHEADER* resultMask,
        uint8_t** resultMaskRows) override;
    int SetNewHotspot(int hotX, int hotY, int& newHotX, int& newHotY) override;

};
