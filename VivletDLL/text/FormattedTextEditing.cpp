// Copying, inserting, deleting and replacing ranges. Text always enters as a document, so
// paragraph splitting, font merging and bullet prefixes are handled here alone.
#include "text/FormattedText.h"

#include "text/FormattedTextDisplayer.h"

#include <algorithm>

namespace {

using Kind = FormattedTextDisplayer::ParagraphModifiedKind;

} // namespace

FormattedText::Zeichen FormattedText::MapCharTo(Zeichen c, FormattedText& target, short cache[2])
{
    short t = c.font;
    if (!c.IsInherited() && c.font != -1) {
        if (c.font == cache[0]) {
            t = cache[1];
        } else if (Font* own = GetFont(c.font)) {
            t = target.FindOrAddFont(*own);
            cache[0] = c.font;
            cache[1] = t;
        } else {
            t = -1;
        }
        if (Font* entry = target.GetFont(t))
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
    UpdateLock lock(this);
    // Text goes behind a bullet prefix, never into or before it.
    Position at = Inside(Position(a, x));
    const std::vector<Zeichen>& target = m_paragraphs[static_cast<size_t>(at.paragraph)]->chars;
    while (at.index < static_cast<int>(target.size()) && target[static_cast<size_t>(at.index)].HasNoVisibleSelection())
        ++at.index;
    m = Marker(at, at, false);
    short cache[2] = { -1, -1 };
    // The characters of Q that enter, mapped into this document; h counts those left out.
    auto mapped = [&](const Absatz* Q, int& h) {
        std::vector<Zeichen> out;
        out.reserve(Q->chars.size());
        h = 0;
        for (const Zeichen& c : Q->chars) {
            if (c.HasNoVisibleSelection())
                ++h;
            else
                out.push_back(S.MapCharTo(c, *this, cache));
        }
        return out;
    };
    const int pieces = S.GetNumOfPars();
    for (int q = 0; q < pieces; ++q) {
        const Absatz* Q = S.m_paragraphs[static_cast<size_t>(q)];
        if (Q->chars.empty())
            continue;
        const int p = m.end.paragraph;
        Absatz* P = m_paragraphs[static_cast<size_t>(p)];
        int h = 0;
        if (Q->chars.back().code == 10 && m.end.index > 0) {
            auto* N = new Absatz(P);
            m_paragraphs.insert(m_paragraphs.begin() + p + 1, N);
            N->chars.assign(P->chars.begin() + m.end.index, P->chars.end());
            P->chars.erase(P->chars.begin() + m.end.index, P->chars.end());
            std::vector<Zeichen> in = mapped(Q, h);
            P->chars.insert(P->chars.end(), in.begin(), in.end());
            P->alignment = Q->alignment;
            const int at = m.end.index, added = Q->GetNumOfChars() - h;
            Tell([=](FormattedTextDisplayer* d) { d->ParagraphModified(Kind::CharsInserted, p, at, added); });
            m.end = Position(p + 1, 0);
            const Absatz::Numbering n = N->numbering;
            N->numbering = 0;
            N->firstIndent = N->leftIndent = 0;
            SetNumbering(p + 1, n, m, false, true);
            Tell([p](FormattedTextDisplayer* d) { d->ParagraphInserted(p + 1); });
        } else if (Q->chars.back().code == 10) {
            auto* N = new Absatz(Q);
            m_paragraphs.insert(m_paragraphs.begin() + p, N);
            N->chars = mapped(Q, h);
            N->numbering = 0;
            N->firstIndent = N->leftIndent = 0;
            SetNumbering(p, Q->numbering, m, false, true);
            Tell([p](FormattedTextDisplayer* d) { d->ParagraphInserted(p); });
            m.end = Position(p + 1, 0);
        } else {
            std::vector<Zeichen> in = mapped(Q, h);
            const int s = m.end.index, added = Q->GetNumOfChars() - h;
            P->chars.insert(P->chars.begin() + s, in.begin(), in.end());
            m.end.index = s + added;
            Tell([=](FormattedTextDisplayer* d) { d->ParagraphModified(Kind::CharsInserted, p, s, added); });
        }
    }
    KeepMarkersInside();
}

void FormattedText::RemoveParagraph(int index)
{
    Absatz* P = m_paragraphs[static_cast<size_t>(index)];
    ReleaseFonts(Marker(Position(index, 0), Position(index, P->GetNumOfChars()), false));
    delete P;
    m_paragraphs.erase(m_paragraphs.begin() + index);
    Tell([index](FormattedTextDisplayer* d) { d->ParagraphDeleted(index); });
}

void FormattedText::RemoveParagraphs(int first, int count)
{
    ReleaseFonts(Marker(Position(first, 0), Position(first + count - 1, GetPar(first + count - 1)->GetNumOfChars()), false));
    const auto from = m_paragraphs.begin() + first, to = from + count;
    for (auto it = from; it != to; ++it)
        delete *it;
    m_paragraphs.erase(from, to);
    // Each displayer hears of every paragraph, in the order one-by-one removal gives.
    for (int k = 0; k < count; ++k)
        Tell([first](FormattedTextDisplayer* d) { d->ParagraphDeleted(first); });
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
            if (Font* f = GetFont(it->font))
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
    if (m.IsCursor())
        return;
    DeletedRange(m, keepFinal);
    const int s = m.start.paragraph;
    if (m.end.paragraph - s > 1)
        RemoveParagraphs(s + 1, m.end.paragraph - s - 1);
    m.end.paragraph = std::min(m.end.paragraph, s + 1);
    {
        const Absatz* P1 = m_paragraphs[static_cast<size_t>(s)];
        while (m.start.index < P1->GetNumOfChars() && P1->chars[static_cast<size_t>(m.start.index)].HasNoVisibleSelection())
            ++m.start.index;
    }
    if (m.start.paragraph != m.end.paragraph && m.start.index == 0 && !m_paragraphs[static_cast<size_t>(s)]->chars.empty()
        && !m_paragraphs[static_cast<size_t>(s)]->chars.front().HasNoVisibleSelection()) {
        RemoveParagraph(s);
        --m.end.paragraph;
    }
    if (m.start.paragraph != m.end.paragraph) {
        const int e = m.end.paragraph;
        Absatz* P1 = m_paragraphs[static_cast<size_t>(s)];
        Absatz* P2 = m_paragraphs[static_cast<size_t>(e)];
        const int at = m.start.index, k = P1->GetNumOfChars() - at;
        RemoveVisible(s, at, P1->GetNumOfChars());
        Tell([=](FormattedTextDisplayer* d) { d->ParagraphModified(Kind::CharsRemoved, s, at, k); });
        const int head = std::min(m.end.index, P2->GetNumOfChars());
        RemoveVisible(e, 0, head);
        Tell([=](FormattedTextDisplayer* d) { d->ParagraphModified(Kind::CharsRemoved, e, 0, head); });
        SetNumbering(e, 0, m, false, true);
        const int c = P1->GetNumOfChars();
        P1->chars.insert(P1->chars.end(), P2->chars.begin(), P2->chars.end());
        P1->alignment = P2->alignment;
        const int now = P1->GetNumOfChars();
        Tell([=](FormattedTextDisplayer* d) { d->ParagraphModified(Kind::CharsInserted, s, c, now); });
        P2->chars.clear();
        delete P2;
        m_paragraphs.erase(m_paragraphs.begin() + e);
        Tell([e](FormattedTextDisplayer* d) { d->ParagraphDeleted(e); });
        m.end = m.start;
    } else if (m.start.index < m.end.index) {
        const int at = m.start.index, n = m.end.index - m.start.index;
        RemoveVisible(s, at, m.end.index);
        Tell([=](FormattedTextDisplayer* d) { d->ParagraphModified(Kind::CharsRemoved, s, at, n); });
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

void FormattedText::doReplaceText(FormattedText* N, Marker& m, FormattedText& O)
{
    UpdateLock lock(this);
    m = m_markers[0];
    if (m_notify) {
        const Marker before = m_markers[0];
        Tell([&before](FormattedTextDisplayer* d) { d->MarkerChanged(before, false); });
    }
    const bool keepFinal = !N || N->GetNumOfPars() < 2 || !N->m_paragraphs.back()->chars.empty();
    // The old text is what the deletion takes, without a final end mark it keeps.
    if (!m.IsCursor())
        DeletedRange(m, keepFinal);
    CopyRange(m, O);
    DeleteRange(m, keepFinal);
    if (N)
        InsertText(m.start.paragraph, m.start.index, *N, m);
    else
        m.end = m.start;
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
