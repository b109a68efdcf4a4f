/*
 * Scales a picture by copying the nearest source pixel, without blending. NeedDestSize fixes the
 * result's size and parts, then Calculate has Pick build one index table for columns and one for
 * rows and copies through them.
 */
#include "imaging/PicQuickScale.h"


#include <algorithm>
#include <vector>

int PicQuickScale::NeedDestSize(BITMAPINFOHEADER* colour, uint8_t**, BITMAPINFOHEADER* mask, uint8_t**, int, int, int,
    int, int& bits, int& width, int& height, int& withData, int& withMask)
{
    if (!SettleSizes(colour, mask))
        return -1;
    // Calculate moves three bytes per colour pixel, so both source and result rows must be 24-bit.
    bits = 24;
    width = std::max(m_targetWidth, 1);
    height = std::max(m_targetHeight, 1);
    withData = colour != nullptr;
    withMask = mask != nullptr;
    return 0;
}

// Result index i takes source index floor((2i + 1) s / (2d)), stepped with additions only.
void PicQuickScale::Pick(int s, int d, int* indices)
{
    if (d <= 0)
        return;
    // For s = 10 and d = 4, index and error both start at 1 and the result is 1, 3, 6, 8. Both
    // error and rest stay below d, so one subtraction per step is enough, and the last index stays
    // below s.
    const long long step = s / d, rest = s % d;
    long long index = step / 2;
    long long error = (s - 2LL * d * (step / 2)) / 2;
    for (int i = 0; i < d; ++i) {
        indices[i] = static_cast<int>(index);
        error += rest;
        if (error >= d) {
            error -= d;
            ++index;
        }
        index += step;
    }
}

int PicQuickScale::Calculate(BITMAPINFOHEADER* colour, uint8_t** colourRows, BITMAPINFOHEADER* mask,
    uint8_t** maskRows, BITMAPINFOHEADER* resultColour, uint8_t** resultColourRows, BITMAPINFOHEADER* resultMask,
    uint8_t** resultMaskRows)
{
    // Colour and mask share the index tables, so a mask must have the colour's size.
    BITMAPINFOHEADER* from = colour ? colour : mask;
    BITMAPINFOHEADER* to = resultColour ? resultColour : resultMask;
    const int sw = Width(from), sh = Height(from), dw = Width(to), dh = Height(to);
    if (dh <= 0 || dw <= 0 || sw <= 0 || sh <= 0)
        return 0;
    std::vector<int> columns(static_cast<size_t>(dw)), rows(static_cast<size_t>(dh));
    Pick(sw, dw, columns.data());
    Pick(sh, dh, rows.data());
    const bool withColour = colourRows && resultColourRows;
    const bool withMask = maskRows && resultMaskRows;
    for (int j = 0; j < dh; ++j) {
        if (withColour) {
            const uint8_t* in = colourRows[rows[size_t(j)]];
            uint8_t* out = resultColourRows[j];
            for (int i = 0; i < dw; ++i, out += 3) {
                const uint8_t* p = in + 3 * columns[size_t(i)];
                out[0] = p[0];
                out[1] = p[1];
                out[2] = p[2];
            }
        }
        if (withMask) {
            const uint8_t* in = maskRows[rows[size_t(j)]];
            uint8_t* out = resultMaskRows[j];
            for (int i = 0; i < dw; ++i)
                out[i] = in[columns[size_t(i)]];
        }
    }
    return 0;
}

// The hot spot is passed on in source pixels, not scaled.
int PicQuickScale::SetNewHotspot(int hotX, int hotY, int& newHotX, int& newHotY)
{
    newHotX = hotX;
    newHotY = hotY;
    return 0;
}
