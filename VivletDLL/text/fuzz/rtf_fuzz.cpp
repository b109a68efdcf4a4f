// RTF comes from the clipboard, drops and hosts: arbitrary bytes are imported, exported, and the
// export imported and exported again, which must give the same RTF; and the export must read back
// as the same text: the same paragraphs, bullets and letters, each letter read in its font's set.
#include "backends/FontBackend.h"
#include "text/FormattedText.h"
#include "win32/CodePoint.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The text of a document: per paragraph its bullet and its letters as code points.
std::u32string TextOf(FormattedText& text)
{
    std::u32string out;
    for (int p = 0; p < text.GetNumOfPars(); ++p) {
        FormattedText::Absatz* par = text.GetPar(p);
        out += par->numbering == 1 ? U"*" : U"";
        for (int i = 0; i < par->GetNumOfChars(); ++i) {
            const FormattedText::Zeichen& z = par->chars[static_cast<size_t>(i)];
            if (z.HasNoVisibleSelection())
                continue;
            const FormattedText::Font f = text.GetFont(FormattedText::Position(p, i));
            out += z.code == 10 ? U'\n' : CharSetCodePoint(f.logFont.lfCharSet, z.code);
        }
        out += U'|';
    }
    return out;
}

std::string RoundTrip(const std::string& rtf, std::u32string* text = nullptr)
{
    FormattedText doc(nullptr);
    doc.InitWithRTF(KwString(rtf.data(), static_cast<int>(rtf.size())), true, nullptr, false, nullptr, -1, 1.0);
    if (text)
        *text = TextOf(doc);
    doc.MarkAll();
    KwString out = doc.ExtractRTFText();
    return std::string(out, out.GetLength());
}

std::string Printed(const std::u32string& text)
{
    std::string out;
    for (char32_t c : text) {
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char code[16];
            std::snprintf(code, sizeof code, "<%X>", static_cast<unsigned>(c));
            out += code;
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool fonts = vivlet::UseFontBackend("fake");
    (void)fonts;
    // Zero bytes are read as data inside "\bin" payloads and end the input elsewhere.
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::u32string read, readAgain;
    const std::string once = RoundTrip(input, &read);
    const std::string twice = RoundTrip(once, &readAgain);
    if (read != readAgain) {
        std::fprintf(stderr, "the export read back as another text:\n%s\n---\n%s\n", Printed(read).c_str(),
            Printed(readAgain).c_str());
        std::abort();
    }
    if (once != twice) {
        std::fprintf(stderr, "export changed on the second round:\n%s\n---\n%s\n", once.c_str(), twice.c_str());
        std::abort();
    }
    return 0;
}
