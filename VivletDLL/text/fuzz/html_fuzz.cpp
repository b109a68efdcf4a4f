// RTF from the clipboard, drops and hosts, written out as HTML: arbitrary bytes are imported and
// exported as HTML in both character forms, with and without an application, at a width and
// paragraph limit taken from the input. Every "<" of the result must open or close one of the
// export's own elements, every element opened must be closed, the UTF-8 form must be valid, and
// no character that an HTML parser refuses (a control, raw or as a numeric reference) is written,
// and no anchor leads to script.
#include "backends/FontBackend.h"
#include "text/FormattedText.h"
#include "text/FormattedTextApplication.h"
#include "text/HTMLControls.h"
#include "win32/CodePoint.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

[[noreturn]] void Fail(const char* what, const std::string& html)
{
    std::fprintf(stderr, "%s in:\n%s\n", what, html.c_str());
    std::abort();
}

// The code points of the UTF-8 form, or false when it is malformed.
bool DecodeUtf8(const std::string& s, std::u32string& out)
{
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 0;
        if (n == 0 || i + n > s.size())
            return false;
        char32_t u = n == 1 ? c : c & (n == 2 ? 0x1F : 0x0F);
        for (size_t k = 1; k < n; ++k) {
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
            u = (u << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        }
        out += u;
        i += n;
    }
    return true;
}

void CheckCharacters(const std::string& html, bool utf8)
{
    std::u32string text;
    if (utf8 && !DecodeUtf8(html, text))
        Fail("malformed UTF-8", html);
    if (!utf8)
        for (char c : html)
            text += AnsiCodePoint(static_cast<unsigned char>(c));
    if (std::any_of(text.begin(), text.end(), html::IsControl))
        Fail("a control character", html);
    for (size_t at = html.find("&#"); at != std::string::npos; at = html.find("&#", at + 1)) {
        const unsigned long value = std::strtoul(html.c_str() + at + 2, nullptr, 10);
        if (value > 0x10FFFF || html::IsControl(static_cast<char32_t>(value)))
            Fail("a reference to a control character", html);
    }
}

void Check(const std::string& html, bool utf8)
{
    static const char* const tags[] = { "table", "tr", "td", "p", "span", "b", "i", "u", "a", "style" };
    int open[std::size(tags)] = {};
    for (size_t at = html.find('<'); at != std::string::npos; at = html.find('<', at + 1)) {
        const bool closing = html.compare(at + 1, 1, "/") == 0;
        const size_t name = at + 1 + closing;
        const size_t end = html.find_first_of(" >", name);
        const std::string tag = html.substr(name, end == std::string::npos ? std::string::npos : end - name);
        if (tag == "br" && !closing)
            continue;
        const auto known = std::find_if(std::begin(tags), std::end(tags), [&](const char* t) { return tag == t; });
        if (known == std::end(tags))
            Fail("an element the export does not write", html);
        int& count = open[known - std::begin(tags)];
        count += closing ? -1 : 1;
        if (count < 0)
            Fail("an element closed before it was opened", html);
    }
    if (std::any_of(std::begin(open), std::end(open), [](int n) { return n != 0; }))
        Fail("an element left open", html);
    CheckCharacters(html, utf8);
    for (size_t at = html.find("href=\""); at != std::string::npos; at = html.find("href=\"", at + 1)) {
        std::string target;
        for (size_t i = at + 6; i < html.size() && html[i] != '"'; ++i)
            if (static_cast<unsigned char>(html[i]) > 0x20)
                target += static_cast<char>(std::tolower(static_cast<unsigned char>(html[i])));
        for (const char* script : { "javascript:", "vbscript:", "data:" })
            if (target.rfind(script, 0) == 0)
                Fail("an anchor to script", html);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool fonts = vivlet::UseFontBackend("fake");
    (void)fonts;
    if (size < 2)
        return 0;
    const int width = 1 + data[0] * 4;
    const int limit = data[1] % 8;
    std::string input(reinterpret_cast<const char*>(data + 2), size - 2);
    input.erase(std::find(input.begin(), input.end(), '\0'), input.end());
    FormattedTextApplication application;
    FormattedText served(&application, input.c_str(), true, nullptr, false, nullptr, -1, 1.0);
    FormattedText alone(nullptr, input.c_str(), true, nullptr, false, nullptr, -1, 1.0);
    for (FormattedText* text : { &served, &alone }) {
        text->MarkAll();
        for (bool utf8 : { true, false }) {
            bool hasLinks = false;
            const KwString html = text->ExtractHTMLText(utf8, nullptr, width, nullptr, &hasLinks, limit & 1, limit);
            Check(std::string(html, static_cast<size_t>(html.GetLength())), utf8);
        }
    }
    return 0;
}
