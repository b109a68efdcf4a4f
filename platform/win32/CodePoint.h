// The code points of 8-bit codes, by character set.
#pragma once

#include <string>
#include <string_view>

// The code point of a Windows-1252 byte.
char32_t AnsiCodePoint(unsigned char c);

// The Windows code page of a font character set: 1250 for 238, 1251 for 204, 1253 for 161, 1254
// for 162, 1255 for 177, 1256 for 178, 1257 for 186, 1252 for 0 and every set without a table of
// its own; 0 for the symbol set (2), whose codes are the characters themselves.
int CodePageOfCharSet(unsigned char charSet);
// The code point byte c stands for in a font of the character set.
char32_t CharSetCodePoint(unsigned char charSet, unsigned char c);
// The byte of a code point in a font of the character set, or -1.
int CharSetFromCodePoint(unsigned char charSet, char32_t codePoint);

// Appends a code point in UTF-8; one beyond U+10FFFF as U+FFFD.
void AppendUtf8(std::string& out, char32_t c);
// Decodes one UTF-8 sequence at i; returns U+FFFD (and one byte consumed) when malformed.
char32_t NextUtf8(std::string_view text, size_t& i);
