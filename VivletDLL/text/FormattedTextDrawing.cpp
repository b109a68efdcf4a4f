// Drawing a laid-out text, the list of changed areas a screen redraws, and the caret's blink.
#include "text/FormattedTextPicture.h"

#include "commonobject/ComFilterPicture.h"
#include "imaging/BitmapPicture.h"
#include "imaging/CRect2.h"
#include "imaging/ColorUnion.h"
#include "imaging/InvertPicture.h"
#include "imaging/ShapePicture.h"
#include "imaging/UniPicture.h"
#include "runtime/AnimTime.h"
#include "text/FormattedTextApplication.h"
#include "text/FormattedTextLayoutChars.h"
#include "text/LiveFont.h"

#include <algorithm>

namespace {

// An alpha of 255 stands for fully transparent here, which is why Blit_ paints a background just
// when the filtered value of this colour has another alpha.
constexpr ColorRGBA kTransparent = 0xFF000000u;
constexpr unsigned kBlinkMs = 400;

// The wave under a misspelt run, bottom row first; 2 paints red or cyan against the pixel.
const unsigned char kWave[12] = { 2, 0, 0, 0, 0, 2, 0, 2, 0, 0, 2, 0 };

// Intersects two areas whose edges are all inclusive and whose rows count upward, so top is the
// larger number. Areas that don't meet come out with right below left or top below bottom, and
// callers test IsEmpty before using the result. The z order is taken from a, so the order of the
// arguments matters.
CRectWithZOrder Cut(const CRectWithZOrder& a, const CRectWithZOrder& b)
{
    return CRectWithZOrder(std::max(a.left, b.left), std::max(a.bottom, b.bottom), std::min(a.right, b.right),
        std::min(a.top, b.top), a.z);
}

} // namespace

// Marks the whole picture as changed. The base version is read after Picture::SetChanged, so a
// screen that last saw an earlier version falls below it and is answered ChangedWhole by Changed.
void FormattedTextPicture::SetChanged()
{
    CRectWithZOrder::KillAll(&m_dirtyRects);
    Picture::SetChanged();
    m_dirtyBaseVersion = GetCurrentVersion();
    m_dirtyReported = false;
}

// Adds one area to the list that SetRects hands out. Once a screen has asked, the next change
// starts a new list, and the base is read before Picture::SetChanged: a screen that is up to date
// at that point can make do with the list, while one further behind must redraw everything. An
// empty area adds nothing to the list but still counts as a change.
void FormattedTextPicture::SetChanged(const CRectWithZOrder& area)
{
    if (m_dirtyReported) {
        CRectWithZOrder::KillAll(&m_dirtyRects);
        m_dirtyBaseVersion = GetCurrentVersion();
    }
    if (!area.IsEmpty())
        CRectWithZOrder::AddRectWithZOrder(&m_dirtyRects,
            new CRectWithZOrder(area.left, area.bottom, area.right, area.top, area.z));
    Picture::SetChanged();
    m_dirtyReported = false;
}

// Blink runs first because it can itself add caret areas, which this same answer must cover. The
// caller's version is saved before the base class gets it by reference, since the test against the
// base version needs the value the screen came with. A base of -1 rules out a partial answer.
Picture::eChanged FormattedTextPicture::Changed(int& lastVersion, unsigned int& msToNextChange)
{
    Blink(msToNextChange);
    const int seen = lastVersion;
    eChanged result = Picture::Changed(lastVersion, msToNextChange);
    if (result == ChangedWhole && m_dirtyBaseVersion != -1 && seen >= m_dirtyBaseVersion)
        result = ChangedInParts;
    m_dirtyReported = true;
    return result;
}

// Flips the caret by at most one step per call and lowers wait to the time left. With a start of 0
// and a clock of 1000, the first call moves the start to 400 and answers 0, the next moves it to
// 800 and answers 200. While inactive, wait is left as it was.
void FormattedTextPicture::Blink(unsigned int& wait)
{
    if (!m_active)
        return;
    const auto now = static_cast<uint32_t>(animTimeGetTime());
    // The unsigned difference survives a wrap of the clock. A start later than now would give a
    // huge difference and look due, so the signed test rejects it.
    if (now - m_blinkStart >= kBlinkMs && static_cast<int32_t>(now - m_blinkStart) >= 0) {
        m_blinkStart += kBlinkMs;
        m_caretVisible = !m_caretVisible;
        FormattedText::Marker* markers = m_text->GetMarkerArray();
        for (int k = 0; k < m_text->GetNumOfMarkers(); ++k)
            if (markers[k].IsCursor())
                SetChanged(CaretRect(markers[k].start));
    }
    // The time to the next step; a step already due answers 0.
    const auto due = static_cast<int32_t>(m_blinkStart + kBlinkMs - now);
    wait = std::min(wait, static_cast<unsigned int>(std::max(due, 0)));
}

// For a partial change, translates the dirty areas to the target, cuts them to the visible box and
// adds them to list; other changes go to the base class. placed receives the visible box even when
// list is null.
void FormattedTextPicture::SetRects(UpdateRectList* list, UpdateRectList* ownRects, CRect2* placed,
    CPoint32 position, short z, CRect2* clip, eChanged change)
{
    if (change != ChangedInParts) {
        Picture::SetRects(list, ownRects, placed, position, z, clip, change);
        return;
    }
    // Corners are computed in 64 bits so that large positions can't overflow before the clip has
    // narrowed them.
    const long long ox = static_cast<long long>(position.x) - m_hotX;
    const long long oy = static_cast<long long>(position.y) - m_hotY;
    long long left = ox, right = ox + m_width - 1, bottom = oy, top = oy + m_height - 1;
    if (clip) {
        left = std::max<long long>(left, clip->left);
        right = std::min<long long>(right, clip->right);
        bottom = std::max<long long>(bottom, clip->bottom);
        top = std::min<long long>(top, clip->top);
    }
    if (right < left || top < bottom) {
        // An empty result, with right below left. CRect2 takes left, top, right, bottom, whereas
        // CRectWithZOrder takes left, bottom, right, top.
        if (placed)
            *placed = CRect2(0, -1, -1, 0);
        return;
    }
    const CRectWithZOrder box(static_cast<long>(left), static_cast<long>(bottom), static_cast<long>(right),
        static_cast<long>(top), CRectWithZOrder::kBackground);
    if (placed)
        *placed = CRect2(box.left, box.top, box.right, box.bottom);
    for (POSITION pos = m_dirtyRects.GetHeadPosition(); pos && list;) {
        const CRectWithZOrder* r = m_dirtyRects.GetNext(pos);
        // Layout x counts from the hotspot and layout y from the picture's bottom row. Hence
        // position.x is added without subtracting m_hotX, while the rows use oy; Blit_ converts in
        // the same way.
        const CRectWithZOrder area(position.x + r->left, oy + r->bottom, position.x + r->right, oy + r->top,
            CRectWithZOrder::kBackground);
        const CRectWithZOrder inside = Cut(area, box);
        if (!inside.IsEmpty())
            CRectWithZOrder::AddRectWithZOrder(list,
                new CRectWithZOrder(inside.left, inside.bottom, inside.right, inside.top, inside.z));
    }
}

// Caret, markers and activity.

const FormattedTextPicture::LineLayout* FormattedTextPicture::LineOf(FormattedText::Position position,
    int* lineIndex)
{
    // An index where one line ends and the next begins belongs to the next line, because it is
    // that line's first. The place behind the last character is accepted on the last line alone,
    // after the loop. On failure the result is null and lineIndex is not written.
    const ParagraphLayout* p = GetParagraphLayout(position.paragraph);
    if (!p || p->lines.empty())
        return nullptr;
    for (size_t l = 0; l < p->lines.size(); ++l) {
        const LineLayout& line = p->lines[l];
        if (line.first <= position.index && position.index <= line.last) {
            if (lineIndex)
                *lineIndex = static_cast<int>(l);
            return &line;
        }
    }
    const LineLayout& last = p->lines.back();
    if (position.index == last.last + 1) {
        if (lineIndex)
            *lineIndex = static_cast<int>(p->lines.size()) - 1;
        return &last;
    }
    return nullptr;
}

// Gives the caret's area in layout units, or an empty one if the position has no line. Its width
// depends on the smaller point size of the two neighbouring characters, its height on the line, or
// on the cursor's attributes in an empty paragraph.
CRectWithZOrder FormattedTextPicture::CaretRect(FormattedText::Position position)
{
    const LineLayout* line = LineOf(position);
    if (!line)
        return CRectWithZOrder(0, 0, -1, -1, 0);
    const ParagraphLayout* p = m_paragraphs[static_cast<size_t>(position.paragraph)];
    // Positions are in quarter pixels, and a line holds one more than it has characters, so the
    // place behind the last character has an entry too.
    const int x = line->positions[static_cast<size_t>(position.index - line->first)] / 4;
    FormattedText::Absatz* par = m_text->GetPar(position.paragraph);
    int height, points = 1 << 30;
    if (!par || par->GetNumOfChars() == 0) {
        FormattedText::TextAttribute cursor = m_text->GetCursor();
        height = cursor.ascent + cursor.descent;
        points = cursor.size;
    } else {
        height = line->ascent + line->descent;
        for (int i : { position.index - 1, position.index }) {
            const FormattedText::Zeichen* c = par->GetChar(i);
            if (!c || c->font == -1)
                continue;
            FormattedText::Font* entry = m_text->FontEntry(c->font);
            LONG lfHeight;
            // An entry that inherits its size has no height of its own to go by, so the height is
            // taken from the font in effect at that character.
            if (!entry || (entry->inherited & FormattedText::Font::InheritSize))
                lfHeight = m_text->GetFont(FormattedText::Position(position.paragraph, i)).logFont.lfHeight;
            else
                lfHeight = entry->logFont.lfHeight;
            // Turns a negative pixel height at 96 dpi into points, with 48 added to round: -13
            // gives 984 / 96 = 10, a thin caret, and -16 gives 1200 / 96 = 12, a wide one.
            points = std::min(points, static_cast<int>((48 - lfHeight * 72) / 96));
        }
    }
    const int lineTop = m_height - p->top - line->top;
    // Up to 10 points the caret is one pixel wide, above that two. It leaves out the line's lowest
    // row: with lineTop 100 and height 16 the line covers rows 84 to 99 and the caret 85 to 99.
    return CRectWithZOrder(points <= 10 ? x : x - 1, lineTop - height + 1, x, lineTop - 1, 0);
}

void FormattedTextPicture::InvalidateMarker(const FormattedText::Marker& marker, int lastParagraph)
{
    if (marker.IsCursor()) {
        SetChanged(CaretRect(marker.start));
        return;
    }
    // A marker can reach past the paragraphs laid out so far, so its end is held to the last of
    // them.
    InvalidateParagraphs(marker.start.paragraph, std::min(marker.end.paragraph, lastParagraph));
}

// The text already holds the new marker when this runs, so the old one must come in as an argument
// for its area to be redrawn as well.
void FormattedTextPicture::MarkerChanged(FormattedText::Marker old, bool notify)
{
    const int lastLaidOut = static_cast<int>(m_paragraphs.size()) - 1;
    InvalidateMarker(old, lastLaidOut);
    FormattedText::Marker current = m_text->GetMarker(0);
    if (current.IsCursor()) {
        // A moved caret shows at once and stays for a full blink period, instead of vanishing in
        // the middle of a move.
        m_caretVisible = true;
        m_blinkStart = static_cast<uint32_t>(animTimeGetTime());
    }
    InvalidateMarker(current, lastLaidOut);
    if (notify)
        Tell(&MarkerChangeListener::OnMarkerChanged);
}

// Must run before the count changes, while the markers about to go can still be read. Going from 3
// to 1 redraws the areas of markers 1 and 2; a growing count redraws nothing.
void FormattedTextPicture::NumOfMarkersChanging(int count)
{
    FormattedText::Marker* markers = m_text->GetMarkerArray();
    for (int k = std::max(count, 0); k < m_text->GetNumOfMarkers(); ++k)
        InvalidateMarker(markers[k], static_cast<int>(m_paragraphs.size()) - 1);
}

void FormattedTextPicture::SetHollowMarker(bool hollow)
{
    m_hollowMarker = hollow;
    FormattedText::Marker marker = m_text->GetMarker(0);
    // A caret looks the same in both modes, so just a selection needs redrawing.
    if (!marker.IsCursor())
        InvalidateMarker(marker, static_cast<int>(m_paragraphs.size()) - 1);
}

// Restarts the blink, since Blink leaves m_blinkStart alone while inactive and an old start would
// make the caret flip on successive calls until it caught up. A repeated call returns early and so
// doesn't disturb the rhythm.
void FormattedTextPicture::SetActive()
{
    if (m_active)
        return;
    m_blinkStart = static_cast<uint32_t>(animTimeGetTime());
    FormattedText::Marker marker = m_text->GetMarker(0);
    if (marker.IsCursor()) {
        m_caretVisible = true;
        SetChanged(CaretRect(marker.start));
    }
    m_active = true;
}

void FormattedTextPicture::SetInactive()
{
    if (!m_active)
        return;
    // The caret is hidden before its area is reported, so that the redraw removes it.
    m_caretVisible = false;
    FormattedText::Marker marker = m_text->GetMarker(0);
    if (marker.IsCursor())
        SetChanged(CaretRect(marker.start));
    m_active = false;
}

// Runs a colour through the filter chain and remembers the last result, as neighbouring characters
// mostly share a colour. The memory is keyed by colour alone, so a change of filter has to clear
// m_filterCached.
ColorRGBA FormattedTextPicture::Filtered(ColorRGBA color)
{
    if (!m_filterPicture)
        return color;
    if (!m_filterCached || color != m_filterIn) {
        m_filterIn = color;
        m_filterOut = color;
        m_filterPicture->TransformColorThroughChain(m_filterOut);
        m_filterCached = true;
    }
    return m_filterOut;
}

// Drawing.

void FormattedTextPicture::Blit_(BitmapPicture* dst, int dstX, int dstY, int srcX, int srcY, int width, int rows,
    void*)
{
    if (!dst || !m_text || width <= 0 || rows <= 0)
        return;
    const int x0 = srcX - m_hotX, y0 = srcY, y1 = srcY + rows;
    const CRectWithZOrder window(x0, y0, x0 + width - 1, y1 - 1, 0);
    // Places a picture whose hotspot goes to layout (x, y), cut to an area in layout units.
    auto stamp = [&](Picture* picture, int x, int y, void* param, const CRectWithZOrder& area) {
        CRectWithZOrder cut = Cut(area, window);
        if (cut.IsEmpty())
            return;
        CRectWithZOrder inDst(dstX + cut.left - x0, dstY + cut.bottom - y0, dstX + cut.right - x0,
            dstY + cut.top - y0, 0);
        picture->Blit(dst, dstX + x - x0, dstY + y - y0, param, &inDst);
    };
    auto fill = [&](ColorRGBA color, const CRectWithZOrder& area) {
        CRectWithZOrder cut = Cut(area, window);
        if (cut.IsEmpty())
            return;
        // The bar is made no larger than the visible cut, so its size stays bounded by the window
        // however wide the area asked for is.
        UniPicture bar(cut.right - cut.left + 1, cut.top - cut.bottom + 1, RGBA_R(color), RGBA_G(color),
            RGBA_B(color), RGBA_A(color));
        stamp(&bar, cut.left, cut.bottom, nullptr, cut);
    };
    auto invert = [&](const CRectWithZOrder& area) {
        CRectWithZOrder cut = Cut(area, window);
        if (cut.IsEmpty())
            return;
        InvertPicture inverse(cut.right - cut.left + 1, cut.top - cut.bottom + 1);
        stamp(&inverse, cut.left, cut.bottom, nullptr, cut);
    };

    // Without a filter this stays transparent and no background is painted. A filter that turns
    // transparent into a visible colour makes every cell below responsible for covering its own
    // background.
    const ColorRGBA bg = Filtered(kTransparent);
    const bool paintBackground = RGBA_A(static_cast<long>(bg)) != 255;
    FormattedText::Marker* markers = m_text->GetMarkerArray();
    const int markerCount = m_text->GetNumOfMarkers();
    FormattedTextApplication* application = m_text->GetApplication();
    const bool linkUnderline = application && application->GetDisplayedLinkUnderline(m_text);
    const auto linkColor = application ? static_cast<ColorRGBA>(application->GetDisplayedLinkColor(m_text)) : 0u;
    FormattedText::Font scratch(12, "", 0, 0, false, false, false, false, nullptr, KwString(), KwString(), 1033,
        false, false, 0);
    const int H = m_height;

    for (size_t pi = 0; pi < m_paragraphs.size(); ++pi) {
        const ParagraphLayout* p = m_paragraphs[pi];
        const int paragraph = static_cast<int>(pi);
        FormattedText::Absatz* par = m_text->GetPar(paragraph);
        // Tops count down from the top of the picture, rows up from its bottom. With H 100, a top
        // of 20 and a height of 16, the paragraph covers rows 64 to 79.
        if (!par || par->GetNumOfChars() == 0 || H - p->top - 1 < y0 || H - p->top - p->height >= y1)
            continue;
        const auto& chars = par->GetChars();
        // Link colours are judged against the text around them. A link with no plain character
        // before it is compared with the paragraph's last character.
        ColorRGBA reference = static_cast<ColorRGBA>(FontAt(paragraph, par->GetNumOfChars() - 1, scratch)->color);
        for (const LineLayout& line : p->lines) {
            const int bottom = H - p->top - line.top - line.ascent - line.descent;
            const int top = bottom + line.ascent + line.descent - 1;
            if (top < y0 || bottom >= y1 || line.last < line.first)
                continue;
            const int baseline = bottom + line.descent;
            // Finds the last character that isn't a space, so that the underline can stop there
            // and not run on under trailing spaces.
            int lastInk = line.first - 1;
            for (int i = line.first; i <= line.last; ++i)
                if (!IsSpaceChar(chars[static_cast<size_t>(i)].code))
                    lastInk = i;
            int waveStart = 0;
            bool inWave = false;
            for (int i = line.first; i <= line.last; ++i) {
                const unsigned char code = chars[static_cast<size_t>(i)].code;
                const int x = line.positions[static_cast<size_t>(i - line.first)];
                const int next = line.positions[static_cast<size_t>(i - line.first + 1)];
                const FormattedText::Font* font = FontAt(paragraph, i, scratch);
                const bool link = (font->link && !font->link->HasNoLink()) || m_globalLink;
                LiveFont* live = LiveFontAt(paragraph, i);
                // The glyphs of an underlined link come from a font variant with the underline
                // switched on. Spaces and links in a colour of their own get a separate bar
                // further down.
                if (link && linkUnderline && !font->logFont.lfUnderline) {
                    LOGFONTA lf;
                    live->GetLogFont(&lf);
                    lf.lfUnderline = 1;
                    live = LiveFont::Get(&lf);
                }
                const bool control = IsControlChar(code);
                auto color = static_cast<ColorRGBA>(font->color);
                bool ownColored = false;
                // A link in the same colour as the plain text before it takes the link colour; one
                // with a different colour keeps it. Next to black text, a black link is recoloured
                // and a red one stays red.
                if (!link)
                    reference = color;
                else if (color == reference)
                    color = linkColor;
                else
                    ownColored = true;
                const ColorRGBA ink = Filtered(color);

                // The first cell reaches back to column 0 and the last one out to the original
                // width, so that the background also covers the margins. The shift rounds down,
                // which matters for a negative x.
                int cellLeft = (i == line.first && x >= 0) ? 0 : x >> 2;
                int cellRight = next / 4 - 1;
                if (i == line.last)
                    cellRight = std::max(cellRight, m_origWidth - 1);
                const bool asSpace = control && !m_showSpecial;
                // A hidden control character has nothing to show, but with a painted background
                // its cell would leave a gap. It is then drawn as a space, held to the original
                // width, and dropped if it starts beyond that.
                bool drawGlyph = paintBackground || !asSpace;
                if (paintBackground && asSpace) {
                    cellRight = std::min(cellRight, m_origWidth - 1);
                    drawGlyph = cellLeft <= m_origWidth;
                }
                const CRectWithZOrder band(-0x3FFFFFFF, std::max(bottom, y0), 0x3FFFFFFF, std::min(top, y1 - 1), 0);
                if (drawGlyph) {
                    // The low two bits choose the glyph's quarter-pixel variant and the rest the
                    // pixel: 27 is pixel 6, variant 3. For -5 the shift gives -2 and the mask 3,
                    // which still add up to -5; a division would not fit the mask.
                    ShapePicture* glyph = live->GetGlyph(asSpace ? ' ' : code)->GetPicture(x & 3);
                    CRectWithZOrder box(0, 0, -1, -1, 0);
                    if (glyph && glyph->GetXSize() > 0) {
                        const int gl = (x >> 2) - glyph->GetHotX(), gb = baseline - glyph->GetHotY();
                        box = CRectWithZOrder(gl, gb, gl + glyph->GetXSize() - 1, gb + glyph->GetYSize() - 1, 0);
                        ColorUnion pair[2] = { ColorUnion(ink), ColorUnion(paintBackground ? bg : kTransparent) };
                        if (!paintBackground) {
                            stamp(glyph, x >> 2, baseline, pair, box);
                        } else {
                            // Inside its own cell the glyph is drawn with the background colour.
                            // Parts that overhang are drawn with a transparent one, so that they
                            // don't wipe out the neighbouring characters.
                            const CRectWithZOrder cell(cellLeft, box.bottom, cellRight, box.top, 0);
                            stamp(glyph, x >> 2, baseline, pair, Cut(box, cell));
                            ColorUnion clear[2] = { ColorUnion(ink), ColorUnion(kTransparent) };
                            CRectWithZOrder pieces[4];
                            const int n = box.PiecesOutside(cell, pieces);
                            for (int k = 0; k < n; ++k)
                                stamp(glyph, x >> 2, baseline, clear, pieces[k]);
                        }
                    }
                    if (paintBackground) {
                        const CRectWithZOrder cell(cellLeft, band.bottom, cellRight, band.top, 0);
                        CRectWithZOrder pieces[4];
                        // Fills what the glyph's box left open in the cell. If there is no box, or
                        // it misses the cell, the whole cell is filled.
                        const int n = box.IsEmpty() ? 0 : cell.PiecesOutside(Cut(box, cell), pieces);
                        if (box.IsEmpty() || Cut(box, cell).IsEmpty())
                            fill(bg, cell);
                        for (int k = 0; k < n; ++k)
                            fill(bg, pieces[k]);
                    }
                }

                const bool underlined = (link && linkUnderline) || font->logFont.lfUnderline;
                // Covers spaces between words, and links that kept their own colour, whose bar in
                // the link colour still marks them as links. Fonts without outline metrics give no
                // place for the bar and are passed over.
                if (underlined && ((IsSpaceChar(code) && i <= lastInk) || ownColored) && live->IsOutlineFont()) {
                    OUTLINETEXTMETRICA om {};
                    live->GetOutlineMetrics(&om);
                    const ColorRGBA barColor = link ? Filtered(linkColor) : ink;
                    // Rows count upward, so the bar hangs down from the underscore position:
                    // baseline 20, position -2 and size 2 give rows 17 and 18.
                    fill(barColor, CRectWithZOrder(x / 4, baseline + om.otmsUnderscorePosition - om.otmsUnderscoreSize + 1,
                                       next / 4 - 1, baseline + om.otmsUnderscorePosition, 0));
                }

                if (font->patternLine && live->IsOutlineFont()) {
                    OUTLINETEXTMETRICA om {};
                    live->GetOutlineMetrics(&om);
                    int row = baseline + om.otmsUnderscorePosition - om.otmsUnderscoreSize;
                    if (row < bottom)
                        ++row;
                    // The pattern is laid out from the start of the run and cut to each character,
                    // so it continues unbroken across characters. For a run from column 10 and a
                    // character on 13 to 19, the picture is 10 wide and its columns 3 to 9 show.
                    if (!inWave)
                        waveStart = x >> 2;
                    inWave = true;
                    const int right = next / 4 - 1;
                    if (right >= waveStart) {
                        InvertPatternPicture wave(right - waveStart + 1, 3, 4, 3, kWave);
                        stamp(&wave, waveStart, row, nullptr, CRectWithZOrder(x >> 2, row, right, row + 2, 0));
                    }
                } else {
                    inWave = false;
                }
            }

            // Selections over the line, as fills or as one frame around each run.
            for (int k = 0; k < markerCount; ++k) {
                const FormattedText::Marker& m = markers[k];
                auto selected = [&](int i) {
                    // The range test must come first, because the frame code also asks about i - 1
                    // and i + 1, which may lie outside the line.
                    return i >= line.first && i <= line.last && m.Includes(FormattedText::Position(paragraph, i))
                        && !chars[static_cast<size_t>(i)].HasNoVisibleSelection();
                };
                for (int i = line.first; i <= line.last; ++i) {
                    if (!selected(i))
                        continue;
                    // Neighbouring cells meet without overlapping, so no column is inverted twice
                    // within a run: positions 10, 25 and 41 give columns 2 to 5 and 6 to 9.
                    const int left = line.positions[static_cast<size_t>(i - line.first)] / 4;
                    const int right = line.positions[static_cast<size_t>(i - line.first + 1)] / 4 - 1;
                    const CRectWithZOrder cell(left, bottom, right, top, 0);
                    if (cell.IsEmpty())
                        continue;
                    invert(cell);
                    if (!m_hollowMarker)
                        continue;
                    // A hollow selection inverts the inside of the cell a second time, which
                    // restores it and leaves a frame one pixel wide. A side is open, without a
                    // frame line, where the selection goes on or the window cuts it off. On the
                    // right, the next character must also have some width, or the frame would lose
                    // its closing line.
                    const bool openLeft = selected(i - 1) || left < window.left;
                    const bool openRight = (selected(i + 1)
                                               && line.positions[static_cast<size_t>(i - line.first + 2)] / 4 - 1
                                                   >= right + 1)
                        || right > window.right;
                    const bool openBottom = bottom < window.bottom;
                    const bool openTop = top > window.top;
                    invert(CRectWithZOrder(left + (openLeft ? 0 : 1), bottom + (openBottom ? 0 : 1),
                        right - (openRight ? 0 : 1), top - (openTop ? 0 : 1), 0));
                }
            }
        }
    }

    if (m_caretVisible && m_active)
        for (int k = 0; k < markerCount; ++k)
            if (markers[k].IsCursor())
                invert(CaretRect(markers[k].start));
}
