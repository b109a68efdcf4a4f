// Nearest-neighbour scaling of a 24-bit colour plane and an 8-bit mask, pixel centres aligned so
// that the picture does not drift.
#pragma once

#include "imaging/PictureCalc.h"

class PicQuickScale : public PictureCalc {
public:
    // To width x height; a 0 side follows the other: (w, 0) keeps the proportions, (0, h) the
    // width. 0, or -1 for a refused source, a negative size or a result too large.
    int Scale(PDibPicture* source, PDibPicture** result, int width, int height);
    int Scale(BITMAPINFOHEADER* colour, BITMAPINFOHEADER* mask, PDibPicture** result, int width, int height);
    int Scale(PDibPicture* source, BITMAPINFOHEADER** resultColour, BITMAPINFOHEADER** resultMask, int width,
        int height);
    int Scale(BITMAPINFOHEADER* colour, BITMAPINFOHEADER* mask, BITMAPINFOHEADER** resultColour,
        BITMAPINFOHEADER** resultMask, int width, int height);
    // By a factor above 0 on both sides.
    int Scale(PDibPicture* source, PDibPicture** result, double factor);
    int Scale(BITMAPINFOHEADER* colour, BITMAPINFOHEADER* mask, PDibPicture** result, double factor);
    int Scale(PDibPicture* source, BITMAPINFOHEADER** resultColour, BITMAPINFOHEADER** resultMask, double factor);
    int Scale(BITMAPINFOHEADER* colour, BITMAPINFOHEADER* mask, BITMAPINFOHEADER** resultColour,
        BITMAPINFOHEADER** resultMask, double factor);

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
    bool SetSize(int width, int height);
    bool SetFactor(double factor);

    int32_t m_targetWidth = 0;
    int32_t m_targetHeight = 0;
    int32_t m_sourceWidth = 0;
    int32_t m_sourceHeight = 0;
    double m_factor = 1.0;
};
