// Markers with word and paragraph extension, and the caret format that typing takes.
#include "text/FormattedText.h"

#include "text/CharTables.h"
#include "text/FormattedTextDisplayer.h"

#include <algorithm>

namespace {

bool IsSpace(const FormattedText::Zeichen& c)
{
    return CharTables::IsSpace(c.code);
}

int WordClass(const FormattedText::Zeichen& c)
{
    return CharTables::WordClass(c.code);
}

} // namespace

// With a hook installed the marker goes to the hook alone; nothing is stored here unless the hook
// calls SetMarker itself.
void FormattedText::SetMarkerWithExit(Marker marker, int index)
{
    if (m_replaceTextExit)
        m_replaceTextExit->SetMarker(this, marker, index);
    else
        SetMarker(marker, index);
}

// Every index but 1 yields marker 0, the same folding SetMarker applies.
FormattedText::Marker FormattedText::GetMarker(int index)
{
    return m_markers[index == 1 ? 1 : 0];
}

// Widens the requested range by selectUnit (1 by words, 2 to whole paragraphs), then clamps and
// stores it. The document must hold at least one paragraph, as the clamping needs a last one.
void FormattedText::SetMarker(Marker m, int k)
{
    k = k == 1 ? 1 : 0;
    Position s = m.start, e = m.end;
    if (m.selectUnit == 1) {
        if (Absatz* P = GetPar(s.paragraph); P && s.index >= 0 && s.index < P->GetNumOfChars()) {
            Zeichen r = P->chars[static_cast<size_t>(s.index)];
            // Walks back to the start of the word; from a blank it first crosses the blanks and
            // then takes the word before them. In "ab cd", index 4 goes to 3, while index 2 goes
            // to 0. Characters without visible selection neither stop the walk nor count as
            // neighbours.
            for (int i = s.index; i >= 0; --i) {
                const Zeichen& c = P->chars[static_cast<size_t>(i)];
                if (c.HasNoVisibleSelection())
                    continue;
                if (!IsSpace(r) && IsSpace(c))
                    break;
                if (WordClass(c) != WordClass(r) && !IsSpace(r))
                    break;
                s.index = i;
                r = c;
            }
        }
        // An end at the very start of a later paragraph covers nothing of it, so it steps back;
        // otherwise the first word there would be taken in.
        if (e.paragraph != s.paragraph && e.index == 0 && GetPar(e.paragraph - 1))
            e = Position(e.paragraph - 1, GetPar(e.paragraph - 1)->GetNumOfChars());
        if (Absatz* P = GetPar(e.paragraph); P && !P->chars.empty()) {
            const int n = P->GetNumOfChars();
            // The walk starts from the character before the end. If the range is still empty after
            // the start was widened, the caret stands before a word, and the character behind it
            // counts instead.
            int k0 = std::max(1, e.index + (e == s ? 1 : 0));
            k0 = std::min(k0, n);
            Zeichen r = P->chars[static_cast<size_t>(k0 - 1)];
            // Takes the rest of the word and the blanks after it: a caret at 0 in "ab cd" ends at
            // 3. Stopping at n - 2 keeps the walk from adding the paragraph's last character.
            for (int j = k0 - 1; j <= n - 2; ++j) {
                const Zeichen& c = P->chars[static_cast<size_t>(j)];
                if (c.HasNoVisibleSelection())
                    continue;
                if (IsSpace(r) && !IsSpace(c))
                    break;
                if (WordClass(c) != WordClass(r) && !IsSpace(c))
                    break;
                e.index = j + 1;
                r = c;
            }
        }
    } else if (m.selectUnit == 2) {
        s.index = 0;
        if (Absatz* P = GetPar(e.paragraph))
            e.index = P->GetNumOfChars();
    }
    Marker& target = m_markers[k];
    // An unchanged range only takes the new xPos: displayers hear nothing and the caret format
    // stays.
    if (target.start == s && target.end == e) {
        target.xPos = m.xPos;
        return;
    }
    UpdateLock lock(this);
    if (!lock.Alive())
        return;
    const Marker before = target;
    target = m;
    target.start = s;
    target.end = e;
    // The widening is already in the positions, so a stored marker that is set again is not
    // widened twice.
    target.selectUnit = 0;
    for (Position* p : { &target.start, &target.end }) {
        // The paragraph is clamped first, because the index limit is read from it.
        p->paragraph = std::clamp(p->paragraph, 0, GetNumOfPars() - 1);
        p->index = std::clamp(p->index, 0, GetPar(p->paragraph)->GetNumOfChars());
    }
    SetCursorFromPosition(target.start.paragraph, target.start.index);
    if (m_notify && k == 0)
        Tell([&before](FormattedTextDisplayer* d) { d->MarkerChanged(before, true); });
}

void FormattedText::MarkAll()
{
    const int last = GetNumOfPars() - 1;
    SetMarker(Marker(Position(0, 0), Position(last, GetPar(last)->GetNumOfChars()), false), 0);
}

// The caret counts as one user of its font, so the use moves along with the index.
void FormattedText::MoveCaretFont(short f)
{
    if (f == m_cursorFormat.font)
        return;
    if (Font* old = FontEntry(m_cursorFormat.font))
        old->Release(1);
    if (Font* now = FontEntry(f))
        now->AddUsage(1);
    m_cursorFormat.font = f;
}

// Typing takes the format of the character before the caret: index 3 reads character 2, index 0
// reads character 0.
void FormattedText::SetCursorFromPosition(int p, int i)
{
    UpdateLock lock(this);
    if (!lock.Alive())
        return;
    if (p < 0 || p >= GetNumOfPars())
        p = GetNumOfPars() - 1;
    Absatz* P = m_paragraphs[static_cast<size_t>(p)];
    // A later paragraph with a single character lends no format of its own; font and paragraph
    // settings come from the end of the one before.
    if (i == 0 && P->GetNumOfChars() == 1 && p != 0) {
        P = m_paragraphs[static_cast<size_t>(p - 1)];
        i = P->GetNumOfChars() - 1;
    }
    const int count = P->GetNumOfChars();
    if (count == 0)
        return;
    i = std::min(i, count - 1);
    if (i > 0)
        --i;
    i = std::max(i, 0);
    // Moves forward past characters without visible selection, at most to the last one.
    while (i < count - 1 && P->chars[static_cast<size_t>(i)].HasNoVisibleSelection())
        ++i;
    MoveCaretFont(P->chars[static_cast<size_t>(i)].font);
    m_cursorFormat.alignment = P->alignment;
    m_cursorFormat.numbering = P->numbering;
    m_cursorFormat.tabs = P->tabs;
}

FormattedText::TextAttribute FormattedText::GetCursor()
{
    TextAttribute a(true);
    const Font* f = FontEntry(m_cursorFormat.font);
    if (!f) {
        // Without a font entry the character attributes are flagged as absent, while the paragraph
        // settings below are still delivered.
        a.hasFontName = a.hasCharSet = a.hasSize = a.hasColor = a.hasWeight = a.hasItalic = a.hasUnderline =
            a.hasStrikeOut = a.hasLink = a.hasHostTexts = a.hasLanguage = a.hasMetrics = false;
    } else {
        FillAttributes(a, *f);
        a.ascent = f->ascent;
        a.descent = f->descent;
    }
    a.hasSizeDelta = false;
    a.alignment = m_cursorFormat.alignment;
    a.numbering = m_cursorFormat.numbering;
    a.tabs = m_cursorFormat.tabs;
    return a;
}

void FormattedText::SetCursor(TextAttribute a)
{
    UpdateLock lock(this);
    if (!lock.Alive())
        return;
    const Font* base = FontEntry(m_cursorFormat.font);
    if (!base)
        base = FontEntry(0);
    // Works on a copy, since other text may use the same font entry.
    Font f = base ? Font(*base) : DefaultFont();
    ApplyAttributes(f, a, false);
    f.MatchInstalledFont();
    MoveCaretFont(FindOrAddFont(f));
    // Paragraph settings change only the caret format here, not a paragraph.
    if (a.hasAlignment)
        m_cursorFormat.alignment = a.alignment;
    if (a.hasNumbering)
        m_cursorFormat.numbering = a.numbering;
    if (a.hasTabs)
        m_cursorFormat.tabs = a.tabs;
}
