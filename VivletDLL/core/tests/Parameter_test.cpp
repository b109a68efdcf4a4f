/*
 * Checks a text of NAME=value; entries that is parsed for reading and edited in place for writing.
 * Set quotes and escapes strings, and GetString and Unquote undo that. Pointers are the exception:
 * the text alone is not enough, as an address comes back only if Set wrote it and it is still
 * among those remembered.
 */
#include "core/Parameter.h"

#include "mfc/CString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Text(const Parameter& p)
{
    return static_cast<const char*>(p);
}

TEST(Parameter, SetAppendsAndReplacesInPlace)
{
    Parameter p("");
    p.Set("FONT", "Arial");
    EXPECT_EQ(Text(p), "FONT=\"Arial\";\r\n");
    p.Set("SIZE", 12);
    p.Set("BOLD", true);
    p.Set("FONT", "Times");
    EXPECT_EQ(Text(p), "FONT=\"Times\";\r\nSIZE=12;\r\nBOLD=true;\r\n");
    // The value may change its kind: SIZE goes from a bare number to a quoted string and keeps its
    // place. The semicolon inside the quotes does not end the entry.
    p.Set("SIZE", "a;b");
    p.Set("BOLD", false);
    EXPECT_EQ(Text(p), "FONT=\"Times\";\r\nSIZE=\"a;b\";\r\nBOLD=false;\r\n");
    p.Set("R", 0.5);
    EXPECT_EQ(p.GetDouble("R"), 0.5);
    EXPECT_NE(Text(p).find("R=0.500000;"), std::string::npos);
}

TEST(Parameter, Getters)
{
    // Only the exact word true counts as true, so D is false, and so is the quoted G. GetString
    // gives nothing for the unquoted A, and names are case-sensitive.
    Parameter p("A=12;B=\"x;y\";C=true;D=True; E=2.5;\r\nF=\"q\\\"\";G=\"t\"");
    EXPECT_EQ(p.GetInt("A", -1), 12);
    EXPECT_EQ(p.GetInt("Z", -1), -1);
    EXPECT_EQ(Text(p.GetString("A")), "");
    EXPECT_EQ(Text(p.GetString("B")), "x;y");
    EXPECT_TRUE(p.GetBool("C"));
    EXPECT_FALSE(p.GetBool("D"));
    EXPECT_FALSE(p.GetBool("Z"));
    EXPECT_TRUE(p.GetBool("G") == false);
    EXPECT_EQ(p.GetDouble("E"), 2.5);
    EXPECT_EQ(Text(p.GetString("F")), "q\"");
    EXPECT_EQ(p.GetInt("a", 0), 0);

    // A failed Get returns false and leaves the caller's variable as it was.
    KwString s("untouched");
    EXPECT_FALSE(p.Get("A", s));
    EXPECT_FALSE(p.Get("Z", s));
    EXPECT_EQ(Text(s), "untouched");
    EXPECT_TRUE(p.Get("B", s));
    EXPECT_EQ(Text(s), "x;y");
    int i = 7;
    EXPECT_FALSE(p.Get("Z", i));
    EXPECT_EQ(i, 7);
    EXPECT_TRUE(p.Get("A", i));
    EXPECT_EQ(i, 12);
    bool b = false;
    EXPECT_TRUE(p.Get("C", b));
    EXPECT_TRUE(b);
    double d = 0;
    EXPECT_TRUE(p.Get("E", d));
    EXPECT_EQ(d, 2.5);
}

TEST(Parameter, Escaping)
{
    Parameter p("");
    // Characters without a short escape become three octal digits, 0x85 being \205, while 0xfc is
    // kept as it is.
    p.Set("S", "\t\"\xfc\x85\\\x01\a");
    EXPECT_EQ(Text(p), "S=\"\\t\\\"\xfc\\205\\\\\\001\\a\";\r\n");
    EXPECT_EQ(Text(p.GetString("S")), "\t\"\xfc\x85\\\x01\a");

    EXPECT_STREQ(DoEscapes(CString("a\"\n\xa0")), "a\\\"\\n\\240");
    EXPECT_EQ(Text(Parameter(CString("A=1;"))), "A=1;");

    // In \x4g the g is consumed as a zero digit, giving 0x40, which is @; when the text ends after
    // the 4, the value is 4. A backslash before a line break gives one \n, and a lone one at the
    // end is dropped.
    const struct {
        const char* quoted;
        const char* want;
    } reads[] = {
        {"\"\\x41\\x4g\\101\\7z\"", "A@A\az"},
        {"\"a\\\r\nb\\q\"", "a\nbq"},
        {"\"\\n\\r\\v\\f\\b\"", "\n\r\v\f\b"},
        {"\"open\\", "open"},
        {"\"open", "open"},
        {"\"\\x4", "\x04"},
    };
    for (const auto& r : reads) {
        const char* cursor = r.quoted;
        EXPECT_EQ(Text(Parameter::Unquote(cursor, true)), r.want) << r.quoted;
        // The cursor must not run past the terminating zero, even when the closing quote is
        // missing.
        EXPECT_LE(cursor - r.quoted, static_cast<long>(strlen(r.quoted)));
    }
    const char* cursor = "\"ab\"rest";
    Parameter::Unquote(cursor, false);
    EXPECT_STREQ(cursor, "rest");
}

TEST(Parameter, RemoveTag)
{
    const struct {
        const char* tag;
        const char* want;
    } cases[] = {
        {"A", "B=\"x=1;\";\r\nC=3;\r\n"},
        {"B", "A=1;\r\nC=3;\r\n"},
        {"C", "A=1;\r\nB=\"x=1;\";\r\n"},
    };
    for (const auto& c : cases) {
        // The quoted value of B looks like an entry itself, and must neither be found as a tag nor
        // cut short at its semicolon.
        Parameter p("A=1;\r\nB=\"x=1;\";\r\nC=3;\r\n");
        EXPECT_TRUE(p.RemoveTag(c.tag));
        EXPECT_EQ(Text(p), c.want) << c.tag;
        EXPECT_FALSE(p.RemoveTag(c.tag));
    }
}

TEST(Parameter, EqualityIgnoresOrder)
{
    // Values are compared after unescaping: \x41 is A, so both Y entries are equal.
    Parameter a("X=1;\r\nY=\"a\\x41\";\r\n");
    Parameter b("Y=\"aA\";\r\nX=1;\r\n");
    Parameter c("Y=\"aA\";\r\nX=1;\r\nZ=2;\r\n");
    Parameter d("Y=\"aB\";\r\nX=1;\r\n");
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);
    EXPECT_TRUE(a != c);
    // Tested both ways round, since a walk over the entries of one side alone would miss the extra
    // Z.
    EXPECT_TRUE(c != a);
    EXPECT_TRUE(a != d);
    EXPECT_TRUE(Parameter("") == Parameter(""));
}

TEST(Parameter, PointersComeBackOnlyWhenWrittenHere)
{
    int target = 0;
    Parameter p("");
    p.Set("P", static_cast<void*>(&target));
    EXPECT_EQ(p.GetPtr("P"), &target);
    void* got = nullptr;
    EXPECT_TRUE(p.Get("P", got));
    EXPECT_EQ(got, &target);

    Parameter forged("P=123456;");
    EXPECT_EQ(forged.GetPtr("P"), nullptr);
    EXPECT_EQ(forged.GetPtr("Q"), nullptr);
}

TEST(Parameter, OnlyTheLastWrittenPointersAreKept)
{
    // The remembered addresses are shared by all Parameter objects. With room for N, the block has
    // N + 2: entry 0 is pushed out, and entry 1 would be as well, with N newer ones after it, had
    // it not been written again halfway.
    std::vector<char> block(Parameter::kRememberedPointers + 2);
    Parameter first(""), kept(""), p("");
    first.Set("P", static_cast<void*>(&block[0]));
    kept.Set("P", static_cast<void*>(&block[1]));
    for (size_t i = 2; i < block.size(); ++i) {
        p.Set("P", static_cast<void*>(&block[i]));
        if (i == block.size() / 2)
            kept.Set("P", static_cast<void*>(&block[1])); // written again: among the recent ones
    }
    EXPECT_EQ(first.GetPtr("P"), nullptr) << "the oldest is forgotten";
    EXPECT_EQ(kept.GetPtr("P"), &block[1]);
    EXPECT_EQ(p.GetPtr("P"), &block.back());
}

} // namespace
