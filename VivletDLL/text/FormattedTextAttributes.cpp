// What a character or a range looks like, and formats applied to ranges and paragraphs.
#include "text/FormattedText.h"

#include "text/FormattedTextDisplayer.h"

#include <algorithm>

namespace {

using Font = FormattedText::Font;

// Turns a negative pixel height into points at 96 pixels to 72 points; the 48 rounds to the
// nearest. Height -13 gives (48 + 936) / 96 = 10.
int PointsOf(LONG height)
{
    return static_cast<int>((48 - height * 72) / 96);
}

// The inverse of PointsOf, limited to 1 to 288 points: 10 gives -((960 + 36) / 72) = -13. Every
// size in that range comes back unchanged through PointsOf.
LONG HeightOfClampedPoints(int points)
{
    return -((std::clamp(points, 1, 288) * 96 + 36) / 72);
}

bool SameTabs(const std::vector<FormattedText::Absatz::Tab>& a, const std::vector<FormattedText::Absatz::Tab>& b)
{
    // The sizes are compared first because std::equal is given no end for b. The order of the tabs
    // counts.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) {
        return x.type == y.type && x.pos == y.pos;
    });
}

// Positions of paragraph p in the marker move by delta, not below 0.
void Shift(FormattedText::Marker& m, int p, int delta)
{
    // Each end is tested by itself, so a marker that starts in p and ends in a later paragraph
    // moves only at its start.
    for (FormattedText::Position* pos : { &m.start, &m.end })
        if (pos->paragraph == p)
            pos->index = std::max(0, pos->index + delta);
}

} // namespace

// With true the object claims a value for nearly everything, ready to be narrowed down; with false
// it changes nothing when applied. hasSizeDelta is off either way, since a relative size is a
// request and not something read from text.
FormattedText::TextAttribute::TextAttribute(bool valid)
    : hasFontName(valid), hasCharSet(valid), hasSize(valid), hasColor(valid), hasWeight(valid), hasItalic(valid),
      hasUnderline(valid), hasStrikeOut(valid), hasPatternLine(valid), hasHostFlag(valid), hasLink(valid),
      hasHostTexts(valid), hasLanguage(valid), hasSizeDelta(false), hasMetrics(valid), hasAlignment(valid),
      hasNumbering(valid), hasTabs(valid)
{
}

// Delegating first initialises the members, so the assignment can treat this as an existing object
// with a link to replace.
FormattedText::TextAttribute::TextAttribute(const TextAttribute& o) : TextAttribute(false)
{
    *this = o;
}

FormattedText::TextAttribute& FormattedText::TextAttribute::operator=(const TextAttribute& o)
{
    // Without this test AssignLinkCopy would get the same link as both target and source. The
    // object owns its link, so the copy needs a link of its own.
    if (this == &o)
        return *this;
    AssignLinkCopy(link, o.link);
    // The members are copied by hand, so a new one must be added here too, or copies would
    // silently miss it.
    fontName = o.fontName;
    charSet = o.charSet;
    size = o.size;
    color = o.color;
    weight = o.weight;
    italic = o.italic;
    underline = o.underline;
    strikeOut = o.strikeOut;
    patternLine = o.patternLine;
    hostFlag = o.hostFlag;
    hostText1 = o.hostText1;
    hostText2 = o.hostText2;
    language = o.language;
    sizeDelta = o.sizeDelta;
    ascent = o.ascent;
    descent = o.descent;
    alignment = o.alignment;
    numbering = o.numbering;
    tabs = o.tabs;
    hasFontName = o.hasFontName;
    hasCharSet = o.hasCharSet;
    hasSize = o.hasSize;
    hasColor = o.hasColor;
    hasWeight = o.hasWeight;
    hasItalic = o.hasItalic;
    hasUnderline = o.hasUnderline;
    hasStrikeOut = o.hasStrikeOut;
    hasPatternLine = o.hasPatternLine;
    hasHostFlag = o.hasHostFlag;
    hasLink = o.hasLink;
    hasHostTexts = o.hasHostTexts;
    hasLanguage = o.hasLanguage;
    hasSizeDelta = o.hasSizeDelta;
    hasMetrics = o.hasMetrics;
    hasAlignment = o.hasAlignment;
    hasNumbering = o.hasNumbering;
    hasTabs = o.hasTabs;
    return *this;
}

FormattedText::TextAttribute::~TextAttribute()
{
    delete link;
}

// Copies the character values only. The has flags, patternLine, hostFlag and the paragraph values
// are left as they are; GetRangeAttributes sets the latter itself.
void FormattedText::FillAttributes(TextAttribute& a, const Font& f)
{
    const LOGFONTA& l = f.logFont;
    a.fontName = l.lfFaceName;
    a.charSet = l.lfCharSet;
    a.size = PointsOf(l.lfHeight);
    a.color = f.color;
    a.weight = l.lfWeight;
    a.italic = l.lfItalic;
    a.underline = l.lfUnderline;
    a.strikeOut = l.lfStrikeOut;
    AssignLinkCopy(a.link, f.link);
    a.hostText1 = f.hostText1;
    a.hostText2 = f.hostText2;
    a.language = f.language;
}

// The answer of GetFont where there is no character or no font entry.
FormattedText::Font FormattedText::DefaultFont()
{
    return Font(12, "Arial", 0, 0, false, false, false, false, nullptr, KwString(), KwString(), 1033, false, false, 0);
}

// Resolves the font a character shows with. An ordinary character has it in its own entry; an
// inherited one takes the properties marked in `inherited` from a source character and keeps the
// rest. The source is the paragraph's last character or else the nearest earlier character that
// does not inherit, even in a previous paragraph.
FormattedText::Font FormattedText::GetFont(Position p)
{
    Absatz* paragraph = GetPar(p.paragraph);
    Zeichen* z = paragraph ? paragraph->GetChar(p.index) : nullptr;
    Font* own = z ? FontEntry(z->font) : nullptr;
    if (!own)
        return DefaultFont();
    // A copy, because the entry can be shared by many characters and must not take on inherited
    // values.
    Font f(*own);
    if (!z->IsInherited())
        return f;
    const Zeichen* s = nullptr;
    if (z->InheritsParagraphEnd()) {
        // The paragraph is not empty, as z lies in it. Only this character's own entry is read;
        // its inheritance is not followed further.
        s = &paragraph->chars.back();
    } else {
        int par = p.paragraph, i = p.index;
        for (;;) {
            if (--i < 0) {
                if (--par < 0)
                    break;
                // One past the last index, since the loop decrements before it reads. An empty
                // paragraph gives 0, then -1, and the search moves on to the paragraph before.
                i = GetPar(par)->GetNumOfChars();
                continue;
            }
            const Zeichen& c = m_paragraphs[static_cast<size_t>(par)]->chars[static_cast<size_t>(i)];
            if (!c.IsInherited()) {
                s = &c;
                break;
            }
        }
        // Nothing earlier to inherit from, as at the start of the text: the character's own entry
        // stands.
        if (!s)
            return f;
    }
    const Font* source = FontEntry(s->font);
    if (!source)
        return f;
    const unsigned long m = f.inherited;
    if (m & Font::InheritSize)
        f.logFont.lfHeight = source->logFont.lfHeight;
    if (m & Font::InheritFace)
        f.SetFaceName(source->logFont.lfFaceName);
    if (m & Font::InheritColor)
        f.color = source->color;
    if (m & Font::InheritWeight)
        f.logFont.lfWeight = source->logFont.lfWeight;
    if (m & Font::InheritItalic)
        f.logFont.lfItalic = source->logFont.lfItalic;
    if (m & Font::InheritUnderline)
        f.logFont.lfUnderline = source->logFont.lfUnderline;
    if (m & Font::InheritStrikeOut)
        f.logFont.lfStrikeOut = source->logFont.lfStrikeOut;
    if (m & Font::InheritLink)
        f.SetLink(source->link);
    if (m & Font::InheritHostTexts) {
        f.hostText1 = source->hostText1;
        f.hostText2 = source->hostText2;
    }
    if (m & Font::InheritLanguage)
        f.language = source->language;
    if (m & Font::InheritPatternLine)
        f.patternLine = source->patternLine;
    if (m & Font::InheritHostFlag)
        f.hostFlag = source->hostFlag;
    // Needed after the merge, since face, size or weight may have changed since the entry was
    // matched.
    f.MatchInstalledFont();
    return f;
}

// Takes the first character that shows selected as the model and clears the has flag of each
// property in which a later one differs. What is still flagged at the end is common to the whole
// range. A plain cursor, or a range with no such character, is answered by GetCursor.
FormattedText::TextAttribute FormattedText::GetRangeAttributes(Marker m)
{
    if (m.IsCursor())
        return GetCursor();
    // The first character that shows selected.
    const Zeichen* firstChar = nullptr;
    const Absatz* firstPar = nullptr;
    for (int p = m.start.paragraph; p <= m.end.paragraph && p < GetNumOfPars() && !firstChar; ++p) {
        int first, last;
        Span(m, p, first, last);
        for (int i = first; i < last; ++i) {
            const Zeichen& c = m_paragraphs[static_cast<size_t>(p)]->chars[static_cast<size_t>(i)];
            if (!c.HasNoVisibleSelection()) {
                firstChar = &c;
                firstPar = m_paragraphs[static_cast<size_t>(p)];
                break;
            }
        }
    }
    const Font* raw = firstChar ? FontEntry(firstChar->font) : nullptr;
    if (!raw)
        return GetCursor();

    // All flags start true and are only ever cleared, so one difference is enough whatever
    // follows.
    TextAttribute a(true);
    FillAttributes(a, *raw);
    // Sizes are compared by pixel height and not by points: -18 and -19 both round to 14 points
    // but still count as different.
    LONG height = raw->logFont.lfHeight;
    a.patternLine = raw->patternLine;
    a.hostFlag = raw->hostFlag;
    a.alignment = firstPar->alignment;
    a.numbering = firstPar->numbering;
    a.tabs = firstPar->tabs;

    for (int p = m.start.paragraph; p <= m.end.paragraph && p < GetNumOfPars(); ++p) {
        Absatz* P = m_paragraphs[static_cast<size_t>(p)];
        int first, last;
        Span(m, p, first, last);
        if (p == m.end.paragraph) {
            // Generated characters at the end of the range do not count. If nothing from the
            // paragraph's start remains, as when the selection ends at index 0 or inside a bullet
            // prefix, the paragraph's alignment, numbering and tabs are ignored too.
            while (last > first && P->chars[static_cast<size_t>(last - 1)].HasNoVisibleSelection())
                --last;
            if (last == 0)
                continue;
        }
        if (P->alignment != a.alignment)
            a.hasAlignment = false;
        if (P->numbering != a.numbering)
            a.hasNumbering = false;
        if (a.hasTabs && !SameTabs(P->tabs, a.tabs))
            a.hasTabs = false;
        for (int i = first; i < last; ++i) {
            if (P->chars[static_cast<size_t>(i)].HasNoVisibleSelection())
                continue;
            // The resolved font, so that an inheriting character is compared by how it looks.
            Font e = GetFont(Position(p, i));
            const LOGFONTA& l = e.logFont;
            a.hasFontName = a.hasFontName && a.fontName.Compare(l.lfFaceName) == 0;
            a.hasCharSet = a.hasCharSet && a.charSet == l.lfCharSet;
            a.hasSize = a.hasSize && height == l.lfHeight;
            a.hasColor = a.hasColor && a.color == e.color;
            a.hasWeight = a.hasWeight && a.weight == l.lfWeight;
            a.hasItalic = a.hasItalic && a.italic == (l.lfItalic != 0);
            a.hasUnderline = a.hasUnderline && a.underline == (l.lfUnderline != 0);
            a.hasStrikeOut = a.hasStrikeOut && a.strikeOut == (l.lfStrikeOut != 0);
            // Links are compared by content, and two missing links are equal.
            if (a.hasLink)
                a.hasLink = a.link ? a.link->IsEqual(e.link) : !e.link;
            a.hasHostTexts = a.hasHostTexts && a.hostText2.Compare(e.hostText2) == 0
                && a.hostText1.Compare(e.hostText1) == 0;
            a.hasLanguage = a.hasLanguage && a.language == e.language;
            a.hasPatternLine = a.hasPatternLine && a.patternLine == e.patternLine;
            a.hasHostFlag = a.hasHostFlag && a.hostFlag == e.hostFlag;
        }
    }
    a.size = PointsOf(height);
    a.hasSizeDelta = false;
    return a;
}

FormattedText::TextAttribute FormattedText::GetTextAttributes()
{
    return GetRangeAttributes(m_markers[0]);
}

void FormattedText::SetTextAttributes(TextAttribute attributes)
{
    SetRangeAttributes(m_markers[0], attributes);
}

// Writes only the flagged properties into f. Without `range`, patternLine, hostFlag and the size
// delta are left out. The caller has to match the installed font and register the result.
void FormattedText::ApplyAttributes(Font& f, const TextAttribute& a, bool range)
{
    if (a.hasWeight)
        f.logFont.lfWeight = a.weight;
    if (a.hasFontName)
        f.SetFaceName(a.fontName);
    if (a.hasCharSet)
        f.logFont.lfCharSet = static_cast<BYTE>(a.charSet);
    if (a.hasItalic)
        f.logFont.lfItalic = a.italic;
    if (a.hasColor)
        f.color = a.color;
    if (a.hasUnderline)
        f.logFont.lfUnderline = a.underline;
    if (a.hasStrikeOut)
        f.logFont.lfStrikeOut = a.strikeOut;
    if (a.hasLink)
        f.SetLink(a.link);
    if (a.hasHostTexts) {
        f.hostText1 = a.hostText1;
        f.hostText2 = a.hostText2;
    }
    if (a.hasLanguage)
        f.language = a.language;
    if (a.hasSize)
        f.logFont.lfHeight = HeightOfClampedPoints(a.size);
    if (!range)
        return;
    if (a.hasPatternLine)
        f.patternLine = a.patternLine;
    if (a.hasHostFlag)
        f.hostFlag = a.hostFlag;
    // Runs after the absolute size, so with both set the delta adds to the new one: size 12 gives
    // -16, and a delta of 2 then makes 14 points, stored as -19. The clamp keeps a large negative
    // delta at 1 point.
    if (a.hasSizeDelta)
        f.logFont.lfHeight = HeightOfClampedPoints(PointsOf(f.logFont.lfHeight) + a.sizeDelta);
}

// Applies the paragraph formats first and then the character formats, paragraph by paragraph. m is
// a copy, so SetNumbering can move it while the text's own marker is kept separately.
void FormattedText::SetRangeAttributes(Marker m, TextAttribute a)
{
    UpdateLock lock(this);
    if (!lock.Alive() || EditRefused())
        return;
    // Calls to displayers may end this text's life, so the watch is asked before members are used
    // again.
    const LifeWatch watch(m_lifeline);
    for (int i = m.start.paragraph; i <= m.end.paragraph && i < GetNumOfPars(); ++i) {
        if (a.hasAlignment)
            SetAlignment(i, a.alignment);
        if (a.hasNumbering && watch.Alive())
            SetNumbering(i, a.numbering, m, true, true);
        if (!watch.Alive())
            return;
        int first, last;
        Span(m, i, first, last);
        std::vector<Zeichen>& chars = m_paragraphs[static_cast<size_t>(i)]->chars;
        for (int j = first; j < last; ++j) {
            Zeichen& c = chars[static_cast<size_t>(j)];
            // Inheriting characters such as the bullet prefix are skipped, as GetFont derives
            // their look from their source character.
            const Font* entry = c.IsInherited() ? nullptr : FontEntry(c.font);
            if (!entry)
                continue;
            // Changing the shared entry itself would restyle every other character that uses it.
            Font f(*entry);
            ApplyAttributes(f, a, true);
            f.MatchInstalledFont();
            short n = FindOrAddFont(f);
            if (!watch.Alive())
                return;
            // Each character counts as one use of its font entry, so a switch gives one use back
            // and takes one on the new entry.
            if (n != c.font) {
                if (Font* old = FontEntry(c.font))
                    old->Release(1);
                m_fonts[static_cast<size_t>(n)].AddUsage(1);
                c.font = n;
            }
        }
        if (!Tell([i](FormattedTextDisplayer* d) { d->ParagraphRedraw(i); }))
            return;
    }
}

void FormattedText::SetAlignment(int i, Alignment alignment)
{
    UpdateLock lock(this);
    if (!lock.Alive() || EditRefused())
        return;
    Absatz* P = GetPar(i);
    // An unchanged alignment causes no notification and does not mark the text as changed.
    if (!P || P->alignment == alignment)
        return;
    P->alignment = alignment;
    // When Tell fails, the method leaves at once without touching a member.
    if (!Tell([i](FormattedTextDisplayer* d) { d->ParagraphModified(FormattedTextDisplayer::FormatChanged, i, -1, -1); }))
        return;
    m_attributeChanged = true;
    SetCursorFromPosition(m_markers[0].start.paragraph, m_markers[0].start.index);
}

// Numbering 1 is the bulleted kind, made of two generated characters at the paragraph's start.
// Leaving it removes them, entering it inserts them. Both `adjust` and m_markers[0] are shifted,
// so `adjust` has to be a different marker, or it would move twice. With `notify` off the
// displayers are not told.
void FormattedText::SetNumbering(int i, Absatz::Numbering n, Marker& adjust, bool notify, bool setIndents)
{
    UpdateLock lock(this);
    if (!lock.Alive() || EditRefused())
        return;
    Absatz* P = GetPar(i);
    if (!P || P->numbering == n)
        return;
    // Kept so that displayers hear of a marker change only if the prefix really moved it.
    const Marker before = m_markers[0];
    if (P->numbering == 1) {
        // Only generated characters are the prefix: a paragraph marked bulleted before its
        // prefix was made (an import not yet finished) keeps its text.
        int prefix = 0;
        while (prefix < 2 && prefix < P->GetNumOfChars() && P->chars[static_cast<size_t>(prefix)].HasNoVisibleSelection())
            ++prefix;
        // The fonts are released while the characters still exist, because the range names them by
        // position.
        ReleaseFonts(Marker(Position(i, 0), Position(i, prefix), false));
        P->chars.erase(P->chars.begin(), P->chars.begin() + prefix);
        if (setIndents)
            P->firstIndent = P->leftIndent = 0;
        // Positions inside the prefix end up at 0: index 1 moved by -2 is held at 0, and index 5
        // becomes 3.
        Shift(adjust, i, -prefix);
        Shift(m_markers[0], i, -prefix);
    }
    P->numbering = n;
    if (n == 1) {
        // An empty paragraph has no character to take a look from; otherwise the bullet starts
        // from the resolved font of the last one.
        Font bullet = P->chars.empty()
            ? Font(12, "Symbol", 0, 0, false, false, false, false, nullptr, KwString(), KwString(), 1033, false,
                  false, 0)
            : GetFont(Position(i, P->GetNumOfChars() - 1));
        // Everything except face and underline follows the paragraph's last character, so the
        // bullet changes size and colour with the text but stays in Symbol and without underline.
        bullet.inherited = 0xFFF & ~(Font::InheritFace | Font::InheritUnderline);
        bullet.logFont.lfUnderline = 0;
        bullet.SetFaceName("Symbol");
        bullet.MatchInstalledFont();
        short f = FindOrAddFont(bullet);
        Zeichen mark(static_cast<char>(0xB7), f), tab('\t', f);
        // The first flag sends GetFont to the paragraph's last character. The second is how the
        // removal above and GetRangeAttributes recognise the prefix.
        mark.flags = tab.flags = Zeichen::InheritParagraphEnd | Zeichen::NoVisibleSelection;
        P->chars.insert(P->chars.begin(), { mark, tab });
        // One use for each of the two inserted characters.
        m_fonts[static_cast<size_t>(f)].AddUsage(2);
        if (setIndents) {
            // The old left indent must be read before it is overwritten. From 30 the first indent
            // becomes 18 and the left indent 12, which together give 30 again.
            P->firstIndent = P->leftIndent - 12;
            P->leftIndent = 12;
        }
        // A marker at index 0 lands at 2, behind the mark and the tab.
        Shift(adjust, i, 2);
        Shift(m_markers[0], i, 2);
    }
    if (notify) {
        if (!Tell([i](FormattedTextDisplayer* d) {
                d->ParagraphModified(FormattedTextDisplayer::FormatChanged, i, -1, -1);
            }))
            return;
        if (m_markers[0] != before) {
            // A local copy is handed out, so a displayer's reaction that moves the marker does not
            // alter the argument.
            const Marker now = m_markers[0];
            if (!Tell([&now](FormattedTextDisplayer* d) { d->MarkerChanged(now, true); }))
                return;
            SetCursorFromPosition(m_markers[0].start.paragraph, m_markers[0].start.index);
        }
    }
    // Only `adjust` and m_markers[0] were shifted, and removing a prefix shortens the paragraph,
    // so the markers are brought back into range at the end.
    KeepMarkersInside();
    m_attributeChanged = true;
}
