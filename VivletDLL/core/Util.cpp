/*
 * Edits C strings in place, compares them through a folding table and counts the threads that are
 * asleep. The in-place helpers hand back the pointer they were given, null included, so calls can
 * be nested as in utilTrim. File names are made in layers: utilMakeFlatFileName runs
 * utilMakeFileName, which runs the two replace helpers over the text. Replacements are one byte
 * for one byte, so a name never outgrows its buffer.
 */
#include "core/Util.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

std::atomic<int> g_sleepingThreads{0};

std::array<unsigned char, 256> MakeFoldingTable()
{
    std::array<unsigned char, 256> t{};
    for (int i = 0; i < 256; ++i)
        t[i] = static_cast<unsigned char>(i >= 'A' && i <= 'Z' ? i + 32 : i);
    auto fold = [&t](int from, int to, char base) {
        for (int i = from; i <= to; ++i)
            t[i] = static_cast<unsigned char>(base);
    };
    fold(0xC0, 0xC6, 'a');
    fold(0xE0, 0xE6, 'a');
    fold(0xC7, 0xC7, 'c');
    fold(0xE7, 0xE7, 'c');
    fold(0xC8, 0xCB, 'e');
    fold(0xE8, 0xEB, 'e');
    fold(0xCC, 0xCF, 'i');
    fold(0xEC, 0xEF, 'i');
    fold(0xD1, 0xD1, 'n');
    fold(0xF1, 0xF1, 'n');
    // 0xD7 is skipped between the two o ranges because it is the multiplication sign in
    // Windows-1252; it stays itself, as does the division sign 0xF7.
    fold(0xD2, 0xD6, 'o');
    fold(0xD8, 0xD8, 'o');
    fold(0xF2, 0xF6, 'o');
    fold(0xF8, 0xF8, 'o');
    fold(0xD9, 0xDC, 'u');
    fold(0xF9, 0xFC, 'u');
    fold(0xDD, 0xDD, 'y');
    fold(0xFD, 0xFD, 'y');
    fold(0xFF, 0xFF, 'y');
    fold(0xDF, 0xDF, 's');
    return t;
}

const std::array<unsigned char, 256> kFolding = MakeFoldingTable();

void ReplaceLeading(char* s, char from, char to)
{
    if (*s == from)
        *s = to;
}

} // namespace

void utilSleep(unsigned long milliseconds)
{
    ++g_sleepingThreads;
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    --g_sleepingThreads;
}

int utilGetSleepingThreads()
{
    return g_sleepingThreads.load();
}

char* utilSetString(char** variable, const char* text, bool keepOld)
{
    if (!text)
        text = "";
    // The copy is made before the old string is deleted, so text may point into *variable itself.
    char* copy = new char[strlen(text) + 1];
    strcpy(copy, text);
    if (!keepOld)
        delete[] *variable;
    *variable = copy;
    return copy;
}

char* utilReplaceChars(char* s, const char* set, char c)
{
    if (!s || !set)
        return s;
    for (char* p = s; *p; ++p)
        if (strchr(set, *p))
            *p = c;
    return s;
}

unsigned char* utilReplaceRange(unsigned char* s, unsigned char low, unsigned char high, char c)
{
    if (!s)
        return s;
    for (unsigned char* p = s; *p; ++p)
        if (*p >= low && *p <= high)
            *p = static_cast<unsigned char>(c);
    return s;
}

char* utilMakeFileName(char* s)
{
    if (!s)
        return s;
    ReplaceLeading(s, '.', 'd');
    utilReplaceChars(s, "/", '\\');
    // A leading separator would make the name absolute: it goes the way of a leading '-'.
    ReplaceLeading(s, '\\', '-');
    // Umlauts and sharp s must become letters before the range 0x7B to 0xFF below turns what is
    // left up there into '-'.
    utilReplaceChars(s, "\xe4\xc4", 'a');
    utilReplaceChars(s, "\xf6\xd6", 'o');
    utilReplaceChars(s, "\xfc\xdc", 'u');
    utilReplaceChars(s, "\xdf", 's');
    auto* u = reinterpret_cast<unsigned char*>(s);
    utilReplaceRange(u, 0x01, 0x2C, '-');
    utilReplaceRange(u, 0x3A, 0x40, '-');
    utilReplaceRange(u, 0x5B, 0x5B, '-');
    utilReplaceRange(u, 0x5D, 0x60, '-');
    utilReplaceRange(u, 0x7B, 0xFF, '-');
    ReplaceLeading(s, '-', 'm');
    // Looking back at the byte already rewritten breaks up longer runs too: "a...b" becomes
    // "a.-.b", as the third dot then follows a '-'.
    for (char* p = s; *p; ++p) {
        if (*p >= 'A' && *p <= 'Z')
            *p = static_cast<char>(*p + 32);
        // No "..": the name must not lead out of the folder it is put in.
        if (*p == '.' && p > s && p[-1] == '.')
            *p = '-';
    }
    return s;
}

char* utilMakeFlatFileName(char* s)
{
    if (!utilMakeFileName(s) || !*s)
        return s;
    utilReplaceChars(s, "\\/", '-');
    ReplaceLeading(s, '-', 'm');
    ReplaceLeading(s, '.', 'd');
    // The early return on an empty name keeps this from pointing before the string. Windows drops
    // a trailing dot, so "name." is stored as "name-".
    char* last = s + strlen(s) - 1;
    if (*last == '.')
        *last = '-';
    return s;
}

unsigned char* utilToSlashes(unsigned char* s)
{
    return utilReplaceRange(s, '\\', '\\', '/');
}

char* utilTrimLeft(char* s, char c)
{
    if (!s)
        return s;
    size_t n = 0;
    while (s[n] && s[n] == c)
        ++n;
    // The regions overlap, hence memmove; the + 1 carries the terminator along.
    memmove(s, s + n, strlen(s + n) + 1);
    return s;
}

char* utilTrimRight(char* s, char c)
{
    if (!s)
        return s;
    size_t n = strlen(s);
    while (n > 0 && s[n - 1] == c)
        s[--n] = 0;
    return s;
}

char* utilTrim(char* s, char c)
{
    return utilTrimLeft(utilTrimRight(s, c), c);
}

int utilStrICmp(const char* a, const char* b)
{
    auto* x = reinterpret_cast<const unsigned char*>(a);
    auto* y = reinterpret_cast<const unsigned char*>(b);
    // Testing *x alone is enough: nothing but the terminator folds to 0, so the end of the shorter
    // string counts as a difference.
    while (*x && kFolding[*x] == kFolding[*y]) {
        ++x;
        ++y;
    }
    return kFolding[*x] - kFolding[*y];
}
