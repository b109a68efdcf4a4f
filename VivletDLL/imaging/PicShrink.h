// Cropping to the box of the pixels whose mask lies below a threshold.
#pragma once

#include "imaging/PictureCalc.h"

class PicShrink : public PictureCalc {
public:
    // 0, or -1 for a source without colour or mask and for a refused result. A picture with no
    // visible pixel gives a 1 x 1 result whose pixel is not written.
    int Shrink(PDibPicture* source, PDibPicture** result, int threshold);
    int Shrink(BITMAPINFOHEADER* colour, BITMAPINFOHEADER* mask, PDibPicture** result, int threshold);
    int Shrink(PDibPicture* source, BITMAPINFOHEADER** resultColour, BITMAPINFOHEADER** resultMask, int threshold);
    int Shrink(BITMAPINFOHEADER* colour, BITMAPINFOHEADER* mask, BITMAPINFOHEADER** resultColour,
        BITMAPINFOHEADER** resultMask, int threshold);
    // The box of the last run in source columns and rows, inclusive; with nothing visible
    // left = width, lowRow = height, right = 0, highRow = height - 1.
    void GetOffsets(int& left, int& lowRow, int& right, int& highRow) const;

private:
    int NeedDestSize(BITMAPINFOHEADER* colour, uint8_t** colourRows, BITMAPINFOHEADER* mask, uint8_t** maskRows,
        int hotX, int hotY, int origWidth, int origHeight, int& bits, int& width, int& height, int& withData,
        int& withMask) override;
    int Calculate(BITMAPINFOHEADER* colour, uint8_t** colourRows, BITMAPINFOHEADER* mask, uint8_t** maskRows,
        BITMAPINFOHEADER* resultColour, uint8_t** resultColourRows, BITMAPINFOHEADER* resultMask,
        uint8_t** resultMaskRows) override;
    int SetNewHotspot(int hotX, int hotY, int& newHotX, int& newHotY) override;
    int Finish(int code) const { return code < 0 ? code : 0; }

    int32_t m_threshold = 0;
    int32_t m_left = 0;
    int32_t m_right = 0;
    int32_t m_lowRow = 0;
    int32_t m_highRow = 0;
};
