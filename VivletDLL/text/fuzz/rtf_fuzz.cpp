// RTF comes from the clipboard, drops and hosts: arbitrary bytes are imported, exported, and the
// export imported and exported again, which must give the same RTF.
#include "backends/FontBackend.h"
#include "text/FormattedText.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string RoundTrip(const std::string& rtf)
{
    FormattedText text(nullptr);
    text.InitWithRTF(KwString(rtf.data(), static_cast<int>(rtf.size())), true, nullptr, false, nullptr, -1, 1.0);
    text.MarkAll();
    KwString out = text.ExtractRTFText();
    return std::string(out, out.GetLength());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool fonts = vivlet::UseFontBackend("fake");
    (void)fonts;
    // Zero bytes are read as data inside "\bin" payloads and end the input elsewhere.
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string once = RoundTrip(input);
    const std::string twice = RoundTrip(once);
    if (once != twice) {
        std::fprintf(stderr, "export changed on the second round:\n%s\n---\n%s\n", once.c_str(), twice.c_str());
        std::abort();
    }
    return 0;
}
