// rtf_dump FILE.rtf: the file imported as a document, printed as JSON. With --rtf the document
// exported again as RTF, with --html as an HTML page in UTF-8 around the HTML export (laid out
// 600 pixels wide, or --width N) with the style rules and size corrections of an application of
// its own. A file that cannot be read or is no RTF, or a bad width: a message and exit code 1.
#include "HtmlPage.h"
#include "RtfJson.h"
#include "text/FormattedText.h"
#include "text/FormattedTextApplication.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

int main(int argc, char** argv)
{
    std::string mode = "json";
    const char* path = nullptr;
    int width = 600;
    bool usage = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rtf") == 0) {
            mode = "rtf";
        } else if (std::strcmp(argv[i], "--html") == 0) {
            mode = "html";
        } else if (std::strcmp(argv[i], "--width") == 0 && i + 1 < argc) {
            char* end = nullptr;
            const long value = std::strtol(argv[++i], &end, 10);
            usage = usage || *end || end == argv[i] || value < 1 || value > 100000;
            width = static_cast<int>(value);
        } else {
            usage = usage || path || std::strncmp(argv[i], "--", 2) == 0;
            path = argv[i];
        }
    }
    if (!path || usage) {
        std::fprintf(stderr, "usage: rtf_dump [--rtf|--html [--width N]] FILE.rtf\n");
        return 1;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    // An empty file gives nothing to copy, which the stream counts as a failure.
    if (!in || (in.peek() != std::char_traits<char>::eof() && !(content << in.rdbuf())) || in.bad()) {
        std::fprintf(stderr, "rtf_dump: cannot read %s\n", path);
        return 1;
    }
    const std::string rtf = content.str();
    if (rtf.empty()) {
        std::fprintf(stderr, "rtf_dump: %s is empty\n", path);
        return 1;
    }
    const size_t start = rtf.find_first_not_of(" \t\r\n");
    if (start == std::string::npos || rtf.compare(start, 5, "{\\rtf") != 0) {
        std::fprintf(stderr, "rtf_dump: %s is not an RTF text\n", path);
        return 1;
    }
    FormattedTextApplication application;
    FormattedText text(mode == "html" ? &application : nullptr, rtf.c_str(), true, nullptr, false, nullptr, -1, 1.0);
    if (mode == "json") {
        std::cout << vivlet::test::DocumentJson(text);
        return 0;
    }
    text.MarkAll();
    if (mode == "rtf") {
        KwString out = text.ExtractRTFText();
        std::cout.write(out, out.GetLength());
        std::cout << '\n';
        return 0;
    }
    std::cout << vivlet::test::HtmlPage(text, application, width);
    return 0;
}
