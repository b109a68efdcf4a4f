#include "imaging/PicQuickScale.h"

#include "imaging/ScaleAxis.h"

#include <algorithm>
#include <vector>

bool PicQuickScale::SetSize(int width, int height)
{
    m_targetWidth = width;
    m_targetHeight = height;
    m_factor = 1.0;
    return width >= 0 && height >= 0;
}

bool PicQuickScale::SetFactor(double factor)
{
    m_targetWidth = m_targetHeight = 0;
    m_factor = factor;
    return ScaleAxis::UsableFactor(factor);
}

int PicQuickScale::Scale(PDibPicture* source, PDibPicture** result, int width, int height)
{
    return SetSize(width, height) ? Do(source, result) : -1;
}

int PicQuickScale::Scale(BITMAPINFOHEADER* colour, BITMAPINFOHEADER* mask, PDibPicture** result, int width, int height)
{
    return SetSize(width, height) ? Do(colour, mask, result) : -1;
}

int PicQuickScale::Scale(PDibPicture* source, BITMAPINFOHEADER** resultColour, BITMAPINFOHEADER** resultMask,
    int width, int height)
{
    return SetSize(width, height) ? Do(source, resultColour, resultMask) : -1;
}

int PicQuickScale::Scale(BITMAPINFOHEADER* colour, BITMAPINFOHEADER* mask, BITMAPINFOHEADER** resultColour,
    BITMAPINFOHEADER** resultMask, int width, int height)
{
    return SetSize(width, height) ? Do(colour, mask, resultColour, resultMask) : -1;
}

int PicQuickScale::Scale(PDibPicture* source, PDibPicture** result, double factor)
{
    return SetFactor(factor) ? Do(source, result) : -1;
}

int PicQuickScale::Scale(BITMAPINFOHEADER* colour, BITMAPINFOHEADER* mask, PDibPicture** result, double factor)
{
    return SetFactor(factor) ? Do(colour, mask, result) : -1;
}

int PicQuickScale::Scale(PDibPicture* source, BITMAPINFOHEADER** resultColour, BITMAPINFOHEADER** resultMask,
    double factor)
{
    return SetFactor(factor) ? Do(source, resultColour, resultMask) : -1;
}

int PicQuickScale::Scale(BITMAPINFOHEADER* colour, BITMAPINFOHEADER* mask, BITMAPINFOHEADER** resultColour,
    BITMAPINFOHEADER** resultMask, double factor)
{
    return SetFactor(factor) ? Do(colour, mask, resultColour, resultMask) : -1;
}

int PicQuickScale::NeedDestSize(BITMAPINFOHEADER* colour, uint8_t**, BITMAPINFOHEADER* mask, uint8_t**, int, int, int,
    int, int& bits, int& width, int& height, int& withData, int& withMask)
{
    if (colour && Bits(colour) != 24)
        return -1;
    BITMAPINFOHEADER* size = colour ? colour : mask;
    m_sourceWidth = Width(size);
    m_sourceHeight = Height(size);
    if (!ScaleAxis::Settle(m_sourceWidth, m_targetWidth, m_factor)
        || !ScaleAxis::Settle(m_sourceHeight, m_targetHeight, m_factor))
        return -1;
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

int PicQuickScale::SetNewHotspot(int hotX, int hotY, int& newHotX, int& newHotY)
{
    newHotX = hotX;
    newHotY = hotY;
    return 0;
}
