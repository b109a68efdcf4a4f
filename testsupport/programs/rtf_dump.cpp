// rtf_dump FILE.rtf: the file imported as a document, printed as JSON. With --rtf the document
// exported again as RTF, with --html as HTML. A file that cannot be read or is no RTF: a message
// and exit code 1.
#include "RtfJson.h"
#include "text/FormattedText.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

int main(int argc, char** argv)
{
    std::string mode = "json";
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rtf") == 0)
            mode = "rtf";
        else if (std::strcmp(argv[i], "--html") == 0)
            mode = "html";
        else
            path = argv[i];
    }
    if (!path) {
        std::fprintf(stderr, "usage: rtf_dump [--rtf|--html] FILE.rtf\n");
        return 1;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    if (!in || !(content << in.rdbuf())) {
        std::fprintf(stderr, "rtf_dump: cannot read %s\n", path);
        return 1;
    }
    const std::string rtf = content.str();
    const size_t start = rtf.find_first_not_of(" \t\r\n");
    if (start == std::string::npos || rtf.compare(start, 5, "{\\rtf") != 0) {
        std::fprintf(stderr, "rtf_dump: %s is not an RTF text\n", path);
        return 1;
    }
    FormattedText text(nullptr, rtf.c_str(), true, nullptr, false, nullptr, -1, 1.0);
    if (mode == "json") {
        std::cout << vivlet::test::DocumentJson(text);
        return 0;
    }
    text.MarkAll();
    KwString out = mode == "rtf" ? text.ExtractRTFText() : text.ExtractHTMLText(true, nullptr, 0, nullptr, nullptr, false, 100);
    std::cout.write(out, out.GetLength());
    std::cout << '\n';
    return 0;
}
