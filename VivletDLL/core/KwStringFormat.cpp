// KwString formatting, the 16-bit view and the conversions to MFC strings and code pages.
#include "core/KwString.h"

#include "core/KwStringAlloc.h"

#include "mfc/CException.h"
#include "mfc/CString.h"

#include "win32/CodePage.h"
#include "win32/FormatMessage.h"
#include "win32/GlobalMemory.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

enum class Size { Plain, Char, Short, Long, LongLong, Max, SizeT, Diff, LongDouble };

// Reads decimal digits and leaves p on the first character after them; without digits the result
// is 0 and p stays put.
int ReadNumber(const char*& p)
{
    int n = 0;
    while (isdigit(static_cast<unsigned char>(*p))) {
        // The cap of INT_MAX / 16, 134217727, keeps the next step in range, as ten times that plus
        // 9 is still below INT_MAX. It also lets width and precision be added without overflow.
        n = std::min(n * 10 + (*p - '0'), INT_MAX / 16);
        ++p;
    }
    return n;
}

Size ReadSize(const char*& p)
{
    switch (*p) {
    case 'h':
        ++p;
        return *p == 'h' ? (++p, Size::Char) : Size::Short;
    case 'l':
        ++p;
        return *p == 'l' ? (++p, Size::LongLong) : Size::Long;
    case 'L':
    case 'q':
        ++p;
        return Size::LongDouble;
    case 'j':
        ++p;
        return Size::Max;
    case 'z':
        ++p;
        return Size::SizeT;
    case 't':
        ++p;
        return Size::Diff;
    case 'F':
    case 'N':
        ++p;
        return Size::Plain;
    default:
        return Size::Plain;
    }
}

// Moves the argument list past one integer of the given size. The list comes by reference so that
// the caller's position advances too.
void SkipInteger(Size size, va_list& ap)
{
    switch (size) {
    case Size::Long: (void)va_arg(ap, long); break;
    case Size::LongLong: (void)va_arg(ap, long long); break;
    case Size::Max: (void)va_arg(ap, intmax_t); break;
    case Size::SizeT: (void)va_arg(ap, size_t); break;
    case Size::Diff: (void)va_arg(ap, ptrdiff_t); break;
    // char and short arguments are promoted to int when passed through "...", so they are fetched
    // as int.
    default: (void)va_arg(ap, int); break;
    }
}

// Room to reserve before formatting, estimated from the format and the arguments it names.
int EstimateFormat(const char* format, va_list args)
{
    va_list ap;
    // Walking a copy leaves args at its first argument for the formatting passes in FormatV.
    va_copy(ap, args);
    long total = 0;
    for (const char* p = format; *p; ++p) {
        if (*p != '%' || p[1] == '%') {
            // Skips the first sign of "%%", which prints one character. "x=%d%%" is thus estimated
            // at 2 + 32 + 1 = 35.
            p += *p == '%';
            ++total;
            continue;
        }
        ++p;
        int width = 0;
        int precision = 0;
        for (; *p; ++p) {
            if (*p == '#')
                total += 2;
            else if (*p == '*')
                width = abs(va_arg(ap, int));
            else if (!strchr(" +-0", *p))
                break;
        }
        if (width == 0)
            width = ReadNumber(p);
        if (*p == '.') {
            ++p;
            if (*p == '*') {
                // printf treats a negative precision argument as if none were given; 0 stands for
                // that here.
                precision = std::max(va_arg(ap, int), 0);
                ++p;
            } else {
                precision = ReadNumber(p);
            }
        }
        Size size = ReadSize(p);
        int item = 0;
        switch (*p) {
        case 'c':
            (void)va_arg(ap, int);
            item = std::max(2, width);
            if (precision)
                item = std::min(item, precision);
            break;
        case 's': {
            int length = 6;
            if (size == Size::Long) {
                const wchar_t* w = va_arg(ap, const wchar_t*);
                // A wide character can take up to MB_CUR_MAX bytes once converted to narrow text.
                if (w)
                    length = std::max(static_cast<int>(std::min<size_t>(wcslen(w) * MB_CUR_MAX, INT_MAX / 16)), 1);
            } else {
                const char* s = va_arg(ap, const char*);
                if (s)
                    length = std::max(static_cast<int>(std::min<size_t>(strlen(s), INT_MAX / 16)), 1);
            }
            item = std::max(length, width);
            if (precision)
                item = std::min(item, precision);
            break;
        }
        case 'd': case 'i': case 'o': case 'u': case 'x': case 'X':
            SkipInteger(size, ap);
            item = std::max(32, width + precision);
            break;
        case 'p':
            (void)va_arg(ap, void*);
            item = std::max(32, width + precision);
            break;
        // Every floating conversion takes its argument, so the walk stays in step with it.
        case 'e': case 'E': case 'f': case 'F': case 'g': case 'G': case 'a': case 'A':
            if (size == Size::LongDouble)
                (void)va_arg(ap, long double);
            else
                (void)va_arg(ap, double);
            item = std::max(128, width + precision);
            break;
        case 'n':
            (void)va_arg(ap, void*);
            break;
        default:
            break;
        }
        total += item;
        // A format that ends inside a conversion leaves p on the terminator; stopping here keeps
        // the loop's ++p from stepping beyond it.
        if (!*p)
            break;
    }
    va_end(ap);
    return static_cast<int>(std::min<long>(total, INT_MAX / 2));
}

// Windows-1252 bytes 0x80 to 0x9F as 16-bit characters; the rest map to themselves.
const unsigned short kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

unsigned short Widen(unsigned char c)
{
    return c >= 0x80 && c < 0xA0 ? kHighControls[c - 0x80] : c;
}

} // namespace

void KwString::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

// Formats apart first: an argument may point into this string's own buffer.
void KwString::FormatV(const char* format, va_list args)
{
    // Only a hint for the room to reserve. The larger of this and the measured length is used
    // below, so an estimate that is too low does no harm.
    int estimate = EstimateFormat(format, args);
    va_list ap;
    va_copy(ap, args);
    // The first pass only measures. Each pass uses up its argument list, hence a fresh copy for
    // each.
    int actual = vsnprintf(nullptr, 0, format, ap);
    va_end(ap);
    std::vector<char> text(static_cast<size_t>(std::max(actual, 0)) + 1, 0);
    if (actual > 0) {
        va_copy(ap, args);
        vsnprintf(text.data(), text.size(), format, ap);
        va_end(ap);
    }
    int room = std::max(estimate, std::max(actual, 0));
    if (room == 0) {
        AssignCopy(0, "");
        return;
    }
    // For "%5d" with 42 the estimate is 32 and the text has 5 characters: room for 32 is asked
    // for, 6 bytes are copied with the terminator, and ReleaseBuffer measures the length as 5.
    char* chars = GetBuffer(room);
    memcpy(chars, text.data(), text.size());
    ReleaseBuffer();
}

void KwString::FormatMessageA(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    char* buffer = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address
    // through the buffer argument, which is why a pointer to the pointer is passed. LocalFree must
    // release it.
    DWORD length = ::FormatMessageA(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ALLOCATE_BUFFER, format, 0, 0,
        reinterpret_cast<LPSTR>(&buffer), 0, &args);
    va_end(args);
    if (length == 0 || !buffer) {
        LocalFree(buffer);
        AfxThrowMemoryException();
    }
    // The text is copied out and the system's buffer freed before AssignCopy, so an exception
    // there cannot leak it. Arguments that point into this string stay valid until that call.
    std::string text(buffer);
    LocalFree(buffer);
    AssignCopy(static_cast<int>(text.size()), text.c_str());
}

KwString::operator const unsigned short*()
{
    // Beyond this limit, three times the offset computed below would no longer fit an int.
    int length = GetLength();
    if (length > INT_MAX / 3 - 4)
        KwThrowMemoryException();
    // The first even offset behind the terminator: 4 for length 3, 6 for length 4. For length 3
    // the wide text takes 8 bytes with its terminator and ends at 12, exactly the 3 * 4 requested.
    int wideOffset = (length + 2) & ~1;
    char* chars = GetBuffer(3 * wideOffset);
    unsigned char* wide = reinterpret_cast<unsigned char*>(chars + wideOffset);
    for (int i = 0; i <= length; ++i) {
        unsigned short w = chars[i] ? Widen(static_cast<unsigned char>(chars[i])) : 0;
        memcpy(wide + 2 * i, &w, 2);
        if (!w)
            break;
    }
    // The conversion ends at the first zero byte, and the length is set to match, so both views
    // hold the same text.
    GetData()->nDataLength = static_cast<int>(strlen(chars));
    return reinterpret_cast<const unsigned short*>(wide);
}

KwString::KwString(const CString& src) : KwString(static_cast<const char*>(src))
{
}

KwString& KwString::operator=(const CString& src)
{
    return *this = static_cast<const char*>(src);
}

KwString::operator CString() const
{
    return CString(m_pchData);
}

void KwString::CharToOemA()
{
    // The conversion overwrites the characters in place, which other strings sharing the buffer
    // must not see.
    CopyBeforeWrite();
    ::CharToOemA(m_pchData, m_pchData);
}

void KwString::OemToCharA()
{
    CopyBeforeWrite();
    ::OemToCharA(m_pchData, m_pchData);
}

// Lets the other KwString sources raise the MFC memory exception without including any MFC header.
void KwThrowMemoryException()
{
    AfxThrowMemoryException();
}
