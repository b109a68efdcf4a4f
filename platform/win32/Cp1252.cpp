/*
 * Converts text between Windows-1252 bytes and UTF-8, with Unicode code points as the step in
 * between. Bytes outside 0x80..0x9F equal their code points, so only that block needs the table,
 * which is indexed one way and searched the other.
 */
#include "win32/Cp1252.h"

#include <cstdint>

namespace vivlet {

namespace {

// Code points of 0x80..0x9F; 0 where Windows-1252 has no character.
const uint16_t high[32] = { 0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161,
    0x203A, 0x0153, 0, 0x017E, 0x0178 };

// Three bytes are the longest form needed, since no caller passes more than 0xFFFD. 0x20AC becomes
// E2 82 AC.
void AppendUtf8(std::string& out, uint32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

char ToCp1252(uint32_t cp)
{
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<char>(cp);
    for (int i = 0; i < 32; ++i)
        if (high[i] && high[i] == cp)
            return static_cast<char>(0x80 + i);
    return '?';
}

} // namespace

std::string Cp1252ToUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        uint32_t cp = c >= 0x80 && c < 0xA0 ? high[c - 0x80] : c;
        // Undefined bytes such as 0x81 have table value 0 and come out as U+FFFD, as does a zero
        // byte in the text.
        AppendUtf8(out, cp ? cp : 0xFFFD);
    }
    return out;
}

std::string Utf8ToCp1252(std::string_view text)
{
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        if (extra < 0 || i + extra >= text.size()) {
            ++i;
            continue;
        }
        // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for 1, 2 or 3 further bytes.
        uint32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            unsigned char cc = static_cast<unsigned char>(text[i + k]);
            if ((cc & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        // After a bad sequence only the lead byte is skipped, so C3 41 still yields the 'A'.
        i += ok ? extra + 1 : 1;
        if (ok)
            out += ToCp1252(cp);
    }
    return out;
}

} // namespace vivlet
