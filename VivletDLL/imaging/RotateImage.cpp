/*
 * Turns a 24-bit bitmap, with or without a mask, and mirrors bitmaps in place. SetImage has to
 * succeed first: it keeps pointers into the caller's bitmaps and finds the visible box that both
 * rotation paths read. Rotate hands quarter turns and empty boxes to RotateSimple, which copies
 * pixels; for other angles it walks the result and gathers weighted source pixels through a
 * fixed-point inverse map. Both paths get their target from the virtual CreateResult, so the
 * picture front end redirects the output by overriding that one step.
 */
#include "imaging/RotateImage.h"

#include "imaging/PDibLayout.h"
#include "imaging/PDibPicture.h"

#include "win32/MessageBox.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Guards the casts to int, which are undefined for values out of range. NaN fails both comparisons
// and counts as not fitting.
bool FitsInt(double value)
{
    return value >= INT_MIN && value <= INT_MAX;
}

const std::vector<int32_t>& Weights()
{
    // Never destroyed: the filter worker may still calculate while the process ends.
    static const std::vector<int32_t>& table = *[] {
        auto* made = new std::vector<int32_t>(size_t(64) * 64 * 36);
        std::vector<int32_t>& t = *made;
        for (int fy = 0; fy < 64; ++fy)
            for (int fx = 0; fx < 64; ++fx)
                for (int ty = 0; ty < 6; ++ty)
                    for (int tx = 0; tx < 6; ++tx) {
                        // Distances are in 1/64 pixel, and the factor is 1.8 / 4096, so the weight
                        // is 65535 * exp(-1.8 * d * d) for d in pixels: 65535 at distance 0, 10832
                        // at 1, and 0 at 3 after truncation.
                        const double dy = 64.0 * (ty - 2) - fy, dx = 64.0 * (tx - 2) - fx;
                        t[((size_t(fy) * 64 + size_t(fx)) * 6 + size_t(ty)) * 6 + size_t(tx)]
                            = static_cast<int32_t>(65535 * std::exp(-0.000439453125 * (dy * dy + dx * dx)));
                    }
        return made;
    }();
    return table;
}

std::vector<uint8_t*> RowsOf(BITMAPINFOHEADER* dib)
{
    // At least one entry, so that data() points at a real element even for a bitmap without rows.
    // The entries point into the bitmap and are valid only as long as it is.
    std::vector<uint8_t*> rows(std::max<size_t>(PDibLayout::Rows(dib), 1));
    uint8_t** table = rows.data();
    PDibPicture::CreateRowPointer(static_cast<short>(dib->biBitCount), dib, &table);
    return rows;
}

int Refuse(int code, const char* text)
{
    MessageBox(nullptr, text, nullptr, MB_OK);
    return code;
}

} // namespace

// Builds the shared table up front, so that the first rotation does not have to compute its 147456
// weights.
RotateImage::RotateImage()
{
    Weights();
}

RotateImage::~RotateImage() = default;

// The arguments are not range-checked: fy and fx must be 0..63, ty and tx 0..5. Rotate reads the
// same table by whole blocks of 36, so its index, this one and the fill in Weights must change
// together.
int32_t RotateImage::Weight(int fy, int fx, int ty, int tx)
{
    return Weights()[((size_t(fy) * 64 + size_t(fx)) * 6 + size_t(ty)) * 6 + size_t(tx)];
}

// Forgets the source without freeing it, since the bitmaps stay the caller's. The box keeps its
// old values; the null m_colour is what stops both rotations from using them.
void RotateImage::Clear()
{
    m_colour = m_mask = nullptr;
    m_hasMask = 0;
    m_colourRows.clear();
    m_maskRows.clear();
    m_width = m_height = 0;
}

// Only pointers are kept, so both bitmaps must outlive every rotation up to the next SetImage.
int RotateImage::SetImage(BITMAPINFOHEADER* colour, BITMAPINFOHEADER* mask)
{
    Clear();
    if (!colour || colour->biBitCount != 24 || colour->biWidth < 0 || colour->biHeight < 0)
        return Refuse(-3, "Pic is not TrueColor");
    if (mask && (mask->biWidth != colour->biWidth || PDibLayout::Rows(mask) != PDibLayout::Rows(colour)))
        return Refuse(-1, "Pic and Mask don't belong together,\n(size is different)");
    // 0xFFF8 is -8 in the unsigned 16-bit depth field; RowsOf passes it on as a short, which makes
    // it -8 again.
    if (mask && (mask->biBitCount != 8 && mask->biBitCount != 0xFFF8))
        return Refuse(-2, "Mask is not a grayscale picture");
    m_colour = colour;
    m_mask = mask;
    m_hasMask = mask != nullptr;
    m_width = colour->biWidth;
    m_height = static_cast<int32_t>(PDibLayout::Rows(colour));
    m_colourRows = RowsOf(colour);
    if (mask)
        m_maskRows = RowsOf(mask);
    FindVisibleBox();
    return 0;
}

// Shrinks the box from below and above first, then takes the widest extent of the rows between. If
// no pixel is visible, low ends at m_height and high at m_height - 1, an empty box that Rotate
// recognises by high < low.
void RotateImage::FindVisibleBox()
{
    m_left = 0, m_lowRow = 0, m_right = m_width - 1, m_highRow = m_height - 1;
    if (!m_hasMask)
        return;
    auto visible = [&](int y, int x) { return m_maskRows[size_t(y)][x] < m_maskTolerance; };
    auto rowVisible = [&](int y) {
        for (int x = 0; x < m_width; ++x)
            if (visible(y, x))
                return true;
        return false;
    };
    int low = 0;
    while (low < m_height && !rowVisible(low))
        ++low;
    int high = m_height - 1;
    while (high >= low && !rowVisible(high))
        --high;
    if (high < low)
        high = low - 1;
    int left = m_width, right = 0;
    for (int y = low; y <= high; ++y) {
        // A fully hidden row between visible ones ends with first = m_width - 1 and last = -1,
        // which cannot widen the box.
        int first = 0;
        while (first < m_width - 1 && !visible(y, first))
            ++first;
        int last = m_width - 1;
        while (last >= 0 && !visible(y, last))
            --last;
        left = std::min(left, first);
        right = std::max(right, last);
    }
    m_left = left, m_lowRow = low, m_right = right, m_highRow = high;
}

// Both rotation paths skip pixels they have nothing for, so the planes must be filled here with
// 255, white and transparent.
void RotateImage::CreateResult(int width, int height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    m_resultColour = PDibPicture::CreateDib(24, width, height);
    m_resultMask = PDibPicture::CreateDib(8, width, height);
    std::memset(PDibLayout::FirstRow(m_resultColour), 255, m_resultColour->biSizeImage);
    std::memset(PDibLayout::FirstRow(m_resultMask), 255, m_resultMask->biSizeImage);
    m_ownResultRows[0] = RowsOf(m_resultColour);
    m_ownResultRows[1] = RowsOf(m_resultMask);
    // Taken after the assignments, because these pointers refer to the vectors' storage; they hold
    // until the next call replaces the tables.
    m_resultColourRows = m_ownResultRows[0].data();
    m_resultMaskRows = m_ownResultRows[1].data();
    m_resultWidth = m_resultColour->biWidth;
    m_resultHeight = m_resultColour->biHeight;
}

int RotateImage::RotateSimple(double degrees, int& hotX, int& hotY, BITMAPINFOHEADER*& resultColour,
    BITMAPINFOHEADER*& resultMask)
{
    if (!m_colour)
        return -4;
    if (!std::isfinite(degrees))
        return -1;
    // Brings the angle into one positive turn. A tiny negative angle can round up to exactly 360,
    // which the % 4 below takes back to 0.
    double a = std::fmod(degrees, 360.0);
    if (a < 0)
        a += 360;
    // Rounds to the nearest quarter, halves upwards: 45 gives 1, -90 becomes 270 and gives 3, and
    // 315 gives 4 % 4 = 0.
    const int turns = static_cast<int>((a + 45) / 90) % 4;
    const int bw = m_right - m_left + 1, bh = m_highRow - m_lowRow + 1;
    const bool odd = turns % 2 != 0;
    // Wide enough for a hot spot at either end of the int range, whichever edge it counts from.
    auto map = [&](int64_t x, int64_t y, int64_t& rx, int64_t& ry) {
        switch (turns) {
        case 1: rx = m_highRow - y, ry = x - m_left; break;
        case 2: rx = m_right - x, ry = m_highRow - y; break;
        case 3: rx = y - m_lowRow, ry = m_right - x; break;
        default: rx = x - m_left, ry = y - m_lowRow; break;
        }
    };
    // The hot spot goes through the same map as the pixels and may lie outside the box. It is
    // checked before anything is created, so a failure leaves the arguments alone.
    int64_t turnedHotX, turnedHotY;
    map(hotX, hotY, turnedHotX, turnedHotY);
    if (!FitsInt(double(turnedHotX)) || !FitsInt(double(turnedHotY)))
        return kHotspotTooFar;
    CreateResult(odd ? bh : bw, odd ? bw : bh);
    for (int y = m_lowRow; y <= m_highRow; ++y)
        for (int x = m_left; x <= m_right; ++x) {
            int64_t rx, ry;
            map(x, y, rx, ry);
            // The limits are those of the planes actually made. Negative values cannot occur, as x
            // and y stay inside the box.
            if (rx >= m_resultWidth || ry >= m_resultHeight)
                continue;
            std::memcpy(m_resultColourRows[ry] + 3 * rx, m_colourRows[size_t(y)] + 3 * x, 3);
            m_resultMaskRows[ry][rx] = m_hasMask ? m_maskRows[size_t(y)][x] : 0;
        }
    hotX = static_cast<int>(turnedHotX);
    hotY = static_cast<int>(turnedHotY);
    resultColour = m_resultColour;
    resultMask = m_resultMask;
    return 0;
}

int RotateImage::Rotate(double degrees, int& hotX, int& hotY, BITMAPINFOHEADER*& resultColour,
    BITMAPINFOHEADER*& resultMask)
{
    if (!m_colour)
        return -4;
    if (m_quality != 0)
        return -5;
    if (!std::isfinite(degrees))
        return -1;
    // A quarter turn is told by the angle, to a hundredth of a degree, whatever the box's shape.
    const double hundredthsOfQuarter = std::trunc(100 * std::fabs(std::fmod(degrees, 90.0)) + 0.5);
    // The slopes further down divide by the cosine and sine of the angle, so quarter turns must
    // leave here. Rounding to hundredths sends both 0.004 (0) and 89.996 (9000) to the exact path.
    const bool emptyBox = m_right < m_left || m_highRow < m_lowRow;
    if (emptyBox || hundredthsOfQuarter == 0 || hundredthsOfQuarter == 9000)
        return RotateSimple(degrees, hotX, hotY, resultColour, resultMask);
    // Whole turns are removed before the conversion, which keeps large angles precise.
    const double t = std::fmod(degrees, 360.0) * kPi / 180;
    const double hx = hotX, hy = hotY;
    // Corners A (right, high), B (left, high), C (left, low), D (right, low), turned about the hot
    // spot; E and F stand for D and B of a box at least two pixels wide and high, whose edges
    // give the slopes and steps when the box itself is one pixel wide or high.
    const double right = std::max(m_right, m_left + 1), high = std::max(m_highRow, m_lowRow + 1);
    const double cornerX[6] = {double(m_right), double(m_left), double(m_left), double(m_right), right, double(m_left)};
    const double cornerY[6] = {double(m_highRow), double(m_highRow), double(m_lowRow), double(m_lowRow),
        double(m_lowRow), high};
    double X[6], Y[6];
    for (int k = 0; k < 6; ++k) {
        const double dx = cornerX[k] - hx, dy = cornerY[k] - hy;
        const double r = std::hypot(dx, dy), p = std::atan2(dy, dx);
        X[k] = hx + r * std::cos(p + t);
        Y[k] = hy + r * std::sin(p + t);
    }
    // Only the four real corners set the size; E and F may lie outside the picture.
    const double minX = std::floor(*std::min_element(X, X + 4)), maxX = std::floor(*std::max_element(X, X + 4));
    const double minY = std::floor(*std::min_element(Y, Y + 4)), maxY = std::floor(*std::max_element(Y, Y + 4));
    for (int k = 0; k < 6; ++k) {
        // Leaves a margin of two pixels for the blurred rim. Corners from 0.3 to 10.7 move to 2.3
        // to 12.7 in a result 10 - 0 + 4 = 14 wide.
        X[k] = X[k] - minX + 2;
        Y[k] = Y[k] - minY + 2;
    }
    enum { A, B, C, D, E, F };
    // The slopes of the turned low and left edges, tan t and -1 / tan t: about 0.577 and -1.732 at
    // 30 degrees.
    const double kLow = (Y[E] - Y[C]) / (X[E] - X[C]), kLeft = (Y[F] - Y[C]) / (X[F] - X[C]);
    if (std::trunc(100 * kLow) == std::trunc(100 * kLeft))
        return RotateSimple(degrees, hotX, hotY, resultColour, resultMask);
    const double width = maxX - minX + 4, height = maxY - minY + 4;
    // The negated comparison also rejects NaN, and the int casts are reached only when both sizes
    // fit.
    if (!(width <= INT_MAX && height <= INT_MAX) || !PDibPicture::IsLegalSize(int(width), int(height)))
        return kResultTooLarge;
    // The hot spot stays where it is; the result's corner moves, by up to the hot spot's distance.
    const double turnedHotX = hx - (minX - 2), turnedHotY = hy - (minY - 2);
    if (!FitsInt(turnedHotX) || !FitsInt(turnedHotY))
        return kHotspotTooFar;

    CreateResult(static_cast<int>(width), static_cast<int>(height));
    hotX = static_cast<int>(turnedHotX);
    hotY = static_cast<int>(turnedHotY);
    resultColour = m_resultColour;
    resultMask = m_resultMask;

    // These work out to a = sin t and b = cos t, so the steps below form the inverse rotation: one
    // result column moves the source by (cos t, -sin t), one result row by (sin t, cos t).
    const double a = (right - m_left) / ((kLow - kLeft) * (X[E] - X[C]));
    const double b = (high - m_lowRow) / ((kLeft - kLow) * (X[F] - X[C]));
    // Source positions carry 18 fraction bits, while the steps are rounded down to 1/4096 pixel
    // first. At 30 degrees colPerX is 3547 * 64 = 227008, about 0.866 pixel. In 32 bits a position
    // would overflow from pixel 8192 on.
    const int64_t colPerX = static_cast<int64_t>(std::floor(-a * kLeft * 4096)) * 64;
    const int64_t colPerY = static_cast<int64_t>(std::floor(a * 4096)) * 64;
    const int64_t rowPerX = static_cast<int64_t>(std::floor(-b * kLow * 4096)) * 64;
    const int64_t rowPerY = static_cast<int64_t>(std::floor(b * 4096)) * 64;
    // Chosen so that the turned corner C maps to (m_left, m_lowRow). The further -2 makes the
    // position that of the first tap, so tap 2 is the pixel at or just below the sample point.
    const int64_t colOrigin = static_cast<int64_t>(std::floor(((kLeft * X[C] - Y[C]) * a + m_left - 2) * 262144));
    const int64_t rowOrigin = static_cast<int64_t>(std::floor(((kLow * X[C] - Y[C]) * b + m_lowRow - 2) * 262144));
    const std::vector<int32_t>& weights = Weights();
    for (int r = 0; r < m_resultHeight; ++r)
        for (int c = 0; c < m_resultWidth; ++c) {
            const int64_t col = colOrigin + c * colPerX + r * colPerY;
            const int64_t row = rowOrigin + c * rowPerX + r * rowPerY;
            // The shift rounds down for negative positions too, which matches the fraction bits:
            // -0.25 gives pixel -1 and fraction 48 / 64.
            const int64_t ix = col >> 18, iy = row >> 18;
            if (ix + 5 < m_left || ix > m_right || iy + 5 < m_lowRow || iy > m_highRow)
                continue;
            // The top six of the 18 fraction bits in each direction pick the block of weights.
            const int32_t* block = &weights[((size_t((row >> 12) & 63) * 64 + size_t((col >> 12) & 63))) * 36];
            int64_t k = 0, o = 0, total = 0, maskSum = 0, sum[3] = {0, 0, 0};
            for (int ty = 0; ty < 6; ++ty)
                for (int tx = 0; tx < 6; ++tx) {
                    const int64_t w = block[ty * 6 + tx], x = ix + tx, y = iy + ty;
                    // Weight that falls outside the box is collected in o instead of being
                    // dropped, so that the rim fades out.
                    if (x < m_left || x > m_right || y < m_lowRow || y > m_highRow) {
                        o += w;
                        continue;
                    }
                    const uint8_t* px = m_colourRows[size_t(y)] + 3 * x;
                    int64_t lend = w;
                    if (m_hasMask) {
                        const int m = m_maskRows[size_t(y)][x];
                        maskSum += w * m;
                        total += w;
                        // A source pixel lends colour only as far as it is opaque: all of w at
                        // mask 0, nothing at 255. This keeps hidden colours from bleeding into the
                        // rim.
                        lend = (255 - m) * w / 255;
                    }
                    k += lend;
                    for (int ch = 0; ch < 3; ++ch)
                        sum[ch] += lend * px[ch];
                }
            // Nothing lends colour here, and dividing by k would fail; the pixel stays white and
            // transparent.
            if (k == 0)
                continue;
            uint8_t* out = m_resultColourRows[r] + 3 * c;
            if (m_hasMask) {
                // Outside weight counts as mask 255 but adds no colour, as the colour is averaged
                // over k alone. total is positive here, since k > 0 needs a positive weight
                // inside.
                total += o;
                maskSum += 255 * o;
                for (int ch = 0; ch < 3; ++ch)
                    out[ch] = static_cast<uint8_t>(std::min<int64_t>((sum[ch] + k / 2) / k, 255));
                m_resultMaskRows[r][c] = static_cast<uint8_t>((maskSum + total / 2) / total);
            } else {
                // The world outside counts as white and fully transparent.
                const int64_t all = k + o;
                // Adding all / 2 rounds to nearest. A black pixel with k = o = 1000 gives (1000 +
                // 255000) / 2000 = 128 for colour and mask alike.
                for (int ch = 0; ch < 3; ++ch)
                    out[ch] = static_cast<uint8_t>(std::min<int64_t>((sum[ch] + all / 2 + 255 * o) / all, 255));
                m_resultMaskRows[r][c] = static_cast<uint8_t>((all / 2 + 255 * o) / all);
            }
        }
    return 0;
}

// The tables may be those of a result picture, so they are dropped and not freed.
RotatePDibPic::~RotatePDibPic()
{
    m_resultColourRows = m_resultMaskRows = nullptr;
}

// A null picture takes the base's refusal, message box and -3 included, and the old hot spot
// stays. Otherwise the hot spot is stored even if the planes are then refused.
int RotatePDibPic::SetImage(PDibPicture* picture)
{
    if (!picture)
        return RotateImage::SetImage(nullptr, nullptr);
    SetHotspot(picture);
    return RotateImage::SetImage(picture->GetPic(), picture->GetMask());
}

void RotatePDibPic::SetHotspot(PDibPicture* picture)
{
    if (!picture)
        return;
    m_hotX = picture->GetHotX();
    m_hotY = picture->GetHotY();
}

void RotatePDibPic::CreateResult(int width, int height)
{
    // Called through the bitmap interface: bitmaps for the caller, as the base makes them.
    if (!m_result) {
        RotateImage::CreateResult(width, height);
        return;
    }
    width = std::max(width, 0);
    height = std::max(height, 0);
    // A reference to the caller's own pointer, so a picture created here reaches the caller. An
    // existing one is re-initialised before the source rows are read, so it must not be the source
    // picture.
    PDibPicture*& result = *m_result;
    if (result)
        result->Reinit(24, width, height, 1, 1, 0);
    else
        result = new PDibPicture(24, width, height, 1, 1);
    result->Clear(255, 255, 255, 255);
    m_resultColour = result->GetPic();
    m_resultMask = result->GetMask();
    m_resultColourRows = result->GetDataRowTable();
    m_resultMaskRows = result->GetMaskRowTable();
    m_resultWidth = result->GetXSize();
    m_resultHeight = result->GetYSize();
}

// Works on copies of the hot spot, so repeated calls all start from the source's. The base returns
// its error codes before CreateResult, so on failure the result is left untouched.
int RotatePDibPic::Rotate(double degrees, PDibPicture*& result)
{
    int hotX = m_hotX, hotY = m_hotY;
    BITMAPINFOHEADER *colour = nullptr, *mask = nullptr;
    // Set only during the base call; it tells CreateResult to draw into a picture instead of new
    // bitmaps.
    m_result = &result;
    const int code = RotateImage::Rotate(degrees, hotX, hotY, colour, mask);
    m_result = nullptr;
    if (code == 0 && result)
        result->SetHotspot(hotX, hotY);
    return code;
}

// All the work happens in the constructor. An unsupported colour depth returns before the mask is
// reached, so the two stay matched.
MirrorImage::MirrorImage(BITMAPINFOHEADER* colour, BITMAPINFOHEADER* mask)
{
    auto mirror = [](BITMAPINFOHEADER* dib, size_t bytes) {
        const long width = dib->biWidth;
        if (width <= 0)
            return;
        const size_t stride = PDibLayout::Stride(dib->biBitCount, width);
        uint8_t* row = PDibLayout::FirstRow(dib);
        // Swaps whole pixels from both ends inwards, keeping the byte order within each. At width
        // 5, 0 swaps with 4 and 1 with 3, while 2 stays.
        for (size_t y = 0; y < PDibLayout::Rows(dib); ++y, row += stride)
            for (long j = 0; j < width / 2; ++j)
                std::swap_ranges(row + j * bytes, row + (j + 1) * bytes, row + (width - 1 - j) * bytes);
    };
    if (colour) {
        if (colour->biBitCount != 24 && colour->biBitCount != 8)
            return;
        mirror(colour, colour->biBitCount / 8);
    }
    // A mask given without a colour bitmap is mirrored alone; beside one it must have the same
    // size.
    if (mask && PDibLayout::Bits(mask->biBitCount) == 8
        && (!colour || (mask->biWidth == colour->biWidth && PDibLayout::Rows(mask) == PDibLayout::Rows(colour))))
        mirror(mask, 1);
}
