// Breaking a paragraph into lines and placing its characters, in three passes: words, lines,
// positions. Break decisions use the unscaled widths (the copy of the text at factor 1 when the
// text was built with another factor), so a scaled text breaks where the unscaled one does.
#include "text/FormattedTextPicture.h"

#include "imaging/ShapePicture.h"
#include "text/FormattedTextLayoutChars.h"
#include "text/LiveFont.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Widths are in quarter pixels. The unscaled width leaves out white space, so that spaces at a
// line's end do not count when deciding on a break. A last below first means that the word holds
// no character yet.
struct Word {
    int width = 0;
    int spaceWidth = 0;
    int ascent = 0;
    int descent = 0;
    int first = 0;
    int last = -1;
    int spaceCount = 0;
    int unscaledWidth = 0;
};

// What a line needs while it is built and placed beyond its record.
struct LineBuild {
    int spaceCount = 0;
    int lastTab = -1;
};

// Per character: displayed and unscaled advance, displayed font, and whether it lies in a
// justified link.
struct Measure {
    int ea, ua;
    LiveFont* font;
    bool justifiedLink;
};

int Truncate(double v)
{
    return static_cast<int>(v);
}

} // namespace

// What a paragraph's layout needs only while it is built, kept from one paragraph to the next.
struct LayoutScratch {
    std::vector<Measure> measures;
    std::vector<Word> words;
    std::vector<FormattedTextPicture::LineLayout> lines;
    std::vector<LineBuild> builds;
};

// Defined after LayoutScratch because delete needs the complete type to run the destructors of its
// vectors.
void FormattedTextPicture::FreeScratch::operator()(LayoutScratch* scratch) const
{
    delete scratch;
}

// A font that inherits nothing is returned straight from the text's table. Otherwise the resolved
// font is written to the caller's scratch, so the result is valid only until that scratch is used
// again or goes out of scope.
const FormattedText::Font* FormattedTextPicture::FontAt(int paragraph, int index, FormattedText::Font& scratch)
{
    const FormattedText::Zeichen* c = m_text->GetPar(paragraph)->GetChar(index);
    FormattedText::Font* entry = c ? m_text->FontEntry(c->font) : nullptr;
    if (entry && entry->inherited == 0)
        return entry;
    scratch = m_text->GetFont(FormattedText::Position(paragraph, index));
    return &scratch;
}

// Tries the kept fonts first and resolves the effective font only when none is found, as this runs
// for each character.
LiveFont* FormattedTextPicture::LiveFontAt(int paragraph, int index)
{
    const FormattedText::Zeichen* c = m_text->GetPar(paragraph)->GetChar(index);
    if (LiveFont* kept = c ? KeptFont(m_fonts, m_text, c->font) : nullptr)
        return kept;
    FormattedText::Font effective = m_text->GetFont(FormattedText::Position(paragraph, index));
    return LiveFont::Get(&effective.logFont);
}

// Returns the displayed font itself when there is no unscaled text or the character is missing
// from it. The caller compares the pointers and then reuses the displayed advance.
LiveFont* FormattedTextPicture::UnscaledFontAt(int paragraph, int index, LiveFont* displayed)
{
    if (!m_unscaledText)
        return displayed;
    FormattedText::Absatz* par = m_unscaledText->GetPar(paragraph);
    const FormattedText::Zeichen* c = par ? par->GetChar(index) : nullptr;
    if (!c)
        return displayed;
    if (LiveFont* kept = KeptFont(m_unscaledFonts, m_unscaledText, c->font))
        return kept;
    FormattedText::Font effective = m_unscaledText->GetFont(FormattedText::Position(paragraph, index));
    return LiveFont::Get(&effective.logFont);
}

bool FormattedTextPicture::IsBreakChar(unsigned char c, bool afterBreak) const
{
    if (IsSpaceChar(c))
        return true;
    // strchr also finds the terminating zero of its string, so a zero character has to be excluded
    // here.
    if (m_allowSpecialBreaks && std::strchr("%.;\\_", c) && c != 0)
        return true;
    if (c != 0 && std::memchr(m_wordBreakChars, c, std::strlen(m_wordBreakChars)))
        return true;
    // A hyphen directly after a break is ordinary, so it starts the next word: "a--b" splits into
    // "a-" and "-b".
    return c == '-' && !afterBreak;
}

// Returns a new layout that the caller owns. A linesAllowed above 0 limits the number of lines; 0
// or less means no limit. Besides the layout it updates m_widestLine and m_scaleCorrection, which
// carry over from one paragraph to the next.
FormattedTextPicture::ParagraphLayout* FormattedTextPicture::LayoutParagraph(int paragraph, int linesAllowed)
{
    // No font got for another paragraph is held here: the cache may let fonts go.
    LiveFont::Trim();
    if (!m_scratch)
        m_scratch.reset(new LayoutScratch);
    LayoutScratch& scratchpad = *m_scratch;
    auto* layout = new ParagraphLayout;
    FormattedText::Absatz* par = m_text->GetPar(paragraph);
    const std::vector<FormattedText::Zeichen>& chars = par->GetChars();
    const int count = static_cast<int>(chars.size());
    const double factor = m_sizeFactor;
    const bool justify = par->GetAlignment() == 3;

    std::vector<Measure>& measures = scratchpad.measures;
    // Entries from the previous paragraph may survive the resize, so the loop below has to set
    // every field.
    measures.resize(static_cast<size_t>(count));
    FormattedText::Font scratch(12, "", 0, 0, false, false, false, false, nullptr, KwString(), KwString(), 1033,
        false, false, 0);
    for (int i = 0; i < count; ++i) {
        Measure& m = measures[static_cast<size_t>(i)];
        m.font = LiveFontAt(paragraph, i);
        LiveFont* unscaled = UnscaledFontAt(paragraph, i, m.font);
        m.ea = m.font->GetGlyph(chars[static_cast<size_t>(i)].code)->GetAdvance();
        m.ua = unscaled == m.font ? m.ea : unscaled->GetGlyph(chars[static_cast<size_t>(i)].code)->GetAdvance();
        m.justifiedLink = false;
        // Links matter only in justified paragraphs, where the spaces inside them must neither
        // break nor stretch.
        if (justify) {
            const FormattedText::Font* f = FontAt(paragraph, i, scratch);
            m.justifiedLink = f->link && !f->link->HasNoLink();
        }
    }

    // The room on the first line in unscaled quarter pixels. A width of 300 at factor 1.5 without
    // indents gives 300 / 1.5 * 4 = 800.
    int available = Truncate(m_origWidth / factor * 4 - (par->GetLeftIndent() + par->GetFirstIndent()) * 4
        - par->GetRightIndent() * 4);

    // Pass 1: words, each a run of non-breaking characters with its trailing break characters.
    std::vector<Word>& words = scratchpad.words;
    words.clear();
    Word word;
    bool open = false;
    // A word without characters is dropped, so closing at i - 1 right after starting at i adds
    // nothing.
    auto close = [&](int last) {
        if (open && last >= word.first) {
            word.last = last;
            words.push_back(word);
        }
        open = false;
    };
    auto start = [&](int first) {
        word = Word();
        word.first = first;
        open = true;
    };
    bool afterBreak = false;
    for (int i = 0; i < count; ++i) {
        const Measure& m = measures[static_cast<size_t>(i)];
        const unsigned char c = chars[static_cast<size_t>(i)].code;
        if (!open)
            start(i);
        // A tab is always the first character of its word and adds no width here, since its width
        // depends on where the line stands in pass 2. Spaces after it join its word; the next
        // other character starts a new one.
        if (c == '\t') {
            close(i - 1);
            start(i);
            afterBreak = true;
        } else {
            const bool ordinary = m.justifiedLink || !IsBreakChar(c, afterBreak);
            const bool white = IsSpaceChar(c);
            if (ordinary || !white) {
                // White space never gets here, so it stays with the word before it. With special
                // breaks a word too wide for a line is cut: with 400 available, 380 collected and
                // a character of 30, that character starts a new word.
                if ((m_allowSpecialBreaks && available < m.ua + word.unscaledWidth) || afterBreak) {
                    close(i - 1);
                    start(i);
                }
            }
            if (ordinary) {
                afterBreak = false;
                // White space inside a justified link: it keeps the word together and is left out
                // of spaceCount, so it gets no share of the extra width.
                if (white) {
                    word.spaceWidth += m.ea;
                } else {
                    word.width += m.ea;
                    word.unscaledWidth += m.ua;
                }
            } else {
                if (white) {
                    word.spaceWidth += m.ea;
                    ++word.spaceCount;
                } else {
                    word.width += m.ea;
                    word.unscaledWidth += m.ua;
                }
                afterBreak = true;
            }
        }
        // A newline does not raise its line, even in a larger font, unless it is the paragraph's
        // first character, where it may be all that gives the line a height.
        if (i == 0 || c != '\n') {
            word.ascent = std::max(word.ascent, m.font->GetAscent());
            word.descent = std::max(word.descent, m.font->GetDescent());
        }
    }
    close(count - 1);

    // Pass 2: lines.
    std::vector<LineLayout>& lines = scratchpad.lines;
    std::vector<LineBuild>& builds = scratchpad.builds;
    lines.clear();
    builds.clear();
    LineLayout line;
    LineBuild build;
    int trailingWidth = 0;
    int lastAdded = -1;
    int widest = 0, widestUnscaled = 0;
    line.first = 0;
    // Closes the current line: the white space of its last word leaves both the count and the
    // widths. The trailing width is a displayed one and is divided by the factor for the unscaled
    // total. The top is taken before the height grows, so two lines of height 15 get the tops 0
    // and 15.
    auto finish = [&]() {
        line.last = lastAdded;
        build.spaceCount -= line.trailingSpaces;
        line.width -= trailingWidth;
        line.top = layout->height;
        line.unscaledWidth = Truncate(line.unscaledWidth - trailingWidth / factor);
        layout->height += line.ascent + line.descent;
        widest = std::max(widest, line.width);
        widestUnscaled = std::max(widestUnscaled, line.unscaledWidth);
        lines.push_back(line);
        builds.push_back(build);
    };
    bool stopped = false;
    for (const Word& w : words) {
        // A line that is still at width 0 accepts any word, however wide. Without that test a word
        // wider than the line would leave an empty line before it.
        if (line.unscaledWidth != 0 && line.unscaledWidth + w.unscaledWidth > available && !m_noWrap) {
            finish();
            // The remaining words are dropped; stopped prevents the line just finished from being
            // added a second time after the loop.
            if (linesAllowed > 0 && static_cast<int>(lines.size()) >= linesAllowed) {
                stopped = true;
                break;
            }
            // The first-line indent was taken off at the start and is given back once, after the
            // first line.
            if (lines.size() == 1)
                available += par->GetFirstIndent() * 4;
            line = LineLayout();
            build = LineBuild();
            line.first = w.first;
            trailingWidth = 0;
        }
        for (int i = w.first; i <= w.last; ++i) {
            const FormattedText::Zeichen& z = chars[static_cast<size_t>(i)];
            if (z.code == '\t') {
                // A tab sets the width instead of adding to it. At unscaled 130, which is 32
                // pixels, a stop at 50 gives 200, and at factor 1.5 a displayed 300. Spaces before
                // the tab drop out of the count, because stretching them would not move the text
                // behind it.
                const int stop = z.HasNoVisibleSelection() ? par->GetLeftIndent()
                                                           : par->GetTabStop(line.unscaledWidth / 4).pos;
                line.unscaledWidth = stop * 4;
                line.width = Truncate(stop * 4 * factor);
                build.spaceCount = 0;
                build.lastTab = i;
            } else {
                line.width += measures[static_cast<size_t>(i)].ea;
                line.unscaledWidth += measures[static_cast<size_t>(i)].ua;
            }
        }
        lastAdded = w.last;
        line.ascent = std::max(line.ascent, w.ascent);
        line.descent = std::max(line.descent, w.descent);
        build.spaceCount += w.spaceCount;
        // Overwritten with each word, so that finish sees only the white space after the last one.
        line.trailingSpaces = w.spaceCount;
        trailingWidth = w.spaceWidth;
    }
    if (!stopped)
        finish();

    // Scale correction: how the displayed widths stray from the unscaled ones.
    if (factor == 1.0) {
        // The correction is considered only when this paragraph sets a new greatest width. An
        // unscaled 800 at factor 1.5 should show as 1200; if it shows as 1250, s is 0.96. The
        // value furthest from 1 is kept, and anything outside 0.8 to 1.2 falls back to 1.
        m_widestLine = std::max(m_widestLine, widest);
    } else if (widest > m_widestLine) {
        const double s = widest == 0 ? 1.0 : widestUnscaled * factor / widest;
        if (std::fabs(1 - s) > std::fabs(1 - m_scaleCorrection))
            m_scaleCorrection = s;
        if (m_scaleCorrection > 1.2 || m_scaleCorrection < 0.8)
            m_scaleCorrection = 1.0;
        m_widestLine = widest;
    }

    // Pass 3: positions, in the lines the layout keeps.
    layout->lines.assign(lines.begin(), lines.end());
    // Starting from the opposite extremes lets the first line set both bounds.
    layout->minLeft = m_origWidth;
    layout->maxRight = 0;
    const int lineCount = static_cast<int>(layout->lines.size());
    for (int l = 0; l < lineCount; ++l) {
        LineLayout& ln = layout->lines[static_cast<size_t>(l)];
        const LineBuild& lb = builds[static_cast<size_t>(l)];
        const int indent = par->GetLeftIndent() + (l == 0 ? par->GetFirstIndent() : 0);
        const int box = (m_origWidth - par->GetRightIndent() - indent) * 4;
        int x0 = indent * 4;
        int extra = 0;
        // 1 centres, 2 aligns right, 3 justifies and the rest start at the indent. In a box of 800
        // a centred line of 600 starts 100 after the indent.
        switch (par->GetAlignment()) {
        case 1:
            x0 = indent * 4 + (box - ln.width) / 2;
            break;
        case 2:
            x0 = (m_origWidth - par->GetRightIndent()) * 4 - ln.width;
            break;
        case 3:
            // The last line keeps its natural width, as does a line without spaces to stretch.
            if (l != lineCount - 1 && lb.spaceCount != 0)
                extra = box - ln.width;
            break;
        default:
            break;
        }
        // One entry per character and one for the right end; an empty line still gets that one,
        // which the hit tests rely on.
        ln.positions.assign(static_cast<size_t>(std::max(ln.last - ln.first + 2, 1)), 0);
        int x = x0;
        layout->minLeft = std::min(layout->minLeft, x0 / 4);
        bool seenInk = false;
        int acc = 0;
        for (int i = ln.first; i <= ln.last; ++i) {
            ln.positions[static_cast<size_t>(i - ln.first)] = x;
            const FormattedText::Zeichen& z = chars[static_cast<size_t>(i)];
            const Measure& m = measures[static_cast<size_t>(i)];
            LiveGlyph* glyph = m.font->GetGlyph(z.code);
            ShapePicture* picture = glyph->GetPicture(x & 3);
            const int hx = picture ? picture->GetHotX() : 0;
            const int pw = picture ? picture->GetXSize() : 0;
            int nx = x;
            if (m.justifiedLink) {
                seenInk = true;
            } else if (IsSpaceChar(z.code)) {
                // Only spaces after the first ink and the last tab, and before the trailing ones,
                // are stretched.
                if (seenInk && lb.spaceCount != 0 && extra != 0 && i > lb.lastTab && i <= ln.last - ln.trailingSpaces) {
                    // The running sum spreads the rounding without losing any of it: 10 over 3
                    // spaces gives 3, 3 and 4.
                    acc += extra;
                    nx = x + (acc / lb.spaceCount - (acc - extra) / lb.spaceCount);
                }
            } else {
                seenInk = true;
            }
            int inkLeft = x / 4 - hx, inkWidth = pw;
            // A hidden control character that ends the line counts with the width of a space
            // rather than that of its glyph.
            if (!m_showSpecial && IsControlChar(z.code) && i == ln.last) {
                inkLeft = nx / 4;
                inkWidth = m.font->GetGlyph(' ')->GetAdvance() / 4;
            }
            if (inkWidth > 0) {
                layout->minLeft = std::min(layout->minLeft, inkLeft);
                layout->maxRight = std::max(layout->maxRight, inkLeft + inkWidth);
            }
            if (z.code == '\t') {
                if (z.HasNoVisibleSelection()) {
                    x = Truncate(par->GetLeftIndent() * 4 * factor);
                } else {
                    // The stop is looked up again from the actual x, which includes indent and
                    // alignment. At factor 1.5 and x = 180, u is 120, or 30 pixels; a stop at 50
                    // gives (200 - 120) * 1.5 + 180 = 300.
                    const int u = Truncate(x / factor);
                    const int stop = par->GetTabStop(u / 4).pos;
                    x = Truncate((stop * 4 - u) * factor + x);
                }
            } else {
                // Trailing spaces take up width only when cursors are displayed, so that the caret
                // can stand among them; otherwise they all share one position.
                x = (m_displaysCursors || i <= ln.last - ln.trailingSpaces) ? nx + m.ea : nx;
            }
        }
        ln.positions[static_cast<size_t>(ln.last - ln.first + 1)] = x;
        layout->maxRight = std::max(layout->maxRight, x / 4);
    }
    // One more pixel on both sides, so that a caret at the outermost position stays within the
    // bounds.
    if (m_displaysCursors) {
        --layout->minLeft;
        ++layout->maxRight;
    }
    return layout;
}
