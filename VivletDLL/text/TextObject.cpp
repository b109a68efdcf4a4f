/*
 * Turns a string into a 24-bit picture composed of a font's glyphs and shows it through a sprite
 * on a screen. SetText drives the work: it applies the mask, finds the anchor offset, measures the
 * bounds in one WalkGlyphs pass, and has DrawPicture size the picture and fill it in a second
 * pass. Foreground colours and rotation then work on the finished picture. These steps share the
 * position, anchor offset and bounds, so their order matters. While a text field is attached,
 * SetText builds neither picture nor sprite.
 */
#include "text/TextObject.h"

#include "text/TextField.h"

#include "imaging/Font.h"
#include "imaging/ObjectPicture.h"
#include "imaging/PDibPicture.h"
#include "imaging/PicRotate.h"
#include "runtime/ActiveObject.h"
#include "runtime/AnimTime.h"
#include "runtime/LiveScreen.h"
#include "runtime/Sequence.h"
#include "runtime/SimplePaths.h"
#include "runtime/TransformMatrix.h"

#include "TraceLogStd.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>

namespace {

// The unset values are inverted so that the first real coordinate wins both std::min and std::max.
constexpr int kUnsetLow = INT_MAX;
constexpr int kUnsetHigh = INT_MIN;
// Sides beyond this come from damaged glyph metrics; such a text is not drawn.
constexpr int64_t kMaxSide = 32767;

bool IsPlaceholder(char c)
{
    return c == '9' || c == 'X' || c == 'H';
}

// The text laid into the mask's literals; see SetFormat.
std::string ApplyFormat(const CString& maskText, const char* text)
{
    const std::string mask = static_cast<const char*>(maskText);
    // An empty mask or one that starts with a tilde passes the text through unchanged.
    if (mask.empty() || mask[0] == '~')
        return text;
    const size_t m = mask.size();
    std::string result;
    size_t p = 0;
    for (const char* t = text; *t; ++t) {
        // Copies literals up to the next placeholder, which the text character then replaces: mask
        // "(99) 9" with text "123" gives "(12) 3". The mask's last position is not consumed here,
        // so p stays inside the mask however long the text is.
        while (p + 1 < m) {
            char c = mask[p++];
            if (IsPlaceholder(c))
                break;
            result += c;
            if (p == m - 1)
                break;
        }
        result += *t;
    }
    // Literals directly after the last filled position are still added, up to the next
    // placeholder: "99-99" with "12" gives "12-".
    for (size_t q = result.size(); q < m && !IsPlaceholder(mask[q]); ++q)
        result += mask[q];
    if (result.size() > m)
        result.resize(m);
    return result;
}

// Stops one short of INT_MIN and INT_MAX, so a clamped bound can never be mistaken for an unset
// one.
int64_t Clamp(int64_t v)
{
    return std::clamp<int64_t>(v, INT_MIN + 1, INT_MAX - 1);
}

// The colour bytes of the rows, leaving the mask as it is.
void CopyColours(PDibPicture& from, PDibPicture& to, int width, int height)
{
    for (int row = 0; row < height; ++row) {
        const uint8_t* source = from.GetDataRow(row, 0);
        uint8_t* target = to.GetDataRow(row, 0);
        if (source && target)
            std::memcpy(target, source, size_t(width) * 3);
    }
}

// One rotator for every text object, on the thread that draws texts.
PicRotate& TextRotator()
{
    static PicRotate rotator;
#ifndef NDEBUG
    // The first call records its thread, and debug builds assert that later calls come from the
    // same one, because the shared rotator has no lock.
    static const std::thread::id owner = std::this_thread::get_id();
    assert(owner == std::this_thread::get_id());
#endif
    return rotator;
}

} // namespace

// m_screen is set before SetText runs, so a text given here already gets its sprite. With a null
// text the sprite is first made by a later SetText.
TextObject::TextObject(Font* font, const char* text, int x, int y, TextObjectNS::Alignment alignment, Page* page,
    LiveScreen* screen, short z, TransformMatrix* matrix)
    : m_font(font), m_screen(screen), m_page(page), m_x(x), m_y(y), m_alignment(alignment), m_z(z),
      m_matrix(matrix), m_left(kUnsetLow), m_right(kUnsetHigh), m_bottom(kUnsetLow), m_top(kUnsetHigh)
{
    if (text)
        SetText(text, x, y, alignment);
    if (m_screen)
        m_screen->AddTextObject(this);
}

// The sprite goes first because its sequence shows m_upright or m_rotated, which are deleted
// below.
TextObject::~TextObject()
{
    DropSprite();
    if (m_screen)
        m_screen->RemoveTextObject(this, false);
    if (m_ownsForeground)
        delete m_foreground;
    delete m_upright;
    delete m_rotated;
}

// Clearing m_screen first keeps the destructor from calling back into the screen to remove this
// text. The object must come from new, and the caller must not touch it afterwards.
void TextObject::KillFromScreen()
{
    m_screen = nullptr;
    delete this;
}

// The callback is withdrawn before the kill, so SpriteKilled is not entered for a sprite dropped
// here.
void TextObject::DropSprite()
{
    if (!m_sprite)
        return;
    m_sprite->ClearKillCallback(SpriteKilled, this);
    m_sprite->Kill();
    m_sprite = nullptr;
}

// Forgets a sprite that died by other means, so that m_sprite does not dangle. A notice about a
// sprite other than the current one is ignored; a null one counts as the current sprite.
void TextObject::SpriteKilled(void* self, ActiveObject* dying, bool, void*)
{
    auto* text = static_cast<TextObject*>(self);
    if (dying == text->m_sprite || !dying)
        text->m_sprite = nullptr;
}

// Only stores the values; a new line step shows at the next SetText. With a step of 0, a line feed
// is looked up as an ordinary glyph.
void TextObject::SetMultilineParms(short maxWidth, short maxLines, short lineStep)
{
    m_multiline[0] = maxWidth;
    m_multiline[1] = maxLines;
    m_multiline[2] = lineStep;
}

void TextObject::SetText(const char* text, int x, int y, TextObjectNS::Alignment alignment)
{
    m_alignment = alignment;
    m_x = x;
    m_y = y;
    // A text with a field attached is not drawn, so a sprite left from an earlier text must go.
    if (m_sprite && m_field)
        DropSprite();
    m_left = m_bottom = kUnsetLow;
    m_right = m_top = kUnsetHigh;
    // A null text stops here: the position and alignment are new and the bounds unset, but an
    // existing picture stays as it was.
    if (!text)
        return;
    const std::string formatted = ApplyFormat(m_format, text);
    // The offset must be known before WalkGlyphs, which starts its pen at m_x minus it. For x =
    // 100 and a length of 41, centring gives 20 and a start at 80; right alignment gives 41 and a
    // start at 59.
    m_anchorOffset = 0;
    if (m_alignment != TextObjectNS::Left) {
        m_anchorOffset = GetLength(formatted.c_str());
        if (m_alignment == TextObjectNS::Center)
            m_anchorOffset /= 2;
    }
    if (!m_field) {
        WalkGlyphs(formatted.c_str(), nullptr);
        DrawPicture(formatted.c_str());
    }
    if (m_foreground && m_upright)
        FillForeground();
    if (m_direction != 0 && m_upright)
        RotatePicture();
}

void TextObject::SetTextOnly(const char* text)
{
    SetText(text, m_x, m_y, m_alignment);
}

// The offset shapes only this layout. The stored position is put back, so repeated calls do not
// add up and a later SetTextOnly uses the original point.
void TextObject::SetTextWithOffset(const char* text, int dx, int dy)
{
    const int x = m_x, y = m_y;
    SetText(text, static_cast<int>(Clamp(int64_t(x) + dx)), static_cast<int>(Clamp(int64_t(y) + dy)), m_alignment);
    m_x = x;
    m_y = y;
}

// The layout pen: each glyph advances it by its cell increment (quarter pixels carried as a
// phase in sub-pixel fonts); with a line step a line feed starts the next line at the anchor.
void TextObject::WalkGlyphs(const char* text, PDibPicture* draw)
{
    const bool subpixel = m_font && m_font->IsSubpixelFont();
    const short lineStep = m_multiline[2];
    int64_t penX = int64_t(m_x) - m_anchorOffset;
    int64_t penY = m_y;
    int phase = 0;
    // Kept in 64 bits so that long texts or far positions cannot overflow before the final clamp.
    int64_t left = m_left, right = m_right, bottom = m_bottom, top = m_top;
    // A pen that stops inside a pixel still needs that whole pixel, hence the extra one on the
    // right.
    auto widen = [&] {
        if (phase != 0 && right < penX + 1)
            right = penX + 1;
    };
    for (const char* p = text; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (lineStep != 0 && c == '\n') {
            // Must come before the pen is reset, as it uses the end of the finished line. Y grows
            // upwards, so the next line lies at a smaller y.
            widen();
            penY -= lineStep;
            penX = m_x;
            phase = 0;
            continue;
        }
        ObjectPicture* glyph = m_font ? m_font->GetGlyph(c, phase) : nullptr;
        if (!glyph)
            continue;
        int advance = glyph->GetOrigXSize();
        int pixels = advance;
        // Advances are in quarter pixels here: phase 3 plus an advance of 10 makes 13, which moves
        // the pen 3 pixels and leaves phase 1 for choosing the next glyph.
        if (subpixel) {
            advance += phase;
            phase = advance & 3;
            pixels = advance >> 2;
        }
        const int64_t gx = penX - glyph->GetHotX();
        const int64_t gy = penY - glyph->GetHotY();
        // A glyph without advance or height is still drawn where it reaches the picture; it only
        // does not widen the area.
        if (draw && gx - m_left < draw->GetXSize() && gx + glyph->GetXSize() > m_left
            && gy - m_bottom < draw->GetYSize() && gy + glyph->GetYSize() > m_bottom)
            glyph->Blit(draw, static_cast<int>(penX - m_left), static_cast<int>(penY - m_bottom), nullptr);
        if (glyph->GetOrigXSize() != 0 && glyph->GetYSize() != 0) {
            left = std::min(left, gx);
            right = std::max(right, gx + glyph->GetXSize());
            bottom = std::min(bottom, gy);
            top = std::max(top, gy + glyph->GetYSize());
        }
        penX += pixels;
    }
    widen();
    // Only the measuring pass stores bounds; the drawing pass uses them as the picture's origin.
    // Unset bounds stay unset, which tells DrawPicture that no glyph took up any area.
    if (!draw) {
        m_left = static_cast<int>(left == kUnsetLow ? left : Clamp(left));
        m_right = static_cast<int>(right == kUnsetHigh ? right : Clamp(right));
        m_bottom = static_cast<int>(bottom == kUnsetLow ? bottom : Clamp(bottom));
        m_top = static_cast<int>(top == kUnsetHigh ? top : Clamp(top));
    }
}

void TextObject::DrawPicture(const char* text)
{
    const bool drawn = m_left != kUnsetLow && m_bottom != kUnsetLow;
    const int64_t width = drawn ? int64_t(m_right) - m_left : 1;
    const int64_t height = drawn ? int64_t(m_top) - m_bottom : 1;
    const bool fits = width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide;
    if (drawn && !fits)
        TraceLog(0).Format(0, "TextObject::SetText: %lld x %lld pixels are too large; nothing drawn",
            static_cast<long long>(width), static_cast<long long>(height));
    // An empty or oversized text still gets a cleared picture of 1 x 1, so the code below has a
    // valid one to show.
    const int w = fits ? static_cast<int>(width) : 1;
    const int h = fits ? static_cast<int>(height) : 1;
    if (m_upright)
        m_upright->Reinit(24, w, h, 1, 1, 0);
    else
        m_upright = new PDibPicture(24, w, h, 1, 1);
    // Made before the sequence below may refer to it; SetText has it filled afterwards through
    // RotatePicture.
    if (!m_rotated)
        m_rotated = new PDibPicture(24, 1, 1, 1, 1);
    m_upright->Clear();
    // The sprite's path point is the pen's start, and the hotspot is that point's distance from
    // the picture's corner. If the pen starts at 80 and the first glyph reaches back to 78, the
    // hotspot's x is 2.
    const int leftEdge = static_cast<int>(Clamp(int64_t(m_x) - m_anchorOffset));
    if (fits && drawn)
        m_upright->SetHotspot(static_cast<int>(Clamp(int64_t(leftEdge) - m_left)),
            static_cast<int>(Clamp(int64_t(m_y) - m_bottom)));
    else
        m_upright->SetHotspot(0, 0);
    if (m_screen) {
        // A living sprite is reused and only gets a new path, sequence and matrix.
        if (!m_sprite) {
            m_sprite = new ActiveObject(m_screen, m_z);
            m_sprite->SetKillCallback(SpriteKilled, this);
        }
        m_sprite->SetPath(new ImmediatePath(CPoint32{leftEdge, m_y}));
        m_sprite->SetSequence(new FixedSequence(m_direction != 0 ? m_rotated : m_upright, m_sprite));
        m_sprite->SetTransformMatrix(m_matrix);
    }
    if (fits && drawn)
        WalkGlyphs(text, m_upright);
    m_upright->SetChanged();
}

// The foreground's colours under the glyphs' mask; where the foreground does not reach, the
// glyphs keep their own colours.
void TextObject::FillForeground()
{
    const int w = m_upright->GetXSize(), h = m_upright->GetYSize();
    // The foreground is blitted onto a scratch copy, and only the colour bytes come back, so the
    // mask in m_upright keeps the glyphs' shapes.
    PDibPicture colours(24, w, h, 1, 0);
    CopyColours(*m_upright, colours, w, h);
    m_foreground->Blit(&colours, 0, 0, nullptr);
    CopyColours(colours, *m_upright, w, h);
    m_upright->SetChanged();
}

int TextObject::IsAvailable(char c)
{
    return m_font && m_font->GetGlyph(static_cast<unsigned char>(c), 0) ? 1 : 0;
}

int TextObject::GetLength()
{
    return m_upright ? m_upright->GetXSize() : 0;
}

int TextObject::GetLength(char c)
{
    ObjectPicture* glyph = m_font ? m_font->GetGlyph(static_cast<unsigned char>(c), 0) : nullptr;
    if (!glyph)
        return 0;
    // Sub-pixel widths are quarter pixels, rounded up: 10 quarters count as 3 pixels.
    return m_font->IsSubpixelFont() ? (glyph->GetOrigXSize() + 3) / 4 : glyph->GetOrigXSize();
}

int TextObject::GetLength2(const char* text)
{
    return m_font ? m_font->GetLength(text) : 0;
}

// Runs between the bytes 1 and 2 measure as the picture of the text field's entry that covers
// their width; a run the text leaves open ends with it.
int TextObject::GetLength(const char* text)
{
    if (!m_field)
        return GetLength2(text);
    if (!text || !m_font)
        return 0;
    const bool subpixel = m_font->IsSubpixelFont();
    int64_t total = 0, run = 0;
    bool inRun = false;
    // In a sub-pixel font a run of 50 quarters looks up 13; if that entry's picture is 20 pixels
    // wide, the total grows by 80 quarters. An entry without a picture adds nothing, and a run no
    // entry covers keeps its own width.
    auto endRun = [&] {
        if (inRun && run != 0) {
            if (TextFieldField* entry = m_field->FindEntry(static_cast<int>((run + 3) / 4))) {
                ObjectPicture* picture = entry->GetPicture();
                total += picture ? int64_t(picture->GetXSize()) * (subpixel ? 4 : 1) : 0;
            } else {
                total += run;
            }
        }
        inRun = false;
    };
    for (const char* p = text; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == 1) {
            inRun = true;
            run = 0;
        } else if (c == 2) {
            endRun();
        } else {
            ObjectPicture* glyph = m_font->GetGlyph(c, 0);
            (inRun ? run : total) += glyph ? glyph->GetOrigXSize() : 0;
        }
    }
    endRun();
    // Rounded once for the whole text: two glyphs of 5 quarters make 3 pixels, where rounding each
    // would make 4.
    return static_cast<int>(Clamp(subpixel ? (total + 3) / 4 : total));
}

void TextObject::MoveTo(int x, int y, int span)
{
    const int dx = static_cast<int>(Clamp(int64_t(x) - m_x - m_anchorOffset));
    const int dy = static_cast<int>(Clamp(int64_t(y) - m_y));
    m_x = x;
    m_y = y;
    // Unset bounds are left alone, so that GetArea still recognises a text without any area.
    auto shift = [](int& bound, int unset, int by) {
        if (bound != unset)
            bound = static_cast<int>(Clamp(int64_t(bound) + by));
    };
    shift(m_left, kUnsetLow, dx);
    shift(m_right, kUnsetHigh, dx);
    shift(m_bottom, kUnsetLow, dy);
    shift(m_top, kUnsetHigh, dy);
    if (!m_sprite)
        return;
    // The shown position moves by (dx, dy); the path takes the point that the matrix maps there.
    CPoint32 target = m_sprite->GetNextPosition(animTimeGetTime());
    target.x = static_cast<int32_t>(Clamp(int64_t(target.x) + dx));
    target.y = static_cast<int32_t>(Clamp(int64_t(target.y) + dy));
    if (TransformMatrix* matrix = m_sprite->GetTransformMatrix())
        matrix->ApplyInverse(target.x, target.y);
    m_sprite->MoveTo(target, span);
}

// The value is kept for a sprite that DrawPicture makes later.
void TextObject::SetZOrder(short z)
{
    m_z = z;
    if (m_sprite)
        m_sprite->ChangeZOrder(z);
}

// Acts on the present sprite only. The clip is not remembered, so a sprite made later does not
// receive it from here.
void TextObject::SetClipRect(ActiveObject* clip)
{
    if (m_sprite)
        m_sprite->SetClipRect(clip);
}

void TextObject::SetClipRect(CRect2* clip)
{
    if (m_sprite)
        m_sprite->SetClipRect(clip);
}

// Kept and handed over again at each DrawPicture. The destructor does not delete the matrix.
void TextObject::SetTransformMatrix(TransformMatrix* matrix)
{
    m_matrix = matrix;
    if (m_sprite)
        m_sprite->SetTransformMatrix(matrix);
}

void TextObject::Redraw()
{
    if (m_sprite)
        m_sprite->Redraw();
}

// Returns the unrotated picture whatever the direction, or null before the first drawing. It stays
// owned by this object.
PDibPicture* TextObject::GetPicture()
{
    Redraw();
    return m_upright;
}

TextObject* TextObject::IsTextAt(int x, int y)
{
    return m_sprite && m_sprite->HitTest(x, y, true) ? this : nullptr;
}

void TextObject::GetArea(int* left, int* right, int* bottom, int* top)
{
    int b = m_bottom, t = m_top;
    // Without measured glyphs the height of a blank stands in: at y = 100, a blank with hotspot 3
    // and height 16 gives 97 to 113. Left and right stay at their unset values, which callers must
    // expect.
    if (b == kUnsetLow && t == kUnsetHigh && m_font)
        if (ObjectPicture* blank = m_font->GetGlyph(' ', 0)) {
            b = static_cast<int>(Clamp(int64_t(m_y) - blank->GetHotY()));
            t = static_cast<int>(Clamp(int64_t(b) + blank->GetYSize()));
        }
    if (left)
        *left = m_left;
    if (right)
        *right = m_right;
    if (bottom)
        *bottom = b;
    if (top)
        *top = t;
}

// Passing the present picture again changes only its ownership and does not delete it. The new
// foreground shows at the next SetText, and null switches it off.
void TextObject::SetForegroundPicture(Picture* picture, bool owned)
{
    if (m_ownsForeground && picture != m_foreground)
        delete m_foreground;
    m_foreground = picture;
    m_ownsForeground = owned;
}

void TextObject::SetDirection(int degrees)
{
    if (degrees == m_direction)
        return;
    // Without both pictures and a sprite only the angle is stored, and the next drawn text applies
    // it.
    const bool ready = m_upright && m_rotated && m_sprite;
    // The sequence changes only on the way to or from 0; between two other angles the sprite
    // already shows m_rotated.
    if (ready && (m_direction == 0 || degrees == 0))
        m_sprite->SetSequence(new FixedSequence(degrees != 0 ? m_rotated : m_upright, m_sprite));
    m_direction = degrees;
    if (ready)
        RotatePicture();
}

// Needs m_upright, which both callers check first. It rotates from the upright picture each time,
// so successive angles do not add up.
void TextObject::RotatePicture()
{
    if (!m_rotated)
        m_rotated = new PDibPicture(24, 1, 1, 1, 1);
    if (TextRotator().Rotate(m_upright, &m_rotated, m_direction) == 0)
        m_rotated->Shrink(255, false);
    m_rotated->SetChanged();
}
