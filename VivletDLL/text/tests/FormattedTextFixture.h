// Documents for the model's tests: built from plain text on the fake fonts, and shown as text
// where '/' is a paragraph end, '>' a tab and '*' the bullet.
#pragma once

#include "backends/FontBackend.h"
#include "text/FormattedText.h"
#include "text/LiveFont.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vivlet::test {

inline FormattedText::Font PlainFont(int size = 12, bool bold = false, unsigned long color = 0)
{
    return FormattedText::Font(size, "Arial", color, 0, bold, false, false, false, nullptr, KwString(), KwString(),
        1033, false, false, 0);
}

inline std::unique_ptr<FormattedText> Doc(const char* text, FormattedText::Font font = PlainFont())
{
    return std::make_unique<FormattedText>(nullptr, text, font, nullptr);
}

inline std::string Shown(FormattedText& t)
{
    std::string out;
    for (int p = 0; p < t.GetNumOfPars(); ++p) {
        if (p)
            out += '|';
        for (const auto& c : t.GetPar(p)->GetChars())
            out += c.code == 10 ? '/' : c.code == 9 ? '>' : c.code == 0xB7 ? '*' : static_cast<char>(c.code);
    }
    return out;
}

inline FormattedText::Marker Range(int p0, int i0, int p1, int i1)
{
    return FormattedText::Marker(FormattedText::Position(p0, i0), FormattedText::Position(p1, i1), false);
}

class FormattedTextTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(UseFontBackend("fake")); }
    void TearDown() override { LiveFont::FlushCache(); }
};

} // namespace vivlet::test
