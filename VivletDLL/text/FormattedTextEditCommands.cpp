// What the formatted editor does to the text: typing, overwriting, the clipboard, case toggling,
// splitting and the formatting commands.
#include "text/FormattedTextEdit.h"

#include "core/KwClipboard.h"
#include "text/CharTables.h"
#include "text/FormattedTextApplication.h"
#include "text/FormattedTextPicture.h"

#include "win32/Clipboard.h"
#include "win32/GlobalMemory.h"

#include <cstring>
#include <memory>
#include <string>
#include <utility>

namespace {

// The formats are registered when the library loads; a name registered again later gives the
// same number.
struct TextFormats {
    // Carries out the editor's changes to the text: typing, pasting, cutting, changing case,
    // splitting and formatting. Each builds a small document and puts it in place of marker 0,
    // mostly through ReplaceSelection; whole paragraphs take their own way in FormatParagraphs.
    // Clipboard content passes from PasteFromClipboard through DocumentOf to InsertDocument. The
    // host hook and the marker's displayers can end the field or its text in the middle of a call,
    // so a watch is made before such a call and asked before any member is used again. A false
    // from the inner steps tells the caller to stop.
    UINT privateFormat = RegisterClipboardFormatA("KwQXRtfText");
    UINT rtfFormat = RegisterClipboardFormatA("Rich Text Format");
};
const TextFormats g_formats;

bool ReadOnly(FormattedText* text)
{
    return text->GetReadOnly();
}

// The last paragraph a paragraph format given at m reaches: m's last, unless m ends at that
// paragraph's text start (behind its bullet) and so takes nothing of it.
int LastFormattedParagraph(FormattedText* text, FormattedText::Marker m)
{
    const std::vector<FormattedText::Zeichen>& chars = text->GetPar(m.end.paragraph)->GetChars();
    // Hidden characters before the end do not count. A selection from paragraph 2 to (4,2), where
    // paragraph 4 opens with a two-character hidden prefix, gives 3; a caret at (4,2) gives 4,
    // since its paragraph is its own start.
    for (int i = 0; i < m.end.index && i < static_cast<int>(chars.size()); ++i)
        if (!chars[static_cast<size_t>(i)].HasNoVisibleSelection())
            return m.end.paragraph;
    return m.end.paragraph > m.start.paragraph ? m.end.paragraph - 1 : m.end.paragraph;
}

// Whether the paragraph formats made gives differ from some paragraph's of first to last.
bool ChangesParagraphs(FormattedText* text, const FormattedText::TextAttribute& made, int first, int last)
{
    // Both bounds must be existing paragraphs, because the result of GetPar is used untested. Tabs
    // are not compared.
    for (int p = first; p <= last; ++p) {
        const FormattedText::Absatz* P = text->GetPar(p);
        if ((made.hasAlignment && P->GetAlignment() != made.alignment)
            || (made.hasNumbering && P->GetNumbering() != made.numbering))
            return true;
    }
    return false;
}

} // namespace

UINT FormattedTextEdit::PrivateFormat()
{
    return g_formats.privateFormat;
}

UINT FormattedTextEdit::RtfFormat()
{
    return g_formats.rtfFormat;
}

FormattedText::Font FormattedTextEdit::CaretFont(FormattedText* text)
{
    const FormattedText::TextAttribute a = text->GetCursor();
    // The caret's numeric weight becomes a bold flag: 400 gives plain, 700 gives bold. Link, host
    // texts and language go along, so typing inside a link continues it.
    return FormattedText::Font(a.size, a.fontName, a.color, static_cast<unsigned char>(a.charSet), a.weight > 550,
                               a.italic, a.underline, a.strikeOut, a.link, a.hostText1, a.hostText2, a.language,
                               false, false, 0);
}

FormattedTextEdit::FieldWatch::FieldWatch(FormattedTextEdit& editor)
    : m_editor(&editor), m_field(editor.m_lifeline), m_text(editor.GetFormattedText()),
      m_textWatch(m_text ? m_text->Watch() : LifeWatch())
{
}

bool FormattedTextEdit::FieldWatch::Alive() const
{
    // The order matters: m_editor may be used only once the field is known to live. The text needs
    // its own watch, since a new text could lie at the address of a deleted one and pass the
    // comparison.
    return m_field.Alive() && m_textWatch.Alive() && m_editor->GetFormattedText() == m_text;
}

bool FormattedTextEdit::HookTakesChar(char c, bool& alive)
{
    FormattedText::ReplaceTextExit* hook = GetFormattedText()->GetReplaceTextExit();
    if (!hook) {
        alive = true;
        return false;
    }
    // The watch has to exist before the hook runs, because afterwards the members may be gone.
    // Deletions come here too, with the character 0.
    const FieldWatch watch(*this);
    const bool took = hook->InsertChar(c);
    alive = watch.Alive();
    // A dead field also answers true, so that the caller leaves at once and returns alive, which
    // is then false.
    return took || !alive;
}

bool FormattedTextEdit::InsertChar(char c, unsigned short count, FormattedText::Mergeability merge)
{
    FormattedText* text = GetFormattedText();
    // True means that the field still lives, although nothing was inserted.
    if (ReadOnly(text))
        return true;
    if (bool alive = true; HookTakesChar(c, alive))
        return alive;
    // One character needs no allocation; count 0 is the empty text of a deletion.
    char one[2] = {count ? c : '\0', '\0'};
    std::string copies;
    const char* typed = one;
    // A held key can deliver several characters in one message: 'a' with a count of 3 becomes
    // "aaa", inserted as one change.
    if (count > 1) {
        copies.assign(count, c);
        typed = copies.c_str();
    }
    const Marker m = text->GetMarker(0);
    const int final = FinalParagraph();
    // Enter over nothing but the end mark before the final paragraph would put one paragraph end
    // in place of another, so the text is left alone. With four paragraphs that is the range from
    // the end of paragraph 2 to (3,0).
    if (c == '\n' && m.start == EndPosition(BeforeFinal()) && m.end == Position(final, 0) && final > 0)
        return true;
    if (!SetSelection(text->EditableRange(m)))
        return false;
    // A letter or digit gives 1; a space, a new line or the 0 of a deletion gives 2. A value
    // passed in by the caller, such as the 9 of Split, stays.
    if (merge == kByCharacter)
        merge = CharTables::WordClass(static_cast<unsigned char>(c)) == 1 ? 1 : 2;
    // Marker 0 is read again rather than taken from m, because the editable range just set may
    // differ from it. The new text takes the paragraph format found there.
    FormattedText typedText(text->GetApplication(), typed, CaretFont(text), text->GetPar(text->GetMarker(0).start.paragraph));
    Marker inserted;
    bool replaced = false;
    if (!ReplaceSelection(&typedText, merge, inserted, &replaced))
        return false;
    // A refused change leaves the caret where it was.
    return !replaced || PlaceCaret(inserted.end);
}

bool FormattedTextEdit::ReplaceSelection(FormattedText* newText, FormattedText::Mergeability merge, Marker& inserted,
                                         bool* replaced)
{
    const LifeWatch watch(m_lifeline);
    FormattedText* text = GetFormattedText();
    const bool kept = text->ReplaceEdited(newText, inserted, merge, replaced);
    // The field is tested first, since GetFormattedText reads a member. The last test catches a
    // hook that gave the field another text.
    return watch.Alive() && kept && GetFormattedText() == text;
}

bool FormattedTextEdit::PlaceCaret(Position p)
{
    Marker caret(p, p, false);
    // The x is stored before the marker is set, so that the next Up or Down starts from this
    // column.
    m_picture->SetXPosOfMarker(caret);
    return SetSelection(caret);
}

bool FormattedTextEdit::SetSelection(const Marker& m)
{
    const FieldWatch watch(*this);
    GetFormattedText()->SetMarker(m, 0);
    return watch.Alive();
}

bool FormattedTextEdit::ReplaceChar(char c, unsigned short count)
{
    FormattedText* text = GetFormattedText();
    if (ReadOnly(text))
        return true;
    if (bool alive = true; HookTakesChar(c, alive))
        return alive;
    Marker m = text->GetMarker(0);
    const FormattedText::Absatz* par = text->GetPar(m.end.paragraph);
    // On an ordinary character the caret grows into a range of one, which InsertChar replaces. On
    // the end mark it does not, so typing lengthens the line instead of joining it to the next. In
    // "abc" plus mark, index 1 overwrites 'b' and index 3 inserts.
    if (!m.IsCursor() || (par && m.end.index < par->GetNumOfChars() - 1)) {
        m.end = Right(m, 1, false);
        if (!SetSelection(m))
            return false;
    }
    return InsertChar(c, count, kByCharacter);
}

// Clipboard.

bool FormattedTextEdit::PutSelectionOnClipboard()
{
    FormattedText* text = GetFormattedText();
    // The end mark before the final paragraph belongs to no line the user sees.
    const Marker selection = text->GetMarker(0);
    const Marker copied = text->EditableRange(selection);
    // The text is tested first, so an empty selection never opens the clipboard and leaves none to
    // close.
    if (text->ShowsNothing(copied) || !OpenClipboard(nullptr))
        return false;
    if (copied != selection) {
        // Extraction works on marker 0, so the marker is changed for a moment. Notices are held
        // back until the old selection is in place again, and displayers do not see the detour.
        text->InhibitNotifyMarkerChanged();
        text->SetMarker(copied, 0);
    }
    const KwString rtf = text->ExtractRTFText();
    KwString plain = text->ExtractPlainText();
    if (copied != selection) {
        text->SetMarker(selection, 0);
        text->ResetInhibitNotifyMarkerChanged();
    }
    // The hook may end the field meanwhile; the clipboard is filled all the same.
    if (FormattedText::ReplaceTextExit* hook = text->GetReplaceTextExit())
        hook->FilterPlainText(plain);
    EmptyClipboard();
    // The same RTF goes out under two names. The private one is tried first on pasting and spares
    // the text the font overrides meant for foreign RTF.
    SetClipboardData(PrivateFormat(), KwClipboard::TextBlock(rtf));
    SetClipboardData(RtfFormat(), KwClipboard::TextBlock(rtf));
    SetClipboardData(CF_TEXT, KwClipboard::TextBlock(plain));
    CloseClipboard();
    return true;
}

bool FormattedTextEdit::Copy()
{
    return GetFormattedText() && PutSelectionOnClipboard();
}

bool FormattedTextEdit::Cut()
{
    FormattedText* text = GetFormattedText();
    if (!text)
        return false;
    // Made before the copying, because the hook's plain text filter may already end the field.
    const FieldWatch watch(*this);
    if (!PutSelectionOnClipboard())
        return false;
    if (!watch.Alive())
        return true;
    // A read-only document still fills the clipboard; it refuses the removal.
    if (!InsertChar(0, 0, kByCharacter))
        return true;
    ++m_keysEntered;
    return !ReadOnly(GetFormattedText());
}

bool FormattedTextEdit::Paste()
{
    FormattedText* text = GetFormattedText();
    // Opening the clipboard is the last condition, so each way out before it needs no closing.
    if (!text || ReadOnly(text) || !OpenClipboard(nullptr))
        return false;
    const bool pasted = PasteFromClipboard();
    // Pasting may have ended the editor, and closing needs none of its members. The result waits
    // in a local so that the clipboard is closed whatever the outcome.
    CloseClipboard();
    return pasted;
}

bool FormattedTextEdit::PasteFromClipboard()
{
    TextFormat kind = PlainText;
    HANDLE block = nullptr;
    // The richest format wins; a plain field goes straight to CF_TEXT. The block belongs to the
    // clipboard, so it is read before the clipboard is closed and is not freed here.
    if (m_rich && (block = GetClipboardData(PrivateFormat())))
        kind = PrivateText;
    else if (m_rich && (block = GetClipboardData(RtfFormat())))
        kind = RtfText;
    else
        block = GetClipboardData(CF_TEXT);
    if (!block)
        return false;
    std::unique_ptr<FormattedText> inserted(DocumentOf(kind, KwClipboard::BlockBytes(block)));
    // No document means that the hook ended the field or its text. The answer is still true,
    // because the clipboard did hold a usable format.
    if (inserted)
        InsertDocument(inserted.get());
    return true;
}

bool FormattedTextEdit::Paste(const char* content)
{
    FormattedText* text = GetFormattedText();
    if (!content || !text || ReadOnly(text))
        return true;
    std::unique_ptr<FormattedText> inserted(DocumentOf(PlainText, content));
    if (inserted)
        InsertDocument(inserted.get());
    return true;
}

FormattedText* FormattedTextEdit::DocumentOf(TextFormat kind, const KwString& content, KwString* sent)
{
    FormattedText* text = GetFormattedText();
    FormattedText::ReplaceTextExit* hook = text->GetReplaceTextExit();
    FormattedTextApplication* application = text->GetApplication();
    // Going through the character pointer cuts the plain text at the first NUL, while the RTF
    // below is read from the whole content.
    KwString plain = static_cast<const char*>(content);
    const FieldWatch watch(*this);
    if (kind != PlainText) {
        // Only foreign RTF gets the application's font overrides; the private format is parsed
        // with no face and a size of -1.
        const bool standard = kind == RtfText && application;
        const char* face = standard ? application->GetIgnoreFontNameOnPaste() : nullptr;
        const int size = standard ? application->GetIgnoreFontSizeOnPaste() : -1;
        std::unique_ptr<FormattedText> formatted(
            new FormattedText(application, content, false, nullptr, false, face, size, 1.0));
        // Without a hook the formatted document is taken. A hook that declines it gets plain text
        // drawn from the parsed document, not the RTF source.
        const bool asIs = !hook || hook->PasteFormatted();
        if (!watch.Alive())
            return nullptr;
        if (asIs) {
            if (sent)
                *sent = PlainTextOf(*formatted);
            return formatted.release();
        }
        // The extraction reads the marked range, so everything is marked first.
        formatted->MarkAll();
        plain = formatted->ExtractPlainText();
    }
    // Kept because the filter changes plain in place and sent must report the text before it. If
    // the filter turns "a\tb" into "a b", the document holds "a b" and sent "a\tb".
    const KwString given = plain;
    if (hook)
        hook->FilterPlainText(plain);
    if (!watch.Alive())
        return nullptr;
    std::unique_ptr<FormattedText> made(PlainDocument(plain));
    if (sent) {
        // Read as the filtered text is, so that the two compare line ends alike.
        const bool filtered = std::strcmp(given, plain) != 0;
        // A second document is built only when the filter changed something; otherwise made
        // already holds the same text.
        std::unique_ptr<FormattedText> whole(filtered ? PlainDocument(given) : nullptr);
        *sent = PlainTextOf(whole ? *whole : *made);
    }
    return made.release();
}

KwString FormattedTextEdit::PlainTextOf(FormattedText& text)
{
    const int last = text.GetNumOfPars() - 1;
    // The range ends behind the last character of the last paragraph, so nothing is left out, and
    // the text's own markers need not be touched. The text must have at least one paragraph.
    return text.ExtractPlainTextOfRange(FormattedText::Marker(
        FormattedText::Position(0, 0), FormattedText::Position(last, text.GetPar(last)->GetNumOfChars()), false));
}

FormattedText* FormattedTextEdit::PlainDocument(const KwString& content)
{
    FormattedText* text = GetFormattedText();
    const FormattedText::TextAttribute a = text->GetCursor();
    // Unlike CaretFont this drops the link and the host texts, so text pasted while the caret
    // stands in a link does not become part of it.
    FormattedText::Font font(a.size, a.fontName, a.color, static_cast<unsigned char>(a.charSet), a.weight > 550,
                             a.italic, a.underline, a.strikeOut, nullptr, KwString(), KwString(), 1033, false, false,
                             0);
    return new FormattedText(text->GetApplication(), content, font,
                             text->GetPar(text->GetMarker(0).start.paragraph));
}

void FormattedTextEdit::InsertDocument(FormattedText* inserted)
{
    Marker range;
    bool replaced = false;
    // The document stays with the caller, whose owning pointer deletes it after this returns.
    if (!ReplaceSelection(inserted, 2, range, &replaced))
        return;
    // Typing goes on behind the pasted text.
    if (replaced && !PlaceCaret(range.end))
        return;
    ++m_keysEntered;
}

// Case, split and formatting.

bool FormattedTextEdit::ToggleCase()
{
    FormattedText* text = GetFormattedText();
    if (!text)
        return false;
    Marker m = text->GetMarker(0);
    if (m.IsCursor()) {
        // The caret is passed on with a select unit so that it can come back as a range. If it is
        // still a caret afterwards, there are no letters to change.
        m.selectUnit = 1;
        const FieldWatch watch(*this);
        text->SetMarkerWithExit(m, 0);
        if (!watch.Alive() || text->GetMarker(0).IsCursor())
            return false;
    }
    // A read-only document keeps its letters as they are.
    if (ReadOnly(text))
        return false;
    // The selection can shrink to a caret here, for instance when it held just the end mark before
    // the final paragraph.
    if (!SetSelection(text->EditableRange(text->GetMarker(0))) || text->GetMarker(0).IsCursor())
        return false;
    // The letters are changed in a copy, which keeps their formats and reaches the text as a
    // single replacement.
    FormattedText copy(text->GetApplication());
    text->CopyText(copy);
    copy.MarkAll();
    bool initialUpper = false, initialLower = false, innerUpper = false;
    // Both passes use this walk, so they agree on which letters begin a word. The second changes
    // codes as it goes, but a letter stays a letter and later tests come out the same.
    auto visit = [&copy](auto&& each) {
        for (int p = 0; p < copy.GetNumOfPars(); ++p) {
            auto& chars = copy.GetPar(p)->GetChars();
            for (size_t i = 0; i < chars.size(); ++i) {
                if (!CharTables::IsLetter(chars[i].code))
                    continue;
                // The first character of each copied paragraph counts as initial, even where the
                // selection began inside a word.
                const bool initial = i == 0 || CharTables::WordClass(chars[i - 1].code) == 0;
                each(chars[i].code, initial);
            }
        }
    };
    visit([&](unsigned char c, bool initial) {
        if (initial) {
            initialUpper |= CharTables::IsUpper(c);
            initialLower |= CharTables::IsLower(c);
        } else {
            innerUpper |= CharTables::IsUpper(c);
        }
    });
    // Lower case → capitalised words → upper case → lower case.
    const int mode = !initialUpper && !innerUpper ? 0 : initialLower || innerUpper ? 1 : 2;
    visit([mode](unsigned char& c, bool initial) {
        if (mode == 0)
            c = initial ? CharTables::ToUpper(c) : CharTables::ToLower(c);
        else
            c = mode == 1 ? CharTables::ToLower(c) : CharTables::ToUpper(c);
    });
    // The selection stays: the replacement selects what it inserted.
    Marker range;
    // The result is not needed, since nothing of the editor is used afterwards.
    ReplaceSelection(&copy, 0, range);
    return true;
}

bool FormattedTextEdit::Split()
{
    FormattedText* text = GetFormattedText();
    FormattedText::ReplaceTextExit* hook = text ? text->GetReplaceTextExit() : nullptr;
    if (!hook)
        return false;
    const FieldWatch watch(*this);
    if (!hook->CanSplit() || !watch.Alive())
        return false;
    const Marker m = text->GetMarker(0);
    const Position end = EndPosition(BeforeFinal());
    // A selection, or a caret at the very start or end, where one half would be empty, splits
    // nothing but still counts as dealt with.
    if (!m.IsCursor() || m.start == Position(0, 0) || m.start == end)
        return true;
    // Notices come back on also when the hook throws, unless it deleted the text.
    struct Inhibit {
        FormattedText* text;
        // The watch is on the text, not the field: if only the field goes, the surviving text
        // still needs its notices back.
        LifeWatch watch;
        ~Inhibit()
        {
            if (watch.Alive())
                text->ResetInhibitNotifyMarkerChanged();
        }
    } inhibit{text, text->Watch()};
    text->InhibitNotifyMarkerChanged();
    ++m_keysEntered;
    // The part handed over runs into the final paragraph, while the removal stops before the last
    // end mark, which the remaining text keeps.
    Marker handed(m.start, Position(FinalParagraph(), 0), false);
    Marker removed(m.start, end, false);
    // Neither half shall gain an empty paragraph at the cut. A caret at the end of paragraph 1
    // hands over from (2,0); a caret at (2,0) removes from the end of paragraph 1 on. In an empty
    // paragraph both conditions can hold, and the first wins.
    if (m.start == EndPosition(m.start.paragraph))
        handed.start = Position(m.start.paragraph + 1, 0);
    else if (m.start.index == 0 && m.start.paragraph != 0)
        removed.start = EndPosition(m.start.paragraph - 1);
    if (!SetSelection(handed))
        return true;
    // The second half has to be extracted while it is still marked and before the removal deletes
    // it.
    const KwString rtf = text->ExtractRTFText();
    if (SetSelection(removed) && InsertChar(0, 0, 9))
        hook->Split(rtf);
    return true;
}

void FormattedTextEdit::SetAttribute(void (*set)(FormattedText::TextAttribute&, const FormattedText::TextAttribute&,
                                                 int),
                                     int value, FormattedText::Mergeability merge, bool language)
{
    FormattedText* text = GetFormattedText();
    if (!text || ReadOnly(text))
        return;
    FormattedText::ReplaceTextExit* hook = text->GetReplaceTextExit();
    if (!hook)
        return;
    const FieldWatch watch(*this);
    if (!hook->CanSetAttributes() || !watch.Alive())
        return;
    FormatSelection([&](FormattedText::TextAttribute& made, const FormattedText::TextAttribute& current) {
        // Choosing the language the selection already has ends here, without a replacement and so
        // without an undo step.
        if (language && current.hasLanguage && current.language == value)
            return false;
        set(made, current, value);
        return true;
    }, merge);
}

bool FormattedTextEdit::FormatSelection(const AttributeChange& change, FormattedText::Mergeability merge)
{
    FormattedText* text = GetFormattedText();
    if (!SetSelection(text->EditableRange(text->GetMarker(0))))
        return false;
    const Marker selection = text->GetMarker(0);
    const bool caret = selection.IsCursor();
    FormattedText copy(text->GetApplication());
    FormattedText::TextAttribute current(false);
    // A caret has its own format to read. A selection is read from a marked copy, which later
    // carries the new attributes back into the text.
    if (caret) {
        current = text->GetCursor();
    } else {
        text->CopyText(copy);
        copy.MarkAll();
        current = copy.GetTextAttributes();
    }
    FormattedText::TextAttribute made(false);
    if (!change(made, current))
        return false;
    // A plain field has no paragraph formats to take.
    if (!m_rich)
        made.hasAlignment = made.hasNumbering = made.hasTabs = false;
    const int first = selection.start.paragraph, last = LastFormattedParagraph(text, selection);
    if (!ReadOnly(text) && ChangesParagraphs(text, made, first, last)) {
        // This replacement carries the character attributes of a selection as well, so a selection
        // is finished afterwards. A caret goes on, because its own format still has to be set.
        if (!FormatParagraphs(selection, first, last, made, merge))
            return false;
        if (!caret)
            return true;
    }
    if (caret) {
        GetFormattedText()->SetCursor(made);
        return true;
    }
    copy.SetTextAttributes(made);
    Marker range;
    bool replaced = false;
    // Taken before the replacement, as the old letters can no longer be read from the text
    // afterwards.
    const KwString letters = text->ExtractPlainTextOfRange(selection);
    if (!ReplaceSelection(&copy, merge, range, &replaced))
        return false;
    return !replaced || KeptLetters(letters, range);
}

bool FormattedTextEdit::KeptLetters(const KwString& letters, Marker inserted)
{
    // A format changes no letter: a hook that changed what it inserted (a filter, a limit) has
    // its replacement taken back through its own undo.
    FormattedText* text = GetFormattedText();
    if (text->ExtractPlainTextOfRange(inserted).Compare(letters) == 0)
        return true;
    if (FormattedText::ReplaceTextExit* hook = text->GetReplaceTextExit())
        hook->Undo();
    // The undo may have ended the field, so false tells the caller to touch nothing more.
    return false;
}

bool FormattedTextEdit::FormatParagraphs(Marker selection, int first, int last,
                                         const FormattedText::TextAttribute& made, FormattedText::Mergeability merge)
{
    // The paragraphs go whole, end marks and all (the one before the final paragraph too, which
    // the copy brings back), as a copy that holds the new paragraph formats and, over the
    // selection, the new character attributes: one replacement, so one undo step gives back both.
    FormattedText* text = GetFormattedText();
    const int final = text->GetNumOfPars() - 1;
    // The range takes in the end mark of last by reaching to the next paragraph: first 1, last 2
    // and final 4 give (1,0) to (3,0). The final paragraph has no successor, so there the range
    // ends at its character count.
    const Position end = last < final ? Position(last + 1, 0) : Position(last, text->GetPar(last)->GetNumOfChars());
    const Marker whole(Position(first, 0), end, false);
    FormattedText copy(text->GetApplication());
    text->CopyRange(whole, copy);
    // Where the selection lies in the copy; the copy keeps every bullet prefix, so indexes agree.
    Marker inCopy(Position(0, selection.start.index), Position(selection.end.paragraph - first, selection.end.index),
                  selection.cursorAtStart);
    // The selection may end behind the bullet of a paragraph that was not copied. With first 2 and
    // last 3 its end in the copy is then (2,0), just after the last copied end mark.
    const bool endsBeyond = selection.end.paragraph > last;
    if (endsBeyond)
        inCopy.end = Position(last - first + 1, 0);
    for (int p = 0; p <= last - first; ++p) {
        if (made.hasAlignment)
            copy.SetAlignment(p, made.alignment);
        if (made.hasNumbering)
            copy.SetNumbering(p, made.numbering, inCopy, false, true);
    }
    if (!selection.IsCursor()) {
        // The paragraph formats were given paragraph by paragraph above, so only the character
        // part goes to the range.
        FormattedText::TextAttribute characters(made);
        characters.hasAlignment = characters.hasNumbering = characters.hasTabs = false;
        copy.SetRangeAttributes(inCopy, characters);
    }
    if (!SetSelection(whole))
        return false;
    const LifeWatch watch(m_lifeline);
    // A changed count shows that a replacement took place. Without this test a refusal would look
    // like changed letters, and the undo would take back an earlier step.
    const unsigned replacements = text->GetReplacements();
    const KwString letters = text->ExtractPlainTextOfRange(whole);
    Marker inserted;
    {
        FormattedText old(text->GetApplication());
        // ReplaceText is called directly, because whole may include the end mark before the final
        // paragraph, which the end-of-text rule of ReplaceSelection would keep out.
        text->ReplaceText(&copy, inserted, old, merge);
    }
    if (!watch.Alive() || GetFormattedText() != text)
        return false;
    if (text->GetReplacements() != replacements && !KeptLetters(letters, inserted))
        return false;
    // A hook that refused the copy, or changed it, leaves the paragraphs otherwise: the selection
    // is given back as near as the text lets it be.
    if (text->GetNumOfPars() != final + 1 || ChangesParagraphs(text, made, first, last))
        return SetSelection(text->EditableRange(selection));
    // The positions come from inCopy, as it stands after the numbering, and are shifted back by
    // first: (0,5) with first 2 gives (2,5). An end beyond the copied paragraphs keeps its
    // original place.
    const Position from(inCopy.start.paragraph + first, inCopy.start.index);
    const Position to = endsBeyond ? selection.end : Position(inCopy.end.paragraph + first, inCopy.end.index);
    return SetSelection(Marker(from, to, selection.cursorAtStart));
}

void FormattedTextEdit::SetToBold()
{
    SetAttribute([](auto& made, const auto& current, int) {
        made.hasWeight = true;
        // Only a weight of exactly 400, or none common to report, turns bold on; any other, such
        // as 600 or 700, goes back to 400.
        made.weight = !current.hasWeight || current.weight == 400 ? 700 : 400;
    }, 0, 0, false);
}

void FormattedTextEdit::SetToItalic()
{
    SetAttribute([](auto& made, const auto& current, int) {
        made.hasItalic = true;
        // Italic is switched off only when the current attributes report it as set; in every other
        // case it is switched on.
        made.italic = !(current.hasItalic && current.italic);
    }, 0, 0, false);
}

void FormattedTextEdit::SetToUnderline()
{
    SetAttribute([](auto& made, const auto& current, int) {
        made.hasUnderline = true;
        made.underline = !(current.hasUnderline && current.underline);
    }, 0, 0, false);
}

void FormattedTextEdit::SetLanguage(FormattedText::Language language)
{
    // The last argument makes SetAttribute compare languages first, and the 2 groups the change
    // with pastes and deletions rather than with formatting.
    SetAttribute([](auto& made, const auto&, int value) {
        made.hasLanguage = true;
        made.language = value;
    }, language, 2, true);
}
