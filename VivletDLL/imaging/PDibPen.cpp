/*
 * Draws points and lines at fractional positions by blending into neighbouring pixels. Line walks
 * from start to end in steps of about one pixel and calls the pen at each; the plain pen shares a
 * point among four pixels, and the matrix pen repeats that for each of its dots. Line signals the
 * change once after its loop, while the Plot methods here make no such call.
 */
#include "imaging/PDibPen.h"

#include "imaging/BitmapPicture.h"
#include "imaging/ColorUnion.h"
#include "imaging/PictureLog.h"
#include "imaging/PixelCompose.h"

#include <algorithm>
#include <atomic>
#include <cmath>

void PDibPen::Plot(BitmapPicture* dst, double x, double y, unsigned long color)
{
    double fx0 = std::floor(x), fy0 = std::floor(y);
    // Far outside any bitmap: nothing to put, and no integer overflow on the way.
    static std::atomic<bool> logged{false};
    // The comparisons are negated so that NaN, which fails every ordering test, is refused too.
    if (!dst || !(std::fabs(fx0) < 1e9) || !(std::fabs(fy0) < 1e9) || RefusesPaletteColour(dst, logged, "PDibPen"))
        return;
    int ix = static_cast<int>(fx0), iy = static_cast<int>(fy0);
    // The four weights add up to 1: at x = 10.25, y = 4.5 the left pixels get 0.375 each and the
    // right ones 0.125 each.
    double fx = x - fx0, fy = y - fy0;
    Plot(dst, ix, iy, color, (1 - fx) * (1 - fy));
    Plot(dst, ix + 1, iy, color, fx * (1 - fy));
    Plot(dst, ix, iy + 1, color, (1 - fx) * fy);
    Plot(dst, ix + 1, iy + 1, color, fx * fy);
}

void PDibPen::Plot(BitmapPicture* dst, int x, int y, unsigned long color, double weight)
{
    ColorUnion c(static_cast<uint32_t>(color));
    // Opacity is the weight scaled by what the colour's transparency leaves. Weight 0.5 with
    // transparency 0 gives 127, so t is 128.
    unsigned a = static_cast<unsigned>(weight * 255) * (255u - c.c.transparency) / 255;
    if (a == 0)
        return;
    unsigned t = 255 - a;
    uint8_t* d = dst->GetDataRow(y, x);
    uint8_t* m = dst->GetMaskRow(y, x);
    // The rows that exist choose the blend; with neither, the pixel is skipped.
    if (d && m)
        PixelCompose::Masked(d, m, c.bytes, t);
    else if (d)
        PixelCompose::Unmasked(d, c.bytes, t);
    else if (m)
        PixelCompose::MaskOnly(m, t);
}

unsigned char PDibPen::AddAlpha(unsigned char a, unsigned char b)
{
    // Both values are transparencies, and their opacities multiply: 128 with 128 gives 255 - 127 *
    // 127 / 255 = 192. A 0 leaves the other value unchanged.
    return static_cast<unsigned char>(255 - ((255 - a) * (255 - b)) / 255);
}

PDibMatrixPen::PDibMatrixPen(int count, const Dot* dots)
{
    SetDots(count, dots);
}

PDibMatrixPen::~PDibMatrixPen()
{
    delete[] m_dots;
}

void PDibMatrixPen::SetDots(int count, const Dot* dots)
{
    // The old dots are freed before the new ones are copied, so the argument must not point into
    // this pen's own array.
    delete[] m_dots;
    m_dots = nullptr;
    m_count = 0;
    if (count <= 0 || !dots)
        return;
    m_dots = new Dot[count];
    std::copy(dots, dots + count, m_dots);
    m_count = count;
}

void PDibMatrixPen::Plot(BitmapPicture* dst, double x, double y, unsigned long color)
{
    ColorUnion c(static_cast<uint32_t>(color));
    uint8_t own = c.c.transparency;
    for (int i = 0; i < m_count; ++i) {
        // Computed from the saved value each time; otherwise the transparency would build up from
        // dot to dot.
        c.c.transparency = AddAlpha(own, m_dots[i].transparency);
        PDibPen::Plot(dst, x + m_dots[i].x, y + m_dots[i].y, c.value);
    }
}

PDibLine::~PDibLine()
{
    delete[] m_colors;
}

void PDibLine::SetColor(unsigned long color)
{
    m_color = color;
    m_hasColor = true;
    // The list has to go, because Line prefers it to the single colour.
    delete[] m_colors;
    m_colors = nullptr;
    m_colorCount = 0;
}

void PDibLine::SetColors(int count, const unsigned long* colors)
{
    delete[] m_colors;
    m_colors = nullptr;
    m_colorCount = 0;
    if (count <= 0 || !colors)
        return;
    m_colors = new unsigned long[count];
    std::copy(colors, colors + count, m_colors);
    m_colorCount = count;
}

void PDibLine::Line(BitmapPicture* dst, double x1, double y1, double x2, double y2, bool withEnd)
{
    if (!dst || !m_pen || (!m_hasColor && !m_colors))
        return;
    // Start minus end, which is why the steps below subtract: from x 0 to 4, dx is -4 and step 1
    // of 4 lands on 1.
    double dx = x1 - x2, dy = y1 - y2;
    double length = std::floor(std::sqrt(dx * dx + dy * dy) + 0.5);
    // Beyond any bitmap's diagonal a line only burns time; also refuses NaN and infinity.
    if (!(length < 1e6))
        return;
    long n = static_cast<long>(length);
    for (long i = 0; i < n + (withEnd ? 1 : 0); ++i) {
        if (m_colors) {
            // The list starts afresh with each line; with 3 colours, step 4 takes index 1. The
            // last colour used remains as the single colour if the list is later removed.
            m_color = m_colors[i % m_colorCount];
            m_hasColor = true;
        }
        // A line that rounds to length 0 would divide by zero; it gives one dot, and only when
        // withEnd is set.
        if (n == 0)
            m_pen->Plot(dst, x1, y1, m_color);
        else
            m_pen->Plot(dst, x1 - i * dx / n, y1 - i * dy / n, m_color);
    }
    dst->SetChanged();
}
