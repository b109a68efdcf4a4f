// The style registries of the HTML export: every face, size, colour and combination of them that
// exported text uses gets a numbered CSS rule in the application's style string.
#include "text/FormattedTextApplication.h"

#include "imaging/RGBA.h"
#include "text/HTMLControls.h"
#include "win32/CodePoint.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// A face name inside a double-quoted CSS string: the backslash, the quote, the angle brackets and
// control bytes (those of Windows-1252 too) as escapes of two hex digits and a blank.
std::string CssQuoted(const char* face)
{
    std::string out;
    for (const char* p = face; *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c < 0x20 || html::IsControl(AnsiCodePoint(c)) || std::strchr("\\\"<>", c)) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\%02x ", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// The printed size of a height: the pixel size the glyph fonts measure the text with, which
// makes a character height n with n mod 4 = 3 one pixel smaller, so that a browser draws the text
// as wide as the layout placed it. A size printed larger, as point sizes converted at 96 dots per
// inch come out (n.4 or n.7), makes every line a few per cent wider in a browser than its room.
int SizeOf(int size)
{
    // Heights are stored negative (character heights); a positive one is taken as it stands.
    long long n = size < 0 ? -static_cast<long long>(size) : size;
    if (n > 0x7FFFFFFF)
        n = 0x7FFFFFFF;
    return static_cast<int>(size < 0 && n % 4 == 3 ? n - 1 : n);
}

KwString Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

KwString Printf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    KwString out;
    out.FormatV(format, args);
    va_end(args);
    return out;
}

} // namespace

int FormattedTextApplication::RegisterStyle(char letter, int fields, const char* face, int size, int lineHeight,
    int color)
{
    static const char letters[] = "fcsabeg";
    StyleRegistry& registry = m_styleRegistries[std::strchr(letters, letter) - letters];
    const int printed = SizeOf(size);
    StyleKey key { fields & FaceField ? std::string(face ? face : "") : std::string(),
        fields & SizeField ? -printed : 0, fields & SizeField ? lineHeight : 0,
        fields & ColorField ? color : 0 };
    if (auto it = registry.numbers.find(key); it != registry.numbers.end())
        return it->second;
    const int number = static_cast<int>(registry.keys.size());
    registry.keys.push_back(key);
    registry.numbers.emplace(key, number);

    KwString rule = Printf("\t#%c%d {", letter, number);
    if (fields & FaceField) {
        KwString shown(std::get<0>(key).c_str());
        ReplaceFont(shown);
        rule += ("font-family:\"" + CssQuoted(shown) + "\";").c_str();
    }
    if (fields & SizeField)
        rule += Printf("font-size:%dpx;line-height:%dpx;", printed, lineHeight);
    if (fields & ColorField)
        rule += Printf("color:rgb(%d,%d,%d);", RGBA_R(color), RGBA_G(color), RGBA_B(color));
    rule += "}\r\n";
    m_styleString += rule;
    return number;
}

int FormattedTextApplication::GetFontId(const char* face)
{
    return RegisterStyle('f', FaceField, face, 0, 0, 0);
}

int FormattedTextApplication::GetColorId(int color)
{
    return RegisterStyle('c', ColorField, nullptr, 0, 0, color);
}

int FormattedTextApplication::GetSizeId(int size, int lineHeight)
{
    return RegisterStyle('s', SizeField, nullptr, size, lineHeight, 0);
}

int FormattedTextApplication::GetFontSizeId(KwString face, int size, int lineHeight)
{
    return RegisterStyle('a', FaceField | SizeField, face, size, lineHeight, 0);
}

int FormattedTextApplication::GetFontColorId(KwString face, int color)
{
    return RegisterStyle('b', FaceField | ColorField, face, 0, 0, color);
}

int FormattedTextApplication::GetSizeColorId(int size, int lineHeight, int color)
{
    return RegisterStyle('e', SizeField | ColorField, nullptr, size, lineHeight, color);
}

int FormattedTextApplication::GetFontSizeColorId(KwString face, int size, int lineHeight, int color)
{
    return RegisterStyle('g', FaceField | SizeField | ColorField, face, size, lineHeight, color);
}
