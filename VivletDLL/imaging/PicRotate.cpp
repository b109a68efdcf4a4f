#include "imaging/PicRotate.h"

#include "imaging/PDibPicture.h"
#include "mfc/CException.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr PicRotate::Pixel kOutside{255, 255, 255, 255};

// Row i holds i/32 of every difference from -255 to 256: adding [i][b - a + 255] to a moves a
// towards b by i/32.
const int (&BlendTable())[32][512]
{
    static const auto table = [] {
        struct Table {
            int v[32][512];
        } t;
        for (int i = 0; i < 32; ++i)
            for (int j = 0; j < 512; ++j)
                t.v[i][j] = static_cast<int>(std::trunc(i * (j - 255) / 32.0 + 0.5));
        return t;
    }();
    return table.v;
}

// a weighs 1 - G/16384, b weighs G/16384; equal masks blend colours by k/32 through the table,
// different ones weigh the colours by opacity.
PicRotate::Pixel Blend(const PicRotate::Pixel& a, const PicRotate::Pixel& b, int g, int k)
{
    PicRotate::Pixel out;
    uint8_t* o = &out.b;
    const uint8_t* pa = &a.b;
    const uint8_t* pb = &b.b;
    if (a.m == b.m) {
        const int* row = BlendTable()[k];
        for (int c = 0; c < 3; ++c)
            o[c] = static_cast<uint8_t>(pa[c] + row[pb[c] - pa[c] + 255]);
        out.m = b.m;
        return out;
    }
    const int64_t oa = 255 - a.m, ob = 255 - b.m;
    const int64_t d = oa * 16384 + g * (ob - oa);
    if (d == 0) {
        out = a;
        out.m = 255;
        return out;
    }
    for (int c = 0; c < 3; ++c)
        o[c] = static_cast<uint8_t>(std::clamp<int64_t>((oa * pa[c] * 16384 + g * (ob * pb[c] - oa * pa[c])) / d, 0, 255));
    out.m = static_cast<uint8_t>(a.m + ((g * (int(b.m) - int(a.m)) + 8192) >> 14));
    return out;
}

// Exact sine and cosine at whole quarter turns, so that such a displacement stays whole.
void SinCos(double degrees, double& s, double& c)
{
    if (std::fmod(degrees, 90.0) == 0) {
        static const double kSin[4] = {0, 1, 0, -1}, kCos[4] = {1, 0, -1, 0};
        int q = static_cast<int>(std::fmod(degrees / 90.0, 4.0));
        q = (q + 4) % 4;
        s = kSin[q];
        c = kCos[q];
        return;
    }
    s = std::sin(degrees * kPi / 180);
    c = std::cos(degrees * kPi / 180);
}

// Rounded away from zero, then one more step away when odd.
int EvenSpread(double e, double coefficient)
{
    long long v = static_cast<long long>(coefficient > 0 ? std::ceil(e) : std::floor(e));
    if (v % 2 != 0)
        v += coefficient > 0 ? 1 : -1;
    return static_cast<int>(v);
}

// The pixels of a picture as lines: a row (step 1) or a column (step = row stride).
struct Lines {
    uint8_t** colour;
    uint8_t** mask;
    PicRotate::Pixel Get(int x, int y) const
    {
        const uint8_t* c = colour[y] + 3 * x;
        return {c[0], c[1], c[2], mask[y][x]};
    }
    void Put(int x, int y, const PicRotate::Pixel& p) const
    {
        uint8_t* c = colour[y] + 3 * x;
        c[0] = p.b, c[1] = p.g, c[2] = p.r;
        mask[y][x] = p.m;
    }
};

// One shear pass over lines first..first + count - 1 (rows when horizontal, else columns), each
// occupying [lo, hi] along itself; moved line by line into `to` (which may be `from`), offset by
// (dx, dy) on the way. The new spans come back in lo and hi. False when `aborted` answered true
// between two lines.
bool ShearPass(const Lines& from, const Lines& to, bool horizontal, int first, std::vector<int>& lo,
    std::vector<int>& hi, double coefficient, double fraction, int dx, int dy, int toWidth, int toHeight,
    const std::function<bool()>& aborted)
{
    const int n = static_cast<int>(lo.size());
    std::vector<PicRotate::Pixel> in, out;
    for (int j = 0; j < n; ++j) {
        if (aborted())
            return false;
        if (hi[size_t(j)] < lo[size_t(j)])
            continue;
        const int line = first + j, len = hi[size_t(j)] - lo[size_t(j)] + 1;
        in.resize(size_t(len));
        out.resize(size_t(len) + 1);
        auto at = [&](int pos, int& x, int& y) {
            x = horizontal ? pos : line;
            y = horizontal ? line : pos;
        };
        for (int q = 0; q < len; ++q) {
            int x, y;
            at(lo[size_t(j)] + q, x, y);
            in[size_t(q)] = from.Get(x, y);
        }
        const double t = coefficient * (j - (n - 1) / 2.0) - fraction;
        int shift = 0;
        const int written = PicRotate::ShearLine(in.data(), len, t, out.data(), shift);
        if (from.colour == to.colour)
            for (int q = 0; q < len; ++q) {
                int x, y;
                at(lo[size_t(j)] + q, x, y);
                to.mask[y][x] = 255;
            }
        const int start = lo[size_t(j)] + shift;
        for (int q = 0; q < written; ++q) {
            int x, y;
            at(start + q, x, y);
            x -= dx;
            y -= dy;
            if (x >= 0 && x < toWidth && y >= 0 && y < toHeight)
                to.Put(x, y, out[size_t(q)]);
        }
        lo[size_t(j)] = start;
        hi[size_t(j)] = start + written - 1;
    }
    return true;
}

// Turns spans of lines into spans of the crossing lines: for every position along the lines,
// the first and last line that covers it.
void Cross(int firstLine, const std::vector<int>& lo, const std::vector<int>& hi, int& firstCross,
    std::vector<int>& crossLo, std::vector<int>& crossHi)
{
    int minPos = INT32_MAX, maxPos = INT32_MIN;
    for (size_t j = 0; j < lo.size(); ++j)
        if (hi[j] >= lo[j]) {
            minPos = std::min(minPos, lo[j]);
            maxPos = std::max(maxPos, hi[j]);
        }
    crossLo.clear();
    crossHi.clear();
    if (minPos > maxPos)
        return;
    firstCross = minPos;
    crossLo.assign(size_t(maxPos - minPos + 1), INT32_MAX);
    crossHi.assign(size_t(maxPos - minPos + 1), INT32_MIN);
    for (size_t j = 0; j < lo.size(); ++j)
        for (int p = lo[j]; p <= hi[j]; ++p) {
            size_t k = size_t(p - minPos);
            crossLo[k] = std::min(crossLo[k], firstLine + int(j));
            crossHi[k] = std::max(crossHi[k], firstLine + int(j));
        }
}

} // namespace

PicRotate::PicRotate()
{
    BlendTable();
}

PicRotate::~PicRotate()
{
    delete m_work;
}

int PicRotate::ShearLine(const Pixel* in, int n, double t, Pixel* out, int& shift)
{
    const double magnitude = std::fabs(t);
    const int p = static_cast<int>(magnitude);
    const double f = magnitude - p;
    const int g = static_cast<int>(f * 16384 + 0.5);
    const int k = static_cast<int>(f * 32);
    if (g == 0) {
        std::copy(in, in + n, out);
        shift = t >= 0 ? p : -p;
        return n;
    }
    auto get = [&](int q) { return q >= 0 && q < n ? in[q] : kOutside; };
    for (int q = 0; q <= n; ++q)
        out[q] = t >= 0 ? Blend(get(q), get(q - 1), g, k) : Blend(get(q - 1), get(q), g, k);
    shift = t >= 0 ? p : -p - 1;
    return n + 1;
}

bool PicRotate::SetAngle(double angle)
{
    m_keepWidth = m_keepHeight = 0;
    m_angle = angle;
    return std::isfinite(angle);
}

int PicRotate::Rotate(PDibPicture* source, PDibPicture** result, double angle)
{
    if (!SetAngle(angle))
        return -1;
    if (result && *result && (*result)->GetPic() && (*result)->GetMask()) {
        m_keepWidth = (*result)->GetXSize();
        m_keepHeight = (*result)->GetYSize();
    }
    return Do(source, result);
}

int PicRotate::Rotate(BITMAPINFOHEADER* colour, BITMAPINFOHEADER* mask, PDibPicture** result, double angle)
{
    return SetAngle(angle) ? Do(colour, mask, result) : -1;
}

int PicRotate::Rotate(PDibPicture* source, BITMAPINFOHEADER** resultColour, BITMAPINFOHEADER** resultMask,
    double angle)
{
    return SetAngle(angle) ? Do(source, resultColour, resultMask) : -1;
}

int PicRotate::Rotate(BITMAPINFOHEADER* colour, BITMAPINFOHEADER* mask, BITMAPINFOHEADER** resultColour,
    BITMAPINFOHEADER** resultMask, double angle)
{
    return SetAngle(angle) ? Do(colour, mask, resultColour, resultMask) : -1;
}

// The turns, the shears and the sizes of a w x h colour plane turned by the angle: the result's
// size, and the work picture's that the shears need.
void PicRotate::Plan(int w, int h, int& width, int& height, int& workWidth, int& workHeight)
{
    double r = std::fmod(m_angle, 360.0);
    int turns = 0;
    while (r < -45)
        r += 360;
    while (r > 45) {
        r -= 90;
        ++turns;
    }
    m_quarterTurns = turns % 4;
    const bool odd = m_quarterTurns % 2 != 0;
    m_turnedWidth = odd ? h : w;
    m_turnedHeight = odd ? w : h;
    const double rad = r * kPi / 180;
    m_shearX = -std::tan(rad / 2);
    m_shearY = std::sin(rad);
    m_spreadX = EvenSpread((m_turnedHeight - 1) * m_shearX, m_shearX);
    m_spreadY = EvenSpread((m_turnedWidth + std::abs(m_spreadX) - 1) * m_shearY, m_shearY);
    const double cosR = std::cos(std::fabs(rad)), sinR = std::sin(std::fabs(rad));
    width = static_cast<int>(std::ceil(m_turnedWidth * cosR + m_turnedHeight * sinR)) + 2;
    height = static_cast<int>(std::ceil(m_turnedWidth * sinR + m_turnedHeight * cosR)) + 6;
    m_placeX = std::abs(m_spreadX) + (m_turnedWidth - width + 2) / 2;
    m_placeY = std::abs(m_spreadY) / 2 + (m_turnedHeight - height + 6) / 2;
    workWidth = m_turnedWidth + 2 * std::abs(m_spreadX) + 2;
    workHeight = m_turnedHeight + std::abs(m_spreadY) + 6;
}

bool PicRotate::CanTurn(int width, int height, double angle, int* turnedWidth, int* turnedHeight)
{
    // The work picture is at least as large as the picture itself: one a picture may not be is
    // refused before its sides are added to.
    if (!PDibPicture::IsLegalSize(width, height) || !std::isfinite(angle))
        return false;
    PicRotate plan;
    plan.m_angle = angle;
    int resultWidth, resultHeight, workWidth, workHeight;
    plan.Plan(width, height, resultWidth, resultHeight, workWidth, workHeight);
    if (turnedWidth)
        *turnedWidth = resultWidth;
    if (turnedHeight)
        *turnedHeight = resultHeight;
    return PDibPicture::IsLegalSize(resultWidth, resultHeight) && PDibPicture::IsLegalSize(workWidth, workHeight);
}

int PicRotate::NeedDestSize(BITMAPINFOHEADER* colour, uint8_t**, BITMAPINFOHEADER*, uint8_t**, int hotX, int hotY,
    int, int, int& bits, int& width, int& height, int& withData, int& withMask)
{
    if (!colour || Bits(colour) != 24)
        return -1;
    const int w = Width(colour), h = Height(colour);
    int workWidth, workHeight;
    Plan(w, h, width, height, workWidth, workHeight);
    double s = 0, c = 1;
    SinCos(std::fmod(m_angle, 360.0), s, c);
    const bool odd = m_quarterTurns % 2 != 0;
    const double cx = w / 2.0, cy = h / 2.0, dx = hotX - cx, dy = hotY - cy;
    double x = dx * c - dy * s + cx - hotX, y = dy * c + dx * s + cy - hotY;
    if (odd) {
        x += cy - cx;
        y += cx - cy;
    }
    // A hot spot far out (an empty picture's, say) can move beyond what an int holds.
    constexpr double kIntLimit = 2147483648.0;
    if (!(std::fabs(x) < kIntLimit && std::fabs(y) < kIntLimit))
        return -1;
    m_hotShiftX = static_cast<int32_t>(std::trunc(x));
    m_hotFractionX = x - std::trunc(x);
    m_hotShiftY = static_cast<int32_t>(std::trunc(y));
    m_hotFractionY = y - std::trunc(y);
    if (m_keepWidth >= width && m_keepHeight >= height) {
        width = m_keepWidth;
        height = m_keepHeight;
    }
    // The turned hot spot itself must have an int too, not only its shift.
    const int64_t turnedHotX = int64_t(hotX) + m_hotShiftX + std::abs(m_spreadX) + 1 - m_placeX;
    const int64_t turnedHotY = int64_t(hotY) + m_hotShiftY + std::abs(m_spreadY) / 2 + 3 - m_placeY;
    if (turnedHotX < INT32_MIN || turnedHotX > INT32_MAX || turnedHotY < INT32_MIN || turnedHotY > INT32_MAX)
        return -1;
    if (!PDibPicture::IsLegalSize(width, height) || !PrepareWork(workWidth, workHeight))
        return -1;
    bits = 24;
    withData = withMask = 1;
    return 0;
}

// The work picture grows to 3/2 of what is needed while that stays a legal size. One that holds
// more than four times the pixels a turn needs is made anew at that size: a rotator kept for good
// gives back what its largest turn took at its next, smaller one.
bool PicRotate::PrepareWork(int width, int height)
{
    m_workWidth = width;
    m_workHeight = height;
    if (m_work && m_work->GetXSize() >= width && m_work->GetYSize() >= height && m_work->GetPic() && m_work->GetMask()
        && m_work->Is24Bit()
        && int64_t(m_work->GetXSize()) * m_work->GetYSize() <= 4 * int64_t(width) * height)
        return true;
    if (!PDibPicture::IsLegalSize(width, height))
        return false;
    const long long grownW = width + width / 2LL, grownH = height + height / 2LL;
    if (grownW <= INT32_MAX && grownH <= INT32_MAX && PDibPicture::IsLegalSize(int(grownW), int(grownH))) {
        width = int(grownW);
        height = int(grownH);
    }
    // Short of memory the work picture goes, and the turn is refused as any other failure is.
    try {
        if (m_work)
            m_work->Reinit(24, width, height, 1, 1, 0);
        else
            m_work = new PDibPicture(24, width, height, 1, 1);
    } catch (CException* e) {
        CExceptionGuard guard(e);
        delete m_work;
        m_work = nullptr;
        NoteNoMemory();
        return false;
    }
    return m_work->GetXSize() == width && m_work->GetYSize() == height;
}

// The source turned by the quarter turns, its lower left pixel at (|spreadX| + 1, |spreadY| / 2 + 3).
void PicRotate::TurnIntoWork(uint8_t** colourRows, uint8_t** maskRows, int w, int h)
{
    uint8_t** workColour = m_work->GetDataRowTable();
    uint8_t** workMask = m_work->GetMaskRowTable();
    const int x0 = std::abs(m_spreadX) + 1, y0 = std::abs(m_spreadY) / 2 + 3;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int tx = x, ty = y;
            switch (m_quarterTurns) {
            case 1: tx = h - 1 - y, ty = x; break;
            case 2: tx = w - 1 - x, ty = h - 1 - y; break;
            case 3: tx = y, ty = w - 1 - x; break;
            default: break;
            }
            const uint8_t* from = colourRows[y] + 3 * x;
            uint8_t* to = workColour[y0 + ty] + 3 * (x0 + tx);
            to[0] = from[0], to[1] = from[1], to[2] = from[2];
            workMask[y0 + ty][x0 + tx] = maskRows ? maskRows[y][x] : 0;
        }
}

int PicRotate::Calculate(BITMAPINFOHEADER* colour, uint8_t** colourRows, BITMAPINFOHEADER*, uint8_t** maskRows,
    BITMAPINFOHEADER* resultColour, uint8_t** resultColourRows, BITMAPINFOHEADER*, uint8_t** resultMaskRows)
{
    // The result starts white as well as transparent, so that no colour of an earlier use shows
    // under its transparent pixels.
    const int rw = Width(resultColour), rh = Height(resultColour);
    for (int y = 0; y < rh; ++y) {
        std::fill(resultMaskRows[y], resultMaskRows[y] + rw, uint8_t(255));
        std::fill(resultColourRows[y], resultColourRows[y] + 3 * rw, uint8_t(255));
    }
    uint8_t** workColour = m_work->GetDataRowTable();
    uint8_t** workMask = m_work->GetMaskRowTable();
    // White and transparent, so that what the shears read beyond the picture is always the same.
    for (int y = 0; y < m_workHeight; ++y) {
        std::fill(workMask[y], workMask[y] + m_workWidth, uint8_t(255));
        std::fill(workColour[y], workColour[y] + 3 * m_workWidth, uint8_t(255));
    }
    const int w = Width(colour), h = Height(colour);
    if (w <= 0 || h <= 0 || !colourRows)
        return 0;
    TurnIntoWork(colourRows, maskRows, w, h);

    const Lines work{workColour, workMask}, result{resultColourRows, resultMaskRows};
    const int x0 = std::abs(m_spreadX) + 1, y0 = std::abs(m_spreadY) / 2 + 3;
    std::vector<int> lo(size_t(m_turnedHeight), x0), hi(size_t(m_turnedHeight), x0 + m_turnedWidth - 1);
    const std::function<bool()> aborted = [this] { return Aborted(); };
    if (!ShearPass(work, work, true, y0, lo, hi, m_shearX, 0, 0, 0, m_workWidth, m_workHeight, aborted))
        return 1;
    int firstColumn = 0, firstRow = 0;
    std::vector<int> colLo, colHi, rowLo, rowHi;
    Cross(y0, lo, hi, firstColumn, colLo, colHi);
    if (!ShearPass(work, work, false, firstColumn, colLo, colHi, m_shearY, m_hotFractionY, 0, 0, m_workWidth,
            m_workHeight, aborted))
        return 1;
    Cross(firstColumn, colLo, colHi, firstRow, rowLo, rowHi);
    if (!ShearPass(work, result, true, firstRow, rowLo, rowHi, m_shearX, m_hotFractionX, m_placeX, m_placeY, rw, rh,
            aborted))
        return 1;
    return 0;
}

int PicRotate::SetNewHotspot(int hotX, int hotY, int& newHotX, int& newHotY)
{
    newHotX = static_cast<int>(int64_t(hotX) + m_hotShiftX + std::abs(m_spreadX) + 1 - m_placeX);
    newHotY = static_cast<int>(int64_t(hotY) + m_hotShiftY + std::abs(m_spreadY) / 2 + 3 - m_placeY);
    return 0;
}
