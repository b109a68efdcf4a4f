/*
 * Converts text between Windows-1252, UTF-8 and code page 850, with Unicode code points as the
 * middle step: one function decodes a character to its code point and another encodes that for the
 * target. The encoders to 8-bit codes answer -1 for a character the code page lacks; the string
 * conversions turn this into '?', except the strict one, which fails. Apart from the constant
 * tables there is no shared state.
 */
#include "win32/CodePage.h"
#include "win32/CodePoint.h"

namespace {

// Code points of 0x80..0x9F in Windows-1252; above them the code page equals Latin-1.
const char16_t ansiHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D,
    0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A,
    0x0153, 0x009D, 0x017E, 0x0178,
};

// Code points of 0x80..0xFF in code page 850.
const char16_t oemHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC,
    0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00F8,
    0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x00AE,
    0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0,
    0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C,
    0x00E3, 0x00C3, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB,
    0x00C8, 0x0131, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580, 0x00D3, 0x00DF,
    0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE, 0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4,
    0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8, 0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2,
    0x25A0, 0x00A0,
};

char32_t OemCodePoint(unsigned char c)
{
    return c >= 0x80 ? oemHigh[c - 0x80] : c;
}

// Searches the table backwards, from code point to position. U+00E9 stands at index 2 and gives
// 0x82; U+20AC is not in the table and gives -1.
int OemFromCodePoint(char32_t codePoint)
{
    if (codePoint < 0x80)
        return static_cast<int>(codePoint);
    for (int i = 0; i < 128; ++i) {
        if (oemHigh[i] == codePoint)
            return 0x80 + i;
    }
    return -1;
}

// Writes one byte for each byte read, so the destination needs the source's length and its
// terminating zero.
template <class Map>
void Convert(LPCSTR source, LPSTR destination, Map map)
{
    if (!source || !destination)
        return;
    size_t i = 0;
    // The zero is converted too, and then ends the loop. In place, the test reads the byte just
    // written, so a map must give 0 for 0 and for nothing else.
    do {
        unsigned char c = static_cast<unsigned char>(source[i]);
        int mapped = map(c);
        destination[i] = static_cast<char>(mapped < 0 ? '?' : mapped);
    } while (source[i++] != 0);
}

} // namespace

void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // U+20AC, for example, becomes E2 82 AC: the top four bits, then two groups of six.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c > 0x10FFFF) {
        // Recurses once at most, since U+FFFD takes the three-byte branch.
        AppendUtf8(out, 0xFFFD);
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Decodes one UTF-8 sequence at i; returns U+FFFD (and one byte consumed) when malformed.
char32_t NextUtf8(std::string_view text, size_t& i)
{
    // The caller must make sure that i is inside the text. Being past the lead byte already, i
    // needs no correction on the malformed returns below.
    unsigned char lead = static_cast<unsigned char>(text[i++]);
    if (lead < 0x80)
        return lead;
    // The number of continuation bytes; -1 marks a continuation byte (0x80 to 0xBF) standing where
    // a lead belongs.
    int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    // The length is checked here, so the loop below cannot read past the end.
    if (extra < 0 || lead > 0xF4 || i + static_cast<size_t>(extra) > text.size())
        return 0xFFFD;
    // Keeps the lead's payload bits: the mask is 0x1F, 0x0F or 0x07 for one, two or three further
    // bytes.
    char32_t c = lead & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        unsigned char next = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
        if ((next & 0xC0) != 0x80)
            return 0xFFFD;
        c = (c << 6) | (next & 0x3F);
    }
    static const char32_t smallest[] = { 0, 0x80, 0x800, 0x10000 };
    // Refuses overlong forms: C0 80 would decode to 0, which belongs in a single byte.
    if (c < smallest[extra])
        return 0xFFFD;
    i += static_cast<size_t>(extra);
    return c;
}

char32_t AnsiCodePoint(unsigned char c)
{
    return c >= 0x80 && c < 0xA0 ? ansiHigh[c - 0x80] : c;
}

int AnsiFromCodePoint(char32_t codePoint)
{
    // Code points 0x80 to 0x9F are left to the table: U+0081 is in it and gives 0x81, U+0080 is
    // not and gives -1.
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF))
        return static_cast<int>(codePoint);
    for (int i = 0; i < 32; ++i) {
        if (ansiHigh[i] == codePoint)
            return 0x80 + i;
    }
    return -1;
}

std::string AnsiToUtf8(std::string_view ansi)
{
    std::string out;
    out.reserve(ansi.size());
    for (char c : ansi)
        AppendUtf8(out, AnsiCodePoint(static_cast<unsigned char>(c)));
    return out;
}

std::string Utf8ToAnsi(std::string_view utf8)
{
    std::string out;
    // Enough for the whole result, as each pass reads at least one byte and writes exactly one.
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        int mapped = AnsiFromCodePoint(NextUtf8(utf8, i));
        out += static_cast<char>(mapped < 0 ? '?' : mapped);
    }
    return out;
}

bool Utf8ToAnsiStrict(std::string_view utf8, std::string& ansi)
{
    // Cleared before anything is read, so utf8 must not be a view of the same string.
    ansi.clear();
    ansi.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        int mapped = AnsiFromCodePoint(NextUtf8(utf8, i));
        // Malformed input needs no test of its own: it decodes to U+FFFD, which has no byte here.
        // A genuine U+FFFD fails likewise.
        if (mapped < 0)
            return false;
        ansi += static_cast<char>(mapped);
    }
    return true;
}

BOOL CharToOemA(LPCSTR source, LPSTR destination)
{
    Convert(source, destination, [](unsigned char c) { return OemFromCodePoint(AnsiCodePoint(c)); });
    // Reports only whether both pointers were given, not whether characters were lost.
    return source && destination;
}

BOOL OemToCharA(LPCSTR source, LPSTR destination)
{
    // Line-drawing characters are lost on this way: 0xC4 is U+2500, which Windows-1252 lacks, and
    // becomes '?'.
    Convert(source, destination, [](unsigned char c) { return AnsiFromCodePoint(OemCodePoint(c)); });
    return source && destination;
}
