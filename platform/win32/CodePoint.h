// The code points of 8-bit codes, by character set.
#pragma once

// The code point of a Windows-1252 byte.
char32_t AnsiCodePoint(unsigned char c);
