// RTF from the clipboard, drops and hosts, written out as HTML: arbitrary bytes are imported and
// exported as HTML in both character forms, with and without an application, at a width and
// paragraph limit taken from the input. Every "<" of the result must open or close one of the
// export's own elements, every element opened must be closed, the UTF-8 form must be valid, no
// character that an HTML parser refuses (a control, raw or as a numeric reference) is written,
// and no anchor leads to script. The result is read as a browser reads it: the content of a
// style element as raw text, references and addresses as its parser decodes them.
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

// The code point of a character reference at `at` ("&#" digits, or "&#x" hex digits, ";"
// optional) as an HTML parser reads it, and where it ends; false when none stands there. A parser
// takes 0, surrogates and values past U+10FFFF as U+FFFD, and 0x80-0x9F as Windows-1252 letters.
bool Reference(const std::string& html, size_t at, char32_t& value, size_t& end)
{
    if (html.compare(at, 2, "&#") != 0)
        return false;
    size_t i = at + 2;
    const bool hex = i < html.size() && (html[i] | 0x20) == 'x';
    i += hex;
    const size_t digits = i;
    unsigned long long v = 0;
    for (; i < html.size(); ++i) {
        const auto c = static_cast<unsigned char>(html[i]);
        if (!(hex ? std::isxdigit(c) : std::isdigit(c)))
            break;
        const unsigned digit = std::isdigit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
        v = std::min<unsigned long long>(v * (hex ? 16 : 10) + digit, 0x110000);
    }
    if (i == digits)
        return false;
    end = i < html.size() && html[i] == ';' ? i + 1 : i;
    if (v == 0 || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF))
        value = 0xFFFD;
    else if (v >= 0x80 && v <= 0x9F)
        value = AnsiCodePoint(static_cast<unsigned char>(v));
    else
        value = static_cast<char32_t>(v);
    return true;
}

// An attribute value as a parser hands it on: its references decoded.
std::string Decoded(const std::string& value)
{
    static const struct {
        const char* name;
        char c;
    } named[] = { { "&amp;", '&' }, { "&lt;", '<' }, { "&gt;", '>' }, { "&quot;", '"' }, { "&apos;", '\'' },
        { "&Tab;", '\t' }, { "&NewLine;", '\n' } };
    std::string out;
    for (size_t i = 0; i < value.size();) {
        char32_t u;
        size_t end;
        if (Reference(value, i, u, end)) {
            out += u < 0x80 ? static_cast<char>(u) : '?';
            i = end;
            continue;
        }
        const auto entity = std::find_if(std::begin(named), std::end(named),
            [&](const auto& n) { return value.compare(i, std::strlen(n.name), n.name) == 0; });
        if (entity != std::end(named)) {
            out += entity->c;
            i += std::strlen(entity->name);
            continue;
        }
        out += value[i++];
    }
    return out;
}

// Whether a browser follows the address as script: it drops leading blanks and C0 controls and
// every tab and line break, then reads the scheme.
bool LeadsToScript(const std::string& address)
{
    std::string url;
    size_t i = 0;
    while (i < address.size() && static_cast<unsigned char>(address[i]) <= 0x20)
        ++i;
    for (; i < address.size(); ++i)
        if (address[i] != '\t' && address[i] != '\n' && address[i] != '\r')
            url += static_cast<char>(std::tolower(static_cast<unsigned char>(address[i])));
    for (const char* script : { "javascript:", "vbscript:", "data:" })
        if (url.rfind(script, 0) == 0)
            return true;
    return false;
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
}

// The position of the end of the raw text of a style or script element opened before `at`.
size_t RawTextEnd(const std::string& html, size_t at, const std::string& tag)
{
    for (size_t i = html.find("</", at); i != std::string::npos; i = html.find("</", i + 1)) {
        std::string name = html.substr(i + 2, tag.size());
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        if (name == tag)
            return i;
    }
    return html.size();
}

void Check(const std::string& html, bool utf8)
{
    CheckCharacters(html, utf8);
    static const char* const tags[] = { "table", "tr", "td", "p", "span", "b", "i", "u", "a", "style" };
    int open[std::size(tags)] = {};
    for (size_t at = 0; at < html.size(); ++at) {
        if (html[at] == '&') {
            char32_t u;
            size_t end;
            if (Reference(html, at, u, end) && html::IsControl(u))
                Fail("a reference to a control character", html);
            continue;
        }
        if (html[at] != '<')
            continue;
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
        const size_t close = html.find('>', at);
        if (close == std::string::npos)
            Fail("an element without its end", html);
        if (tag == "a" && !closing) {
            const std::string attributes = html.substr(at, close - at);
            if (const size_t href = attributes.find("href=\""); href != std::string::npos) {
                const size_t quote = attributes.find('"', href + 6);
                if (LeadsToScript(Decoded(attributes.substr(href + 6, quote - href - 6))))
                    Fail("an anchor to script", html);
            }
        }
        // The content of a style element is raw text: no tag and no reference is read in it. (A
        // script element, raw text too, is no element the export writes.)
        at = !closing && tag == "style" ? RawTextEnd(html, close, tag) - 1 : close;
    }
    if (std::any_of(std::begin(open), std::end(open), [](int n) { return n != 0; }))
        Fail("an element left open", html);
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
