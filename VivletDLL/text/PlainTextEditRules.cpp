/*
 * Stateless text rules for an edit field: finding word boundaries, cycling letter case, parsing
 * and range-checking numbers, and laying typed text out through a mask. Both word searches rest on
 * one boundary test, and mask formatting shares its placeholder test. Only the case toggle changes
 * its argument; the others return their result and leave it to the caller to apply.
 */
#include "text/PlainTextEditRules.h"

#include "text/CharTables.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace PlainTextEditRules {

namespace {

unsigned char At(const CString& text, int i)
{
    return static_cast<unsigned char>(text[i]);
}

} // namespace

// A run of punctuation counts as a word of its own: in "ab, cd" the starts are 2 and 4. Index 0 is
// never reported, so the backward search supplies it as its fallback.
bool IsWordStart(const CString& text, int p)
{
    if (p <= 0 || p >= text.GetLength())
        return false;
    unsigned char c = At(text, p), before = At(text, p - 1);
    return (CharTables::IsAlphaNumeric(c) && !CharTables::IsAlphaNumeric(before)) ||
           (CharTables::IsPunctuation(c) && !CharTables::IsPunctuation(before));
}

int NextWordStart(const CString& text, int p)
{
    int length = text.GetLength();
    for (int i = p + 1; i < length; ++i)
        if (IsWordStart(text, i))
            return i;
    return length;
}

int WordStartAtOrBefore(const CString& text, int p)
{
    for (int i = p; i > 0; --i)
        if (IsWordStart(text, i))
            return i;
    return 0;
}

bool ToggleCase(CString& text, int start, int end)
{
    if (start < 0)
        start = 0;
    if (end > text.GetLength())
        end = text.GetLength();
    if (start >= end)
        return false;
    const CString before = text;
    if (end - start == 1) {
        unsigned char c = At(text, start);
        text.SetAt(start, static_cast<char>(CharTables::IsUpper(c) ? CharTables::ToLower(c) : CharTables::ToUpper(c)));
        return text != before;
    }
    // The first character of the range counts as an initial even in mid-word.
    auto initial = [&](int i) { return i == start || !CharTables::IsAlphaNumeric(At(text, i - 1)); };
    bool anyUpper = false, initialLower = false, innerUpper = false;
    for (int i = start; i < end; ++i) {
        unsigned char c = At(text, i);
        if (!CharTables::IsLetter(c))
            continue;
        anyUpper |= CharTables::IsUpper(c);
        if (initial(i))
            initialLower |= CharTables::IsLower(c);
        else
            innerUpper |= CharTables::IsUpper(c);
    }
    // Repeated calls turn "hello world" into "Hello World", then "HELLO WORLD", then back to lower
    // case.
    for (int i = start; i < end; ++i) {
        unsigned char c = At(text, i);
        unsigned char to;
        if (!anyUpper)
            to = initial(i) ? CharTables::ToUpper(c) : CharTables::ToLower(c);
        else if (initialLower || innerUpper)
            to = CharTables::ToLower(c);
        else
            to = CharTables::ToUpper(c);
        text.SetAt(i, static_cast<char>(to));
    }
    return text != before;
}

int ReadNumber(const char* text)
{
    if (!text)
        return INT_MIN;
    char* end = nullptr;
    // strtoll sets errno only on failure, so a stale ERANGE would reject a good number.
    errno = 0;
    long long v = std::strtoll(text, &end, 10);
    // INT_MIN doubles as the failure result; trailing text is ignored, so "12ab" gives 12.
    if (end == text || errno == ERANGE || v < INT_MIN || v > INT_MAX)
        return INT_MIN;
    return static_cast<int>(v);
}

NumberCheck CheckNumber(int value, int minimum, int maximum, bool zeroBelow)
{
    NumberCheck check;
    // Looks for the fewest extra digits that can lift a short entry to the minimum. With range 15
    // to 30, 2 becomes 20 and 1 becomes 15; 5 would need 50, so it falls through to clamping.
    if (value > 0 && value < minimum) {
        int64_t power = 1;
        for (int k = 1; k <= 8; ++k) {
            power *= 10;
            int64_t candidate;
            if (int64_t(value) * power >= minimum)
                candidate = int64_t(value) * power;
            else if (int64_t(minimum) < (int64_t(value) + 1) * power)
                candidate = minimum;
            else
                continue;
            if (candidate <= maximum) {
                check.value = static_cast<int>(candidate);
                check.appended = k;
                check.completed = true;
                return check;
            }
            break;
        }
    }
    if (value < minimum)
        value = minimum < 0 && zeroBelow ? 0 : minimum;
    else if (value > maximum)
        value = maximum;
    check.value = value;
    return check;
}

bool IsPlaceholder(char c)
{
    return c == '-' || c == '9' || c == 'X' || c == 'H';
}

bool IsPositionalMask(const CString& mask)
{
    return !mask.IsEmpty() && mask != "*" && mask[0] != '~' && mask[0] != '+';
}

CString FormatThroughMask(const CString& mask, const CString& text)
{
    const int m = mask.GetLength();
    CString result;
    int p = 0;
    for (int i = 0; i < text.GetLength(); ++i) {
        // Copies literals up to the next placeholder: "1234" through "99/99" gives "12/34". The
        // last mask position is never consumed, so surplus characters are appended unformatted.
        while (p + 1 < m) {
            char c = mask[p++];
            if (IsPlaceholder(c))
                break;
            result += c;
            if (p == m - 1)
                break;
        }
        result += text[i];
    }
    // Adds the literals that follow at once, so "12" already shows as "12/".
    for (int q = result.GetLength(); q < m && !IsPlaceholder(mask[q]); ++q)
        result += mask[q];
    return result;
}

} // namespace PlainTextEditRules
