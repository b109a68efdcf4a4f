/*
 * Finds the smallest box holding the pixels whose mask value is below a threshold and copies that
 * box out of the colour and mask planes. The Shrink overloads store the threshold and start the
 * base class's Do. NeedDestSize measures the box and keeps it in members; Calculate copies by it
 * and SetNewHotspot shifts the hotspot by it, so both need NeedDestSize to have run for the same
 * picture.
 */
#include "imaging/PicShrink.h"

#include <algorithm>
#include <cstring>

int PicShrink::Shrink(PDibPicture* source, PDibPicture** result, int threshold)
{
    m_threshold = threshold;
    return Finish(Do(source, result));
}

int PicShrink::Shrink(BITMAPINFOHEADER* colour, BITMAPINFOHEADER* mask, PDibPicture** result, int threshold)
{
    m_threshold = threshold;
    return Finish(Do(colour, mask, result));
}

int PicShrink::Shrink(PDibPicture* source, BITMAPINFOHEADER** resultColour, BITMAPINFOHEADER** resultMask,
    int threshold)
{
    m_threshold = threshold;
    return Finish(Do(source, resultColour, resultMask));
}

int PicShrink::Shrink(BITMAPINFOHEADER* colour, BITMAPINFOHEADER* mask, BITMAPINFOHEADER** resultColour,
    BITMAPINFOHEADER** resultMask, int threshold)
{
    m_threshold = threshold;
    return Finish(Do(colour, mask, resultColour, resultMask));
}

// When NeedDestSize refuses a source for a missing plane, the box of the run before stays, or
// zeros if there was none.
void PicShrink::GetOffsets(int& left, int& lowRow, int& right, int& highRow) const
{
    left = m_left;
    lowRow = m_lowRow;
    right = m_right;
    highRow = m_highRow;
}

int PicShrink::NeedDestSize(BITMAPINFOHEADER* colour, uint8_t**, BITMAPINFOHEADER* mask, uint8_t** maskRows, int,
    int, int, int, int& bits, int& width, int& height, int& withData, int& withMask)
{
    if (!colour || !mask)
        return -1;
    const int w = Width(mask), h = Height(mask);
    auto visible = [&](int row, int x) { return maskRows[row][x] < m_threshold; };
    auto rowVisible = [&](int row) {
        for (int x = 0; x < w; ++x)
            if (visible(row, x))
                return true;
        return false;
    };
    int low = 0;
    while (low < h && !rowVisible(low))
        ++low;
    int high = h - 1;
    while (high >= low && !rowVisible(high))
        --high;
    if (high < low)
        high = low - 1;
    int left = w, right = 0;
    for (int row = low; row <= high; ++row) {
        // A row between low and high may have nothing visible: first then stops at w - 1 and last
        // at -1, so neither widens the box.
        int first = 0;
        while (first < w - 1 && !visible(row, first))
            ++first;
        int last = w - 1;
        while (last >= 0 && !visible(row, last))
            --last;
        left = std::min(left, first);
        right = std::max(right, last);
    }
    m_left = left;
    m_right = right;
    m_lowRow = low;
    m_highRow = high;
    bits = Bits(colour);
    width = std::max(right - left + 1, 1);
    height = std::max(high - low + 1, 1);
    withData = withMask = 1;
    return 0;
}

int PicShrink::Calculate(BITMAPINFOHEADER* colour, uint8_t** colourRows, BITMAPINFOHEADER*, uint8_t** maskRows,
    BITMAPINFOHEADER* resultColour, uint8_t** resultColourRows, BITMAPINFOHEADER*, uint8_t** resultMaskRows)
{
    const size_t px = size_t(Bits(colour)) / 8;
    const int rows = std::min(m_highRow - m_lowRow + 1, Height(resultColour));
    // With nothing visible the box is 1 - width columns wide, so the count is held at 0 before it
    // turns unsigned; rows is 0 then as well.
    const size_t count = size_t(std::max(std::min(m_right - m_left + 1, Width(resultColour)), 0));
    for (int k = 0; k < rows; ++k) {
        std::memcpy(resultColourRows[k], colourRows[m_lowRow + k] + px * size_t(m_left), px * count);
        std::memcpy(resultMaskRows[k], maskRows[m_lowRow + k] + m_left, count);
    }
    return 0;
}

int PicShrink::SetNewHotspot(int hotX, int hotY, int& newHotX, int& newHotY)
{
    // Hotspot (12, 8) with m_left 10 and m_lowRow 3 becomes (2, 5); a hotspot left of or below the
    // box goes negative.
    newHotX = hotX - m_left;
    newHotY = hotY - m_lowRow;
    return 0;
}
