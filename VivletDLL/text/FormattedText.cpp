/*
 * Builds and destroys the document, guards access to its paragraphs and font entries, and keeps
 * its final paragraph empty behind an end mark. An edit enters through ReplaceEdited:
 * EditableRange trims the selection, ReplaceText offers the change to the hook, and
 * KeepFinalParagraph adds an end mark by a second replacement when the first left none in place.
 * Notices to displayers go out through Tell, and a depth counter folds nested updates into one
 * bracket. The hook or a displayer may delete the text, so these steps look at a LifeWatch or at
 * Tell's result before they touch a member again.
 */
#include "text/FormattedText.h"

#include "text/FormattedTextApplication.h"
#include "text/FormattedTextDisplayer.h"

#include <algorithm>
#include <cstring>

namespace {

KwString& ButtonName()
{
    // One name serves all texts. It is constructed on the first call, so the order in which static
    // objects are initialised does not matter.
    static KwString name;
    return name;
}

} // namespace

void FormattedText::ReplaceTextExit::SetButtonName(KwString name)
{
    ButtonName() = name;
}

KwString FormattedText::ReplaceTextExit::GetButtonName()
{
    return ButtonName();
}

FormattedText::Absatz::Absatz(const Absatz* format)
{
    // Without a format the paragraph keeps the member defaults: left aligned, no numbering, no
    // indents and no tabs.
    if (!format)
        return;
    alignment = format->alignment;
    numbering = format->numbering;
    firstIndent = format->firstIndent;
    leftIndent = format->leftIndent;
    rightIndent = format->rightIndent;
    tabs = format->tabs;
}

void FormattedText::Absatz::Init()
{
    alignment = 0;
    numbering = 0;
    firstIndent = leftIndent = rightIndent = 0;
    tabs.clear();
}

FormattedText::Absatz::Tab FormattedText::Absatz::GetTabStop(int x) const
{
    // The stops are tried in stored order, so the answer is the nearest one only while tabs is
    // sorted by position.
    for (const Tab& tab : tabs)
        if (tab.pos > x)
            return tab;
    // A position exactly on a default stop goes on to the next: x = 47 gives 95 / 48 = 1, so 48,
    // while x = 48 gives 96 / 48 = 2, so 96.
    return Tab { 0, ((x + 48) / 48) * 48 };
}

// Each constructor joins the application only once its body has succeeded: a text that failed
// to be made is never reached through the application.
FormattedText::FormattedText(FormattedTextApplication* application) : m_application(application)
{
    // A text has at least one paragraph from the start; code here calls m_paragraphs.back()
    // without asking.
    m_paragraphs.Append(new Absatz(0, 0));
    SetCursorFromPosition(0, 0);
    if (m_application)
        m_application->AddFormattedText(this);
}

FormattedText::FormattedText(FormattedTextApplication* application, const char* rtf, bool finish,
    KwLinkList* links, bool takeLinks, const char* fontName, int size, double factor)
    : FormattedText(application, rtf, std::nullopt, finish, links, takeLinks, fontName, size, factor)
{
}

FormattedText::FormattedText(FormattedTextApplication* application, const KwString& rtf, bool finish,
    KwLinkList* links, bool takeLinks, const char* fontName, int size, double factor)
    : FormattedText(application, rtf, static_cast<size_t>(rtf.GetLength()), finish, links, takeLinks, fontName,
          size, factor)
{
}

FormattedText::FormattedText(FormattedTextApplication* application, const char* rtf, std::optional<size_t> length,
    bool finish, KwLinkList* links, bool takeLinks, const char* fontName, int size, double factor)
    : m_application(application)
{
    m_paragraphs.Append(new Absatz(0, 0));
    ReadRTF(rtf, length, finish, links, takeLinks, fontName, size, factor);
    if (m_application)
        m_application->AddFormattedText(this);
}

FormattedText::FormattedText(FormattedTextApplication* application, const char* text, Font font, Absatz* format)
    : m_application(application)
{
    const size_t length = text ? std::strlen(text) : 0;
    AppendFontEntry(font);
    // Every character added below names entry 0, so its usage is the text length, set in one step.
    m_fonts[0].usage = static_cast<int>(length);
    m_paragraphs.Append(new Absatz(format));
    for (size_t i = 0; i < length; ++i) {
        m_paragraphs.back()->chars.emplace_back(text[i], 0);
        // The line feed stays as the last character of the paragraph it ends. "a\nb" gives "a\n"
        // and "b"; "a\n" gives "a\n" and an empty paragraph.
        if (text[i] == 10) {
            m_paragraphs.Append(new Absatz(format));
        }
    }
    SetCursorFromPosition(m_markers[0].start.paragraph, m_markers[0].start.index);
    if (m_application)
        m_application->AddFormattedText(this);
}

FormattedText::~FormattedText()
{
    for (Absatz* paragraph : m_paragraphs)
        delete paragraph;
    // Paragraphs deletes what it still holds when it is destroyed, so the deleted pointers must
    // leave the list here.
    m_paragraphs.clear();
    m_fonts.clear();
    if (m_application)
        m_application->RemoveFormattedText(this);
}

const char* FormattedText::GetSpecialCharToken(char c)
{
    static char tokens[128][5];
    const auto code = static_cast<unsigned char>(c);
    switch (code) {
    case '\\': return "\\\\";
    case '{': return "\\{";
    case '}': return "\\}";
    default: break;
    }
    if (code < 0x80)
        return nullptr;
    char* token = tokens[code - 0x80];
    // Each token is built on its first use and kept, so the returned pointer stays valid. Code
    // 0xE4 uses slot 100 and splits into the digits 14 and 4, giving \'e4.
    if (!token[0]) {
        static const char hex[] = "0123456789abcdef";
        token[0] = '\\';
        token[1] = '\'';
        token[2] = hex[code >> 4];
        token[3] = hex[code & 15];
        token[4] = 0;
    }
    return token;
}

void FormattedText::AddDisplayer(FormattedTextDisplayer* displayer)
{
    m_displayers.Add(displayer);
}

void FormattedText::RemoveDisplayer(FormattedTextDisplayer* displayer)
{
    m_displayers.Remove(displayer);
}

void FormattedText::LinkAttributesChanged()
{
    Tell([](FormattedTextDisplayer* d) { d->LinkAttributesChanged(); });
}

void FormattedText::BeginUpdate()
{
    // Counted first: a displayer that edits from the notice meets an edit in progress.
    if (++m_updateDepth == 1 && m_notify)
        Tell([](FormattedTextDisplayer* d) { d->BeginUpdate(); });
}

void FormattedText::EndUpdate()
{
    // An EndUpdate without a matching BeginUpdate is ignored, so the depth never falls below 0
    // here.
    if (m_updateDepth <= 0)
        return;
    // The depth drops before the notice: EditRefused needs a depth above 0, so displayers may edit
    // from this EndUpdate.
    if (--m_updateDepth == 0 && m_notify)
        Tell([](FormattedTextDisplayer* d) { d->EndUpdate(); });
}

FormattedText::Absatz* FormattedText::GetPar(int i)
{
    return i >= 0 && i < GetNumOfPars() ? m_paragraphs[static_cast<size_t>(i)] : nullptr;
}

FormattedText::Font* FormattedText::GetFont(int i)
{
    Font* entry = FontEntry(i);
    if (!entry)
        return nullptr;
    // The caller may change the entry: FindOrAddFont indexes it anew before it next looks, and
    // looks at it again before it adds an entry.
    const auto at = static_cast<size_t>(i);
    // The flag keeps an index from being listed twice, however often the entry is asked for.
    if (!m_fontTouched[at]) {
        m_fontTouched[at] = true;
        m_touchedFonts.push_back(static_cast<short>(i));
    }
    if (!m_fontExposed[at]) {
        m_fontExposed[at] = true;
        m_exposedFonts.push_back(static_cast<short>(i));
    }
    return entry;
}

FormattedText::Font* FormattedText::FontEntry(int i)
{
    return i >= 0 && i < GetNumOfFonts() ? &m_fonts[static_cast<size_t>(i)] : nullptr;
}

void FormattedText::EnsureLastCR(bool evenWhenEmpty)
{
    if (EditRefused())
        return;
    // "ab" becomes "ab\n" and an empty paragraph. A text that already ends in an empty paragraph
    // behind others gets nothing added.
    if (!m_paragraphs.back()->chars.empty() || (evenWhenEmpty && GetNumOfPars() == 1))
        AppendEndMark();
    m_paragraphs.back()->alignment = 0;
}

FormattedText::Marker FormattedText::EditableRange(Marker m)
{
    // Behind an end mark is the start of the next paragraph, the final one too; inside a bullet
    // prefix is its start, so that the range names the same text wherever text goes in first.
    for (Position* p : {&m.start, &m.end}) {
        *p = Inside(*p);
        if (p->index > 0 && p->index < Hidden(*m_paragraphs[static_cast<size_t>(p->paragraph)]))
            p->index = 0;
    }
    // Both ends have been moved by now, so the order is settled here, before the trimming that
    // relies on it.
    if (m.end < m.start)
        std::swap(m.start, m.end);
    const int final = GetNumOfPars() - 1;
    // With "ab\n" and an empty final paragraph, selecting everything, (0,0) to (1,0), becomes
    // (0,0) to (0,2), which leaves out the end mark. A caret at (1,0) becomes a caret at (0,2).
    if (final > 0 && m_paragraphs.back()->chars.empty() && m.end.paragraph >= final) {
        m.end = Position(final - 1, std::max(GetPar(final - 1)->GetNumOfChars() - 1, 0));
        m.start = std::min(m.start, m.end);
    }
    return m;
}

bool FormattedText::KeepFinalParagraph(Position caret, Mergeability merge)
{
    const int last = GetNumOfPars() - 1;
    const Absatz* final = m_paragraphs.back();
    const int count = final->GetNumOfChars();
    // Nothing needs adding when the final paragraph is empty, is not the only one and does not
    // hold the caret.
    if (count == 0 && last > 0 && caret.paragraph < last) {
        KeepMarkersInside();
        return true;
    }
    // The end mark, in the font of the text before it, goes in behind the final paragraph's
    // text with that paragraph's format; the new final paragraph has none.
    FormattedText end(m_application);
    Absatz* line = end.m_paragraphs.back();
    *line = Absatz(final);
    const Font* own = FontEntry(EndMarkFont());
    // The font is copied by value because font indexes belong to one document: the index found in
    // this table means nothing in end's table.
    Font copy = own ? *own : DefaultFont();
    const short f = end.FindOrAddFont(copy);
    if (Font* entry = end.FontEntry(f))
        entry->AddUsage(1);
    line->chars.emplace_back('\n', f);
    end.m_paragraphs.Append(new Absatz(0, 0));
    const Position behind(last, count);
    const LifeWatch watch(m_lifeline);
    SetMarker(Marker(behind, behind, false), 0);
    if (!watch.Alive())
        return false;
    Marker added;
    FormattedText old(m_application);
    ReplaceText(&end, added, old, merge);
    if (!watch.Alive())
        return false;
    KeepMarkersInside();
    // True says only that the text still exists, not that the hook let the end mark in.
    return true;
}

bool FormattedText::ReplaceEdited(FormattedText* newText, Marker& inserted, Mergeability merge, bool* replaced)
{
    if (replaced)
        *replaced = false;
    const LifeWatch watch(m_lifeline);
    SetMarker(EditableRange(m_markers[0]), 0);
    if (!watch.Alive())
        return false;
    // The hook gives no answer of its own, so a refusal is recognised by this counter standing
    // still across the call.
    const unsigned count = m_replacements;
    {
        // The block destroys the old text, which also leaves the application, before
        // KeepFinalParagraph may call the hook again.
        FormattedText old(m_application);
        ReplaceText(newText, inserted, old, merge);
    }
    if (!watch.Alive())
        return false;
    // Refused: the selection stays, short of the final paragraph.
    if (m_replacements == count)
        return true;
    // Set before the next step, so a caller can get false together with replaced being true: the
    // replacement took place, and the text was deleted afterwards.
    if (replaced)
        *replaced = true;
    if (!KeepFinalParagraph(inserted.end, merge))
        return false;
    const int final = GetNumOfPars() - 1;
    // The end is drawn back in front of the last end mark. If paragraph 1 is "ab\n" and the final
    // one is 2, an end at (2,0) becomes (1,2).
    if (final > 0 && inserted.end.paragraph >= final) {
        inserted.end = Position(final - 1, std::max(GetPar(final - 1)->GetNumOfChars() - 1, 0));
        inserted.start = std::min(inserted.start, inserted.end);
    }
    return true;
}

short FormattedText::EndMarkFont()
{
    // The end mark takes the font of the paragraph's text, never that of a bullet prefix (which
    // follows the end mark): the last own font before it, else the default font.
    for (int p = GetNumOfPars() - 1; p >= 0; --p) {
        const std::vector<Zeichen>& chars = m_paragraphs[static_cast<size_t>(p)]->chars;
        for (auto it = chars.rbegin(); it != chars.rend(); ++it)
            if (!it->IsInherited() && FontEntry(it->font))
                return it->font;
    }
    // Reached when no character has a valid font of its own, as in an empty text.
    Font standard = DefaultFont();
    standard.MatchInstalledFont();
    return FindOrAddFont(standard);
}

void FormattedText::AppendEndMark()
{
    const short font = EndMarkFont();
    m_paragraphs.back()->chars.emplace_back('\n', font);
    // FindOrAddFont leaves the usage to its caller, so the new end mark is counted here.
    if (Font* entry = FontEntry(font))
        entry->AddUsage(1);
    m_paragraphs.Append(new Absatz(0, 0));
}

void FormattedText::SetNumOfMarkers(int n)
{
    // Displayers hear the number as asked for, while the old count still stands; 5 is announced as
    // 5 and stored as 2. If one deletes the text, the member is not written.
    if (Tell([n](FormattedTextDisplayer* d) { d->NumOfMarkersChanging(n); }))
        m_numOfMarkers = std::clamp(n, 0, 2);
}

void FormattedText::BeginDrag(KwString text, IDataObject* data, int effect)
{
    // Without a hook a drag is told to no one.
    if (m_replaceTextExit)
        m_replaceTextExit->BeginDrag(text, data, effect);
}

void FormattedText::EndDrag()
{
    if (m_replaceTextExit)
        m_replaceTextExit->EndDrag();
}
