// Brightness: a signed offset added to every colour byte, clipped to 0..255.
#pragma once

#include "imaging/PictureCalc.h"

// Bytes are not interpreted: each channel of a 24-bit pixel moves, and so does each palette
// index of an 8-bit picture. The source must have colour; the result may be the source itself.
class PicBrightness : public PictureCalc {
public:
    // 1 when a byte was clipped (reached 0 or 255), else 0; -1 for a refused source or result.
    int Brightness(PDibPicture* source, PDibPicture** result, int offset);
    int Brightness(BITMAPINFOHEADER* colour, BITMAPINFOHEADER* mask, PDibPicture** result, int offset);
    int Brightness(PDibPicture* source, BITMAPINFOHEADER** resultColour, BITMAPINFOHEADER** resultMask, int offset);
    int Brightness(BITMAPINFOHEADER* colour, BITMAPINFOHEADER* mask, BITMAPINFOHEADER** resultColour,
        BITMAPINFOHEADER** resultMask, int offset);

private:
    int NeedDestSize(BITMAPINFOHEADER* colour, uint8_t** colourRows, BITMAPINFOHEADER* mask, uint8_t** maskRows,
        int hotX, int hotY, int origWidth, int origHeight, int& bits, int& width, int& height, int& withData,
        int& withMask) override;
    int Calculate(BITMAPINFOHEADER* colour, uint8_t** colourRows, BITMAPINFOHEADER* mask, uint8_t** maskRows,
        BITMAPINFOHEADER* resultColour, uint8_t** resultColourRows, BITMAPINFOHEADER* resultMask,
        uint8_t** resultMaskRows) override;
    bool WorksInPlace() const override { return true; }

    int32_t m_offset = 0;
};
