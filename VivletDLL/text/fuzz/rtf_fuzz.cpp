// RTF comes from the clipboard, drops and hosts: arbitrary bytes are imported, exported, and the
// export imported and exported again, which must give the same RTF.
#include "backends/FontBackend.h"
#include "text/FormattedText.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string RoundTrip(const char* rtf)
{
    FormattedText text(nullptr, rtf, true, nullptr, false, nullptr, -1, 1.0);
    text.MarkAll();
    KwString out = text.ExtractRTFText();
    return std::string(out, out.GetLength());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool fonts = vivlet::UseFontBackend("fake");
    (void)fonts;
    std::string input(reinterpret_cast<const char*>(data), size);
    input.erase(std::find(input.begin(), input.end(), '\0'), input.end());
    const std::string once = RoundTrip(input.c_str());
    const std::string twice = RoundTrip(once.c_str());
    if (once != twice) {
        std::fprintf(stderr, "export changed on the second round:\n%s\n---\n%s\n", once.c_str(), twice.c_str());
        std::abort();
    }
    return 0;
}
