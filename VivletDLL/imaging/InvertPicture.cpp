/*
 * Alters destination pixels in place instead of copying any of its own. Both drawing directions
 * first cut the piece to the destination in Clip, then step through each row in 3-byte pixels, to
 * the right for Blit_ and to the left for BlitInv_. The pattern picture sends both through Draw,
 * which looks up a cell for each pixel to decide what happens to it.
 */
#include "imaging/InvertPicture.h"

#include "imaging/BitmapPicture.h"
#include "imaging/PictureLog.h"

#include <algorithm>
#include <atomic>

namespace {

std::atomic<bool> g_loggedDepth{false};

// The destination's pixels from (dstX, dstY) that a piece may touch, walking right or left;
// false when nothing can be drawn there.
bool Clip(BitmapPicture* dst, int dstX, int dstY, int& width, int& rows, bool mirrored)
{
    if (!dst || (dst->GetFlags() & Picture::kMaskOnly) || RefusesPaletteColour(dst, g_loggedDepth, "InvertPicture"))
        return false;
    // A piece that starts outside the destination is refused whole, not shifted inwards; only its
    // far sides are cut.
    if (dstX < 0 || dstY < 0 || dstX >= dst->GetXSize() || dstY >= dst->GetYSize())
        return false;
    // Walking left, column dstX itself counts: from column 4 there are 5 pixels, while walking
    // right from 4 in a width of 100 there are 96.
    width = std::min(width, mirrored ? dstX + 1 : dst->GetXSize() - dstX);
    rows = std::min(rows, dst->GetYSize() - dstY);
    return width > 0 && rows > 0;
}

void Invert(uint8_t* p)
{
    // 255 minus a value is its own inverse, so inverting the same pixel twice restores it.
    p[0] = static_cast<uint8_t>(255 - p[0]);
    p[1] = static_cast<uint8_t>(255 - p[1]);
    p[2] = static_cast<uint8_t>(255 - p[2]);
}

} // namespace

InvertPicture::InvertPicture(int width, int height)
{
    Reinit(width, height);
}

bool InvertPicture::Resize(int width, int height)
{
    // The flags are set even when both sizes are -1.
    m_flags = (m_flags | k24Bit) & ~kNoAlpha;
    if (width != -1)
        m_width = width;
    if (height != -1)
        m_height = height;
    return width != -1 || height != -1;
}

void InvertPicture::Reinit(int width, int height)
{
    if (Resize(width, height))
        SetChanged();
}

void InvertPicture::Blit_(BitmapPicture* dst, int dstX, int dstY, int, int, int width, int rows, void*)
{
    if (!Clip(dst, dstX, dstY, width, rows, false))
        return;
    for (int i = 0; i < rows; ++i) {
        uint8_t* p = dst->GetDataRow(dstY + i, dstX);
        for (int j = 0; j < width; ++j)
            Invert(p + 3 * j);
    }
}

void InvertPicture::BlitInv_(BitmapPicture* dst, int dstX, int dstY, int, int, int width, int rows, void*)
{
    if (!Clip(dst, dstX, dstY, width, rows, true))
        return;
    for (int i = 0; i < rows; ++i) {
        uint8_t* p = dst->GetDataRow(dstY + i, dstX);
        for (int j = 0; j < width; ++j)
            Invert(p - 3 * j);
    }
}

InvertPatternPicture::InvertPatternPicture(int width, int height, int patternWidth, int patternHeight,
    const unsigned char* pattern)
    : InvertPicture(width, height)
{
    // The base constructor has already stored the size, so -1 leaves it alone. A pattern size of
    // -1 keeps the default 0, with which Draw does nothing.
    Reinit(-1, -1, patternWidth, patternHeight, pattern);
}

void InvertPatternPicture::Reinit(int width, int height, int patternWidth, int patternHeight,
    const unsigned char* pattern)
{
    if (patternWidth != -1)
        m_patternWidth = patternWidth;
    if (patternHeight != -1)
        m_patternHeight = patternHeight;
    if (pattern)
        m_pattern = pattern;
    InvertPicture::Reinit(width, height);
}

void InvertPatternPicture::Blit_(BitmapPicture* dst, int dstX, int dstY, int srcX, int srcY, int width, int rows,
    void*)
{
    Draw(dst, dstX, dstY, srcX, srcY, width, rows, false);
}

void InvertPatternPicture::BlitInv_(BitmapPicture* dst, int dstX, int dstY, int srcX, int srcY, int width,
    int rows, void*)
{
    Draw(dst, dstX, dstY, srcX, srcY, width, rows, true);
}

void InvertPatternPicture::Draw(BitmapPicture* dst, int dstX, int dstY, int srcX, int srcY, int width, int rows,
    bool mirrored)
{
    // An empty or missing pattern has no cell to repeat.
    if (!m_pattern || m_patternWidth <= 0 || m_patternHeight <= 0 || !Clip(dst, dstX, dstY, width, rows, mirrored))
        return;
    // The remainder in C++ takes the sign of v, so n is added and the remainder taken again: for v
    // = -1 and n = 8 that gives -1, then 7, the last cell. The wide type keeps srcX + j from
    // overflowing.
    auto wrap = [](long long v, int n) { return static_cast<int>(((v % n) + n) % n); };
    for (int i = 0; i < rows; ++i) {
        const unsigned char* cells = m_pattern + static_cast<size_t>(wrap(srcY + i, m_patternHeight)) * m_patternWidth;
        uint8_t* row = dst->GetDataRow(dstY + i, dstX);
        for (int j = 0; j < width; ++j) {
            unsigned char cell = cells[wrap(static_cast<long long>(srcX) + j, m_patternWidth)];
            // Cells are read forwards in both cases; stepping the destination backwards is what
            // mirrors the pattern.
            uint8_t* p = mirrored ? row - 3 * j : row + 3 * j;
            // Mirrored drawing takes this branch for cell 2 as well, so the recolouring below runs
            // only unmirrored. There, values other than 1 and 2 leave the pixel as it is.
            if (cell == 1 || (mirrored && cell != 0)) {
                Invert(p);
            } else if (cell == 2) {
                // The bytes lie in the order blue, green, red and are subtracted as int, so the
                // result may go below zero. Red 200 with green and blue 50 gives 100 and turns
                // cyan; an even grey of 100 gives -100 and turns red.
                bool reddish = p[2] - p[1] - p[0] > 0;
                p[0] = reddish ? 255 : 0;
                p[1] = reddish ? 255 : 0;
                p[2] = reddish ? 0 : 255;
            }
        }
    }
}
