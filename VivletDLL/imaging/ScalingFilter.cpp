/*
 * Turns a requested size or factor into stored targets and a factor, then hands the pictures or
 * headers to the matching Do. SettleSizes completes that request from the source size. It
 * overwrites the targets and the factor in place, so SetSize or SetFactor has to run again before
 * each new source.
 */
#include "imaging/ScalingFilter.h"

#include "imaging/PDibPicture.h"

#include <cmath>

bool ScalingFilter::SetSize(int width, int height)
{
    m_targetWidth = width;
    m_targetHeight = height;
    // An earlier run may have left another factor here; with 1.0 a request of (0, 0) keeps the
    // source size.
    m_factor = 1.0;
    return width >= 0 && height >= 0;
}

bool ScalingFilter::SetFactor(double factor)
{
    // Zero targets make both sides follow the factor.
    m_targetWidth = m_targetHeight = 0;
    m_factor = factor;
    return std::isfinite(factor) && factor > 0;
}

int ScalingFilter::Scale(PDibPicture* source, PDibPicture** result, int width, int height)
{
    return SetSize(width, height) ? Do(source, result) : -1;
}

int ScalingFilter::Scale(BITMAPINFOHEADER* colour, BITMAPINFOHEADER* mask, PDibPicture** result, int width,
    int height)
{
    return SetSize(width, height) ? Do(colour, mask, result) : -1;
}

int ScalingFilter::Scale(PDibPicture* source, BITMAPINFOHEADER** resultColour, BITMAPINFOHEADER** resultMask,
    int width, int height)
{
    return SetSize(width, height) ? Do(source, resultColour, resultMask) : -1;
}

int ScalingFilter::Scale(BITMAPINFOHEADER* colour, BITMAPINFOHEADER* mask, BITMAPINFOHEADER** resultColour,
    BITMAPINFOHEADER** resultMask, int width, int height)
{
    return SetSize(width, height) ? Do(colour, mask, resultColour, resultMask) : -1;
}

int ScalingFilter::Scale(PDibPicture* source, PDibPicture** result, double factor)
{
    return SetFactor(factor) ? Do(source, result) : -1;
}

int ScalingFilter::Scale(BITMAPINFOHEADER* colour, BITMAPINFOHEADER* mask, PDibPicture** result, double factor)
{
    return SetFactor(factor) ? Do(colour, mask, result) : -1;
}

int ScalingFilter::Scale(PDibPicture* source, BITMAPINFOHEADER** resultColour, BITMAPINFOHEADER** resultMask,
    double factor)
{
    return SetFactor(factor) ? Do(source, resultColour, resultMask) : -1;
}

int ScalingFilter::Scale(BITMAPINFOHEADER* colour, BITMAPINFOHEADER* mask, BITMAPINFOHEADER** resultColour,
    BITMAPINFOHEADER** resultMask, double factor)
{
    return SetFactor(factor) ? Do(colour, mask, resultColour, resultMask) : -1;
}

bool ScalingFilter::Settle(int source, int& target, double& factor)
{
    if (target != 0) {
        if (source > 0)
            factor = double(target) / source;
        return true;
    }
    // Halves round up: 101 x 0.5 gives 50.5 and becomes 51.
    const double size = std::floor(source * factor + 0.5);
    // Written as a negation so that NaN is refused too, before the cast to int.
    if (!(size < 2147483647.0))
        return false;
    target = size < 1 ? 1 : static_cast<int>(size);
    return true;
}

bool ScalingFilter::SettleSizes(BITMAPINFOHEADER* colour, BITMAPINFOHEADER* mask)
{
    if (colour && Bits(colour) != 24)
        return false;
    BITMAPINFOHEADER* size = colour ? colour : mask;
    m_sourceWidth = Width(size);
    m_sourceHeight = Height(size);
    // The width goes first, because its factor is what a height of 0 follows: 200 x 100 to (50, 0)
    // gives 0.25 and a height of 25.
    if (!Settle(m_sourceWidth, m_targetWidth, m_factor))
        return false;
    // Saved now, since a given height replaces m_factor: (0, 50) on 200 x 100 keeps 1.0 for
    // columns and ends with 0.5 for rows.
    m_columnFactor = m_factor;
    return Settle(m_sourceHeight, m_targetHeight, m_factor) && PDibPicture::IsLegalSize(m_targetWidth, m_targetHeight);
}
