// Copying, inserting, deleting and replacing ranges. Text always enters as a document, so
// paragraph splitting, font merging and bullet prefixes are handled here alone.
#include "text/FormattedText.h"

#include "text/FormattedTextDisplayer.h"

#include <algorithm>
#include <optional>

namespace {

using Kind = FormattedTextDisplayer::ParagraphModifiedKind;

} // namespace

FormattedText::Zeichen FormattedText::MapCharTo(Zeichen c, FormattedText& target, short cache[2])
{
    short t = c.font;
    if (!c.IsInherited() && c.font != -1) {
        if (c.font == cache[0]) {
            t = cache[1];
        } else if (Font* own = FontEntry(c.font)) {
            t = target.FindOrAddFont(*own);
            cache[0] = c.font;
            cache[1] = t;
        } else {
            t = -1;
        }
        if (Font* entry = target.FontEntry(t))
            entry->AddUsage(1);
    }
    Zeichen out(static_cast<char>(c.code), t);
    out.flags = c.flags & Zeichen::NoVisibleSelection;
    return out;
}

void FormattedText::CopyRange(Marker m, FormattedText& T)
{
    short cache[2] = { -1, -1 };
    for (int i = m.start.paragraph; i <= m.end.paragraph && i < GetNumOfPars(); ++i) {
        const Absatz* S = m_paragraphs[static_cast<size_t>(i)];
        Absatz* D = T.m_paragraphs.back();
        D->alignment = S->alignment;
        D->tabs = S->tabs;
        D->rightIndent = S->rightIndent;
        int first, last;
        Span(m, i, first, last);
        D->chars.reserve(D->chars.size() + static_cast<size_t>(std::max(last - first, 0)));
        int lastCode = -1;
        for (int j = first; j < last; ++j) {
            const Zeichen& c = S->chars[static_cast<size_t>(j)];
            if (c.HasNoVisibleSelection())
                continue;
            D->chars.push_back(MapCharTo(c, T, cache));
            lastCode = c.code;
        }
        Marker none;
        T.SetNumbering(T.GetNumOfPars() - 1, S->numbering, none, false, true);
        D->firstIndent = S->firstIndent;
        D->leftIndent = S->leftIndent;
        if (lastCode == 10)
            T.m_paragraphs.Append(new Absatz(0, 0));
    }
}

void FormattedText::CopyText(FormattedText& target)
{
    CopyRange(m_markers[0], target);
}

void FormattedText::InsertText(int a, int x, FormattedText& S, Marker& m)
{
    m = Marker(Position(a, x), Position(a, x), false);
    UpdateLock lock(this);
    if (!lock.Alive() || EditRefused())
        return;
    // Text goes behind a bullet prefix, never into or before it.
    Position at = Inside(Position(a, x));
    const int p = at.paragraph;
    Absatz* const P = m_paragraphs[static_cast<size_t>(p)];
    while (at.index < P->GetNumOfChars() && P->chars[static_cast<size_t>(at.index)].HasNoVisibleSelection())
        ++at.index;
    m = Marker(at, at, false);
    // Every paragraph that enters is counted first, so that the deque of paragraphs takes them all
    // in one step that cannot fail half-way.
    int ending = 0;
    for (const Absatz* Q : S.m_paragraphs)
        ending += !Q->chars.empty() && Q->chars.back().code == 10;
    m_paragraphs.reserve(m_paragraphs.size() + static_cast<size_t>(ending));

    short cache[2] = { -1, -1 };
    // Appends the characters of Q that enter, mapped into this document, to `into` at `where`;
    // the count that entered. They are mapped first into a buffer kept for all paragraphs, so that
    // `into` changes only once all of Q's are.
    std::vector<Zeichen> in;
    auto enter = [&](const Absatz* Q, std::vector<Zeichen>& into, size_t where) {
        in.clear();
        in.reserve(Q->chars.size());
        for (const Zeichen& c : Q->chars)
            if (!c.HasNoVisibleSelection())
                in.push_back(S.MapCharTo(c, *this, cache));
        into.insert(into.begin() + static_cast<std::ptrdiff_t>(where), in.begin(), in.end());
        return static_cast<int>(in.size());
    };

    // The paragraphs from p on as the insertion leaves them; the text behind the insertion point
    // stays in the last one, the tail. A new paragraph gets its numbering (and with it its prefix)
    // once it stands in the document, and keeps the indents of its format.
    struct Made {
        Absatz* paragraph;
        std::optional<Absatz> format; // none: P, which keeps its own
    };
    std::vector<Made> run;
    run.reserve(static_cast<size_t>(ending) + 1);
    run.push_back({ P, std::nullopt });
    int pos = at.index; // where the next piece enters the tail
    int intoP = 0, tailAdded = 0;
    bool tailMade = false;
    try {
        for (const Absatz* Q : S.m_paragraphs) {
            if (Q->chars.empty())
                continue;
            Absatz* T = run.back().paragraph;
            if (Q->chars.back().code != 10) {
                const int added = enter(Q, T->chars, static_cast<size_t>(pos));
                if (T == P)
                    intoP += added;
                else
                    tailAdded += added;
                pos += added;
            } else if (pos > Hidden(*T)) {
                // The tail splits: its head takes Q and Q's alignment; what followed the insertion
                // point goes on in a new tail. At the start of the tail's text, behind its bullet
                // prefix, Q goes before it instead, as a deletion from there takes the paragraph
                // whole.
                auto* N = new Absatz(T);
                run.push_back({ N, Absatz(T) });
                N->chars.assign(T->chars.begin() + pos, T->chars.end());
                T->chars.erase(T->chars.begin() + pos, T->chars.end());
                const int added = enter(Q, T->chars, T->chars.size());
                if (T == P)
                    intoP += added;
                T->alignment = Q->alignment;
                pos = 0;
                tailAdded = 0;
                tailMade = true;
            } else {
                auto* N = new Absatz(Q);
                run.insert(run.end() - 1, { N, Absatz(Q) });
                enter(Q, N->chars, 0);
            }
        }
    } catch (...) {
        for (const Made& made : run)
            if (made.paragraph != P)
                delete made.paragraph;
        throw;
    }
    // A split is the inverse of the merge of DeleteRange, which keeps the first paragraph's format
    // but takes the second one's alignment: the head takes the first piece's alignment, and the
    // tail the format of the text's last paragraph (as the paragraph that text was copied from
    // had it) with the alignment the split paragraph had. Putting old text back over new text
    // thus gives each paragraph its format again, whichever of the two came first.
    const Absatz* last = S.m_paragraphs.back();
    if (tailMade && (last->chars.empty() || last->chars.back().code != 10)) {
        Made& tail = run.back();
        const Alignment alignment = tail.format->alignment;
        tail.format.emplace(last);
        tail.format->alignment = alignment;
    }
    for (Made& made : run) {
        if (made.format) {
            made.paragraph->alignment = made.format->alignment;
            made.paragraph->tabs = made.format->tabs;
            made.paragraph->rightIndent = made.format->rightIndent;
            made.paragraph->numbering = 0;
        }
    }

    size_t iP = 0;
    while (run[iP].paragraph != P)
        ++iP;
    if (iP > 0)
        m.start = Position(p, 0);
    m_paragraphs[static_cast<size_t>(p)] = run.front().paragraph;
    std::vector<Absatz*> rest;
    rest.reserve(run.size() - 1);
    for (size_t j = 1; j < run.size(); ++j)
        rest.push_back(run[j].paragraph);
    m_paragraphs.insert(m_paragraphs.begin() + p + 1, rest.begin(), rest.end());

    const int tail = p + static_cast<int>(run.size()) - 1;
    m.end = Position(tail, pos);
    for (size_t j = 0; j < run.size(); ++j) {
        if (const std::optional<Absatz>& format = run[j].format) {
            const int i = p + static_cast<int>(j);
            SetNumbering(i, format->numbering, m, false, true);
            run[j].paragraph->firstIndent = format->firstIndent;
            run[j].paragraph->leftIndent = format->leftIndent;
        }
    }

    const int atP = p + static_cast<int>(iP);
    if (iP > 0 && !TellInserted(p, static_cast<int>(iP)))
        return;
    if (intoP > 0) {
        const int s = at.index;
        if (!Tell([=](FormattedTextDisplayer* d) { d->ParagraphModified(Kind::CharsInserted, atP, s, intoP); }))
            return;
    }
    if (iP + 1 < run.size() && !TellInserted(atP + 1, static_cast<int>(run.size() - iP - 1)))
        return;
    if (tailAdded > 0 && atP != tail) {
        const int s = m.end.index - tailAdded;
        if (!Tell([=](FormattedTextDisplayer* d) { d->ParagraphModified(Kind::CharsInserted, tail, s, tailAdded); }))
            return;
    }
    KeepMarkersInside();
}

int FormattedText::Hidden(const Absatz& P)
{
    int n = 0;
    while (n < P.GetNumOfChars() && P.chars[static_cast<size_t>(n)].HasNoVisibleSelection())
        ++n;
    return n;
}

bool FormattedText::TellInserted(int first, int count)
{
    return Tell([=](FormattedTextDisplayer* d, const auto& turn) {
        if (d->ParagraphsInserted(first, count))
            return;
        for (int k = 0; k < count && turn.Listed(); ++k)
            d->ParagraphInserted(first + k);
    });
}

bool FormattedText::TellDeleted(int first, int count)
{
    return Tell([=](FormattedTextDisplayer* d, const auto& turn) {
        if (d->ParagraphsDeleted(first, count))
            return;
        for (int k = 0; k < count && turn.Listed(); ++k)
            d->ParagraphDeleted(first);
    });
}

bool FormattedText::RemoveParagraph(int index)
{
    Absatz* P = m_paragraphs[static_cast<size_t>(index)];
    ReleaseFonts(Marker(Position(index, 0), Position(index, P->GetNumOfChars()), false));
    delete P;
    m_paragraphs.erase(m_paragraphs.begin() + index);
    return Tell([index](FormattedTextDisplayer* d) { d->ParagraphDeleted(index); });
}

bool FormattedText::RemoveParagraphs(int first, int count)
{
    ReleaseFonts(Marker(Position(first, 0), Position(first + count - 1, GetPar(first + count - 1)->GetNumOfChars()), false));
    const auto from = m_paragraphs.begin() + first, to = from + count;
    for (auto it = from; it != to; ++it)
        delete *it;
    m_paragraphs.erase(from, to);
    return TellDeleted(first, count);
}

// Removes the visible characters of [from, to) of paragraph p, giving back their usage.
int FormattedText::RemoveVisible(int p, int from, int to)
{
    std::vector<Zeichen>& chars = m_paragraphs[static_cast<size_t>(p)]->chars;
    int removed = 0;
    auto out = chars.begin() + from;
    for (auto it = chars.begin() + from; it != chars.begin() + to; ++it) {
        if (it->HasNoVisibleSelection()) {
            *out++ = *it;
            continue;
        }
        if (!it->IsInherited())
            if (Font* f = FontEntry(it->font))
                f->Release(1);
        ++removed;
    }
    chars.erase(out, chars.begin() + to);
    return removed;
}

void FormattedText::DeletedRange(Marker& m, bool keepFinal)
{
    const int lastPar = GetNumOfPars() - 1;
    m.start = Inside(m.start);
    m.end = Inside(m.end);
    if (m.end < m.start)
        std::swap(m.start, m.end);
    if (keepFinal && m.end.paragraph == lastPar && lastPar > 0) {
        Position kept(lastPar - 1, GetPar(lastPar - 1)->GetNumOfChars() - 1);
        // Typing over a selection inside the last paragraph keeps what it selected.
        if (kept >= m.start)
            m.end = kept;
    }
}

void FormattedText::DeleteRange(Marker& m, bool keepFinal)
{
    UpdateLock lock(this);
    if (!lock.Alive() || EditRefused() || m.IsCursor())
        return;
    DeletedRange(m, keepFinal);
    const int s = m.start.paragraph;
    if (m.end.paragraph - s > 1 && !RemoveParagraphs(s + 1, m.end.paragraph - s - 1))
        return;
    m.end.paragraph = std::min(m.end.paragraph, s + 1);
    {
        const Absatz* P1 = m_paragraphs[static_cast<size_t>(s)];
        while (m.start.index < P1->GetNumOfChars() && P1->chars[static_cast<size_t>(m.start.index)].HasNoVisibleSelection())
            ++m.start.index;
    }
    // A range from the start of a paragraph's text into another takes it whole, bullet and all.
    if (m.start.paragraph != m.end.paragraph && m.start.index <= Hidden(*m_paragraphs[static_cast<size_t>(s)])
        && !m_paragraphs[static_cast<size_t>(s)]->chars.empty()) {
        if (!RemoveParagraph(s))
            return;
        --m.end.paragraph;
        m.start.index = 0;
    }
    if (m.start.paragraph != m.end.paragraph) {
        const int e = m.end.paragraph;
        // Displayers cannot edit the text meanwhile (EditRefused): the paragraphs stay.
        Absatz* P1 = m_paragraphs[static_cast<size_t>(s)];
        Absatz* P2 = m_paragraphs[static_cast<size_t>(e)];
        const int at = m.start.index, k = P1->GetNumOfChars() - at;
        RemoveVisible(s, at, P1->GetNumOfChars());
        if (!Tell([=](FormattedTextDisplayer* d) { d->ParagraphModified(Kind::CharsRemoved, s, at, k); }))
            return;
        const int head = std::min(m.end.index, P2->GetNumOfChars());
        RemoveVisible(e, 0, head);
        if (!Tell([=](FormattedTextDisplayer* d) { d->ParagraphModified(Kind::CharsRemoved, e, 0, head); }))
            return;
        const LifeWatch watch(m_lifeline);
        SetNumbering(e, 0, m, false, true);
        if (!watch.Alive())
            return;
        const int c = P1->GetNumOfChars();
        P1->chars.insert(P1->chars.end(), P2->chars.begin(), P2->chars.end());
        P1->alignment = P2->alignment;
        const int now = P1->GetNumOfChars();
        if (!Tell([=](FormattedTextDisplayer* d) { d->ParagraphModified(Kind::CharsInserted, s, c, now); }))
            return;
        P2->chars.clear();
        delete P2;
        m_paragraphs.erase(m_paragraphs.begin() + e);
        if (!Tell([e](FormattedTextDisplayer* d) { d->ParagraphDeleted(e); }))
            return;
        m.end = m.start;
    } else if (m.start.index < m.end.index) {
        const int at = m.start.index, n = m.end.index - m.start.index;
        RemoveVisible(s, at, m.end.index);
        if (!Tell([=](FormattedTextDisplayer* d) { d->ParagraphModified(Kind::CharsRemoved, s, at, n); }))
            return;
    }
    KeepMarkersInside();
}

FormattedText::Position FormattedText::Inside(Position p)
{
    const int last = GetNumOfPars() - 1;
    p.paragraph = std::clamp(p.paragraph, 0, last);
    const int count = GetPar(p.paragraph)->GetNumOfChars();
    p.index = std::clamp(p.index, 0, count);
    // Behind an end mark is the start of the next paragraph.
    if (p.paragraph < last && p.index == count && count > 0)
        p = Position(p.paragraph + 1, 0);
    return p;
}

void FormattedText::KeepMarkersInside()
{
    for (Marker& m : m_markers) {
        for (Position* p : { &m.start, &m.end }) {
            p->paragraph = std::clamp(p->paragraph, 0, GetNumOfPars() - 1);
            p->index = std::clamp(p->index, 0, GetPar(p->paragraph)->GetNumOfChars());
        }
        if (m.end < m.start)
            m.end = m.start;
    }
}

void FormattedText::CutRange(Marker& m, FormattedText& target, bool keepFinal)
{
    CopyRange(m, target);
    DeleteRange(m, keepFinal);
}

bool FormattedText::RemoveTail(Marker& m, FormattedText& O)
{
    if (m.IsCursor())
        return false;
    Marker r(Inside(std::min(m.start, m.end)), Inside(std::max(m.start, m.end)), false);
    const int s = r.start.paragraph, last = GetNumOfPars() - 1;
    if (s == 0 || s == last || r.end.paragraph != last)
        return false;
    const std::vector<Zeichen>& first = m_paragraphs[static_cast<size_t>(s)]->chars;
    for (int i = 0; i < r.start.index; ++i)
        if (!first[static_cast<size_t>(i)].HasNoVisibleSelection())
            return false;
    CopyRange(r, O);
    m = Marker(Position(s, 0), Position(s, 0), false);
    if (!RemoveParagraphs(s, last - s))
        return true;
    const LifeWatch watch(m_lifeline);
    Marker rest(Position(s, 0), Position(s, r.end.index), false);
    DeleteRange(rest, false);
    if (watch.Alive())
        KeepMarkersInside();
    return true;
}

void FormattedText::doReplaceText(FormattedText* N, Marker& m, FormattedText& O)
{
    m = m_markers[0];
    UpdateLock lock(this);
    if (!lock.Alive() || EditRefused())
        return;
    ++m_replacements;
    const LifeWatch watch(m_lifeline);
    if (m_notify) {
        const Marker before = m_markers[0];
        if (!Tell([&before](FormattedTextDisplayer* d) { d->MarkerChanged(before, false); }))
            return;
    }
    // A paragraph that holds only its bullet prefix holds no text: new text whose last paragraph
    // is such ends with a line feed, and one such paragraph alone inserts nothing.
    const auto textless = [](const Absatz* P) { return Hidden(*P) == P->GetNumOfChars(); };
    const bool keepFinal = !N || N->GetNumOfPars() < 2 || !textless(N->m_paragraphs.back());
    const bool nothing = !N || (N->GetNumOfPars() == 1 && textless(N->m_paragraphs[0]));
    if (nothing && RemoveTail(m, O)) {
        if (!watch.Alive())
            return;
        m.end = m.start;
    } else {
        // The old text is what the deletion takes, without a final end mark it keeps.
        if (!m.IsCursor())
            DeletedRange(m, keepFinal);
        CopyRange(m, O);
        DeleteRange(m, keepFinal);
        if (!watch.Alive())
            return;
        if (N)
            InsertText(m.start.paragraph, m.start.index, *N, m);
        else
            m.end = m.start;
        if (!watch.Alive())
            return;
    }
    m_markers[0] = m;
    SetCursorFromPosition(m_markers[0].start.paragraph, m_markers[0].start.index);
    m_attributeChanged = true;
    if (m_notify) {
        const Marker after = m_markers[0];
        Tell([&after](FormattedTextDisplayer* d) { d->MarkerChanged(after, true); });
    }
}

void FormattedText::ReplaceText(FormattedText* newText, Marker& marker, FormattedText& oldText, Mergeability merge)
{
    if (m_replaceTextExit)
        m_replaceTextExit->ReplaceText(this, newText, marker, oldText, merge);
    else
        doReplaceText(newText, marker, oldText);
}

void FormattedText::ReplaceText(const char* text, Font font, Marker& marker, FormattedText& oldText,
    Mergeability merge)
{
    Absatz* format = GetPar(m_markers[0].start.paragraph);
    FormattedText newText(m_application, text, font, format);
    ReplaceText(&newText, marker, oldText, merge);
}

void FormattedText::ReplaceText(const char* text, Font font, Marker& marker, KwString& oldText, Mergeability merge)
{
    FormattedText old(m_application);
    ReplaceText(text, font, marker, old, merge);
    old.MarkAll();
    oldText = old.ExtractPlainTextOfRange(old.GetMarker(0));
}

KwString FormattedText::ExtractPlainText()
{
    return ExtractPlainTextOfRange(m_markers[0]);
}

bool FormattedText::ShowsNothing(Marker m)
{
    if (m.end < m.start)
        m.Swap();
    for (int p = std::max(m.start.paragraph, 0); p <= m.end.paragraph && p < GetNumOfPars(); ++p) {
        int first, last;
        Span(m, p, first, last);
        const std::vector<Zeichen>& chars = m_paragraphs[static_cast<size_t>(p)]->chars;
        for (int i = first; i < last; ++i)
            if (!chars[static_cast<size_t>(i)].HasNoVisibleSelection())
                return false;
    }
    return true;
}

KwString FormattedText::ExtractPlainTextOfRange(Marker m)
{
    KwString out;
    if (m.IsCursor())
        return out;
    for (int p = m.start.paragraph; p <= m.end.paragraph && p < GetNumOfPars(); ++p) {
        if (p < 0)
            continue;
        int first, last;
        Span(m, p, first, last);
        const std::vector<Zeichen>& chars = m_paragraphs[static_cast<size_t>(p)]->chars;
        for (int i = first; i < last; ++i)
            if (!chars[static_cast<size_t>(i)].HasNoVisibleSelection())
                out += static_cast<char>(chars[static_cast<size_t>(i)].code);
    }
    return out;
}
