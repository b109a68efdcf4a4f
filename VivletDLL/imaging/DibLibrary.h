// Small exported C functions for hosts that drive the engine without classes: bitmap functions
// over the DIB routines (several give the sound mixer a turn afterwards, so that a mixer driven
// by its callers keeps its blocks filled during bitmap work), a palette maker, backslash helpers
// for path strings, the date in the user's international format, a change of directory, a file
// error box and a few entries that do nothing.
#pragma once

#include "win32/Gdi.h"

#include <cstddef>
#include <ctime>

extern "C" {

BITMAPINFOHEADER* DIBLLoad(const char* name);
BITMAPINFOHEADER* DIBLLoadFromResource(const char* name, HMODULE module);
// Scan lines painted; 0 for a null DIB, which still gives the mixer its turn.
int DIBLDraw(BITMAPINFOHEADER* dib, HDC dc, int x, int y);
int DIBLHeight(BITMAPINFOHEADER* dib);
int DIBLWidth(BITMAPINFOHEADER* dib);
void DIBLFree(BITMAPINFOHEADER* dib);
// These three answer what the mixer's turn answers.
int DIBLDibDrawWithMask(HDC dc, BITMAPINFOHEADER* dib, BITMAPINFOHEADER* mask, int x, int y, int width, int height,
    int sourceColumn, int unused);
int DIBLMirror256(BITMAPINFOHEADER* dib);
int DIBLDibMapToPalette(BITMAPINFOHEADER* dib, HPALETTE palette);
// A palette of the DIB's colour table, or of the stock colours (the rest black) without one.
HPALETTE CreateDIBPalette(BITMAPINFOHEADER* dib);
// Appends a backslash unless the string is empty or ends in one; the former last character, 0
// for an empty string.
char NeedBackSlash(char* path);
// The same within a buffer of `size` bytes: without room for the backslash nothing is written
// and the answer is 0.
char NeedBackSlashN(char* path, size_t size);
// Removes one trailing backslash; the former last character, 0 for an empty string.
char NoBackSlash(char* path);
// Today's date by the profile's "Intl" "iDate" order and "sDate" separator, with a 4-digit
// year; the characters written.
int StrCurrDate(char* out);
// "X:rest" changes to rest (there are no drives here); 1 when the directory changed.
int ChangeDir(const char* path);
int FileIoErrorBox(UINT flags);
void DebugStrOut(const char* text);
int GetPysicalMem();
int GetMemoryInfo();

} // extern "C"

// StrCurrDate for a given local date.
int StrDateOf(char* out, const std::tm& date);

// What gives the sound mixer its turn; the animation runtime installs it when the library loads.
using DibSoundTurn = int (*)();
void SetDibSoundTurn(DibSoundTurn turn);
