// What the formatted editor does to the text: typing, overwriting, the clipboard, case toggling,
// splitting and the formatting commands.
#include "text/FormattedTextEdit.h"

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
    UINT privateFormat = RegisterClipboardFormatA("KwQXRtfText");
    UINT rtfFormat = RegisterClipboardFormatA("Rich Text Format");
};
const TextFormats g_formats;

// A block of exactly the text's length + 1 bytes holding it with its NUL.
HGLOBAL TextBlock(const KwString& text)
{
    const auto length = static_cast<size_t>(text.GetLength());
    HGLOBAL block = GlobalAlloc(GMEM_DDESHARE | GMEM_MOVEABLE, length + 1);
    if (!block)
        return nullptr;
    auto* p = static_cast<char*>(GlobalLock(block));
    std::memcpy(p, static_cast<const char*>(text), length);
    p[length] = 0;
    GlobalUnlock(block);
    return block;
}

// The NUL-terminated text of a block, never read past its size.
KwString BlockText(HGLOBAL block)
{
    const auto* p = static_cast<const char*>(GlobalLock(block));
    if (!p)
        return KwString();
    const size_t size = GlobalSize(block);
    KwString text(p, static_cast<int>(strnlen(p, size)));
    GlobalUnlock(block);
    return text;
}

bool ReadOnly(FormattedText* text)
{
    return text->GetReadOnly();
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
    return FormattedText::Font(a.size, a.fontName, a.color, static_cast<unsigned char>(a.charSet), a.weight > 550,
                               a.italic, a.underline, a.strikeOut, a.link, a.hostText1, a.hostText2, a.language,
                               false, false, 0);
}

void FormattedTextEdit::InsertChar(char c, unsigned short count, FormattedText::Mergeability merge)
{
    FormattedText* text = GetFormattedText();
    if (ReadOnly(text))
        return;
    if (FormattedText::ReplaceTextExit* hook = text->GetReplaceTextExit(); hook && hook->InsertChar(c))
        return;
    // One character needs no allocation; count 0 is the empty text of a deletion.
    char one[2] = {count ? c : '\0', '\0'};
    std::string copies;
    const char* typed = one;
    if (count > 1) {
        copies.assign(count, c);
        typed = copies.c_str();
    }
    Marker m = text->GetMarker(0);
    const int final = FinalParagraph();
    if (c == '\n' && m.start == EndPosition(BeforeFinal()) && m.end == Position(final, 0) && final > 0)
        return;
    m = Replaced(m);
    text->SetMarker(m, 0);
    FormattedText::Font font = CaretFont(text);
    if (merge == kByCharacter)
        merge = CharTables::WordClass(static_cast<unsigned char>(c)) == 1 ? 1 : 2;
    Marker inserted;
    FormattedText old(text->GetApplication());
    text->ReplaceText(typed, font, inserted, old, merge);
    text->KeepFinalParagraph(inserted.end);
    Position caret = inserted.end;
    const int finalNow = FinalParagraph();
    if (caret.paragraph == finalNow && finalNow != 0)
        caret = EndPosition(finalNow - 1);
    m = Marker(caret, caret, false);
    m_picture->SetXPosOfMarker(m);
    text->SetMarker(m, 0);
}

void FormattedTextEdit::ReplaceChar(char c, unsigned short count)
{
    FormattedText* text = GetFormattedText();
    if (ReadOnly(text))
        return;
    if (FormattedText::ReplaceTextExit* hook = text->GetReplaceTextExit(); hook && hook->InsertChar(c))
        return;
    Marker m = text->GetMarker(0);
    const FormattedText::Absatz* par = text->GetPar(m.end.paragraph);
    if (!m.IsCursor() || (par && m.end.index < par->GetNumOfChars() - 1)) {
        m.end = Right(m, 1, false);
        text->SetMarker(m, 0);
    }
    InsertChar(c, count, kByCharacter);
}

// Clipboard.

bool FormattedTextEdit::PutSelectionOnClipboard()
{
    FormattedText* text = GetFormattedText();
    // The end mark before the final paragraph belongs to no line the user sees: a selection that
    // reaches into the final paragraph copies up to it.
    const Marker selection = text->GetMarker(0);
    Marker copied = selection;
    const int final = FinalParagraph();
    if (final > 0 && copied.end.paragraph >= final && copied.end > EndPosition(final - 1))
        copied.end = std::max(copied.start, EndPosition(final - 1));
    if (copied.IsCursor() || !OpenClipboard(nullptr))
        return false;
    if (copied != selection) {
        text->InhibitNotifyMarkerChanged();
        text->SetMarker(copied, 0);
    }
    const KwString rtf = text->ExtractRTFText();
    KwString plain = text->ExtractPlainText();
    if (copied != selection) {
        text->SetMarker(selection, 0);
        text->ResetInhibitNotifyMarkerChanged();
    }
    if (FormattedText::ReplaceTextExit* hook = text->GetReplaceTextExit())
        hook->FilterPlainText(plain);
    EmptyClipboard();
    SetClipboardData(PrivateFormat(), TextBlock(rtf));
    SetClipboardData(RtfFormat(), TextBlock(rtf));
    SetClipboardData(CF_TEXT, TextBlock(plain));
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
    if (!text || !PutSelectionOnClipboard())
        return false;
    // A read-only document still fills the clipboard; it refuses the removal.
    InsertChar(0, 0, kByCharacter);
    ++m_keysEntered;
    Marker m = text->GetMarker(0);
    m_picture->SetXPosOfMarker(m);
    text->SetMarker(m, 0);
    return !ReadOnly(text);
}

bool FormattedTextEdit::Paste()
{
    FormattedText* text = GetFormattedText();
    if (!text || ReadOnly(text) || !OpenClipboard(nullptr))
        return false;
    const bool pasted = PasteFromClipboard();
    CloseClipboard();
    return pasted;
}

bool FormattedTextEdit::PasteFromClipboard()
{
    TextFormat kind = PlainText;
    HANDLE block = nullptr;
    if (m_rich && (block = GetClipboardData(PrivateFormat())))
        kind = PrivateText;
    else if (m_rich && (block = GetClipboardData(RtfFormat())))
        kind = RtfText;
    else
        block = GetClipboardData(CF_TEXT);
    if (!block)
        return false;
    std::unique_ptr<FormattedText> inserted(DocumentOf(kind, BlockText(block)));
    InsertDocument(inserted.get());
    return true;
}

bool FormattedTextEdit::Paste(const char* content)
{
    FormattedText* text = GetFormattedText();
    if (!content || !text || ReadOnly(text))
        return true;
    std::unique_ptr<FormattedText> inserted(DocumentOf(PlainText, content));
    InsertDocument(inserted.get());
    return true;
}

FormattedText* FormattedTextEdit::DocumentOf(TextFormat kind, const char* content)
{
    FormattedText* text = GetFormattedText();
    FormattedText::ReplaceTextExit* hook = text->GetReplaceTextExit();
    FormattedTextApplication* application = text->GetApplication();
    KwString plain = content;
    if (kind != PlainText) {
        const bool standard = kind == RtfText && application;
        const char* face = standard ? application->GetIgnoreFontNameOnPaste() : nullptr;
        const int size = standard ? application->GetIgnoreFontSizeOnPaste() : -1;
        auto* formatted = new FormattedText(application, content, false, nullptr, false, face, size, 1.0);
        if (!hook || hook->PasteFormatted())
            return formatted;
        formatted->MarkAll();
        plain = formatted->ExtractPlainText();
        delete formatted;
    }
    if (hook)
        hook->FilterPlainText(plain);
    return PlainDocument(plain);
}

FormattedText* FormattedTextEdit::PlainDocument(const KwString& content)
{
    FormattedText* text = GetFormattedText();
    const FormattedText::TextAttribute a = text->GetCursor();
    FormattedText::Font font(a.size, a.fontName, a.color, static_cast<unsigned char>(a.charSet), a.weight > 550,
                             a.italic, a.underline, a.strikeOut, nullptr, KwString(), KwString(), 1033, false, false,
                             0);
    return new FormattedText(text->GetApplication(), content, font,
                             text->GetPar(text->GetMarker(0).start.paragraph));
}

void FormattedTextEdit::InsertDocument(FormattedText* inserted)
{
    FormattedText* text = GetFormattedText();
    text->SetMarker(Replaced(text->GetMarker(0)), 0);
    Marker range;
    FormattedText old(text->GetApplication());
    text->ReplaceText(inserted, range, old, 2);
    text->KeepFinalParagraph(range.end);
    // Typing goes on behind the pasted text, never into the final paragraph.
    Position end = range.end;
    const int final = FinalParagraph();
    if (end.paragraph >= final && final > 0)
        end = EndPosition(final - 1);
    Marker caret(end, end, false);
    m_picture->SetXPosOfMarker(caret);
    text->SetMarker(caret, 0);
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
        m.selectUnit = 1;
        text->SetMarkerWithExit(m, 0);
        if (text->GetMarker(0).IsCursor())
            return false;
    }
    // A read-only document keeps its letters as they are.
    if (ReadOnly(text))
        return false;
    FormattedText copy(text->GetApplication());
    text->CopyText(copy);
    copy.MarkAll();
    bool initialUpper = false, initialLower = false, innerUpper = false;
    auto visit = [&copy](auto&& each) {
        for (int p = 0; p < copy.GetNumOfPars(); ++p) {
            auto& chars = copy.GetPar(p)->GetChars();
            for (size_t i = 0; i < chars.size(); ++i) {
                if (!CharTables::IsLetter(chars[i].code))
                    continue;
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
    Marker range;
    FormattedText old(text->GetApplication());
    text->ReplaceText(&copy, range, old, 0);
    // The selection stays: its lines are the ones it had, so none is added for its end.
    text->KeepFinalParagraph(range.start);
    return true;
}

bool FormattedTextEdit::Split()
{
    FormattedText* text = GetFormattedText();
    FormattedText::ReplaceTextExit* hook = text ? text->GetReplaceTextExit() : nullptr;
    if (!hook || !hook->CanSplit())
        return false;
    const Marker m = text->GetMarker(0);
    const Position end = EndPosition(BeforeFinal());
    if (!m.IsCursor() || m.start == Position(0, 0) || m.start == end)
        return true;
    // Notices come back on also when the hook throws.
    struct Inhibit {
        FormattedText* text;
        ~Inhibit() { text->ResetInhibitNotifyMarkerChanged(); }
    } inhibit{text};
    text->InhibitNotifyMarkerChanged();
    ++m_keysEntered;
    Marker handed(m.start, Position(FinalParagraph(), 0), false);
    Marker removed(m.start, end, false);
    if (m.start == EndPosition(m.start.paragraph))
        handed.start = Position(m.start.paragraph + 1, 0);
    else if (m.start.index == 0 && m.start.paragraph != 0)
        removed.start = EndPosition(m.start.paragraph - 1);
    text->SetMarker(handed, 0);
    const KwString rtf = text->ExtractRTFText();
    text->SetMarker(removed, 0);
    InsertChar(0, 0, 9);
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
    if (!hook || !hook->CanSetAttributes())
        return;
    const bool caret = text->GetMarker(0).IsCursor();
    FormattedText copy(text->GetApplication());
    FormattedText::TextAttribute current(false);
    if (caret) {
        current = text->GetCursor();
    } else {
        text->CopyText(copy);
        copy.MarkAll();
        current = copy.GetTextAttributes();
    }
    if (language && current.hasLanguage && current.language == value)
        return;
    FormattedText::TextAttribute made(false);
    set(made, current, value);
    if (caret) {
        text->SetCursor(made);
        return;
    }
    copy.SetTextAttributes(made);
    Marker range;
    FormattedText old(text->GetApplication());
    text->ReplaceText(&copy, range, old, merge);
    text->KeepFinalParagraph(range.start);
}

void FormattedTextEdit::SetToBold()
{
    SetAttribute([](auto& made, const auto& current, int) {
        made.hasWeight = true;
        made.weight = !current.hasWeight || current.weight == 400 ? 700 : 400;
    }, 0, 0, false);
}

void FormattedTextEdit::SetToItalic()
{
    SetAttribute([](auto& made, const auto& current, int) {
        made.hasItalic = true;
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
    SetAttribute([](auto& made, const auto&, int value) {
        made.hasLanguage = true;
        made.language = value;
    }, language, 2, true);
}
