// The font-table entry and the table's find-or-add with its usage counting.
#include "text/FormattedText.h"

#include "TraceLogStd.h"
#include "backends/FontBackend.h"
#include "text/FormattedTextDisplayer.h"
#include "text/LiveFont.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <tuple>

namespace {

// The installed face found for a face name and character set: the first outline face, else the
// last raster face, else all zeros. Enumerating costs milliseconds and fonts are made at every
// format change of an import, so answers are kept (per font backend), at most kMaxFaces of them:
// documents may name any number of faces.
constexpr size_t kMaxFaces = 256;

using FaceKey = std::tuple<const void*, std::string, BYTE>;

std::map<FaceKey, LOGFONTA>& FoundFaces()
{
    static auto* found = new std::map<FaceKey, LOGFONTA>;
    return *found;
}

LOGFONTA InstalledFace(const LOGFONTA& request)
{
    FaceKey key { &vivlet::Fonts(), std::string(request.lfFaceName, strnlen(request.lfFaceName, LF_FACESIZE - 1)),
        request.lfCharSet };
    auto& found = FoundFaces();
    if (auto it = found.find(key); it != found.end())
        return it->second;
    LOGFONTA query {};
    std::memcpy(query.lfFaceName, request.lfFaceName, LF_FACESIZE);
    query.lfFaceName[LF_FACESIZE - 1] = 0;
    query.lfCharSet = request.lfCharSet;
    LOGFONTA result {};
    HDC dc = CreateCompatibleDC(nullptr);
    EnumFontFamiliesExA(
        dc, &query,
        [](const LOGFONTA* lf, const TEXTMETRICA*, DWORD, LPARAM out) {
            *reinterpret_cast<LOGFONTA*>(out) = *lf;
            return lf->lfOutPrecision == 1 && lf->lfQuality == 1 ? 1 : 0;
        },
        reinterpret_cast<LPARAM>(&result), 0);
    DeleteDC(dc);
    if (found.size() >= kMaxFaces)
        found.clear();
    found.emplace(key, result);
    return result;
}

bool SameLink(KwLink* a, KwLink* b)
{
    if (!a && !b)
        return true;
    return (a && a->IsEqual(b)) || (b && b->IsEqual(a));
}

void Mix(size_t& hash, size_t value)
{
    hash ^= value + 0x9E3779B97F4A7C15ull + (hash << 6) + (hash >> 2);
}

// A hash over what IsSameFont compares, so that equal fonts share it.
size_t KeyOf(const FormattedText::Font& f)
{
    using F = FormattedText::Font;
    const unsigned long m = f.inherited;
    const LOGFONTA& l = f.logFont;
    size_t h = m;
    if (!(m & F::InheritSize))
        Mix(h, static_cast<size_t>(l.lfHeight));
    if (!(m & F::InheritFace)) {
        Mix(h, static_cast<size_t>(l.lfEscapement) ^ (static_cast<size_t>(l.lfOrientation) << 20));
        Mix(h, l.lfCharSet | l.lfOutPrecision << 8 | l.lfClipPrecision << 16 | static_cast<size_t>(l.lfQuality) << 24
                | static_cast<size_t>(l.lfPitchAndFamily) << 32);
        Mix(h, std::hash<std::string_view>()(std::string_view(l.lfFaceName, strnlen(l.lfFaceName, LF_FACESIZE))));
    }
    if (!(m & F::InheritColor))
        Mix(h, f.color);
    if (!(m & F::InheritWeight))
        Mix(h, static_cast<size_t>(l.lfWeight));
    Mix(h, (m & F::InheritItalic ? 0 : l.lfItalic + 1u) | (m & F::InheritUnderline ? 0 : (l.lfUnderline + 1u) << 4)
            | (m & F::InheritStrikeOut ? 0 : (l.lfStrikeOut + 1u) << 8)
            | (m & F::InheritPatternLine ? 0 : (f.patternLine + 1u) << 12)
            | (m & F::InheritHostFlag ? 0 : (f.hostFlag + 1u) << 16));
    // Links that lead nowhere equal no link; others are told apart by their target.
    if (!(m & F::InheritLink) && f.link && !f.link->HasNoLink())
        Mix(h, std::hash<std::string_view>()(static_cast<const char*>(f.link->GetLink())));
    if (!(m & F::InheritHostTexts)) {
        Mix(h, std::hash<std::string_view>()(static_cast<const char*>(f.hostText1)));
        Mix(h, std::hash<std::string_view>()(static_cast<const char*>(f.hostText2)));
    }
    if (!(m & F::InheritLanguage))
        Mix(h, static_cast<size_t>(f.language));
    return h;
}

} // namespace

int FormattedText::Font::ScreenDpi()
{
    static const int dpi = [] {
        HDC dc = CreateCompatibleDC(nullptr);
        int value = GetDeviceCaps(dc, LOGPIXELSY);
        DeleteDC(dc);
        return std::min(value > 0 ? value : 96, 96);
    }();
    return dpi;
}

LONG FormattedText::Font::HeightOfPoints(int points, int dpi)
{
    return -((dpi * points + 36) / 72);
}

LONG FormattedText::Font::HeightOfHalfPoints(int halfPoints, int dpi)
{
    const int points = halfPoints / 2;
    if (halfPoints % 2 == 0)
        return HeightOfPoints(points, dpi);
    const LONG own = -((dpi * halfPoints + 72) / 144);
    return own != HeightOfPoints(points, dpi) ? own : HeightOfPoints(points + 1, dpi);
}

FormattedText::Font::Font(int size, const char* face, unsigned long color, unsigned char charSet, bool bold,
    bool italic, bool underline, bool strikeOut, KwLink* link, KwString hostText1, KwString hostText2,
    Language language, bool patternLine, bool hostFlag, Inherited inherited)
    : color(color), hostText1(hostText1), hostText2(hostText2), link(link ? link->Copy() : nullptr),
      language(language), inherited(inherited), patternLine(patternLine), hostFlag(hostFlag)
{
    SetFaceName(face);
    logFont.lfCharSet = charSet;
    logFont.lfHeight = HeightOfPoints(size, ScreenDpi());
    logFont.lfWeight = bold ? 700 : 400;
    logFont.lfItalic = italic;
    logFont.lfUnderline = underline;
    logFont.lfStrikeOut = strikeOut;
    MatchInstalledFont();
}

FormattedText::Font::Font(const Font& o)
    : logFont(o.logFont), color(o.color), ascent(o.ascent), descent(o.descent), hostText1(o.hostText1),
      hostText2(o.hostText2), link(o.link ? o.link->Copy() : nullptr), language(o.language), inherited(o.inherited),
      patternLine(o.patternLine), hostFlag(o.hostFlag)
{
}

FormattedText::Font::Font(const Font* other) : Font(*other) { }

FormattedText::Font& FormattedText::Font::operator=(const Font& o)
{
    if (this == &o)
        return *this;
    AssignLinkCopy(link, o.link);
    logFont = o.logFont;
    color = o.color;
    ascent = o.ascent;
    descent = o.descent;
    hostText1 = o.hostText1;
    hostText2 = o.hostText2;
    language = o.language;
    inherited = o.inherited;
    patternLine = o.patternLine;
    hostFlag = o.hostFlag;
    usage = 0;
    return *this;
}

FormattedText::Font::~Font()
{
    delete link;
}

void FormattedText::Font::SetFaceName(const char* face)
{
    char name[LF_FACESIZE] = {};
    if (face)
        std::strncpy(name, face, LF_FACESIZE - 1);
    // Another face's family and pitch are not this one's.
    if (std::memcmp(name, logFont.lfFaceName, LF_FACESIZE) != 0)
        logFont.lfPitchAndFamily = 0;
    std::memcpy(logFont.lfFaceName, name, LF_FACESIZE);
}

void FormattedText::Font::SetLink(KwLink* other)
{
    AssignLinkCopy(link, other);
}

void FormattedText::Font::AddUsage(short n)
{
    if (n > 0)
        usage += n;
}

void FormattedText::Font::RemoveUsage(short n)
{
    Release(n);
}

void FormattedText::Font::Release(int n)
{
    if (n <= 0 || usage < n)
        return;
    usage -= n;
    if (usage == 0 && table)
        table->FontFreed(tableIndex);
}

void FormattedText::Font::ResetUsage()
{
    usage = 0;
    if (table)
        table->FontFreed(tableIndex);
}

bool FormattedText::Font::IsSameFont(const Font& o) const
{
    const unsigned long m = inherited;
    if (m != o.inherited)
        return false;
    const LOGFONTA &a = logFont, &b = o.logFont;
    if (!(m & InheritSize) && a.lfHeight != b.lfHeight)
        return false;
    if (!(m & InheritFace)
        && (a.lfEscapement != b.lfEscapement || a.lfOrientation != b.lfOrientation || a.lfCharSet != b.lfCharSet
            || a.lfOutPrecision != b.lfOutPrecision || a.lfClipPrecision != b.lfClipPrecision
            || a.lfQuality != b.lfQuality || a.lfPitchAndFamily != b.lfPitchAndFamily
            || strncmp(a.lfFaceName, b.lfFaceName, LF_FACESIZE) != 0))
        return false;
    if (!(m & InheritColor) && color != o.color)
        return false;
    if (!(m & InheritWeight) && a.lfWeight != b.lfWeight)
        return false;
    if (!(m & InheritItalic) && a.lfItalic != b.lfItalic)
        return false;
    if (!(m & InheritUnderline) && a.lfUnderline != b.lfUnderline)
        return false;
    if (!(m & InheritStrikeOut) && a.lfStrikeOut != b.lfStrikeOut)
        return false;
    if (!(m & InheritLink) && !SameLink(link, o.link))
        return false;
    if (!(m & InheritHostTexts) && (hostText1.Compare(o.hostText1) != 0 || hostText2.Compare(o.hostText2) != 0))
        return false;
    if (!(m & InheritLanguage) && language != o.language)
        return false;
    if (!(m & InheritPatternLine) && patternLine != o.patternLine)
        return false;
    if (!(m & InheritHostFlag) && hostFlag != o.hostFlag)
        return false;
    return true;
}

int FormattedText::Font::GetInstalledFaceCount()
{
    return static_cast<int>(FoundFaces().size());
}

void FormattedText::Font::MatchInstalledFont()
{
    LOGFONTA face = InstalledFace(logFont);
    // A face not installed for its character set keeps the set the document gave: its bytes are
    // letters of that set, and drawing finds a face that holds them.
    const bool installed = face.lfFaceName[0] != 0;
    logFont.lfWidth = face.lfWidth;
    logFont.lfEscapement = face.lfEscapement;
    logFont.lfOrientation = face.lfOrientation;
    if (installed)
        logFont.lfCharSet = face.lfCharSet;
    logFont.lfOutPrecision = face.lfOutPrecision;
    logFont.lfClipPrecision = face.lfClipPrecision;
    logFont.lfQuality = face.lfQuality;
    // Its family and pitch too, as the document gave them (drawing picks a face by them).
    if (installed)
        logFont.lfPitchAndFamily = face.lfPitchAndFamily;
    bool raster = (logFont.lfCharSet == 255 && logFont.lfOutPrecision == 3)
        || (logFont.lfOutPrecision == 1 && logFont.lfQuality == 1);
    logFont.lfOutPrecision = raster ? 0 : 4;
    LiveFont::MeasureExtent(&logFont, ascent, descent);
}

void FormattedText::AppendFontEntry(const Font& font)
{
    // Room first, so that the entry goes in with its records or not at all; grown by doubling,
    // so that adding an entry costs the same at any size of the table.
    const size_t room = std::max<size_t>(16, m_fonts.size() * 2);
    const auto ensure = [&](auto& records) {
        if (records.size() == records.capacity())
            records.reserve(room);
    };
    ensure(m_fontKeys);
    ensure(m_fontTouched);
    ensure(m_fontExposed);
    m_fonts.push_back(font);
    m_fontKeys.push_back(0);
    m_fontTouched.push_back(false);
    m_fontExposed.push_back(false);
    const short index = static_cast<short>(m_fonts.size() - 1);
    m_fonts.back().table = this;
    m_fonts.back().tableIndex = index;
    IndexFont(index);
    m_freeFonts.insert(index);
}

void FormattedText::FontFreed(short index)
{
    m_freeFonts.insert(index);
}

void FormattedText::IndexFont(short index)
{
    const size_t key = KeyOf(m_fonts[static_cast<size_t>(index)]);
    std::vector<short>& bucket = m_fontIndex[key];
    bucket.insert(std::lower_bound(bucket.begin(), bucket.end(), index), index);
    m_fontKeys[static_cast<size_t>(index)] = key;
}

void FormattedText::UnindexFont(short index)
{
    auto it = m_fontIndex.find(m_fontKeys[static_cast<size_t>(index)]);
    if (it == m_fontIndex.end())
        return;
    auto& bucket = it->second;
    bucket.erase(std::remove(bucket.begin(), bucket.end(), index), bucket.end());
    if (bucket.empty())
        m_fontIndex.erase(it);
}

void FormattedText::ReindexTouchedFonts()
{
    for (short index : m_touchedFonts) {
        m_fontTouched[static_cast<size_t>(index)] = false;
        if (KeyOf(m_fonts[static_cast<size_t>(index)]) != m_fontKeys[static_cast<size_t>(index)]) {
            UnindexFont(index);
            IndexFont(index);
        }
    }
    m_touchedFonts.clear();
}

bool FormattedText::ReindexChangedFonts()
{
    bool changed = false;
    for (short index : m_exposedFonts) {
        if (KeyOf(m_fonts[static_cast<size_t>(index)]) != m_fontKeys[static_cast<size_t>(index)]) {
            UnindexFont(index);
            IndexFont(index);
            changed = true;
        }
    }
    return changed;
}

short FormattedText::FindOrAddFont(Font& font)
{
    ReindexTouchedFonts();
    const size_t key = KeyOf(font);
    auto find = [&]() -> short {
        if (auto it = m_fontIndex.find(key); it != m_fontIndex.end())
            for (short index : it->second)
                if (font.IsSameFont(m_fonts[static_cast<size_t>(index)]))
                    return index;
        return -1;
    };
    short index = find();
    // Before an entry is added: a host may have changed an entry through a pointer it kept since
    // an earlier lookup, and that entry may now be the font asked for.
    if (index == -1 && ReindexChangedFonts())
        index = find();
    if (index != -1)
        return index;
    while (!m_freeFonts.empty()) {
        index = *m_freeFonts.begin();
        m_freeFonts.erase(m_freeFonts.begin());
        Font& entry = m_fonts[static_cast<size_t>(index)];
        if (entry.usage != 0 || m_standInFonts.count(index))
            continue;
        UnindexFont(index);
        entry = font;
        IndexFont(index);
        m_entriesByFaceMade = false;
        Tell([index](FormattedTextDisplayer* d) { d->FontModified(index); });
        return index;
    }
    if (m_fonts.size() >= static_cast<size_t>(kFontTableSize - kStandInRoom))
        return StandInFont(font);
    AppendFontEntry(font);
    index = static_cast<short>(m_fonts.size() - 1);
    Tell([index](FormattedTextDisplayer* d) { d->FontInserted(index); });
    return index;
}

namespace {

std::string FaceOf(const LOGFONTA& l)
{
    return std::string(l.lfFaceName, strnlen(l.lfFaceName, LF_FACESIZE));
}

// What a stand-in must share with the font it stands for, so that a text keeps its letters and
// its links: the character set, the link's target, the host's texts and flag. The look is left
// out, but for the symbol set, whose letters are the pictures its face draws for their codes.
std::string ContentOf(const FormattedText::Font& f)
{
    std::string key(1, static_cast<char>(f.logFont.lfCharSet));
    if (f.logFont.lfCharSet == SYMBOL_CHARSET)
        key += FaceOf(f.logFont) + '|';
    key += std::to_string(f.inherited) + (f.hostFlag ? "+" : "-");
    const auto add = [&key](const char* text) {
        const std::string_view v(text ? text : "");
        key += std::to_string(v.size()) + ':';
        key += v;
    };
    add(f.link && !f.link->HasNoLink() ? static_cast<const char*>(f.link->GetLink()) : "");
    add(f.hostText1);
    add(f.hostText2);
    return key;
}

// The font without what it would carry past its letters: no link, no host texts or flag.
FormattedText::Font PlainOf(const FormattedText::Font& font)
{
    using F = FormattedText::Font;
    F plain(font);
    plain.SetLink(nullptr);
    plain.hostText1 = "";
    plain.hostText2 = "";
    plain.hostFlag = false;
    plain.inherited &= ~(F::InheritLink | F::InheritHostTexts | F::InheritHostFlag);
    return plain;
}

} // namespace

short FormattedText::StandInFont(const Font& font)
{
    // An entry of the same content stands in, of the same face where there is one; else one of
    // the same character set without link or host texts, which the room held back for stand-ins
    // adds once per set. Found through lists made by one pass over the table once it is full, so
    // that a miss on a full table costs what a hit does.
    if (!m_fontTableFullLogged) {
        m_fontTableFullLogged = true;
        TraceLog(0).Format(0, "FormattedText::FindOrAddFont: the font table is full; further formats are shown "
                              "in an entry of their character set, and a link or host text an entry cannot "
                              "carry is left off");
    }
    const Font plain = PlainOf(font);
    const auto find = [this](const Font& want, bool& stale) -> short {
        const std::string content = ContentOf(want);
        // An entry a host changed through its pointer no longer fits: the lists are made again.
        auto fits = [&](short index, bool sameFace) {
            const Font& entry = m_fonts[static_cast<size_t>(index)];
            const bool fit = ContentOf(entry) == content && SameLink(entry.link, want.link)
                && (!sameFace || FaceOf(entry.logFont) == FaceOf(want.logFont));
            stale = stale || !fit;
            return fit;
        };
        if (auto it = m_entriesByFace.find(content + FaceOf(want.logFont)); it != m_entriesByFace.end()
            && fits(it->second, true))
            return it->second;
        if (auto it = m_entriesByContent.find(content); it != m_entriesByContent.end() && fits(it->second, false))
            return it->second;
        return -1;
    };
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!m_entriesByFaceMade) {
            m_entriesByFace.clear();
            m_entriesByContent.clear();
            for (size_t i = 0; i < m_fonts.size(); ++i) {
                ++m_fontEntriesVisited;
                ListStandIn(static_cast<short>(i));
            }
            m_entriesByFaceMade = true;
        }
        bool stale = false;
        short index = find(font, stale);
        if (index == -1)
            index = find(plain, stale);
        if (index != -1)
            return index;
        if (!stale)
            break;
        m_entriesByFaceMade = false;
    }
    const bool symbol = plain.logFont.lfCharSet == SYMBOL_CHARSET;
    if (symbol && m_symbolStandIns >= kSymbolStandInRoom) {
        // Past the symbol faces' room a face's pictures cannot be kept: its codes are shown as the
        // plain letters they are, never as another symbol face's pictures.
        if (!m_symbolRoomFullLogged) {
            m_symbolRoomFullLogged = true;
            TraceLog(0).Format(0, "FormattedText::FindOrAddFont: the font table is full and has no room for "
                                  "the symbol face \"%s\"; its codes are shown as plain letters",
                FaceOf(plain.logFont).c_str());
        }
        Font letters(plain);
        letters.logFont.lfCharSet = ANSI_CHARSET;
        return StandInFont(letters);
    }
    if (m_fonts.size() < static_cast<size_t>(kFontTableSize)) {
        AppendFontEntry(plain);
        const short index = static_cast<short>(m_fonts.size() - 1);
        m_standInFonts.insert(index);
        m_symbolStandIns += symbol;
        ListStandIn(index);
        Tell([index](FormattedTextDisplayer* d) { d->FontInserted(index); });
        return index;
    }
    // Only where hosts changed every held-back entry through their pointers.
    return 0;
}

void FormattedText::ListStandIn(short index)
{
    const Font& entry = m_fonts[static_cast<size_t>(index)];
    const std::string content = ContentOf(entry);
    m_entriesByFace.try_emplace(content + FaceOf(entry.logFont), index);
    m_entriesByContent.try_emplace(content, index);
}

void FormattedText::ReleaseFonts(Marker m)
{
    short runFont = -1;
    int runLength = 0;
    auto flush = [&] {
        if (runFont != -1 && runLength > 0)
            m_fonts[static_cast<size_t>(runFont)].Release(runLength);
        runLength = 0;
    };
    for (int p = m.start.paragraph; p <= m.end.paragraph && p < GetNumOfPars(); ++p) {
        int first, last;
        Span(m, p, first, last);
        std::vector<Zeichen>& chars = m_paragraphs[static_cast<size_t>(p)]->chars;
        for (int i = first; i < last; ++i) {
            // A bullet prefix gives back the two references SetNumbering took for it, so that its
            // font is freed with the last prefix.
            Zeichen& c = chars[static_cast<size_t>(i)];
            if (c.font != runFont) {
                flush();
                runFont = c.font;
            }
            if (runFont >= 0 && runFont < GetNumOfFonts())
                ++runLength;
            c.font = -1;
        }
    }
    flush();
}

void FormattedText::Span(const Marker& m, int p, int& first, int& last) const
{
    const int count = static_cast<int>(m_paragraphs[static_cast<size_t>(p)]->chars.size());
    first = p == m.start.paragraph ? m.start.index : 0;
    last = p == m.end.paragraph ? m.end.index : count;
    first = std::clamp(first, 0, count);
    last = std::clamp(last, first, count);
}
