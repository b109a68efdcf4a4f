/*
 * Folds Windows-1252 letters to upper case byte by byte, and compares and orders names by the
 * folded bytes.
 */
#include "win32/NoCase.h"

#include <algorithm>

unsigned char Upper1252(unsigned char c)
{
    if (c >= 'a' && c <= 'z')
        return c - 32;
    // These small letters lie 32 above their capitals: 0xE4 gives 0xC4. 0xF7 is the division sign,
    // not a letter.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return c - 32;
    // Letters whose capitals are not 32 below.
    switch (c) {
    case 0x9A: return 0x8A;
    case 0x9C: return 0x8C;
    case 0x9E: return 0x8E;
    case 0xFF: return 0x9F;
    default: return c;
    }
}

bool EqualNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return Upper1252(static_cast<unsigned char>(x)) == Upper1252(static_cast<unsigned char>(y));
    });
}

bool NoCaseLess::operator()(const std::string& a, const std::string& b) const
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return Upper1252(static_cast<unsigned char>(x)) < Upper1252(static_cast<unsigned char>(y));
    });
}
