// The HTML page a host builds around a formatted text's HTML export: UTF-8 (or Windows-1252, the
// export's other character form), the application's style rules in the head, its size-correction lines in a script beside an empty fs function,
// and the fragment in the body. rtf_dump --html prints it; the tests parse and render it.
#pragma once

#include "text/FormattedText.h"
#include "text/FormattedTextApplication.h"
#include "win32/CodePage.h"

#include <string>
#include <vector>

namespace vivlet::test {

struct HtmlPart {
    FormattedText* text;
    int width;
};

// The whole of each text (marker 0 set to all of it) laid out `width` pixels wide, one after the
// other; the texts are served by `application`.
inline std::string HtmlPage(const std::vector<HtmlPart>& parts, FormattedTextApplication& application, bool utf8 = true)
{
    std::string body;
    for (const HtmlPart& part : parts) {
        part.text->MarkAll();
        const KwString fragment = part.text->ExtractHTMLText(utf8, nullptr, part.width, nullptr, nullptr, false, 0);
        body.append(fragment, static_cast<size_t>(fragment.GetLength()));
    }
    // The rules name faces in Windows-1252; a UTF-8 page takes them in its encoding.
    const char* styles = application.GetStyleString();
    return std::string("<!DOCTYPE html><html><head><meta charset=") + (utf8 ? "utf-8" : "windows-1252") + "><style>"
        + (utf8 ? AnsiToUtf8(styles) : std::string(styles)) + "</style><script>function fs(i,s){}"
        + static_cast<const char*>(application.GetNS6SizeCorrectionString()) + "</script></head><body>" + body
        + "</body></html>";
}

inline std::string HtmlPage(FormattedText& text, FormattedTextApplication& application, int width, bool utf8 = true)
{
    return HtmlPage({ { &text, width } }, application, utf8);
}

} // namespace vivlet::test
