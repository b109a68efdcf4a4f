/*
 * Shifts colour bytes by a signed offset and copies the mask unchanged. Each Brightness overload
 * stores the offset and hands its source and result to the matching Do; Calculate later reads the
 * offset from m_offset.
 */
#include "imaging/PicBrightness.h"

#include <algorithm>
#include <cstring>

// The offset has to be stored before Do runs, because Calculate has no parameter for it; one
// object therefore serves one call at a time.
int PicBrightness::Brightness(PDibPicture* source, PDibPicture** result, int offset)
{
    m_offset = offset;
    return Do(source, result);
}

int PicBrightness::Brightness(BITMAPINFOHEADER* colour, BITMAPINFOHEADER* mask, PDibPicture** result, int offset)
{
    m_offset = offset;
    return Do(colour, mask, result);
}

int PicBrightness::Brightness(PDibPicture* source, BITMAPINFOHEADER** resultColour, BITMAPINFOHEADER** resultMask,
    int offset)
{
    m_offset = offset;
    return Do(source, resultColour, resultMask);
}

int PicBrightness::Brightness(BITMAPINFOHEADER* colour, BITMAPINFOHEADER* mask, BITMAPINFOHEADER** resultColour,
    BITMAPINFOHEADER** resultMask, int offset)
{
    m_offset = offset;
    return Do(colour, mask, resultColour, resultMask);
}

// A picture with only a mask has nothing to brighten and is refused; otherwise the base class
// settles the result.
int PicBrightness::NeedDestSize(BITMAPINFOHEADER* colour, uint8_t** colourRows, BITMAPINFOHEADER* mask,
    uint8_t** maskRows, int hotX, int hotY, int origWidth, int origHeight, int& bits, int& width, int& height,
    int& withData, int& withMask)
{
    if (!colour)
        return -1;
    return PictureCalc::NeedDestSize(colour, colourRows, mask, maskRows, hotX, hotY, origWidth, origHeight, bits,
        width, height, withData, withMask);
}

// Only the pixel bytes move: the padding at the end of a row holds nothing of the picture, and
// may never have been written.
int PicBrightness::Calculate(BITMAPINFOHEADER* colour, uint8_t** colourRows, BITMAPINFOHEADER* mask,
    uint8_t** maskRows, BITMAPINFOHEADER* resultColour, uint8_t** resultColourRows, BITMAPINFOHEADER*,
    uint8_t** resultMaskRows)
{
    const int rows = std::min(Height(colour), Height(resultColour));
    const size_t bytes = size_t(Bits(colour)) / 8 * size_t(std::max(Width(colour), 0));
    const size_t maskBytes = size_t(std::max(Width(mask), 0));
    bool clipped = false;
    for (int row = 0; row < rows && colourRows && resultColourRows; ++row) {
        uint8_t* out = resultColourRows[row];
        // When the result is the source itself, the rows are the same memory, which memcpy must
        // not be given.
        if (out != colourRows[row])
            std::memcpy(out, colourRows[row], bytes);
        if (maskRows && resultMaskRows && resultMaskRows[row] != maskRows[row])
            std::memcpy(resultMaskRows[row], maskRows[row], maskBytes);
        for (size_t i = 0; i < bytes; ++i) {
            int v = out[i] + m_offset;
            // Reaching a limit counts as clipping: 245 plus 10 gives 255 and reports 1, although
            // the value fits; 250 plus 10 is cut to 255.
            if (v <= 0 || v >= 255) {
                clipped = true;
                v = v <= 0 ? 0 : 255;
            }
            out[i] = static_cast<uint8_t>(v);
        }
    }
    return clipped ? 1 : 0;
}
