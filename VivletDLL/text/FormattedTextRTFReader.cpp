#include "text/FormattedTextRTFReader.h"

#include "imaging/RGBA.h"
#include "text/FormattedTextApplication.h"
#include "text/FormattedTextDisplayer.h"
#include "win32/CodePoint.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr int kMaxIndent = 32767; // pixels, either way
constexpr size_t kMaxInstruction = 4096;

int PixelsOfTwips(int twips)
{
    const long long pixels = static_cast<long long>(twips) * 96 / 1440;
    return static_cast<int>(std::clamp<long long>(pixels, -kMaxIndent, kMaxIndent));
}

bool IsWhiteSpace(int c)
{
    return c == ' ' || (c >= 9 && c <= 13);
}

// A field instruction in the bytes of a link: its letters ("\\uN", and the UTF-8 some writers put
// there as raw bytes) as Windows-1252 bytes where that set holds them, else as percent-encoded
// UTF-8, which leads to the same address; other bytes as they stand.
std::string LinkTargetBytes(const std::string& instruction)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < instruction.size();) {
        const size_t at = i;
        const char32_t c = NextUtf8(instruction, i);
        if (i - at == 1) {
            out += instruction[at]; // a byte of its own (ASCII, or none of a UTF-8 sequence)
        } else if (const int byte = CharSetFromCodePoint(0, c); byte > 0) {
            out += static_cast<char>(byte);
        } else {
            for (size_t k = at; k < i; ++k) {
                const auto b = static_cast<unsigned char>(instruction[k]);
                out += '%';
                out += hex[b >> 4];
                out += hex[b & 15];
            }
        }
    }
    return out;
}

} // namespace

std::string FormattedTextRTFReader::WordOf(const char* text)
{
    std::string word;
    for (const char* p = text + 1; (*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z'); ++p)
        word += *p;
    return word;
}

RTFCharacterState::RTFCharacterState(const RTFCharacterState& o)
    : bold(o.bold), italic(o.italic), strikeOut(o.strikeOut), underline(o.underline),
      link(o.link ? o.link->Copy() : nullptr), language(o.language), fontNumber(o.fontNumber), size(o.size), halfPoint(o.halfPoint),
      colorNumber(o.colorNumber), fontIndex(o.fontIndex), unicodeSkip(o.unicodeSkip)
{
}

RTFCharacterState& RTFCharacterState::operator=(const RTFCharacterState& o)
{
    if (this == &o)
        return *this;
    AssignLinkCopy(link, o.link);
    bold = o.bold;
    italic = o.italic;
    strikeOut = o.strikeOut;
    underline = o.underline;
    language = o.language;
    fontNumber = o.fontNumber;
    size = o.size;
    colorNumber = o.colorNumber;
    fontIndex = o.fontIndex;
    unicodeSkip = o.unicodeSkip;
    halfPoint = o.halfPoint;
    return *this;
}

RTFCharacterState::~RTFCharacterState()
{
    delete link;
}

FormattedTextRTFReader::FormattedTextRTFReader(FormattedText* text, const char* rtf, KwLinkList* links,
    bool takeLinks, const char* fontName, int size, double factor, std::optional<size_t> length)
    : m_text(text), m_links(links), m_takeLinks(takeLinks), m_fontName(fontName), m_size(size), m_factor(factor)
{
    if (m_links)
        m_nextLink = m_links->begin();
    m_state.size = m_size >= 0 ? m_size : 12;
    if (length)
        SetInput(rtf, *length);
    else
        SetInput(rtf);
    while (GetToken() != EndOfInput)
        RouteToken();
    // The last paragraph is an item when it holds text or list text.
    m_captureDepth = 0;
    if (!LastParagraph()->chars.empty() || !m_listText.empty())
        ResolveListItem();
    DropListText();
}

FormattedTextRTFReader::~FormattedTextRTFReader()
{
    for (short index : m_heldFonts)
        if (FormattedText::Font* entry = m_text->FontEntry(index))
            entry->RemoveUsage(1);
}

FormattedText::Absatz* FormattedTextRTFReader::LastParagraph()
{
    return m_text->GetPar(m_text->GetNumOfPars() - 1);
}

short FormattedTextRTFReader::CurrentFont()
{
    if (m_state.fontIndex != -1)
        return m_state.fontIndex;
    FormattedText::Font font = StateFont(CurrentCharSet());
    m_state.fontIndex = m_text->FindOrAddFont(font);
    // A state names its entry until the read ends, in a stacked state too, whether or not a
    // character uses it yet: the entry is held, so that no other font overwrites it as free.
    if (m_heldFonts.insert(m_state.fontIndex).second)
        if (FormattedText::Font* entry = m_text->FontEntry(m_state.fontIndex))
            entry->AddUsage(1);
    return m_state.fontIndex;
}

unsigned char FormattedTextRTFReader::CurrentFontCharSet()
{
    if (m_state.fontIndex != -1)
        if (const FormattedText::Font* entry = m_text->FontEntry(m_state.fontIndex))
            return entry->logFont.lfCharSet;
    return StateFont(CurrentCharSet()).logFont.lfCharSet;
}

FormattedText::Font FormattedTextRTFReader::StateFont(unsigned char charSet)
{
    unsigned long color = 0;
    if (const ColorEntry* c = FindColor(m_state.colorNumber); c && c->red != -1 && c->green != -1 && c->blue != -1)
        color = static_cast<unsigned long>(RGBA(static_cast<uint8_t>(c->red), static_cast<uint8_t>(c->green),
            static_cast<uint8_t>(c->blue), 0));
    const FontEntry* entry = FindFont(m_state.fontNumber);
    // A font the table lacks reads like a nameless entry of it: an empty face could not be written
    // back, as a nameless entry reads as "Arial".
    const char* face = entry ? static_cast<const char*>(entry->name) : "Arial";
    // The entry keeps the set the document gave, installed for it or not: a byte is a letter of
    // that set, and drawing finds a face that holds it.
    FormattedText::Font font(m_state.size, face, color, charSet, m_state.bold, m_state.italic, m_state.underline,
        m_state.strikeOut, m_state.link, KwString(), KwString(), m_state.language, false, false, 0);
    // A face not installed keeps the family and pitch the document gave.
    if (entry && font.logFont.lfPitchAndFamily == 0 && entry->pitchAndFamily != 0) {
        font.logFont.lfPitchAndFamily = entry->pitchAndFamily;
        font.MatchInstalledFont();
    }
    if (m_state.halfPoint) {
        using F = FormattedText::Font;
        const LONG height = F::HeightOfHalfPoints(2 * m_state.size + 1, F::ScreenDpi());
        if (height != font.logFont.lfHeight) {
            font.logFont.lfHeight = height;
            font.MatchInstalledFont();
        }
    }
    return font;
}

unsigned char FormattedTextRTFReader::CurrentCharSet()
{
    const FontEntry* entry = FindFont(m_state.fontNumber);
    return entry && entry->charSetGiven ? entry->charSet : m_ansiCharSet;
}

bool FormattedTextRTFReader::InsertCodePoint(char32_t codePoint)
{
    // The character sets of text fonts, Western first.
    static const unsigned char kCharSets[] = { 0, 238, 204, 161, 162, 186, 177, 178 };
    // The set the current format's entry has or would have; the entry is made only for a letter.
    const unsigned char own = CurrentFontCharSet();
    if (const int byte = CharSetFromCodePoint(own, codePoint); byte > 0) {
        Insert(byte);
        return true;
    }
    // Else the letter goes to an entry of the same format in a set that holds it.
    for (unsigned char charSet : kCharSets) {
        if (const int byte = CharSetFromCodePoint(charSet, codePoint); charSet != own && byte > 0) {
            FormattedText::Font font = StateFont(charSet);
            Store(byte, m_text->FindOrAddFont(font));
            return true;
        }
    }
    return false;
}

bool FormattedTextRTFReader::SkipsReplacement()
{
    if (m_replacementLeft <= 0)
        return false;
    --m_replacementLeft;
    return true;
}

void FormattedTextRTFReader::Insert(int c)
{
    c &= 0xFF;
    if (c == 0)
        return; // a zero character cannot be carried
    if (c == 10 || c == 13) {
        // A line break however it came ("\u13", a SYMBOL field): a new paragraph, never a stored
        // byte; a carriage return and the line feed after it are one break.
        const bool pair = c == 10 && m_afterCarriageReturn;
        if (!pair)
            ParagraphBreak();
        m_afterCarriageReturn = c == 13;
        return;
    }
    Store(c, CurrentFont());
}

void FormattedTextRTFReader::Store(int c, short font)
{
    m_afterCarriageReturn = false;
    // List text waits until its paragraph shows whether it is the item's number.
    (Capturing() ? m_listText : LastParagraph()->chars).emplace_back(static_cast<char>(c), font);
    if (FormattedText::Font* entry = m_text->FontEntry(font))
        entry->AddUsage(1);
}

void FormattedTextRTFReader::OnText(int c)
{
    if (SkipsReplacement())
        return;
    Insert(c);
}

void FormattedTextRTFReader::OnGroupBegin()
{
    m_replacementLeft = 0;
    m_stack.push_back(m_state);
    m_paragraphStack.emplace_back(LastParagraph());
    m_paragraphStack.back().item = m_item;
    m_paragraphStack.back().pendingTabType = m_pendingTabType;
}

void FormattedTextRTFReader::OnGroupEnd()
{
    m_replacementLeft = 0;
    if (m_symbolArmed) {
        Insert(m_pendingSymbol);
        m_pendingSymbol = -1;
        m_symbolArmed = false;
    }
    if (m_stack.empty())
        return;
    m_state = m_stack.back();
    m_stack.pop_back();
    if (m_stack.size() < m_captureDepth)
        m_captureDepth = 0; // the list text's group ended
    const ParagraphState saved = std::move(m_paragraphStack.back());
    m_paragraphStack.pop_back();
    FormattedText::Absatz* p = LastParagraph();
    // The document's own group gives nothing back: no paragraph follows it.
    if (m_stack.empty() || saved.keep || Capturing() || !p->chars.empty() || !m_listText.empty())
        return;
    p->alignment = saved.format.alignment;
    p->numbering = saved.format.numbering;
    p->firstIndent = saved.format.firstIndent;
    p->leftIndent = saved.format.leftIndent;
    p->rightIndent = saved.format.rightIndent;
    p->tabs = saved.format.tabs;
    m_item = saved.item;
    m_pendingTabType = saved.pendingTabType;
}

void FormattedTextRTFReader::ParagraphBreak()
{
    if (Capturing())
        return; // list text is one line
    ResolveListItem();
    Store(10, CurrentFont());
    FormattedText::Absatz* finished = LastParagraph();
    if (const int numbering = finished->numbering) {
        finished->numbering = 0;
        FormattedText::Marker none;
        m_text->SetNumbering(m_text->GetNumOfPars() - 1, numbering, none, false, false);
    }
    m_text->m_paragraphs.Append(new FormattedText::Absatz(LastParagraph()));
    m_cellStart = 0;
}

void FormattedTextRTFReader::OnControl(int major, int minor)
{
    // A "\u" letter's replacement counts each control word or symbol as one character, as it
    // counts "\'hh"; words that end a paragraph or start a destination are never part of one.
    const bool breaks = major == SpecialCharacter
        && (minor == MinorPar || minor == MinorLine || minor == MinorRow || minor == MinorOptionalDestination);
    if (!breaks && major != Destination && SkipsReplacement())
        return;
    RTFReader::OnControl(major, minor);
}

void FormattedTextRTFReader::OnSpecialCharacter(int minor)
{
    switch (minor) {
    case MinorNoBreakSpace: Insert(32); break;
    case MinorNoBreakHyphen: Insert(45); break;
    case MinorLine:
    case MinorPar: ParagraphBreak(); break;
    // A table's cells are parted by a blank and its row ends their paragraph; cells that end
    // their own paragraphs (as converters write them) leave no blank or paragraph of their own.
    case MinorRow:
        if (!LastParagraph()->chars.empty())
            ParagraphBreak();
        break;
    case MinorTab: Insert(9); break;
    case MinorCell:
        ResolveCellItem();
        if (!LastParagraph()->chars.empty())
            Insert(32);
        m_cellStart = LastParagraph()->chars.size();
        break;
    case MinorEndash: Insert(150); break;
    case MinorEmdash: Insert(151); break;
    case MinorBullet: Insert(149); break;
    case MinorLquote: Insert(145); break;
    case MinorRquote: Insert(146); break;
    case MinorLdblquote: Insert(147); break;
    case MinorRdblquote: Insert(148); break;
    case MinorOptionalDestination:
        PeekToken();
        // Field instructions and results, whole fields and numbering are read; a hyperlink's
        // shown text stands in a marked result.
        if (Current().minor == MinorFldinst || Current().minor == MinorPn
            || (Current().tokenClass == Control && Current().major == Destination && Current().minor == MinorFldrslt)
            || std::strcmp(Current().text, "\\field") == 0 || std::strcmp(Current().text, "\\listtable") == 0
            || std::strcmp(Current().text, "\\listoverridetable") == 0)
            return;
        SkipGroup();
        RouteToken();
        break;
    default: break;
    }
}

template <class T>
void FormattedTextRTFReader::Change(T& field, T value)
{
    if (field != value) {
        field = value;
        m_state.fontIndex = -1;
    }
}

void FormattedTextRTFReader::SetFlag(bool& field, bool on)
{
    Change(field, on);
}

void FormattedTextRTFReader::OnStyleProperty(int minor)
{
    if (minor == MinorLang)
        Change(m_state.language, Current().parameter);
}

void FormattedTextRTFReader::OnDocumentProperty(int minor)
{
    if (minor != MinorDeflang)
        return;
    Change(m_state.language, Current().parameter);
    m_text->SetDefaultLanguage(Current().parameter);
}

void FormattedTextRTFReader::OnParagraphProperty(int minor)
{
    // Writers reset the paragraph inside list text ("{\\listtext\\pard\\plain ...}"); it is not
    // the paragraph's.
    if (Capturing())
        return;
    FormattedText::Absatz* p = LastParagraph();
    const int value = Current().parameter;
    switch (minor) {
    case MinorPard:
        p->Init();
        m_item = ListItem();
        break;
    case MinorQl: p->alignment = 0; break;
    case MinorQc: p->alignment = 1; break;
    case MinorQr: p->alignment = 2; break;
    case MinorQj: p->alignment = 3; break;
    case MinorFi: p->firstIndent = PixelsOfTwips(value); break;
    case MinorLi: p->leftIndent = PixelsOfTwips(value); break;
    case MinorRi: p->rightIndent = PixelsOfTwips(value); break;
    case MinorTqr: m_pendingTabType = 1; break;
    case MinorTqc: m_pendingTabType = 2; break;
    case MinorTqdec: m_pendingTabType = 3; break;
    case MinorTx:
        p->tabs.push_back(FormattedText::Absatz::Tab { m_pendingTabType, PixelsOfTwips(value) });
        m_pendingTabType = 0;
        break;
    default: break;
    }
}

void FormattedTextRTFReader::OnCharacterProperty(int minor)
{
    // Only a parameter of 0 switches a property off.
    const int value = Current().parameter;
    const bool on = value != 0;
    switch (minor) {
    case MinorPlain: {
        m_state.bold = m_state.italic = m_state.strikeOut = m_state.underline = false;
        m_state.language = m_text->GetDefaultLanguage();
        m_state.fontNumber = m_defaultFont;
        m_state.size = m_size >= 0 ? m_size : 12;
        m_state.colorNumber = 0;
        m_state.halfPoint = false;
        m_state.fontIndex = -1;
        break;
    }
    case MinorBold: SetFlag(m_state.bold, on); break;
    case MinorItalic: SetFlag(m_state.italic, on); break;
    case MinorStrike: SetFlag(m_state.strikeOut, on); break;
    case MinorUnderline: SetFlag(m_state.underline, on); break;
    case MinorUlnone: SetFlag(m_state.underline, false); break;
    case MinorFont: Change(m_state.fontNumber, value); break;
    case MinorCf: Change(m_state.colorNumber, value); break;
    case MinorFontSize: {
        if (value == NoParameter)
            break;
        double size = m_size >= 0 ? m_size : value / 2;
        // A half point stays where nothing scales the size ("\\fs21" is 10.5 points).
        bool halfPoint = m_size < 0 && value % 2 != 0 && size >= 1 && size < 288;
        if (m_factor != 1.0) {
            size = static_cast<double>(static_cast<long long>(std::clamp(size * m_factor, -1e9, 1e9)));
            if (size == 0)
                size = 1;
            halfPoint = false;
        }
        Change(m_state.size, static_cast<int>(std::clamp(size, 1.0, 288.0)));
        Change(m_state.halfPoint, halfPoint);
        break;
    }
    default: break;
    }
}

void FormattedTextRTFReader::OnNumberingProperty(int minor)
{
    if (minor == MinorPn && !m_paragraphStack.empty())
        m_paragraphStack.back().keep = true;
    switch (minor) {
    case MinorPntext: CaptureListText(); return;
    case MinorPntxtb: m_item.pnBefore = ReadGroupText(); return;
    case MinorPntxta: m_item.pnAfter = ReadGroupText(); return;
    default: break;
    }
    if (Capturing())
        return;
    if (minor == MinorPnlvlblt) {
        LastParagraph()->numbering = 1;
        m_item.pnNumbered = false;
    } else {
        OnListWord(WordOf(Current().text), Current().parameter);
    }
}

void FormattedTextRTFReader::SetLink(KwLink* link)
{
    delete m_state.link;
    m_state.link = link;
    m_state.fontIndex = -1;
}

void FormattedTextRTFReader::OnFldinst()
{
    static const char hyperlink[] = "HYPERLINK ";
    static const char symbol[] = "SYMBOL ";
    std::string instruction;
    int level = 1;
    int acceptedLevel = 0;
    bool collecting = true;
    auto matches = [&instruction](const char* word) {
        const size_t n = std::min(instruction.size(), std::strlen(word));
        return instruction.compare(0, n, word, n) == 0;
    };
    // A link's target and options keep the line breaks the export wrote as escapes.
    SetEscapedBreaks(true);
    // "\uN" is its letter, in UTF-8 until the instruction is complete; its replacement is passed over.
    int unicodeSkip = m_state.unicodeSkip, replacementLeft = 0;
    auto append = [&](const std::string& text) {
        if ((matches(hyperlink) || matches(symbol)) && instruction.size() + text.size() <= kMaxInstruction) {
            instruction += text;
            acceptedLevel = level;
        }
    };
    while (GetToken() != EndOfInput) {
        if (IsGroupBegin()) {
            ++level;
            replacementLeft = 0;
        } else if (IsGroupEnd()) {
            replacementLeft = 0;
            if (--level < acceptedLevel)
                collecting = false;
            if (level < 1)
                break;
        } else if (Current().tokenClass == Text && collecting) {
            if (replacementLeft > 0) {
                --replacementLeft;
                continue;
            }
            const int c = Current().major;
            if (instruction.empty() && IsWhiteSpace(c))
                continue;
            append(std::string(1, static_cast<char>(c)));
        } else if (Current().text[0] == '\\' && Current().parameter != NoParameter && collecting) {
            const std::string word = WordOf(Current().text);
            if (word == "uc") {
                unicodeSkip = std::max(Current().parameter, 0);
            } else if (word == "u") {
                const int value = Current().parameter;
                std::string letter;
                AppendUtf8(letter, static_cast<char32_t>(value < 0 ? value + 65536 : value));
                append(letter);
                replacementLeft = unicodeSkip;
            } else if (replacementLeft > 0) {
                --replacementLeft;
            }
        } else if (replacementLeft > 0) {
            --replacementLeft;
        }
    }
    SetEscapedBreaks(false);
    RouteToken();
    instruction = LinkTargetBytes(instruction);
    while (!instruction.empty() && instruction.back() == ' ')
        instruction.pop_back();

    if (instruction.compare(0, 10, hyperlink) == 0 && instruction.size() >= 10) {
        FormattedTextApplication* application = m_text->GetApplication();
        std::unique_ptr<FormattedTextApplication> temporary;
        if (!application) {
            temporary = std::make_unique<FormattedTextApplication>();
            application = temporary.get();
        }
        std::unique_ptr<KwLink> link(application->ImportLinkRTF(KwString(instruction.c_str() + 10)));
        if (m_links) {
            if (m_takeLinks) {
                if (m_nextLink != m_links->end()) {
                    KwLink* replacement = *m_nextLink++;
                    if (replacement)
                        link.reset(replacement->Copy());
                }
            } else if (link) {
                std::unique_ptr<KwLink> copy(link->Copy());
                m_links->push_back(copy.get());
                copy.release();
            }
        }
        SetLink(link.release());
    } else if (instruction.compare(0, 7, symbol) == 0 && instruction.size() >= 7) {
        const char* p = instruction.c_str() + 7;
        while (*p == ' ')
            ++p;
        int code = 0;
        for (; *p >= '0' && *p <= '9'; ++p)
            code = std::min(code * 10 + (*p - '0'), 100000);
        m_pendingSymbol = code;
    }
}

void FormattedTextRTFReader::OnFldrslt()
{
    if (m_pendingSymbol != -1)
        m_symbolArmed = true;
}

void FormattedTextRTFReader::OnFontName(KwString& name)
{
    if (m_fontName)
        name = m_fontName;
}

void FormattedTextRTFReader::OnDefaultFont(int)
{
    if (Current().parameter == NoParameter)
        return;
    m_defaultFont = Current().parameter;
    Change(m_state.fontNumber, m_defaultFont);
}

void FormattedTextRTFReader::OnUnrecognized(int, int)
{
    if (Current().text[0] != '\\')
        return;
    const std::string word = WordOf(Current().text);
    const int value = Current().parameter;
    // A word of a "\u" letter's replacement is passed over like its other characters.
    if (word != "u" && SkipsReplacement())
        return;
    if (word == "listtext") {
        CaptureListText();
        return;
    }
    if (word == "listtable") {
        ReadListTable();
        return;
    }
    if (word == "listoverridetable") {
        ReadListOverrideTable();
        return;
    }
    if (word == "ls" || word == "ilvl") {
        OnListWord(word, value);
        return;
    }
    if (value == NoParameter)
        return;
    if (word == "ansicpg") {
        static const struct {
            int codePage;
            unsigned char charSet;
        } pages[] = { { 1250, 238 }, { 1251, 204 }, { 1253, 161 }, { 1254, 162 }, { 1255, 177 }, { 1256, 178 },
            { 1257, 186 } };
        m_ansiCharSet = 0;
        for (const auto& page : pages)
            if (page.codePage == value)
                m_ansiCharSet = page.charSet;
        m_state.fontIndex = -1;
    } else if (word == "uc") {
        m_state.unicodeSkip = std::max(value, 0);
    } else if (word == "u") {
        m_replacementLeft = 0;
        const char32_t codePoint = static_cast<char32_t>(value < 0 ? value + 65536 : value);
        if (InsertCodePoint(codePoint))
            m_replacementLeft = m_state.unicodeSkip;
        else if (m_state.unicodeSkip == 0)
            Insert('?'); // no replacement follows
    }
}

void FormattedText::InitWithRTF(const char* rtf, bool finish, KwLinkList* links, bool takeLinks,
    const char* fontName, int size, double factor)
{
    ReadRTF(rtf, std::nullopt, finish, links, takeLinks, fontName, size, factor);
}

void FormattedText::InitWithRTF(const KwString& rtf, bool finish, KwLinkList* links, bool takeLinks,
    const char* fontName, int size, double factor)
{
    ReadRTF(rtf, static_cast<size_t>(rtf.GetLength()), finish, links, takeLinks, fontName, size, factor);
}

void FormattedText::ReadRTF(const char* rtf, std::optional<size_t> length, bool finish, KwLinkList* links,
    bool takeLinks, const char* fontName, int size, double factor)
{
    m_isRTF = true;
    // The text's displayers see one edit: the paragraph read into changed, the others came.
    UpdateLock update(this);
    const int first = GetNumOfPars() - 1;
    const int held = GetPar(first)->GetNumOfChars();
    {
        FormattedTextRTFReader reader(this, rtf, links, takeLinks, fontName, size, factor, length);
    }
    Marker& m = m_markers[0];
    if (finish) {
        // The last paragraph read has its numbering but not yet its prefix; a finished document
        // shows it like every other bulleted paragraph.
        const int last = GetNumOfPars() - 1;
        EnsureLastCR();
        if (last == GetNumOfPars() - 1) {
            // The final paragraph stays empty: it carries no numbering and no prefix.
            GetPar(last)->numbering = 0;
        } else if (const int numbering = GetPar(last)->numbering) {
            GetPar(last)->numbering = 0;
            Marker none;
            SetNumbering(last, numbering, none, false, false);
        }
        if (GetPar(0)->GetNumOfChars() > 0) {
            for (;;) {
                Absatz* p = GetPar(m.start.paragraph);
                const Zeichen* z = p ? p->GetChar(m.start.index) : nullptr;
                if (!z || !z->HasNoVisibleSelection())
                    break;
                if (m.start.index + 1 < p->GetNumOfChars()) {
                    ++m.start.index;
                } else if (m.start.paragraph + 1 < GetNumOfPars()
                    && GetPar(m.start.paragraph + 1)->GetNumOfChars() > 0) {
                    m.start = Position(m.start.paragraph + 1, 0);
                } else {
                    break;
                }
            }
        }
    }
    using Kind = FormattedTextDisplayer::ParagraphModifiedKind;
    const int now = GetPar(first)->GetNumOfChars();
    if (held > 0)
        Tell([&](FormattedTextDisplayer* d) { d->ParagraphModified(Kind::CharsRemoved, first, 0, held); });
    if (now > 0)
        Tell([&](FormattedTextDisplayer* d) { d->ParagraphModified(Kind::CharsInserted, first, 0, now); });
    Tell([&](FormattedTextDisplayer* d) { d->ParagraphModified(Kind::FormatChanged, first, -1, -1); });
    TellInserted(first + 1, GetNumOfPars() - first - 1);
    m.end = m.start;
    SetCursorFromPosition(m.start.paragraph, m.start.index);
}
