// The lists of the RTF import: list tables, list text and the older numbering words, read so that
// each list item gets exactly one bullet or number.
#include "text/FormattedTextRTFReader.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kBullet = 23;
constexpr int kNoNumber = 255;
constexpr size_t kMaxLevels = 9;
constexpr size_t kMaxLevelText = 64;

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

int PnFormat(const std::string& word)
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

} // namespace

void FormattedTextRTFReader::ReadListTable()
{
    // {\list ... {\listlevel \levelnfcN \levelstartatN {\leveltext ...;} ...} ... \listidN}
    size_t depth = 1, listDepth = 0, levelDepth = 0, textDepth = 0;
    std::vector<ListLevel> levels;
    int listId = NoParameter;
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
        if (textDepth && depth >= textDepth && !levels.empty() && levels.back().text.size() < kMaxLevelText) {
            // A level place 0 is written "\'00", which reads as no character.
            if (Current().tokenClass == Text)
                levels.back().text += static_cast<char>(Current().major);
            else if (std::strcmp(Current().text, "\\'00") == 0)
                levels.back().text += '\0';
            continue;
        }
        if (Current().text[0] != '\\')
            continue;
        const std::string word = WordOf(Current().text);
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
    if (!IsEnd())
        RouteToken();
}

void FormattedTextRTFReader::ReadListOverrideTable()
{
    // {\listoverride\listidN ... \lsM}
    size_t depth = 1;
    int listId = NoParameter, override = NoParameter;
    while (GetToken() != EndOfInput) {
        if (IsGroupBegin()) {
            ++depth;
            listId = override = NoParameter;
            continue;
        }
        if (IsGroupEnd()) {
            if (listId != NoParameter && override != NoParameter)
                m_overrides[override] = listId;
            listId = override = NoParameter;
            if (--depth == 0)
                break;
            continue;
        }
        if (Current().text[0] != '\\')
            continue;
        const std::string word = WordOf(Current().text);
        if (word == "listid" && depth == 2)
            listId = Current().parameter;
        else if (word == "ls" && depth == 2)
            override = Current().parameter;
    }
    if (!IsEnd())
        RouteToken();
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
    // The list text of a paragraph replaces any given before it in the same paragraph.
    DropListText();
    m_captureDepth = m_stack.size();
    if (m_captureDepth == 0)
        m_captureDepth = 1; // outside any group: up to the end of the input
}

void FormattedTextRTFReader::DropListText()
{
    for (const FormattedText::Zeichen& z : m_listText)
        if (FormattedText::Font* entry = m_text->FontEntry(z.font))
            entry->RemoveUsage(1);
    m_listText.clear();
}

void FormattedTextRTFReader::OnListWord(const std::string& word, int value)
{
    if (Capturing())
        return;
    if (word == "pnlvlbody" || word == "pnlvl") {
        LastParagraph()->numbering = 0;
        m_item.pnNumbered = true;
    } else if (word == "pnlvlcont") {
        m_item.pnNumbered = false;
    } else if (word == "pndec" || word == "pnucrm" || word == "pnlcrm" || word == "pnucltr" || word == "pnlcltr") {
        m_item.pnFormat = PnFormat(word);
    } else if (value == NoParameter) {
        return;
    } else if (word == "ls") {
        m_item.override = value;
    } else if (word == "ilvl") {
        m_item.level = std::clamp(value, 0, static_cast<int>(kMaxLevels) - 1);
    } else if (word == "pnstart") {
        m_item.pnStart = value;
    }
}

std::string FormattedTextRTFReader::ItemNumber(const ListLevel& level, int listId, int n)
{
    if (level.text.empty())
        return Numeral(n, level.format) + ".";
    // The level text: its length, then its characters; a character below 9 is the number of that
    // level.
    std::string out;
    const size_t length = std::min(static_cast<size_t>(static_cast<unsigned char>(level.text[0])), level.text.size() - 1);
    for (size_t i = 1; i <= length; ++i) {
        const unsigned char c = static_cast<unsigned char>(level.text[i]);
        if (c < kMaxLevels) {
            auto it = m_counters.find({ listId, c });
            const auto& levels = m_lists[listId];
            out += Numeral(it != m_counters.end() ? it->second : 1, c < levels.size() ? levels[c].format : 0);
        } else if (c == ';') {
            break;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

void FormattedTextRTFReader::ResolveListItem()
{
    FormattedText::Absatz* p = LastParagraph();
    enum { None, Bullet, Numbered } kind = None;
    std::string number;
    const bool pnItem = p->numbering != 1 && m_item.pnNumbered;
    // The list table's level decides, else the "\\pn" words.
    if (p->numbering == 1) {
        kind = Bullet;
    } else if (m_item.override != -1) {
        auto override = m_overrides.find(m_item.override);
        auto list = override == m_overrides.end() ? m_lists.end() : m_lists.find(override->second);
        if (list != m_lists.end() && static_cast<size_t>(m_item.level) < list->second.size()) {
            const int listId = list->first;
            const ListLevel level = list->second[static_cast<size_t>(m_item.level)];
            if (level.format == kBullet) {
                kind = Bullet;
            } else if (level.format != kNoNumber) {
                kind = Numbered;
                auto [it, first] = m_counters.try_emplace({ listId, m_item.level }, level.start);
                if (!first)
                    ++it->second;
                // A level's number starts again under a new item of a level above it.
                for (auto deeper = m_counters.upper_bound({ listId, m_item.level });
                     deeper != m_counters.end() && deeper->first.first == listId;)
                    deeper = m_counters.erase(deeper);
                number = ItemNumber(level, listId, it->second);
            }
        }
    }
    if (kind == None && pnItem) {
        kind = Numbered;
        auto [it, first] = m_counters.try_emplace({ -1, 0 }, m_item.pnStart);
        it->second = m_previousPnItem && !first ? it->second + 1 : m_item.pnStart;
        number = m_item.pnBefore + Numeral(it->second, m_item.pnFormat) + m_item.pnAfter;
    }
    m_previousPnItem = pnItem;

    std::vector<FormattedText::Zeichen> lead;
    if (kind == Bullet) {
        p->numbering = 1; // the generated prefix is the bullet
        DropListText();
    } else if (kind == Numbered && m_listText.empty()) {
        const short font = CurrentFont();
        for (char c : number + "\t")
            if (c != 0 && c != 10 && c != 13)
                lead.emplace_back(c, font);
        if (FormattedText::Font* entry = m_text->FontEntry(font))
            entry->AddUsage(static_cast<short>(lead.size()));
    } else {
        lead.swap(m_listText); // already counted
    }
    p->chars.insert(p->chars.begin(), lead.begin(), lead.end());
}
