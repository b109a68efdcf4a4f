#include "text/FormattedTextRTFReader.h"

#include "TraceLogStd.h"
#include "imaging/RGBA.h"
#include "text/FormattedTextApplication.h"
#include "text/FormattedTextDisplayer.h"
#include "text/RTFKeywords.h"
#include "win32/CodePoint.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr int kMaxIndent = 32767; // pixels, either way
// As many as the common word processor keeps; more only cost memory in every paragraph.
constexpr size_t kMaxTabs = 64;

int PixelsOfTwips(int twips)
{
    const long long pixels = static_cast<long long>(twips) * 96 / 1440;
    return static_cast<int>(std::clamp<long long>(pixels, -kMaxIndent, kMaxIndent));
}

// The UTF-16 unit of "\\uN": N below 0 counts from 65536.
char32_t UnitOf(int value)
{
    return static_cast<char32_t>(value < 0 ? value + 65536 : value) & 0xFFFF;
}

bool IsHighSurrogate(char32_t c)
{
    return c >= 0xD800 && c < 0xDC00;
}

bool IsLowSurrogate(char32_t c)
{
    return c >= 0xDC00 && c < 0xE000;
}

char32_t Paired(char32_t high, char32_t low)
{
    return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}

// Spaces of other widths read as a blank; marks of no width (joiners, direction marks, the
// byte-order mark) as nothing.
bool IsBlank(char32_t c)
{
    return (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool IsZeroWidth(char32_t c)
{
    return (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x2064)
        || (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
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

// A link's arguments with the place its "\\l" switch names ("HYPERLINK \\l \"part\"", as the
// common word processor writes a link into the document) joined to its target: "page#part", or
// "#part" without one.
std::string WithAnchor(const std::string& arguments)
{
    const size_t at = arguments.find("\\l \"");
    if (at == std::string::npos || (at > 0 && arguments[at - 1] == '\\'))
        return arguments;
    const size_t end = arguments.find('"', at + 4);
    if (end == std::string::npos)
        return arguments;
    const std::string anchor = arguments.substr(at + 4, end - at - 4);
    std::string rest = arguments.substr(0, at) + arguments.substr(end + 1);
    const size_t open = rest.find('"');
    if (open == std::string::npos || rest.find_first_not_of(' ') != open)
        return "\"#" + anchor + "\"" + rest;
    const size_t close = rest.find('"', open + 1);
    if (close == std::string::npos)
        return arguments;
    return rest.insert(close, "#" + anchor);
}

} // namespace

std::string_view FormattedTextRTFReader::WordOf(const char* text)
{
    const char* p = text + 1;
    while ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z'))
        ++p;
    return std::string_view(text + 1, static_cast<size_t>(p - text - 1));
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
    for (size_t index = 0; index < m_usage.size(); ++index) {
        FormattedText::Font* entry = m_text->FontEntry(static_cast<int>(index));
        for (long long n = m_usage[index]; entry && n != 0;) {
            const short step = static_cast<short>(std::clamp<long long>(n, -32767, 32767));
            if (step > 0)
                entry->AddUsage(step);
            else
                entry->RemoveUsage(static_cast<short>(-step));
            n -= step;
        }
    }
    for (short index : m_heldFonts)
        if (FormattedText::Font* entry = m_text->FontEntry(index))
            entry->RemoveUsage(1);
}



size_t FormattedTextRTFReader::FormatKeyHash::operator()(const FormatKey& k) const
{
    size_t h = std::hash<const void*>()(k.link);
    for (long long v : { static_cast<long long>(k.fontNumber), static_cast<long long>(k.size),
             static_cast<long long>(k.colorNumber), static_cast<long long>(k.language),
             static_cast<long long>(k.charSet | k.bold << 8 | k.italic << 9 | k.strikeOut << 10 | k.underline << 11
                 | k.halfPoint << 12) })
        h = h * 1000003 ^ std::hash<long long>()(v);
    return h;
}

FormattedTextRTFReader::Format& FormattedTextRTFReader::FormatOf(unsigned char charSet)
{
    const RTFCharacterState& s = m_state;
    const FormatKey key { s.fontNumber, s.size, s.colorNumber, s.language, s.link.get(), charSet, s.bold, s.italic,
        s.strikeOut, s.underline, s.halfPoint };
    auto [it, made] = m_formats.try_emplace(key);
    if (made)
        it->second.link = s.link;
    return it->second;
}

const FormattedText::Font& FormattedTextRTFReader::BuiltFont(unsigned char charSet)
{
    Format& format = FormatOf(charSet);
    if (!format.font) {
        format.font.emplace(StateFont(charSet));
        ++m_fontsBuilt;
    }
    return *format.font;
}

short FormattedTextRTFReader::FontIndexOf(unsigned char charSet)
{
    BuiltFont(charSet);
    Format& format = FormatOf(charSet);
    if (format.index == -1) {
        format.index = m_text->FindOrAddFont(*format.font);
        // An entry a format names is held until the read ends, in a stacked state too, whether
        // or not a character uses it yet: no other font overwrites it as free.
        if (m_heldFonts.insert(format.index).second)
            if (FormattedText::Font* entry = m_text->FontEntry(format.index))
                entry->AddUsage(1);
    }
    return format.index;
}

short FormattedTextRTFReader::CurrentFont()
{
    if (m_state.fontIndex == -1)
        m_state.fontIndex = FontIndexOf(CurrentCharSet());
    return m_state.fontIndex;
}

short FormattedTextRTFReader::UnlinkedFont()
{
    if (!m_state.link)
        return CurrentFont();
    std::shared_ptr<KwLink> link = std::move(m_state.link);
    const short font = FontIndexOf(CurrentCharSet());
    m_state.link = std::move(link);
    return font;
}

unsigned char FormattedTextRTFReader::CurrentFontCharSet()
{
    if (m_state.fontIndex != -1)
        if (const FormattedText::Font* entry = m_text->FontEntry(m_state.fontIndex))
            return entry->logFont.lfCharSet;
    return BuiltFont(CurrentCharSet()).logFont.lfCharSet;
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
        m_state.strikeOut, m_state.link.get(), KwString(), KwString(), m_state.language, false, false, 0);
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
            Store(byte, FontIndexOf(charSet));
            return true;
        }
    }
    return false;
}

void FormattedTextRTFReader::EndSurrogate()
{
    // A first half that no second half follows is a letter of its own, shown as its replacement.
    if (m_highSurrogate == 0)
        return;
    m_highSurrogate = 0;
    Insert('?');
}

void FormattedTextRTFReader::Insert(int c)
{
    EndSurrogate();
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

void FormattedTextRTFReader::TakeBreakBeforeText()
{
    if (!m_breakBeforeText || Capturing())
        return;
    // Paragraph words after the break are the next paragraph's; the one before keeps its own.
    const ParagraphState after = CurrentParagraphState();
    const bool changed = !SameParagraphState(after, m_beforeBreak);
    if (changed)
        RestoreParagraphState(m_beforeBreak);
    ParagraphBreak();
    if (changed)
        RestoreParagraphState(after);
}

void FormattedTextRTFReader::Store(int c, short font)
{
    TakeBreakBeforeText();
    m_afterCarriageReturn = false;
    // List text waits until its paragraph shows whether it is the item's number.
    (Capturing() ? m_listText : LastParagraph()->chars).emplace_back(static_cast<char>(c), font);
    CountUsage(font, 1);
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
    m_groups.emplace_back();
}

void FormattedTextRTFReader::SaveCharacterState()
{
    if (m_groups.empty() || m_groups.back().character)
        return;
    m_groups.back().character = true;
    m_savedCharacters.push_back(m_state);
    ++m_copiedState;
}

size_t FormattedTextRTFReader::HashOf(const ListItem& item)
{
    size_t h = std::hash<std::string>()(item.pnBefore) * 31 + std::hash<std::string>()(item.pnAfter);
    for (int v : { item.override, item.level, static_cast<int>(item.pnNumbered), item.pnFormat, item.pnStart,
             item.pnLevel })
        h = h * 1000003 ^ std::hash<int>()(v);
    return h;
}

std::shared_ptr<const FormattedTextRTFReader::ListItem> FormattedTextRTFReader::SharedItem()
{
    const size_t hash = HashOf(m_item);
    for (auto [at, end] = m_heldItems.equal_range(hash); at != end; ++at)
        if (auto held = at->second.lock(); held && *held == m_item)
            return held;
    if (m_heldItems.size() >= m_heldItemsPruneAt) {
        std::erase_if(m_heldItems, [](const auto& entry) { return entry.second.expired(); });
        m_heldItemsPruneAt = std::max<size_t>(64, 2 * m_heldItems.size());
    }
    m_copiedState += 1 + m_item.pnBefore.size() + m_item.pnAfter.size();
    auto item = std::make_shared<const ListItem>(m_item);
    m_heldItems.emplace(hash, item);
    return item;
}

FormattedTextRTFReader::ParagraphState FormattedTextRTFReader::CurrentParagraphState()
{
    const FormattedText::Absatz* p = LastParagraph();
    ParagraphState state;
    state.alignment = p->alignment;
    state.numbering = p->numbering;
    state.firstIndent = p->firstIndent;
    state.leftIndent = p->leftIndent;
    state.rightIndent = p->rightIndent;
    state.pendingTabType = m_pendingTabType;
    if (*m_lastTabs != p->tabs) {
        m_copiedState += p->tabs.size();
        m_lastTabs = std::make_shared<const Tabs>(p->tabs);
    }
    if (*m_lastItem != m_item)
        m_lastItem = SharedItem();
    state.tabs = m_lastTabs;
    state.item = m_lastItem;
    return state;
}

void FormattedTextRTFReader::SaveParagraphState()
{
    if (m_groups.empty() || m_groups.back().paragraph)
        return;
    m_groups.back().paragraph = true;
    m_savedParagraphs.push_back(CurrentParagraphState());
    ++m_copiedState;
}

bool FormattedTextRTFReader::SameParagraphState(const ParagraphState& a, const ParagraphState& b)
{
    return a.alignment == b.alignment && a.numbering == b.numbering && a.firstIndent == b.firstIndent
        && a.leftIndent == b.leftIndent && a.rightIndent == b.rightIndent && a.pendingTabType == b.pendingTabType
        && *a.tabs == *b.tabs && *a.item == *b.item;
}

void FormattedTextRTFReader::RestoreParagraphState(const ParagraphState& state)
{
    FormattedText::Absatz* p = LastParagraph();
    p->alignment = state.alignment;
    p->numbering = state.numbering;
    p->firstIndent = state.firstIndent;
    p->leftIndent = state.leftIndent;
    p->rightIndent = state.rightIndent;
    if (p->tabs != *state.tabs)
        p->tabs = *state.tabs;
    m_item = *state.item;
    m_pendingTabType = state.pendingTabType;
}

void FormattedTextRTFReader::OnGroupEnd()
{
    m_replacementLeft = 0;
    if (m_symbolArmed) {
        Insert(m_pendingSymbol);
        m_pendingSymbol = -1;
        m_symbolArmed = false;
    }
    if (m_groups.empty())
        return;
    const Group group = m_groups.back();
    m_groups.pop_back();
    if (group.character) {
        m_state = std::move(m_savedCharacters.back());
        m_savedCharacters.pop_back();
    }
    if (m_groups.size() < m_captureDepth)
        m_captureDepth = 0; // the list text's group ended
    if (!group.paragraph)
        return;
    // The state this group saved is the one the group around it began with, when that one has
    // changed nothing yet: it becomes that group's, whether or not it is given back here.
    const bool handedOn = !m_groups.empty() && !m_groups.back().paragraph;
    if (handedOn)
        m_groups.back().paragraph = true;
    FormattedText::Absatz* p = LastParagraph();
    // The document's own group gives nothing back: no paragraph follows it.
    if (!m_groups.empty() && !group.keep && !Capturing() && p->chars.empty() && m_listText.empty()) {
        RestoreParagraphState(m_savedParagraphs.back());
        if (m_continuedItem) {
            // An item's later line keeps going on without a marker; the item's format is the one given back.
            m_continuedItem = ItemFormat { p->numbering, p->firstIndent };
            p->numbering = 0;
            p->firstIndent = 0;
        }
    }
    if (!handedOn)
        m_savedParagraphs.pop_back();
}

bool FormattedTextRTFReader::ParagraphBreak()
{
    if (Capturing())
        return false; // list text is one line
    EndSurrogate();
    m_breakBeforeText = false;
    // A paragraph that ends inside a table cell ends the cells before it as a paragraph of their
    // own, so that its text is an item as any paragraph's is.
    if (m_cellStart > 0)
        EndEarlierCells();
    // An empty paragraph is no list item (a writer's paragraph before a table, after a break):
    // it gets no marker and no number, and passes its list format on.
    const bool empty = LastParagraph()->chars.empty() && m_listText.empty();
    bool item = false;
    if (m_continuedItem || empty)
        DropListText(); // the lines after an item's first have no marker and no count
    else
        item = ResolveListItem();
    Store(10, CurrentFont());
    FormattedText::Absatz* finished = LastParagraph();
    const int numbering = finished->numbering;
    if (numbering) {
        finished->numbering = 0;
        FormattedText::Marker none;
        if (!empty)
            m_text->SetNumbering(m_text->GetNumOfPars() - 1, numbering, none, false, false);
    }
    m_text->m_paragraphs.Append(new FormattedText::Absatz(LastParagraph()));
    LastParagraph()->numbering = numbering;
    if (m_continuedItem) {
        // The paragraph after the item's last line has the item's format again.
        ChangeParagraph(LastParagraph()->numbering, m_continuedItem->numbering);
        ChangeParagraph(LastParagraph()->firstIndent, m_continuedItem->firstIndent);
        m_continuedItem.reset();
    }
    m_cellStart = 0;
    m_cellFormat.reset();
    m_paragraphsDepth = std::max(m_paragraphsDepth, ParagraphDepth());
    return item;
}

void FormattedTextRTFReader::LineBreak()
{
    if (Capturing())
        return;
    std::optional<ItemFormat> item = m_continuedItem;
    const bool ended = ParagraphBreak();
    if (!item) {
        if (!ended)
            return;
        item = ItemFormat { LastParagraph()->numbering, LastParagraph()->firstIndent };
    }
    // The next line goes on as the same item, at the indent of its text.
    ChangeParagraph(LastParagraph()->numbering, 0);
    ChangeParagraph(LastParagraph()->firstIndent, 0);
    m_continuedItem = item;
}

void FormattedTextRTFReader::EndEarlierCells()
{
    FormattedText::Absatz* p = LastParagraph();
    const auto at = static_cast<std::ptrdiff_t>(std::min(m_cellStart, p->chars.size()));
    auto* cell = new FormattedText::Absatz(p);
    cell->chars.assign(p->chars.begin() + at, p->chars.end());
    p->chars.erase(p->chars.begin() + at, p->chars.end());
    // The blank that parted the cells ends their paragraph; their markers are characters.
    if (!p->chars.empty() && p->chars.back().code == ' ') {
        p->chars.back().code = 10;
    } else {
        const short font = CurrentFont();
        p->chars.emplace_back(static_cast<char>(10), font);
        CountUsage(font, 1);
    }
    p->numbering = 0;
    TakeCellFormat(p);
    m_text->m_paragraphs.Append(cell);
    m_cellStart = 0;
}

void FormattedTextRTFReader::TakeCellFormat(FormattedText::Absatz* p)
{
    if (!m_cellFormat)
        return;
    p->alignment = m_cellFormat->alignment;
    p->firstIndent = m_cellFormat->firstIndent;
    p->leftIndent = m_cellFormat->leftIndent;
    p->rightIndent = m_cellFormat->rightIndent;
    p->tabs = m_cellFormat->tabs;
}

int FormattedTextRTFReader::ParagraphDepth() const
{
    return m_tableDepth > 0 ? m_tableDepth : std::max(m_nestedDepth, 1);
}

int FormattedTextRTFReader::NestedDepth() const
{
    return std::max(ParagraphDepth(), 2);
}

void FormattedTextRTFReader::EndCell(bool nested)
{
    m_breakBeforeText = false;
    const int depth = nested ? NestedDepth() : 1;
    if (m_paragraphsDepth >= depth) {
        // A cell of several paragraphs ends its last one as well; an empty one ends only the
        // cells before it.
        if (m_cellStart < LastParagraph()->chars.size() || !m_listText.empty())
            ParagraphBreak();
        else if (m_cellStart > 0)
            EndEarlierCells();
        ChangeParagraph(LastParagraph()->numbering, 0);
        ChangeParagraph(m_item.override, -1);
        ChangeParagraph(m_item.pnNumbered, false);
    } else {
        const bool held = m_cellStart < LastParagraph()->chars.size() || !m_listText.empty();
        ResolveCellItem();
        // One blank parts cells, also where an empty cell or a nested table's cells ended already.
        const auto& chars = LastParagraph()->chars;
        if (!chars.empty() && !(m_cellStart == chars.size() && chars.back().code == ' '))
            Insert(32);
        // The cells of a paragraph keep the format the last of them that held anything ended
        // with: empty cells after it, words before the row's end, and a later cell that ends
        // paragraphs of its own do not change it.
        if (held)
            m_cellFormat.emplace(LastParagraph());
    }
    m_cellStart = LastParagraph()->chars.size();
    // The next cell of its table begins, and no deeper one yet.
    m_paragraphsDepth = std::min(m_paragraphsDepth, depth - 1);
    m_nestedDepth = nested ? depth : 0;
}

void FormattedTextRTFReader::EndRow(bool nested)
{
    const int depth = nested ? NestedDepth() : 1;
    m_cellStart = 0; // the row's paragraph ends whole
    if (!LastParagraph()->chars.empty()) {
        // The paragraph after the row has the properties at its end, the row its cells'.
        const ParagraphState after = CurrentParagraphState();
        TakeCellFormat(LastParagraph());
        ParagraphBreak();
        RestoreParagraphState(after);
    }
    m_cellFormat.reset();
    // A nested table's row is a paragraph of the cell it stands in: what follows it there is
    // another, and the next row's first cell begins afresh.
    m_paragraphsDepth = depth - 1;
    m_nestedDepth = depth - 1;
}

void FormattedTextRTFReader::OnControl(int major, int minor)
{
    // A "\u" letter's replacement counts each control word or symbol as one character, as it
    // counts "\'hh"; words that end a paragraph or start a destination are never part of one.
    const bool breaks = major == SpecialCharacter
        && (minor == MinorPar || minor == MinorLine || minor == MinorRow || minor == MinorPage || minor == MinorSect
            || minor == MinorColumn || minor == MinorOptionalDestination);
    if (!breaks && major != Destination && SkipsReplacement())
        return;
    static const int trowd = FindRTFKeyword("trowd")->minor;
    if (major == TableProperty && minor == trowd)
        m_paragraphsDepth = 0; // a row begins: paragraphs before it are no cell's
    static const int chftn = FindRTFKeyword("chftn")->minor, ftnstart = FindRTFKeyword("ftnstart")->minor;
    if (major == SpecialCharacter && minor == chftn) {
        InsertNoteMark();
        return;
    }
    if (major == DocumentProperty && minor == ftnstart && Current().parameter != NoParameter)
        OnNoteWord("ftnstart", Current().parameter);
    RTFReader::OnControl(major, minor);
}

void FormattedTextRTFReader::OnSpecialCharacter(int minor)
{
    switch (minor) {
    case MinorNoBreakSpace: Insert(32); break;
    case MinorNoBreakHyphen: Insert(45); break;
    case MinorEmspace:
    case MinorEnspace: Insert(32); break;
    case MinorLine: LineBreak(); break;
    case MinorPar: ParagraphBreak(); break;
    // A break of a page, section or column ends a paragraph that holds anything, once text
    // follows it in the paragraph: a paragraph mark right after it ends the paragraph once.
    case MinorPage:
    case MinorSect:
    case MinorColumn:
        if (!m_breakBeforeText && !LastParagraph()->chars.empty()) {
            m_breakBeforeText = true;
            m_beforeBreak = CurrentParagraphState();
        }
        break;
    // A table's cells are parted by a blank and its row ends their paragraph; cells that end
    // their own paragraphs (as converters write them) leave no blank or paragraph of their own.
    case MinorRow: EndRow(std::strcmp(Current().text, "\\nestrow") == 0); break;
    case MinorTab: Insert(9); break;
    case MinorCell: EndCell(std::strcmp(Current().text, "\\nestcell") == 0); break;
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
        // shown text stands in a marked result. A note says what kind of number its mark shows.
        if (Current().minor == MinorFldinst || Current().minor == MinorPn
            || (Current().tokenClass == Control && Current().major == Destination && Current().minor == MinorFldrslt)
            || std::strcmp(Current().text, "\\field") == 0 || std::strcmp(Current().text, "\\listtable") == 0
            || std::strcmp(Current().text, "\\listoverridetable") == 0 || std::strcmp(Current().text, "\\footnote") == 0)
            return;
    {
        // A nested table's row ends inside the group of its properties: so does its paragraph.
        const bool nestedRow = std::strcmp(Current().text, "\\nesttableprops") == 0;
        SkipGroup();
        RouteToken();
        if (nestedRow)
            EndRow(true);
        break;
    }
    default: break;
    }
}

template <class T>
void FormattedTextRTFReader::Change(T& field, T value)
{
    if (field != value) {
        SaveCharacterState();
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
        m_tableDepth = 0;
        if (p->alignment || p->numbering || p->firstIndent || p->leftIndent || p->rightIndent || !p->tabs.empty()
            || m_item != ListItem()) {
            SaveParagraphState();
            p->Init();
            m_item = ListItem();
        }
        break;
    case MinorQl: ChangeParagraph(p->alignment, 0); break;
    case MinorQc: ChangeParagraph(p->alignment, 1); break;
    case MinorQr: ChangeParagraph(p->alignment, 2); break;
    case MinorQj: ChangeParagraph(p->alignment, 3); break;
    case MinorFi: ChangeParagraph(p->firstIndent, PixelsOfTwips(value)); break;
    case MinorLi: ChangeParagraph(p->leftIndent, PixelsOfTwips(value)); break;
    case MinorRi: ChangeParagraph(p->rightIndent, PixelsOfTwips(value)); break;
    case MinorTqr: ChangeParagraph(m_pendingTabType, 1); break;
    case MinorTqc: ChangeParagraph(m_pendingTabType, 2); break;
    case MinorTqdec: ChangeParagraph(m_pendingTabType, 3); break;
    case MinorTx:
        if (p->tabs.size() < kMaxTabs) {
            SaveParagraphState();
            p->tabs.push_back(FormattedText::Absatz::Tab { m_pendingTabType, PixelsOfTwips(value) });
        } else if (!m_tabsDroppedLogged) {
            m_tabsDroppedLogged = true;
            TraceLog(0).Format(0, "RTF import: a paragraph keeps %d tab stops; the others are dropped", static_cast<int>(kMaxTabs));
        }
        ChangeParagraph(m_pendingTabType, 0);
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
        SaveCharacterState();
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
    if (minor == MinorPn && !m_groups.empty())
        m_groups.back().keep = true;
    switch (minor) {
    case MinorPntext: CaptureListText(); return;
    case MinorPntxtb: ChangeParagraph(m_item.pnBefore, ReadGroupText()); return;
    case MinorPntxta: ChangeParagraph(m_item.pnAfter, ReadGroupText()); return;
    default: break;
    }
    if (Capturing())
        return;
    if (minor == MinorPnlvlblt) {
        ChangeParagraph(LastParagraph()->numbering, 1);
        ChangeParagraph(m_item.pnNumbered, false);
    } else {
        OnListWord(WordOf(Current().text), Current().parameter);
    }
}

void FormattedTextRTFReader::SetLink(KwLink* link)
{
    SaveCharacterState();
    m_state.link.reset(link);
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
    char32_t high = 0;
    auto append = [&](const std::string& text) {
        if (matches(hyperlink) || matches(symbol)) {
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
            const std::string_view word = WordOf(Current().text);
            if (word == "uc") {
                unicodeSkip = std::max(Current().parameter, 0);
            } else if (word == "u") {
                // A letter beyond U+FFFF comes as two halves, each with its replacement.
                const char32_t unit = UnitOf(Current().parameter);
                replacementLeft = unicodeSkip;
                if (IsHighSurrogate(unit)) {
                    high = unit;
                    continue;
                }
                std::string letter;
                AppendUtf8(letter, high && IsLowSurrogate(unit) ? Paired(high, unit) : unit);
                high = 0;
                append(letter);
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
        std::unique_ptr<KwLink> link(application->ImportLinkRTF(KwString(WithAnchor(instruction.substr(10)).c_str())));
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
    const std::string_view word = WordOf(Current().text);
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
    if (word == "nonesttables") {
        // What a writer of nested tables gives readers without them: read as nested, it is not text.
        SkipGroup();
        RouteToken();
        return;
    }
    if (word == "itap") {
        m_tableDepth = std::clamp(value, 0, 1 << 16);
        return;
    }
    if (OnNoteWord(word, value))
        return;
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
        SaveCharacterState();
        m_state.unicodeSkip = std::max(value, 0);
    } else if (word == "u") {
        m_replacementLeft = 0;
        char32_t codePoint = UnitOf(value);
        if (IsHighSurrogate(codePoint)) {
            // The first half of a letter beyond U+FFFF: its replacement is passed over, and the
            // second half's stands for the letter (one replacement, not two).
            EndSurrogate();
            m_highSurrogate = codePoint;
            m_replacementLeft = m_state.unicodeSkip;
            return;
        }
        if (m_highSurrogate && IsLowSurrogate(codePoint))
            codePoint = Paired(m_highSurrogate, codePoint);
        m_highSurrogate = 0;
        EndSurrogate();
        if (IsZeroWidth(codePoint) || codePoint == 0x2028 || codePoint == 0x2029) {
            // The separators of lines and paragraphs break as "\\line" and "\\par" do.
            if (codePoint == 0x2028)
                LineBreak();
            else if (codePoint == 0x2029)
                ParagraphBreak();
            m_replacementLeft = m_state.unicodeSkip;
            return;
        }
        if (InsertCodePoint(IsBlank(codePoint) ? U' ' : codePoint))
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
    if (!update.Alive())
        return;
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
    // A displayer may delete the text from any notice: the read stops there.
    if (held > 0 && !Tell([&](FormattedTextDisplayer* d) { d->ParagraphModified(Kind::CharsRemoved, first, 0, held); }))
        return;
    if (now > 0 && !Tell([&](FormattedTextDisplayer* d) { d->ParagraphModified(Kind::CharsInserted, first, 0, now); }))
        return;
    if (!Tell([&](FormattedTextDisplayer* d) { d->ParagraphModified(Kind::FormatChanged, first, -1, -1); }))
        return;
    if (!TellInserted(first + 1, GetNumOfPars() - first - 1))
        return;
    m.end = m.start;
    SetCursorFromPosition(m.start.paragraph, m.start.index);
}
