// Code-page conversions at the system's boundaries: text inside is Windows-1252 ("ANSI");
// file names and other operating-system text are UTF-8; the OEM code page is 850.
#pragma once

#include "win32/WinTypes.h"

#include <string>
#include <string_view>

// The five bytes Windows-1252 leaves undefined map to the control characters of the same
// value, so every byte string round-trips.
std::string AnsiToUtf8(std::string_view ansi);
// Characters without a Windows-1252 form, and malformed UTF-8, become '?'.
std::string Utf8ToAnsi(std::string_view utf8);
// False, with a partial result, when a character has no Windows-1252 form or the UTF-8 is
// malformed.
bool Utf8ToAnsiStrict(std::string_view utf8, std::string& ansi);
// The Windows-1252 byte of a code point, or -1.
int AnsiFromCodePoint(char32_t codePoint);

// In place when source and destination are the same; characters without a form in the target
// code page become '?'.
BOOL CharToOemA(LPCSTR source, LPSTR destination);
BOOL OemToCharA(LPCSTR source, LPSTR destination);
#define CharToOem CharToOemA
#define OemToChar OemToCharA
