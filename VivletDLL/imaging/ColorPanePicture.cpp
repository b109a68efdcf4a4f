/*
 * Computes a rectangle's pixels from stored parameters and composes them onto a destination
 * bitmap. The setters for size, corners, edges, fill, bars, line and radius store their values and
 * run Recalculate, which derives the corner geometry, the row limits and the flat, grey and
 * invisible flags that drawing reads. Draw then either fills whole rows with one of eight
 * specialised functions, when the pane is uniform, or asks PanePixel for each pixel and mixes in a
 * back picture through a one-row cache. Pane rows count from the bottom, and transparency runs
 * from 0 for opaque to 255 for clear.
 */
#include "imaging/ColorPanePicture.h"

#include "imaging/PDibPicture.h"
#include "imaging/PictureLog.h"
#include "imaging/PixelCompose.h"
#include "imaging/QuarterCircleTable.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

// The order is that of m_corners and m_geometry, so a value indexes both; the next enum does the
// same for m_edges.
enum { kTopLeft, kTopRight, kBottomLeft, kBottomRight };
enum { kTop, kRight, kBottom, kLeft };

// The top byte is the transparency, so this is black at 255, which adds nothing when composed.
const ColorUnion kClear(0xFF000000u);

// A channel from `from` at k = 0 towards `to` at k = d, truncated towards `from`'s side.
int Towards(int from, int to, long long k, long long d)
{
    // The branches keep the divided difference positive, so both directions round back towards
    // `from`: one third of the way from 200 to 100 gives 167, and from 100 to 200 gives 133.
    // Callers rule out d = 0.
    return from > to ? from - static_cast<int>((from - to) * k / d) : from + static_cast<int>((to - from) * k / d);
}

// The uniform pane's rows: entries 2 to 9 of the row table (colour or grey, partly transparent
// or opaque, with or without destination mask).
struct FlatFill {
    uint8_t color[3];
    unsigned transparency;
    // Each channel times (255 - transparency), worked out once in Recalculate so that the row loop
    // only adds it.
    int premultiplied[3];
};

// The three flags are fixed at compile time, so the pixel loop carries no tests for them. Grey
// reads only the first channel, which is enough because m_grey is set only when all three are
// equal.
template <bool Mask, bool Grey, bool Opaque>
void FlatRow(uint8_t* d, uint8_t* m, int step, int width, const FlatFill& f)
{
    const uint8_t c[3] = {f.color[0], Grey ? f.color[0] : f.color[1], Grey ? f.color[0] : f.color[2]};
    const int p[3] = {f.premultiplied[0], f.premultiplied[Grey ? 0 : 1], f.premultiplied[Grey ? 0 : 2]};
    // A step of -1 walks destination and mask leftwards for mirrored drawing.
    for (int k = 0; k < width; ++k, d += 3 * step) {
        if constexpr (Opaque) {
            d[0] = c[0], d[1] = c[1], d[2] = c[2];
            // The mask uses the transparency scale too, so an opaque pixel sets it to 0.
            if constexpr (Mask)
                m[k * step] = 0;
        } else if constexpr (Mask) {
            PixelCompose::Masked(d, m + k * step, c, f.transparency);
        } else {
            // With 100 in the destination, transparency 51 and colour 200, the premultiplied part
            // is 200 * 204 = 40800, and (5100 + 40800) / 255 gives 180.
            for (int ch = 0; ch < 3; ++ch)
                d[ch] = static_cast<uint8_t>((d[ch] * f.transparency + p[ch]) / 255);
        }
    }
}

using FlatRowFn = void (*)(uint8_t*, uint8_t*, int, int, const FlatFill&);
// Indexed by the table entry minus 2.
constexpr FlatRowFn kFlatRows[8] = {
    FlatRow<true, false, false>, FlatRow<false, false, false>, FlatRow<true, true, false>, FlatRow<false, true, false>,
    FlatRow<true, false, true>, FlatRow<false, false, true>, FlatRow<true, true, true>, FlatRow<false, true, true>,
};

} // namespace

ColorPanePicture::ColorPanePicture(int width, int height)
{
    // With both sizes 0 the base class's own size values are left as they are.
    if (width != 0 || height != 0) {
        m_width = m_origWidth = width;
        m_height = m_origHeight = height;
    }
    // Needed for an empty pane as well, so that the derived fields agree with the default
    // parameters before the first draw.
    Recalculate();
}

ColorPanePicture::~ColorPanePicture()
{
    // Only the cache belongs to the pane; the back picture is left to its owner.
    delete m_rowCache;
}

void ColorPanePicture::SetSize(int width, int height)
{
    if (width == m_width && height == m_height)
        return;
    // There are no stored pixels to scale from, so the original size simply follows the current
    // one.
    m_width = m_origWidth = width;
    m_height = m_origHeight = height;
    Recalculate();
}

bool ColorPanePicture::ParametricResize(int width, int height)
{
    SetSize(width, height);
    return true;
}

void ColorPanePicture::SetCorners(bool topLeft, bool topRight, bool bottomLeft, bool bottomRight)
{
    const bool wanted[4] = {topLeft, topRight, bottomLeft, bottomRight};
    // Leaving here also avoids SetChanged, which Recalculate calls, so setting the same values
    // again does not count as a change.
    if (std::equal(wanted, wanted + 4, m_corners))
        return;
    std::copy(wanted, wanted + 4, m_corners);
    Recalculate();
}

void ColorPanePicture::SetEdges(bool top, bool right, bool bottom, bool left)
{
    const bool wanted[4] = {top, right, bottom, left};
    if (std::equal(wanted, wanted + 4, m_edges))
        return;
    std::copy(wanted, wanted + 4, m_edges);
    Recalculate();
}

void ColorPanePicture::SetFill(bool fillOn, ColorUnion a, ColorUnion b, int fillMode, int fillOffset)
{
    if (fillOn == m_fillOn && a == m_fillColorA && b == m_fillColorB && fillMode == m_fillMode &&
        fillOffset == m_fillOffset)
        return;
    m_fillOn = fillOn;
    m_fillColorA = a;
    m_fillColorB = b;
    m_fillMode = fillMode;
    m_fillOffset = fillOffset;
    Recalculate();
}

void ColorPanePicture::SetTopBar(int height, ColorUnion color)
{
    if (height == m_topBarHeight && color == m_topBarColor)
        return;
    m_topBarHeight = height;
    m_topBarColor = color;
    Recalculate();
}

void ColorPanePicture::SetBottomBar(int height, ColorUnion color)
{
    if (height == m_bottomBarHeight && color == m_bottomBarColor)
        return;
    m_bottomBarHeight = height;
    m_bottomBarColor = color;
    Recalculate();
}

void ColorPanePicture::SetLine(int width, ColorUnion color, int dotted)
{
    if (width == m_lineWidth && color == m_lineColor && dotted == m_lineDotted)
        return;
    m_lineWidth = width;
    m_lineColor = color;
    m_lineDotted = dotted;
    Recalculate();
}

void ColorPanePicture::SetRadius(int radius)
{
    if (radius == m_radius)
        return;
    m_radius = radius;
    Recalculate();
}

void ColorPanePicture::SetBackPicture(Picture* picture, bool tileX, bool tileY, bool)
{
    // None of the values Recalculate derives depends on the back picture, so they are left alone.
    // The pointer is used at each draw and must stay valid until another one is set.
    m_backPicture = picture;
    m_tileX = tileX;
    m_tileY = tileY;
}

void ColorPanePicture::Clear()
{
    delete m_rowCache;
    // FillCacheRow makes a new cache when it finds null, so the pane can still be drawn after
    // this.
    m_rowCache = nullptr;
}

int ColorPanePicture::IsPointWithinPixels(int x, int y, long, CRect2* clip)
{
    // The rectangle alone decides, so a point in a cut-off rounded corner counts as within.
    return IsPointWithinRect(x, y, clip);
}

// A line wider than the pane looks like one as wide as the pane; beyond that its corner tables
// would only grow.
int ColorPanePicture::LineWidth() const
{
    // The 0 in the maximum keeps the upper bound from falling below the lower one, which
    // std::clamp requires. A line of 50 on a 10 by 6 pane counts as 10.
    return std::clamp(m_lineWidth, 0, std::max({m_width, m_height, 0}));
}

// The arguments are given as seen from the corner: the lines on its own two edges, the corner
// above or below it, the one beside it, the diagonal one, and the lines on the two far edges. That
// lets one routine serve all four corners.
void ColorPanePicture::SetCorner(int index, bool rounded, bool horizontalLine, bool verticalLine,
    bool oppositeVertical, bool oppositeHorizontal, bool diagonal, bool oppositeHorizontalLine,
    bool oppositeVerticalLine)
{
    Corner& c = m_geometry[index];
    // A null `inner` is what tells PanePixel that the corner is square, so the reset comes before
    // the early return.
    c = Corner{};
    const int radius = std::min(m_radius, std::max(m_width, m_height));
    if (!rounded || radius < 1)
        return;
    const int line = LineWidth();
    const int h = horizontalLine ? line : 0, v = verticalLine ? line : 0;
    // The zone covers the lines as well as the curve: radius 10 with lines of 2 on both edges
    // gives 12 by 12 pixels.
    c.vertical = radius + h;
    c.horizontal = radius + v;
    // Two zones on one side may not fit. With height 15 and zones of 12, each is cut to (15 + 1) /
    // 2 = 8 rows; they share the middle row, which goes to the bottom corner because PanePixel
    // tries that first. With no rounded corner opposite, the zone only has to keep off the far
    // line.
    if (m_height < 2 * c.vertical) {
        if (oppositeVertical || (diagonal && m_width < 2 * c.vertical))
            c.vertical = (m_height + 1) / 2;
        else
            c.vertical = std::min(c.vertical, m_height - (oppositeHorizontalLine ? line : 0));
    }
    if (m_width < 2 * c.horizontal) {
        if (oppositeHorizontal)
            c.horizontal = (m_width + 1) / 2;
        else
            c.horizontal = std::min(c.horizontal, m_width - (oppositeVerticalLine ? line : 0));
    }
    c.inner = QuarterCircleTable::Get(radius);
    // With radius 10 and lines of 2, the pixel just inside both lines (distance 2 from each edge)
    // reads table row 9, column 0. Pixels on the lines themselves give rows above 9 or negative
    // columns, so the table's At has to accept those.
    c.innerRow = radius + h - 1;
    c.innerColumn = v;
    // Two concentric circles, the outer one larger by the line width, make a band of even
    // thickness round the corner.
    if (h && v) {
        c.outer = QuarterCircleTable::Get(radius + line);
        c.outerRow = radius + line - 1;
    } else if (h || v) {
        // One line only: the band thins out towards the edge without a line.
        c.outer = c.inner;
        // The same circle without the line's shift: for radius 10 and a horizontal line of 2, the
        // inner row offset is 11 and this one 9.
        c.outerRow = radius - 1;
    }
}

void ColorPanePicture::Recalculate()
{
    // Uses the integer halves that FillAt subtracts for the centre, and multiplies as double so
    // that large sizes cannot overflow.
    m_halfDiagonal = std::sqrt(double(m_width / 2) * (m_width / 2) + double(m_height / 2) * (m_height / 2));
    // The product is taken in 64 bits before dividing by 100: width 200 at 25 percent gives 50.
    m_offsetX = static_cast<int32_t>(static_cast<long long>(m_width) * m_fillOffset / 100);
    m_offsetY = static_cast<int32_t>(static_cast<long long>(m_height) * m_fillOffset / 100);
    const bool* r = m_corners;
    const bool* e = m_edges;
    SetCorner(kTopLeft, r[kTopLeft], e[kTop], e[kLeft], r[kBottomLeft], r[kTopRight], r[kBottomRight], e[kBottom],
        e[kRight]);
    SetCorner(kTopRight, r[kTopRight], e[kTop], e[kRight], r[kBottomRight], r[kTopLeft], r[kBottomLeft], e[kBottom],
        e[kLeft]);
    SetCorner(kBottomLeft, r[kBottomLeft], e[kBottom], e[kLeft], r[kTopLeft], r[kBottomRight], r[kTopRight], e[kTop],
        e[kRight]);
    SetCorner(kBottomRight, r[kBottomRight], e[kBottom], e[kRight], r[kTopRight], r[kBottomLeft], r[kTopLeft],
        e[kTop], e[kLeft]);
    const int line = LineWidth();
    // The bars lie inside the lines. For height 100 with a top bar of 10 and a top line of 2, the
    // top limit is 88, and rows from 88 up take the bar's colour unless PanePixel finds the line
    // there first.
    m_bottomLimit = m_bottomBarHeight + (e[kBottom] ? line : 0);
    m_topLimit = m_height - m_topBarHeight - (e[kTop] ? line : 0);
    m_fillColor = m_fillColorA;
    // Only the transparency is changed, and only in this copy. Gradients start from the copy and
    // keep its transparency, so switching the fill off clears them too, and colour B's
    // transparency plays no part in them.
    if (!m_fillOn)
        m_fillColor.c.transparency = 255;

    const bool anyCorner = r[0] || r[1] || r[2] || r[3], anyEdge = e[0] || e[1] || e[2] || e[3];
    const ColorUnion& a = m_fillColorA;
    // Uniform means that nothing but one fill colour can show. The fill must be on because the
    // flat path in Draw reads m_fillColorA directly, not the copy changed above.
    m_flat = (m_radius <= 0 || !anyCorner) && (line == 0 || !anyEdge) && m_topBarHeight == 0 &&
        m_bottomBarHeight == 0 && a == m_fillColorB && m_fillMode < 2 && m_fillOn;
    if (m_flat) {
        m_invisible = a.c.transparency == 255;
        // Set only in this branch, so it means something only while m_flat is true.
        m_grey = a.c.blue == a.c.green && a.c.green == a.c.red;
        for (int ch = 0; ch < 3; ++ch)
            m_premultiplied[ch] = a.bytes[ch] * (255 - a.c.transparency);
    } else {
        const bool lineHidden = m_lineColor.c.transparency == 255 || line == 0 || !anyEdge;
        const bool topHidden = m_topBarHeight == 0 || m_topBarColor.c.transparency == 255;
        const bool bottomHidden = m_bottomBarHeight == 0 || m_bottomBarColor.c.transparency == 255;
        m_invisible = lineHidden && topHidden && bottomHidden && a.c.transparency == 255;
    }
    SetChanged();
}

ColorUnion ColorPanePicture::FillAt(int x, int y) const
{
    // The bars come before any gradient, and where the two overlap the bottom one wins.
    if (y < m_bottomLimit)
        return m_bottomBarColor;
    if (y >= m_topLimit)
        return m_topBarColor;
    const ColorUnion& a = m_fillColor;
    const ColorUnion& b = m_fillColorB;
    ColorUnion out = a;
    // Distance from the centre as a fraction of the half diagonal; a pane with no extent gives 0
    // instead of dividing by 0.
    auto radial = [&](double dx, double dy) {
        return m_halfDiagonal > 0 ? std::sqrt((dx / m_halfDiagonal) * (dx / m_halfDiagonal) +
                                        (dy / m_halfDiagonal) * (dy / m_halfDiagonal))
                                  : 0.0;
    };
    // The rows the vertical gradient runs over. Height 100 with an offset of 25 leaves 75: row 0
    // has colour B, row 75 has colour A, and the rows above keep A.
    const long long down = static_cast<long long>(m_height) - m_offsetY;
    switch (m_fillMode) {
    case kVertical:
    case kVerticalRadial: {
        // Rows above height - offsetY take the fill colour, in mode 5 before the radial mix.
        if (y <= down && down != 0)
            for (int ch = 0; ch < 3; ++ch)
                out.bytes[ch] = static_cast<uint8_t>(Towards(b.bytes[ch], a.bytes[ch], y, down));
        if (m_fillMode == kVertical)
            return out;
        const double e = radial(y - m_height / 2 - m_offsetY, x - m_width / 2);
        for (int ch = 0; ch < 3; ++ch) {
            // Beyond the half diagonal the factor 1 - e would turn negative, so A is used unmixed.
            const int r = e > 1 ? a.bytes[ch] : static_cast<int>(a.bytes[ch] * e + b.bytes[ch] * (1 - e));
            // The weights add up to the divisor, 16129 + 16256 = 32385, so equal channels come out
            // unchanged and the result stays within 0 to 255.
            out.bytes[ch] = static_cast<uint8_t>((out.bytes[ch] * 16129 + r * 16256) / 32385);
        }
        return out;
    }
    case kHorizontal: {
        const long long across = static_cast<long long>(m_width) - m_offsetX;
        // Columns left of the offset are plain A, and from there the colour moves towards B at the
        // right edge. An offset of 100 percent leaves no columns, and the test for 0 prevents the
        // division.
        if (x < m_offsetX || across == 0)
            return a;
        for (int ch = 0; ch < 3; ++ch)
            out.bytes[ch] = static_cast<uint8_t>(Towards(a.bytes[ch], b.bytes[ch], x - m_offsetX, across));
        return out;
    }
    case kRadial: {
        // Colour B lies at the centre and A from one half diagonal outwards. A positive offset
        // moves the centre left and up.
        const double e = radial(static_cast<double>(m_offsetX) + x - m_width / 2, y - m_height / 2 - m_offsetY);
        if (e > 1)
            return a;
        for (int ch = 0; ch < 3; ++ch)
            out.bytes[ch] = static_cast<uint8_t>((1 - e) * b.bytes[ch] + e * a.bytes[ch]);
        return out;
    }
    default:
        return a;
    }
}

ColorUnion ColorPanePicture::LineColorAt(int x, int y) const
{
    // One pixel in three along an edge keeps the line colour and the others are fully transparent.
    // Counting from the pane's origin keeps the pattern in step where edges meet.
    return m_lineDotted && (x + y) % 3 != 0 ? ColorUnion(0xFFFFFFFFu) : m_lineColor;
}

ColorUnion ColorPanePicture::PanePixel(int x, int y) const
{
    const ColorUnion line = LineColorAt(x, y);
    const unsigned tL = line.c.transparency;
    // Corners are settled before the straight lines and the plain fill, since inside a corner zone
    // the curve decides what shows.
    for (int index : {kBottomLeft, kBottomRight, kTopLeft, kTopRight}) {
        const Corner& c = m_geometry[index];
        // Distances from the corner's own vertical and horizontal edges, so all four corners read
        // the tables alike: column 98 of a pane 100 wide is 1 from the right edge.
        const int u = index == kBottomLeft || index == kTopLeft ? x : m_width - 1 - x;
        const int w = index == kBottomLeft || index == kBottomRight ? y : m_height - 1 - y;
        if (!c.inner || u >= c.horizontal || w >= c.vertical)
            continue;
        // Both values work like transparency: 0 lies wholly within the circle and 255 wholly
        // outside. Without an outer table, everything beyond the curve counts as outside.
        const unsigned ci = c.inner->At(c.innerRow - w, u - c.innerColumn);
        const unsigned co = c.outer ? c.outer->At(c.outerRow - w, u - c.outerColumn) : 255;
        if (ci == 0)
            return FillAt(x, y);
        if (ci < 255) {
            const ColorUnion fill = FillAt(x, y);
            const unsigned tF = fill.c.transparency;
            if (!c.outer) {
                ColorUnion out = fill;
                // The opacities of fill and curve multiply: fill transparency 51 and curve 100
                // give 204 * 155 / 255 = 124 opaque, so 131.
                out.c.transparency = static_cast<uint8_t>(255 - ((255 - tF) * (255 - ci)) / 255);
                return out;
            }
            const unsigned lineT = 255 - ((255 - co) * (255 - tL)) / 255;
            // The pixel is shared between fill and line, each weighted by its opacity and
            // coverage. With both opaque and ci = 100 the weights are 39525 and 25500; a white
            // fill beside a black line then gives 155, fully opaque.
            const unsigned wF = (255 - tF) * (255 - ci), wL = (255 - lineT) * ci, sum = wF + wL;
            // Both parts are clear here, and the division below would be by 0.
            if (sum == 0)
                return kClear;
            ColorUnion out;
            for (int ch = 0; ch < 3; ++ch)
                out.bytes[ch] = static_cast<uint8_t>((wL * line.bytes[ch] + wF * fill.bytes[ch]) / sum);
            out.c.transparency = static_cast<uint8_t>(255 - sum / 255);
            return out;
        }
        if (!c.outer || co == 255)
            return kClear;
        ColorUnion out = line;
        if (co != 0)
            out.c.transparency = static_cast<uint8_t>(255 - ((255 - co) * (255 - tL)) / 255);
        return out;
    }
    const int width = LineWidth();
    // Reached only outside the corner zones; the line wins over bars and fill.
    if ((m_edges[kLeft] && x < width) || (m_edges[kRight] && x >= m_width - width) ||
        (m_edges[kBottom] && y < width) || (m_edges[kTop] && y >= m_height - width))
        return line;
    return FillAt(x, y);
}

void ColorPanePicture::Blit_(BitmapPicture* dst, int dstX, int dstY, int srcX, int srcY, int width, int rows,
    void*)
{
    // Not skipped for an invisible pane, because m_invisible ignores the back picture, which may
    // still show.
    Draw(dst, dstX, dstY, srcX, srcY, width, rows, false);
}

void ColorPanePicture::BlitInv_(BitmapPicture* dst, int dstX, int dstY, int srcX, int srcY, int width, int rows,
    void*)
{
    // Mirrored drawing leaves the back picture out, so an invisible pane has nothing to draw here.
    if (!m_invisible)
        Draw(dst, dstX, dstY, srcX, srcY, width, rows, true);
}

// Cache row 0 shows the back picture's row level with pane row `paneRow`, the back picture's
// top row level with the pane's top.
void ColorPanePicture::FillCacheRow(int paneRow)
{
    const int cacheWidth = m_width + 200;
    // The cache is remade only when the pane's width has changed, so one row buffer serves a whole
    // draw.
    if (!m_rowCache || m_rowCache->GetXSize() != cacheWidth) {
        delete m_rowCache;
        m_rowCache = new PDibPicture(24, cacheWidth, 1, 1, 1);
    }
    // The row is used again for each pane row, so what the last one left would show wherever the
    // back picture draws nothing.
    m_rowCache->BitmapPicture::Clear(0, 0, 0, 255);
    const int backWidth = m_backPicture->GetXSize(), backHeight = m_backPicture->GetYSize();
    // A height of 0 would break the modulo below, and a width of 0 would keep the tiling loop from
    // ever ending.
    if (backWidth <= 0 || backHeight <= 0)
        return;
    int g = backHeight + paneRow - m_height;
    // For a back picture 30 high in a pane 100 high, pane row 50 gives -20; the remainder keeps
    // its sign in C++, so 30 is added to reach row 10 of the tile.
    if (m_tileY && g < 0)
        g = (g % backHeight + backHeight) % backHeight;
    // Row g has to land on row 0 of the cache, so the picture is placed g rows lower.
    const int y = m_backPicture->GetHotY() - g, hotX = m_backPicture->GetHotX();
    for (int x = 0; x < (m_tileX ? m_width : 1); x += backWidth)
        m_backPicture->Blit(m_rowCache, x + hotX, y, nullptr);
}

void ColorPanePicture::Draw(BitmapPicture* dst, int dstX, int dstY, int srcX, int srcY, int width, int rows,
    bool mirrored)
{
    // One flag shared by all panes, atomic so that draws on several threads do not race on it.
    static std::atomic<bool> logged{false};
    if (!dst || (dst->GetFlags() & kMaskOnly) || RefusesPaletteColour(dst, logged, "ColorPanePicture"))
        return;
    // A start left of or below the bitmap is not clipped but draws nothing, so callers must have
    // clipped already. A start above the top needs no test, since the row count then drops to 0 or
    // less.
    if (dstX < 0 || dstY < 0 || dstX >= dst->GetXSize())
        return;
    // Mirrored rows run left from dstX, so dstX = 9 leaves room for 10 pixels.
    width = std::min(width, mirrored ? dstX + 1 : dst->GetXSize() - dstX);
    rows = std::min(rows, dst->GetYSize() - dstY);
    const bool noMask = (dst->GetFlags() & kNoAlpha) != 0;
    // A pane set as its own back picture is ignored, since drawing it would lead back here without
    // end.
    const bool back = !mirrored && m_backPicture && m_backPicture != this;
    const int step = mirrored ? -1 : 1;
    // Entries 0 and 1 mean pixel by pixel. An opaque grey pane without a mask gets 1 + 2 + 2 + 4 =
    // 9, the last row function.
    int entry = noMask ? 1 : 0;
    if (m_flat && !back)
        entry += 2 + (m_grey ? 2 : 0) + (m_fillColorA.c.transparency == 0 ? 4 : 0);
    const FlatFill flat{{m_fillColorA.c.blue, m_fillColorA.c.green, m_fillColorA.c.red},
        m_fillColorA.c.transparency, {m_premultiplied[0], m_premultiplied[1], m_premultiplied[2]}};
    for (int i = 0; i < rows; ++i) {
        uint8_t* d = dst->GetDataRow(dstY + i, dstX);
        uint8_t* m = noMask ? nullptr : dst->GetMaskRow(dstY + i, dstX);
        if (!d || (!noMask && !m))
            return;
        if (entry >= 2) {
            kFlatRows[entry - 2](d, m, step, width, flat);
            continue;
        }
        const int y = srcY + i;
        if (back)
            FillCacheRow(y);
        for (int k = 0; k < width; ++k, d += 3 * step) {
            ColorUnion p = PanePixel(srcX + k, y);
            if (back) {
                const uint8_t* kc = m_rowCache->GetDataRow(0, srcX + k);
                const unsigned kt = *m_rowCache->GetMaskRow(0, srcX + k);
                // In mode 0 the back picture's pixel replaces the pane's altogether, transparency
                // included, so corners and lines do not show either.
                if (m_fillMode == 0) {
                    p = ColorUnion(kc[2], kc[1], kc[0], static_cast<uint8_t>(kt));
                } else {
                    // Only the colours mix and the pane keeps its own transparency, so rounded
                    // corners cut the back picture too. Here kt = 255 leaves the pane's colour and
                    // 0 gives the back picture's.
                    for (int ch = 0; ch < 3; ++ch)
                        p.bytes[ch] = kt == 0 ? kc[ch] : static_cast<uint8_t>((p.bytes[ch] * kt + kc[ch] * (255 - kt)) / 255);
                }
            }
            // Without a mask, pixels of transparency 253 and above are skipped; their share would
            // be at most 2 / 255.
            const unsigned t = p.c.transparency;
            if (!noMask)
                PixelCompose::Masked(d, m + k * step, p.bytes, t);
            else if (t < 253)
                PixelCompose::Unmasked(d, p.bytes, t);
        }
    }
}
