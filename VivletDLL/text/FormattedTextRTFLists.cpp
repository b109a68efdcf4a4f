// The lists of the RTF import: list tables, list text and the older numbering words, read so that
// each list item gets exactly one bullet or number.
#include "text/FormattedTextRTFReader.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr int kBullet = 23;
constexpr int kNoNumber = 255;
constexpr size_t kMaxLevels = 9;
constexpr size_t kMaxLevelText = 64;
// Counters of restarting overrides, apart from those of lists (whose ids are 32-bit).
constexpr long long kOverrideCounters = 1LL << 40;
constexpr long long kPnCounters = -(1LL << 40);

std::string Roman(int n, bool upper)
{
    static const struct {
        int value;
        const char* digits;
    } steps[] = { { 1000, "m" }, { 900, "cm" }, { 500, "d" }, { 400, "cd" }, { 100, "c" }, { 90, "xc" }, { 50, "l" },
        { 40, "xl" }, { 10, "x" }, { 9, "ix" }, { 5, "v" }, { 4, "iv" }, { 1, "i" } };
    std::string out;
    n = std::clamp(n, 1, 3999);
    for (const auto& s : steps)
        for (; n >= s.value; n -= s.value)
            out += s.digits;
    if (upper)
        std::transform(out.begin(), out.end(), out.begin(), [](char c) { return static_cast<char>(c - 'a' + 'A'); });
    return out;
}

// A number in a level's format: 1, I, i, A or a.
std::string Numeral(int n, int format)
{
    switch (format) {
    case 1: return Roman(n, true);
    case 2: return Roman(n, false);
    case 3:
    case 4: {
        // A to Z, then AA to ZZ, and so on.
        n = std::clamp(n, 1, 26 * 20);
        return std::string(static_cast<size_t>((n - 1) / 26 + 1), static_cast<char>((format == 3 ? 'A' : 'a') + (n - 1) % 26));
    }
    default: return std::to_string(n);
    }
}

// Notes have a format of their own, the symbols *, \x86 (dagger), \x87 (double dagger) and \xa7
// (section), then each of them twice, three times and so on.
constexpr int kNoteSymbols = -1;

std::string NoteNumeral(int n, int format)
{
    if (format != kNoteSymbols)
        return Numeral(n, format);
    static const char symbols[] = { '*', '\x86', '\x87', '\xa7' };
    n = std::clamp(n, 1, 4 * 20); // as letters, at most twenty
    return std::string(static_cast<size_t>((n - 1) / 4 + 1), symbols[(n - 1) % 4]);
}

int PnFormat(std::string_view word)
{
    if (word == "pnucrm")
        return 1;
    if (word == "pnlcrm")
        return 2;
    if (word == "pnucltr")
        return 3;
    if (word == "pnlcltr")
        return 4;
    return 0;
}

// The number after n, which stays at the largest there is.
int Next(int n)
{
    return n < std::numeric_limits<int>::max() ? n + 1 : n;
}

// Whether list text holds a number: a digit or a letter.
bool HoldsNumber(const std::vector<FormattedText::Zeichen>& text)
{
    return std::any_of(text.begin(), text.end(), [](const FormattedText::Zeichen& z) {
        const unsigned char c = static_cast<unsigned char>(z.code);
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    });
}

} // namespace

void FormattedTextRTFReader::ReadListTable()
{
    // {\list ... {\listlevel \levelnfcN \levelstartatN {\leveltext ...;} ...} ... \listidN}
    size_t depth = 1, listDepth = 0, levelDepth = 0, textDepth = 0;
    std::vector<ListLevel> levels;
    int listId = NoParameter;
    // A level text's length byte may be "\'0a" or "\'0d" (10 or 13 characters).
    SetEscapedBreaks(true);
    while (GetToken() != EndOfInput) {
        if (IsGroupBegin()) {
            ++depth;
            continue;
        }
        if (IsGroupEnd()) {
            if (depth == textDepth)
                textDepth = 0;
            if (depth == levelDepth)
                levelDepth = 0;
            if (depth == listDepth) {
                if (listId != NoParameter)
                    m_lists[listId] = levels;
                listDepth = 0;
            }
            if (--depth == 0)
                break;
            continue;
        }
        if (textDepth && depth >= textDepth && !levels.empty()) {
            TakeLevelText(levels.back().text);
            continue;
        }
        if (Current().text[0] != '\\')
            continue;
        const std::string_view word = WordOf(Current().text);
        const int value = Current().parameter;
        if (word == "list") {
            // A list begins afresh, also one that stands inside another's level.
            listDepth = depth;
            levelDepth = textDepth = 0;
            levels.clear();
            listId = NoParameter;
        } else if (listDepth && word == "listlevel" && levels.size() < kMaxLevels) {
            levelDepth = depth;
            levels.emplace_back();
        } else if (levelDepth && word == "levelnfc" && value != NoParameter) {
            levels.back().format = value;
        } else if (levelDepth && word == "levelstartat" && value != NoParameter) {
            levels.back().start = value;
        } else if (levelDepth && word == "leveltext") {
            textDepth = depth;
        } else if (listDepth && !levelDepth && word == "listid" && value != NoParameter) {
            listId = value;
        }
    }
    SetEscapedBreaks(false);
    if (!IsEnd())
        RouteToken();
}

void FormattedTextRTFReader::ReadListOverrideTable()
{
    // {\listoverride\listidN\listoverridecountK{\lfolevel\listoverridestartat\levelstartatS}...\lsM}:
    // the ids are the override's own words, whatever groups of levels or restarts stand between
    // them ("{\lfolevel ...}", "{\leveltext ...}").
    size_t depth = 1, overrideDepth = 0, levelDepth = 0, textDepth = 0;
    int override = NoParameter, levels = 0;
    ListOverride entry;
    bool hasList = false;
    SetEscapedBreaks(true);
    while (GetToken() != EndOfInput) {
        if (IsGroupBegin()) {
            ++depth;
            continue;
        }
        if (IsGroupEnd()) {
            if (depth == textDepth)
                textDepth = 0;
            if (depth == levelDepth)
                levelDepth = 0;
            if (depth == overrideDepth) {
                if (hasList && override != NoParameter)
                    m_overrides[override] = entry;
                overrideDepth = 0;
            }
            if (--depth == 0)
                break;
            continue;
        }
        if (textDepth && depth >= textDepth) {
            TakeLevelText(*entry.ownText);
            continue;
        }
        if (Current().text[0] != '\\')
            continue;
        const std::string_view word = WordOf(Current().text);
        const int value = Current().parameter;
        if (word == "listoverride") {
            overrideDepth = depth;
            override = NoParameter;
            levels = 0;
            textDepth = 0;
            entry = ListOverride();
            hasList = false;
        } else if (overrideDepth && depth == overrideDepth && word == "listid" && value != NoParameter) {
            entry.listId = value;
            hasList = true;
        } else if (overrideDepth && depth == overrideDepth && word == "ls") {
            override = value;
        } else if (overrideDepth && depth == overrideDepth && (word == "levelnfc" || word == "levelstartat")) {
            // A level written into the override itself, not as a level of the list it changes: a list
            // of its own, numbered from the start, whose items take that level.
            entry.ownList = true;
            if (value != NoParameter)
                (word == "levelnfc" ? entry.ownFormat : entry.ownStart) = value;
        } else if (overrideDepth && depth == overrideDepth + 1 && word == "leveltext") {
            textDepth = depth;
            entry.ownText.emplace();
        } else if (overrideDepth && depth == overrideDepth + 1 && word == "lfolevel") {
            levelDepth = depth;
            ++levels;
        } else if (levelDepth && word == "listoverridestartat") {
            entry.restarts = true;
        } else if (levelDepth && word == "levelstartat" && value != NoParameter && levels <= static_cast<int>(kMaxLevels)) {
            entry.starts[levels - 1] = value;
        }
    }
    SetEscapedBreaks(false);
    if (!IsEnd())
        RouteToken();
}

bool FormattedTextRTFReader::ListOverride::OwnWordsAt(int level) const
{
    // A level text names its own level last: "\\'03\\'00\\'01." is level 1's.
    int named = -1;
    if (ownText)
        for (size_t i = 1; i < ownText->size(); ++i)
            if (static_cast<unsigned char>((*ownText)[i]) < kMaxLevels)
                named = (*ownText)[i];
    return named == -1 || named == level;
}

void FormattedTextRTFReader::TakeLevelText(std::string& text)
{
    if (text.size() >= kMaxLevelText)
        return;
    // A level place 0 is written "\'00", which reads as no character.
    if (Current().tokenClass == Text)
        text += static_cast<char>(Current().major);
    else if (std::strcmp(Current().text, "\\'00") == 0)
        text += '\0';
}

std::string FormattedTextRTFReader::ReadGroupText()
{
    std::string text;
    int depth = 1;
    while (GetToken() != EndOfInput) {
        if (IsGroupBegin()) {
            ++depth;
        } else if (IsGroupEnd()) {
            if (--depth == 0)
                break;
        } else if (Current().tokenClass == Text && depth == 1 && text.size() < kMaxLevelText) {
            text += static_cast<char>(Current().major);
        }
    }
    if (!IsEnd())
        RouteToken();
    return text;
}

void FormattedTextRTFReader::CaptureListText()
{
    // List text after a page break is the next paragraph's: the break is taken first.
    TakeBreakBeforeText();
    // The list text of a paragraph replaces any given before it in the same paragraph.
    DropListText();
    m_captureDepth = m_groups.size();
    if (m_captureDepth == 0)
        m_captureDepth = 1; // outside any group: up to the end of the input
}

void FormattedTextRTFReader::DropListText()
{
    for (const FormattedText::Zeichen& z : m_listText)
        CountUsage(z.font, -1);
    m_listText.clear();
}

void FormattedTextRTFReader::OnListWord(std::string_view word, int value)
{
    if (Capturing())
        return;
    if (word == "pnlvlbody" || word == "pnlvl") {
        ChangeParagraph(LastParagraph()->numbering, 0);
        ChangeParagraph(m_item.pnNumbered, true);
        ChangeParagraph(m_item.pnLevel, word == "pnlvl" && value != NoParameter ? std::clamp(value, 1, 9) : 0);
    } else if (word == "pnlvlcont") {
        ChangeParagraph(m_item.pnNumbered, false);
    } else if (word == "pndec" || word == "pnucrm" || word == "pnlcrm" || word == "pnucltr" || word == "pnlcltr") {
        ChangeParagraph(m_item.pnFormat, PnFormat(word));
    } else if (value == NoParameter) {
        return;
    } else if (word == "ls") {
        ChangeParagraph(m_item.override, value);
    } else if (word == "ilvl") {
        ChangeParagraph(m_item.level, std::clamp(value, 0, static_cast<int>(kMaxLevels) - 1));
    } else if (word == "pnstart") {
        ChangeParagraph(m_item.pnStart, value);
    }
}

std::string FormattedTextRTFReader::ItemNumber(const ListLevel& level, int at, int listId, long long counter, int n)
{
    if (level.text.empty())
        return Numeral(n, level.format) + ".";
    // The level text: its length, then its characters; a character below 9 is the number of that
    // level.
    std::string out;
    const size_t length = std::min(static_cast<size_t>(static_cast<unsigned char>(level.text[0])), level.text.size() - 1);
    bool emptyPlace = false;
    for (size_t i = 1; i <= length; ++i) {
        const unsigned char c = static_cast<unsigned char>(level.text[i]);
        if (c < kMaxLevels) {
            // A place of a level without numbers (a bullet level above a numbered one) shows
            // nothing, nor the separator after it.
            // A place above takes the format its level's last item had, whichever override gave it.
            auto it = m_counters.find({ counter, c });
            auto placed = m_placeFormats.find({ counter, c });
            const auto& levels = m_lists[listId];
            const int format = c == at  ? level.format
                : placed != m_placeFormats.end() ? placed->second
                : c < levels.size()              ? levels[c].format
                                                 : 0;
            emptyPlace = format == kBullet || format == kNoNumber;
            if (!emptyPlace)
                out += Numeral(it != m_counters.end() ? it->second : 1, format);
        } else if (c == ';') {
            break;
        } else if (!emptyPlace) {
            out += static_cast<char>(c);
        }
    }
    return out;
}

void FormattedTextRTFReader::ResolveCellItem()
{
    FormattedText::Absatz* p = LastParagraph();
    if (m_cellStart >= p->chars.size() && m_listText.empty())
        return; // an empty cell, or one whose paragraphs ended before it
    ResolveListItem(m_cellStart, true);
    // The next cell is an item only by words of its own.
    ChangeParagraph(m_item.override, -1);
    ChangeParagraph(m_item.pnNumbered, false);
}

bool FormattedTextRTFReader::ResolveListItem(size_t at, bool inCell)
{
    SaveParagraphState();
    FormattedText::Absatz* p = LastParagraph();
    enum { None, Bullet, Numbered } kind = None;
    std::string number;
    const bool pnItem = p->numbering != 1 && m_item.pnNumbered;
    // The list table's level decides, else a bulleted paragraph, else the "\\pn" words.
    if (m_item.override != -1) {
        auto override = m_overrides.find(m_item.override);
        auto list = override == m_overrides.end() ? m_lists.end() : m_lists.find(override->second.listId);
        if (list != m_lists.end() && static_cast<size_t>(m_item.level) < list->second.size()) {
            const int listId = list->first;
            // An override that restarts the list counts on its own, from its own starts.
            const ListOverride& o = override->second;
            ListLevel level = list->second[static_cast<size_t>(m_item.level)];
            if (o.OwnWordsAt(m_item.level)) {
                level.format = o.ownFormat.value_or(level.format);
                level.start = o.ownStart.value_or(level.start);
                level.text = o.ownText.value_or(level.text);
            }
            const long long counter = o.restarts ? kOverrideCounters + override->first : listId;
            if (auto start = o.starts.find(m_item.level); o.restarts && start != o.starts.end())
                level.start = start->second;
            if (level.format != kNoNumber) {
                // A level's number starts again under a new item of a level above it, bulleted or not.
                for (auto* places : { &m_counters, &m_placeFormats })
                    for (auto deeper = places->upper_bound({ counter, m_item.level });
                         deeper != places->end() && deeper->first.first == counter;)
                        deeper = places->erase(deeper);
            }
            m_placeFormats[{ counter, m_item.level }] = level.format;
            if (level.format == kBullet) {
                kind = Bullet;
            } else if (level.format != kNoNumber) {
                kind = Numbered;
                // An override that is a list of its own starts again where another one counted last.
                auto& countedBy = m_countedBy[{ counter, m_item.level }];
                if (o.ownList && countedBy != override->first)
                    m_counters.erase({ counter, m_item.level });
                countedBy = override->first;
                auto [it, first] = m_counters.try_emplace({ counter, m_item.level }, level.start);
                if (!first)
                    it->second = Next(it->second);
                number = ItemNumber(level, m_item.level, listId, counter, it->second);
            }
        }
    }
    if (kind == None && p->numbering == 1)
        kind = Bullet;
    if (kind == None && pnItem) {
        kind = Numbered;
        // Each "\\pnlvlN" level counts on its own, and starts again under a new item of a level above it.
        auto [it, first] = m_counters.try_emplace({ kPnCounters, m_item.pnLevel }, m_item.pnStart);
        it->second = m_previousPnItem && !first ? Next(it->second) : m_item.pnStart;
        if (m_item.pnLevel > 0)
            for (auto deeper = std::next(it); deeper != m_counters.end() && deeper->first.first == kPnCounters;)
                deeper = m_counters.erase(deeper);
        number = m_item.pnBefore + Numeral(it->second, m_item.pnFormat) + m_item.pnAfter;
    }
    m_previousPnItem = pnItem;

    std::vector<FormattedText::Zeichen> lead;
    auto make = [&](const std::string& text) {
        DropListText();
        const short font = UnlinkedFont();
        for (char c : text + "\t")
            if (c != 0 && c != 10 && c != 13)
                lead.emplace_back(c, font);
        CountUsage(font, static_cast<long long>(lead.size()));
    };
    if (kind != Bullet)
        p->numbering = 0; // a numbered level's item carries no bullet the paragraph before had
    if (kind == Bullet && inCell) {
        // A paragraph holds its cells: a cell's bullet is a character at the cell's start.
        p->numbering = 0;
        make("\x95");
    } else if (kind == Bullet) {
        p->numbering = 1; // the generated prefix is the bullet
        DropListText();
    } else if (kind == Numbered && !HoldsNumber(m_listText)) {
        // List text without a digit or letter (a blank and a tab) is no number: the level's is.
        make(number);
    } else {
        // Blanks before the number are the writer's spacing, not the item's.
        size_t blanks = 0;
        for (; blanks < m_listText.size() && m_listText[blanks].code == ' '; ++blanks)
            CountUsage(m_listText[blanks].font, -1);
        lead.assign(m_listText.begin() + static_cast<std::ptrdiff_t>(blanks), m_listText.end()); // counted
        m_listText.clear();
    }
    ReplaceInParagraph(p, at, 0, lead);
    return kind != None || !lead.empty();
}

bool FormattedTextRTFReader::OnNoteWord(std::string_view word, int value)
{
    if (word.starts_with("saftn") || word.starts_with("sftn"))
        word.remove_prefix(1); // a section's word, which holds from there on
    const bool endnote = word.starts_with("aftn");
    if (!endnote && !word.starts_with("ftn"))
        return false;
    NoteCount& count = endnote ? m_endnotes : m_footnotes;
    word.remove_prefix(endnote ? 4 : 3);
    if (word == "start" && value != NoParameter) {
        count.next = std::clamp(value, 0, 1 << 20);
        return true;
    }
    static const std::pair<std::string_view, int> formats[] = { { "nar", 0 }, { "nruc", 1 }, { "nrlc", 2 },
        { "nauc", 3 }, { "nalc", 4 }, { "nchi", kNoteSymbols } };
    for (const auto& [name, format] : formats)
        if (word == name) {
            count.format = format;
            return true;
        }
    return false;
}

void FormattedTextRTFReader::InsertNoteMark()
{
    if (m_noteMark)
        NumberNoteMark(false); // a mark whose note never came is a footnote's
    TakeBreakBeforeText();
    FormattedText::Absatz* p = LastParagraph();
    const size_t at = p->chars.size();
    for (const char c : NoteNumeral(m_footnotes.next, m_footnotes.format))
        Insert(c);
    if (!Capturing() && p == LastParagraph() && p->chars.size() > at)
        m_noteMark = NoteMark { p, at, { p->chars.begin() + static_cast<std::ptrdiff_t>(at), p->chars.end() } };
    else
        m_footnotes.next = Next(m_footnotes.next);
}

void FormattedTextRTFReader::ReplaceInParagraph(FormattedText::Absatz* p, size_t at, size_t length,
    const std::vector<FormattedText::Zeichen>& chars)
{
    at = std::min(at, p->chars.size());
    length = std::min(length, p->chars.size() - at);
    const auto first = p->chars.begin() + static_cast<std::ptrdiff_t>(at);
    p->chars.insert(p->chars.erase(first, first + static_cast<std::ptrdiff_t>(length)), chars.begin(), chars.end());
    const auto move = [&](size_t& place) { place = place - length + chars.size(); };
    if (m_noteMark && m_noteMark->paragraph == p && m_noteMark->at >= at + length)
        move(m_noteMark->at);
    // What is put at the cell's start is the cell's.
    if (p == LastParagraph() && m_cellStart > at && m_cellStart >= at + length)
        move(m_cellStart);
}

void FormattedTextRTFReader::NumberNoteMark(bool endnote)
{
    NoteCount& count = endnote ? m_endnotes : m_footnotes;
    const std::string number = NoteNumeral(count.next, count.format);
    count.next = Next(count.next);
    if (!m_noteMark)
        return;
    const NoteMark mark = *m_noteMark;
    m_noteMark.reset();
    auto& chars = mark.paragraph->chars;
    // Only the mark's own characters are rewritten: where the paragraph was taken apart since, or
    // the characters there are no longer the mark's, the mark stays as shown.
    const auto same = [](const FormattedText::Zeichen& a, const FormattedText::Zeichen& b) {
        return a.code == b.code && a.font == b.font && a.flags == b.flags;
    };
    if (mark.paragraph != LastParagraph() || mark.at > chars.size() || chars.size() - mark.at < mark.shown.size()
        || !std::equal(mark.shown.begin(), mark.shown.end(), chars.begin() + static_cast<std::ptrdiff_t>(mark.at), same))
        return;
    const short font = mark.shown.front().font;
    CountUsage(font, static_cast<long long>(number.size()) - static_cast<long long>(mark.shown.size()));
    std::vector<FormattedText::Zeichen> digits;
    for (const char c : number)
        digits.emplace_back(c, font);
    ReplaceInParagraph(mark.paragraph, mark.at, mark.shown.size(), digits);
}

void FormattedTextRTFReader::OnFootnote()
{
    // The note's text is not the body's; its words say whether it is an endnote.
    bool endnote = false;
    for (int level = 1; level >= 1 && GetToken() != EndOfInput;) {
        if (IsGroupBegin())
            ++level;
        else if (IsGroupEnd())
            --level;
        else if (level == 1 && Current().text[0] == '\\' && WordOf(Current().text) == "ftnalt")
            endnote = true;
    }
    if (m_noteMark)
        NumberNoteMark(endnote);
    RouteToken();
}
