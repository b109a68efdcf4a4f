#include "pages/MultiLineBreaker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Ten pixels a character.
int Width(const CString& s)
{
    return 10 * s.GetLength();
}

struct Result {
    std::vector<std::string> lines;
    int fits;
};

Result Break(const char* text, int lines, int maxWidth)
{
    MultiLineBreaker breaker(text);
    Result r{{}, 1};
    for (int i = 0; i < lines; ++i)
        r.lines.push_back(static_cast<const char*>(breaker.NextLine(maxWidth, i == lines - 1, Width, r.fits)));
    return r;
}

TEST(MultiLineBreaker, Lines)
{
    struct Case {
        const char* text;
        int lines, maxWidth;
        std::vector<std::string> expected;
        int fits;
    } cases[] = {
        // A blank at the line end does not count against the width.
        {"one two three", 3, 80, {"one two ", "three", ""}, 1},
        {"one two three", 2, 70, {"one ", "two ..."}, 0},
        // Line feeds start new lines; empty lines stay empty.
        {"a\n\nb", 3, 100, {"a", "", "b"}, 1},
        // Hyphens and slashes stay with the line they close.
        {"well-known/path", 2, 120, {"well-known/", "path"}, 1},
        // A word wider than a line is split; the text after it goes on behind its rest.
        {"abcdefghij xy", 3, 70, {"abcdefg", "hij xy", ""}, 1},
        // Left over text: the last line is shortened until the dots fit.
        {"aaaa bbbb cccc", 2, 60, {"aaaa ", "bbb..."}, 0},
        {"", 2, 50, {"", ""}, 1},
    };
    for (const Case& c : cases) {
        Result r = Break(c.text, c.lines, c.maxWidth);
        EXPECT_EQ(r.lines, c.expected) << c.text;
        EXPECT_EQ(r.fits, c.fits) << c.text;
    }
}

TEST(MultiLineBreaker, ACharacterWiderThanTheLineEndsEveryLineEmpty)
{
    Result r = Break("wide", 3, 5);
    EXPECT_EQ(r.lines, (std::vector<std::string>{"", "", "..."}));
    EXPECT_EQ(r.fits, 0);
}

} // namespace
