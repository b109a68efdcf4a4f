/*
 * Pins down how KwString shares, copies and grows its buffers, and then the text operations that
 * rest on this. The characters lie directly behind a header with a reference count, so many tests
 * compare addresses and counts as well as text: an equal address means a shared buffer, a
 * different one a copy. A count of -1 marks a locked buffer and -2 the static empty one. The
 * length is stored, not measured, so a text may contain zero bytes.
 */
#include "core/KwString.h"

#include "mfc/CException.h"
#include "mfc/CString.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Steps back by one header from the first character, which works only while the header lies
// directly in front of the text. The result is good only as long as the string keeps that buffer.
const KwStringData* Header(const KwString& s)
{
    return reinterpret_cast<const KwStringData*>(static_cast<const char*>(s)) - 1;
}

// Takes the size from GetLength, so that zero bytes inside the text take part in comparisons.
std::string Bytes(const KwString& s)
{
    return std::string(static_cast<const char*>(s), static_cast<size_t>(s.GetLength()));
}

TEST(KwString, EmptyStringsShareTheStaticEmptyBuffer)
{
    const char* shared = KwGetEmptyString();
    const KwString abc("abc");
    // These reach the empty string by different routes: no text, null, a cut past the end, a
    // length or count of 0, and a sum of empties. The conditional entry also checks that adding an
    // empty text leaves abc equal; if it did not, abc itself would land in the list and fail the
    // loop.
    std::vector<KwString> empties = {KwString(), KwString(static_cast<const char*>(nullptr)), KwString(""),
                                     abc.Mid(100), abc.Left(0), abc + "" == "abc" ? KwString("x", 0) : abc,
                                     KwString('z', 0), KwString() + KwString()};
    for (const KwString& s : empties) {
        EXPECT_EQ(static_cast<const char*>(s), shared);
        EXPECT_EQ(s.GetLength(), 0);
        EXPECT_EQ(s.GetAllocLength(), 0);
    }
    // The static buffer is not counted. Its -2 must survive copying, locking and unlocking, or
    // some string could end up freeing it.
    EXPECT_EQ(Header(KwGetEmptyString())->nRefs, -2);
    KwString copy(KwGetEmptyString());
    KwString locked;
    locked.LockBuffer();
    locked.UnlockBuffer();
    EXPECT_EQ(Header(KwGetEmptyString())->nRefs, -2);
}

TEST(KwString, CopiesShareOneBufferUntilAWrite)
{
    // The calls here all change a copy that still shares its buffer, so they must move it to a
    // buffer of its own first. A new method that changes the text belongs in this list.
    const std::vector<std::pair<const char*, std::function<void(KwString&)>>> writes = {
        {"SetAt", [](KwString& s) { s.SetAt(0, 'X'); }},
        {"+=", [](KwString& s) { s += "!"; }},
        {"MakeUpper", [](KwString& s) { s.MakeUpper(); }},
        {"MakeReverse", [](KwString& s) { s.MakeReverse(); }},
        {"TrimLeft", [](KwString& s) { s.TrimLeft('a'); }},
        {"TrimRight", [](KwString& s) { s.TrimRight('f'); }},
        {"Insert", [](KwString& s) { s.Insert(1, "--"); }},
        {"Delete", [](KwString& s) { s.Delete(0, 2); }},
        {"Replace", [](KwString& s) { s.Replace('c', 'C'); }},
        {"ReplaceText", [](KwString& s) { s.Replace("cd", ""); }},
        {"Remove", [](KwString& s) { s.Remove('b'); }},
        {"GetBuffer", [](KwString& s) { s.GetBuffer(0)[0] = 'Q'; }},
        {"ReleaseBuffer", [](KwString& s) { s.ReleaseBuffer(2); }},
        {"Format", [](KwString& s) { s.Format("%d", 7); }},
        {"Assign", [](KwString& s) { s = "other"; }},
        {"Empty", [](KwString& s) { s.Empty(); }},
    };
    for (const auto& [name, write] : writes) {
        SCOPED_TRACE(name);
        KwString original("abcdef");
        KwString copy(original);
        EXPECT_EQ(static_cast<const char*>(copy), static_cast<const char*>(original));
        EXPECT_EQ(Header(original)->nRefs, 2);
        write(copy);
        EXPECT_NE(static_cast<const char*>(copy), static_cast<const char*>(original));
        EXPECT_EQ(Bytes(original), "abcdef");
        // The copy has also given up its hold on the old buffer, which takes the count from 2 back
        // to 1.
        EXPECT_EQ(Header(original)->nRefs, 1);
    }
}

TEST(KwString, AssignmentSharesAndReleases)
{
    KwString a("one");
    KwString b("two");
    b = a;
    EXPECT_EQ(static_cast<const char*>(a), static_cast<const char*>(b));
    EXPECT_EQ(Header(a)->nRefs, 2);
    KwString& self = b;
    b = self;
    // Assigning a string to itself may neither add a hold nor drop one.
    EXPECT_EQ(Header(a)->nRefs, 2);
    b = KwString();
    EXPECT_EQ(Header(a)->nRefs, 1);
    EXPECT_EQ(static_cast<const char*>(b), static_cast<const char*>(KwGetEmptyString()));
}

TEST(KwString, LockedBuffersAreNeverShared)
{
    KwString locked("abc");
    // The caller now holds a pointer it may write through. If another string shared this buffer,
    // such writes would show up there, so copies and assignments from a locked string duplicate
    // the text.
    char* chars = locked.LockBuffer();
    EXPECT_EQ(Header(locked)->nRefs, -1);

    KwString copy(locked);
    EXPECT_NE(static_cast<const char*>(copy), chars);
    EXPECT_EQ(Bytes(copy), "abc");

    KwString target("longer text");
    target = locked;
    EXPECT_NE(static_cast<const char*>(target), chars);
    EXPECT_EQ(Bytes(target), "abc");

    // A locked target takes a copy and stays locked, also when it must grow.
    locked = KwString("a much longer text than before");
    EXPECT_EQ(Header(locked)->nRefs, -1);
    EXPECT_EQ(Bytes(locked), "a much longer text than before");
    locked += " and more";
    EXPECT_EQ(Header(locked)->nRefs, -1);

    // Unlocking makes the buffer countable again, so the next copy shares it.
    locked.UnlockBuffer();
    KwString shared(locked);
    EXPECT_EQ(static_cast<const char*>(shared), static_cast<const char*>(locked));
}

TEST(KwString, ReuseAndReleaseOfUnsharedBuffers)
{
    KwString s;
    // Leaves a string of length 0 that still owns a buffer with room for 10, unlike one that uses
    // the static empty buffer.
    s.GetBuffer(10);
    s.ReleaseBuffer(0);
    s = static_cast<const char*>(nullptr);
    EXPECT_EQ(s.GetAllocLength(), 10);
    EXPECT_EQ(s.GetLength(), 0);
    // Emptying a string that is already empty keeps its buffer. Further down, the same call on a
    // string with text gives the buffer up, and the room drops to 0.
    s.Empty();
    EXPECT_EQ(s.GetAllocLength(), 10);

    s = "abcde";
    // Five characters fit into the room for 10, so the buffer is reused. The next text needs 17
    // and gets exactly that, and the room stays 17 for the shorter text after it until FreeExtra
    // cuts it to 5.
    EXPECT_EQ(s.GetAllocLength(), 10);
    s = "hello world, long";
    EXPECT_EQ(s.GetAllocLength(), 17);
    s = "hello";
    s.FreeExtra();
    EXPECT_EQ(s.GetAllocLength(), 5);
    s.Empty();
    EXPECT_EQ(s.GetAllocLength(), 0);

    KwString c;
    c = 'q';
    EXPECT_EQ(Bytes(c), "q");
    EXPECT_EQ(c.GetAllocLength(), 1);
}

TEST(KwString, Extraction)
{
    const KwString s("abcdef");
    // Out-of-range arguments are cut to fit and raise nothing: a negative start counts as 0, a
    // count past the end stops there, and a negative count gives an empty string. SpanExcluding
    // stops at the first character that is in the set, here d.
    const struct {
        KwString got;
        const char* want;
    } cases[] = {
        {s.Mid(-3, 2), "ab"},   {s.Mid(4, 10), "ef"},     {s.Mid(2), "cdef"},  {s.Mid(6), ""},
        {s.Left(-1), ""},       {s.Left(3), "abc"},       {s.Left(99), "abcdef"},
        {s.Right(-1), ""},      {s.Right(2), "ef"},       {s.Right(10), "abcdef"},
        {s.SpanIncluding("cba"), "abc"}, {s.SpanExcluding("dx"), "abc"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Bytes(c.got), c.want);
        EXPECT_EQ(c.got.GetAllocLength(), c.got.GetLength());
    }
    KwString whole = s.Mid(0);
    // Even when the piece is the whole text it gets a buffer of its own, where a plain copy would
    // share.
    EXPECT_NE(static_cast<const char*>(whole), static_cast<const char*>(s));
}

TEST(KwString, Searching)
{
    const KwString s("abcdef");
    // A start equal to the length, 6, is still allowed and finds the empty text there, while 7
    // gives -1. Searching for the zero character finds the terminator at 6. FindOneOf returns the
    // earliest match in the text, so e at 4 wins although f comes before it in the set.
    const struct {
        int got;
        int want;
    } cases[] = {
        {s.Find('c'), 2},      {s.Find('z'), -1},         {s.Find('\0'), 6},   {s.Find('c', 6), -1},
        {s.Find('c', 2), 2},   {s.Find('c', 3), -1},      {s.Find("cd"), 2},   {s.Find(""), 0},
        {s.Find("", 6), 6},    {s.Find("", 7), -1},       {s.Find("ef", 3), 4}, {s.Find("ab", 1), -1},
        {KwString("abcabc").ReverseFind('b'), 4},           {s.ReverseFind('x'), -1},
        {s.FindOneOf("xfe"), 4}, {s.FindOneOf("xyz"), -1},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].got, cases[i].want) << "case " << i;
}

TEST(KwString, InPlaceChanges)
{
    // Insert returns the new length, 8 + 1 = 9, but Delete returns the length before the cut, 6
    // even when four characters remain. Indexes below 0 count as 0, and an insert past the end
    // appends. Replace returns the number of matches, except that the character form returns 0
    // when both characters are the same; the text form still counts 3.
    const struct {
        const char* start;
        std::function<int(KwString&)> change;
        int result;
        const char* want;
    } cases[] = {
        {"abcdef", [](KwString& s) { return s.Delete(1, 2); }, 6, "adef"},
        {"abcdef", [](KwString& s) { return s.Delete(6, 1); }, 6, "abcdef"},
        {"abcdef", [](KwString& s) { return s.Delete(-2, 1); }, 6, "bcdef"},
        {"abcdef", [](KwString& s) { return s.Delete(4, 10); }, 6, "abcd"},
        {"abcdefgh", [](KwString& s) { return s.Insert(2, 'X'); }, 9, "abXcdefgh"},
        {"ab", [](KwString& s) { return s.Insert(100, "yz"); }, 4, "abyz"},
        {"ab", [](KwString& s) { return s.Insert(-5, "yz"); }, 4, "yzab"},
        {"ab", [](KwString& s) { return s.Insert(1, ""); }, 2, "ab"},
        {"ababab", [](KwString& s) { return s.Replace("ab", "x"); }, 3, "xxx"},
        {"ababab", [](KwString& s) { return s.Replace("a", "a"); }, 3, "ababab"},
        {"ababab", [](KwString& s) { return s.Replace('a', 'a'); }, 0, "ababab"},
        {"ababab", [](KwString& s) { return s.Replace('a', 'c'); }, 3, "cbcbcb"},
        {"ab", [](KwString& s) { return s.Replace("b", "long"); }, 1, "along"},
        {"abab", [](KwString& s) { return s.Replace("b", nullptr); }, 2, "aa"},
        {"ab", [](KwString& s) { return s.Replace("", "x"); }, 0, "ab"},
        {"aBcAb", [](KwString& s) { return s.ReplaceNoCase("AB", "x"); }, 2, "xcx"},
        {"banana", [](KwString& s) { return s.Remove('a'); }, 3, "bnn"},
        {"abc", [](KwString& s) { s.MakeUpper(); return 0; }, 0, "ABC"},
        {"AbC", [](KwString& s) { s.MakeLower(); return 0; }, 0, "abc"},
        {"abc", [](KwString& s) { s.MakeReverse(); return 0; }, 0, "cba"},
        {"\xe9\xfc", [](KwString& s) { s.CharToOemA(); return 0; }, 0, "\x82\x81"},
        {"\x82\x81", [](KwString& s) { s.OemToCharA(); return 0; }, 0, "\xe9\xfc"},
        {"ab \t\n", [](KwString& s) { s.TrimRight(); return 0; }, 0, "ab"},
        {" \r\vab ", [](KwString& s) { s.TrimLeft(); return 0; }, 0, "ab "},
        {"xyxab", [](KwString& s) { s.TrimLeft("xy"); return 0; }, 0, "ab"},
        {"abyx", [](KwString& s) { s.TrimRight("xy"); return 0; }, 0, "ab"},
        {"abxx", [](KwString& s) { s.TrimRight(static_cast<const char*>(nullptr)); return 0; }, 0, "abxx"},
        {"--a--", [](KwString& s) { s.TrimLeft('-'); return 0; }, 0, "a--"},
        {"--a--", [](KwString& s) { s.TrimRight('-'); return 0; }, 0, "--a"},
        {"aaaa", [](KwString& s) { s.TrimRight('a'); return 0; }, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        KwString s(c.start);
        EXPECT_EQ(c.change(s), c.result);
        EXPECT_EQ(Bytes(s), c.want);
        // Whatever the change, a zero has to follow the last character, because the plain
        // conversion hands the buffer out as a C string.
        EXPECT_EQ(static_cast<const char*>(s)[s.GetLength()], 0);
    }
}

TEST(KwString, ChangesThatFitStayInPlace)
{
    KwString s("abcdef");
    const char* before = s;
    // Six characters become five, the insert brings them back to six, which just fills the buffer,
    // and the trim leaves five. Nothing has to move.
    s.Replace("cd", "X");
    s.Insert(0, 'Y');
    s.TrimLeft('Y');
    EXPECT_EQ(static_cast<const char*>(s), before);
    EXPECT_EQ(s.GetAllocLength(), 6);
    s.Insert(0, "grow");
    // Four more on top of five exceed the room for 6, so a new buffer of exactly 9 is made.
    EXPECT_EQ(s.GetAllocLength(), 9);
    EXPECT_EQ(Bytes(s), "growabXef");
}

TEST(KwString, ZeroBytesInsideTheLength)
{
    KwString s("a\0b\0a", 5);
    EXPECT_EQ(s.GetLength(), 5);
    KwString joined = s + s;
    EXPECT_EQ(Bytes(joined), std::string("a\0b\0aa\0b\0a", 10));
    // The search goes on behind inner zeros and finds all four a's. One character more for each
    // turns 10 into 14.
    EXPECT_EQ(joined.Replace("a", "xy"), 4);
    EXPECT_EQ(Bytes(joined), std::string("xy\0b\0xyxy\0b\0xy", 14));
    EXPECT_EQ(joined.Replace('\0', '.'), 4);
    EXPECT_EQ(Bytes(joined), "xy.b.xyxy.b.xy");
    EXPECT_EQ(Bytes(s.Mid(1, 3)), std::string("\0b\0", 3));
    KwString copied(s);
    copied.SetAt(4, 'z');
    EXPECT_EQ(Bytes(copied), std::string("a\0b\0z", 5));
    // Operations built on C strings stop at the first zero.
    EXPECT_EQ(s.Find('b'), -1);
    EXPECT_EQ(s.Compare("a"), 0);
    KwString locked(s);
    locked.LockBuffer();
    // A locked string is copied as a C string, so only the first character arrives, while the
    // sharing copy above kept all five.
    EXPECT_EQ(KwString(locked).GetLength(), 1);
}

TEST(KwString, OwnTextAsArgument)
{
    // The arguments below point into the string's own buffer, which the call may move or
    // overwrite, so the text has to be secured first. In the Replace call the search text is the
    // last c and the new text is all of cabc: both c's are exchanged, which gives cabcabcabc.
    KwString s("abc");
    s += s;
    EXPECT_EQ(Bytes(s), "abcabc");
    s.Insert(1, static_cast<const char*>(s) + 3);
    EXPECT_EQ(Bytes(s), "aabcbcabc");
    s = static_cast<const char*>(s) + 5;
    EXPECT_EQ(Bytes(s), "cabc");
    s.Replace(static_cast<const char*>(s) + 3, static_cast<const char*>(s));
    EXPECT_EQ(Bytes(s), "cabcabcabc");
    s.Format("<%s>", static_cast<const char*>(s));
    EXPECT_EQ(Bytes(s), "<cabcabcabc>");
}

TEST(KwString, Comparisons)
{
    KwString abc("abc");
    EXPECT_EQ(abc.Compare("abd"), -1);
    EXPECT_EQ(abc.Compare("abc"), 0);
    EXPECT_EQ(abc.Compare("ab"), 1);
    // Bytes compare as unsigned: 0xE9 counts as 233 and sorts behind a, where a signed char would
    // be negative and sort ahead of it.
    EXPECT_EQ(KwString("\xe9").Compare("a"), 1);
    EXPECT_EQ(abc.CompareNoCase("ABC"), 0);
    EXPECT_LT(abc.CompareNoCase("ABD"), 0);
    EXPECT_EQ(abc.CollateNoCase("AbC"), 0);
    EXPECT_TRUE(abc == "abc" && "abc" == abc && abc == KwString("abc"));
    EXPECT_TRUE(abc != "abd" && abc < "abd" && "abd" > abc && abc <= abc && abc >= "ab");
    EXPECT_FALSE(abc < "abc" || "abc" < abc || abc > KwString("abc"));
}

TEST(KwString, Concatenation)
{
    KwString a("ab");
    EXPECT_EQ(Bytes(a + "cd"), "abcd");
    EXPECT_EQ(Bytes("cd" + a), "cdab");
    EXPECT_EQ(Bytes(a + 'x'), "abx");
    EXPECT_EQ(Bytes('x' + a), "xab");
    EXPECT_EQ(Bytes(a + static_cast<const char*>(nullptr)), "ab");
    EXPECT_EQ((a + "cd").GetAllocLength(), 4);
    a += static_cast<const char*>(nullptr);
    a += "";
    // Appending null or an empty text must not touch the buffer, so the room stays at 2.
    EXPECT_EQ(a.GetAllocLength(), 2);
    a.GetBuffer(10);
    const char* before = a;
    a += "cdef";
    // 2 + 4 characters fit into the room for 10, so the append happens in place.
    EXPECT_EQ(static_cast<const char*>(a), before);
    EXPECT_EQ(Bytes(a), "abcdef");

    // Appending one character at a time moves the text to a new buffer only now and then, and a
    // string shared with another is never written in place.
    KwString grown;
    // Fewer than 40 moves for 100000 appends is only possible when the room grows in proportion to
    // the text. Doubling from 1 would take about 17 moves, while adding a fixed few characters
    // would take thousands.
    int moves = 0;
    for (int i = 0; i < 100000; ++i) {
        const char* old = grown;
        grown += static_cast<char>('a' + i % 26);
        moves += static_cast<const char*>(grown) != old;
    }
    EXPECT_EQ(grown.GetLength(), 100000);
    EXPECT_EQ(grown[99999], 'a' + 99999 % 26);
    EXPECT_LT(moves, 40);
    KwString shared = grown;
    shared += 'z';
    EXPECT_EQ(grown.GetLength(), 100000);
    EXPECT_EQ(Bytes(shared), Bytes(grown) + "z");
    // Appending the string to itself doubles 100001 to 200002, with the z that ended the first
    // half still at index 100000.
    shared += shared;
    EXPECT_EQ(shared.GetLength(), 200002);
    EXPECT_EQ(shared[100000], 'z');
}

TEST(KwString, Format)
{
    KwString s;
    // The volatile pointer keeps the compiler from seeing a constant null. What a null prints is
    // up to the C library, so snprintf supplies the expected text.
    const char* volatile none = nullptr;
    s.Format("%s", none);
    char expected[32];
    snprintf(expected, sizeof expected, "%s", none);
    EXPECT_EQ(Bytes(s), expected);

    s.Format("%10.2s|", "abcdef");
    EXPECT_EQ(Bytes(s), "        ab|");
    s.Format("%d-%5.1f-%c-%%-%x", 42, 2.25, 'q', 255u);
    // 2.25 has an exact binary form and lies halfway, so it rounds to the even digit, 2.2.
    EXPECT_EQ(Bytes(s), "42-  2.2-q-%-ff");
    // The result has only 15 characters: the room follows an estimate made beforehand, not the
    // final length.
    EXPECT_GE(s.GetAllocLength(), 32 + 128);

    // Outputs longer than the estimate get the room they need.
    s.Format("%.2s%f%E%s", "xyz", 1e300, 1e300, "tail");
    // With %f, 1e300 alone prints 301 digits before the point, so this buffer has to be far larger
    // than the others.
    char big[1024];
    snprintf(big, sizeof big, "%.2s%f%E%s", "xyz", 1e300, 1e300, "tail");
    EXPECT_EQ(Bytes(s), big);
    EXPECT_GE(s.GetAllocLength(), s.GetLength());

    s.Format("%s", "");
    EXPECT_EQ(s.GetLength(), 0);
}

TEST(KwString, FormatMessage)
{
    KwString s("old");
    // The numbers pick the arguments, so %2 prints the second one first. Without a type between
    // exclamation marks an insert is taken as a string.
    s.FormatMessageA("%2 then %1!d!", 7, "first");
    EXPECT_EQ(Bytes(s), "first then 7");
}

TEST(KwString, WideViewLiesBehindTheNarrowText)
{
    // The wide copy starts behind the narrow text and its zero, rounded up to an even offset: 3 +
    // 1 = 4, 4 + 1 = 5 becomes 6, and 0 + 1 becomes 2. The least room is three times that offset.
    const struct {
        const char* text;
        int offset;
        int minAlloc;
    } cases[] = {{"abc", 4, 12}, {"abcd", 6, 18}, {"", 2, 6}};
    for (const auto& c : cases) {
        KwString s(c.text);
        const unsigned short* wide = s;
        // Must come after the wide conversion, which may move the text to a larger buffer and
        // leave an earlier pointer stale.
        const char* narrow = s;
        EXPECT_EQ(reinterpret_cast<const char*>(wide) - narrow, c.offset);
        EXPECT_GE(s.GetAllocLength(), c.minAlloc);
        EXPECT_STREQ(narrow, c.text);
        EXPECT_EQ(s.GetLength(), static_cast<int>(strlen(c.text)));
        for (size_t i = 0; i <= strlen(c.text); ++i)
            EXPECT_EQ(wide[i], static_cast<unsigned char>(c.text[i]));
    }
    KwString euro("\x80\xe9");
    const unsigned short* wide = euro;
    // The conversion goes through the code page: byte 0x80 is the euro sign in Windows-1252, so
    // widening the byte as it is would give the wrong character.
    EXPECT_EQ(wide[0], 0x20AC);
    EXPECT_EQ(wide[1], 0xE9);
}

TEST(KwString, BufferAccess)
{
    KwString s("abc");
    char* chars = s.GetBuffer(8);
    EXPECT_EQ(s.GetAllocLength(), 8);
    strcpy(chars, "abcdefgh");
    // Without an argument the length is measured up to the first zero, so the text written must be
    // terminated.
    s.ReleaseBuffer();
    EXPECT_EQ(Bytes(s), "abcdefgh");
    s.ReleaseBuffer(3);
    EXPECT_EQ(Bytes(s), "abc");
    s.GetBufferSetLength(5)[4] = 'Z';
    EXPECT_EQ(s.GetLength(), 5);
    EXPECT_EQ(s[4], 'Z');
    // Index 5 equals the length and reads the terminator.
    EXPECT_EQ(s.GetAt(5), 0);
    s.FreeExtra();
    EXPECT_EQ(s.GetAllocLength(), 5);
}

TEST(KwString, FailedAllocationThrowsTheMemoryExceptionAndKeepsTheString)
{
    KwString s("keep");
    KwString shared(s);
    bool thrown = false;
    try {
        s.GetBuffer(INT_MAX);
    } catch (CMemoryException* e) {
        CExceptionGuard guard(e);
        thrown = true;
    }
    EXPECT_TRUE(thrown);
    EXPECT_EQ(Bytes(s), "keep");
    // The count of 2 shows that the string did not let go of its shared buffer before the new one
    // was secured.
    EXPECT_EQ(Header(shared)->nRefs, 2);
}

TEST(KwString, MfcStringConversions)
{
    CString mfc("a\0b");
    mfc.SetAt(1, 0);
    KwString fromMfc(mfc);
    EXPECT_EQ(fromMfc.GetLength(), 1);
    KwString assigned;
    assigned = CString("xyz");
    CString back = assigned;
    EXPECT_STREQ(back, "xyz");
}

// Copies of one string made and destroyed on two threads at once: the count stays exact and the
// buffer is freed exactly once.
TEST(KwString, CopiesOnTwoThreads)
{
    KwString source("shared between threads");
    auto churn = [&source] {
        for (int i = 0; i < 1000000; ++i) {
            KwString copy(source);
            KwString other;
            other = copy;
        }
    };
    std::thread a(churn);
    std::thread b(churn);
    a.join();
    b.join();
    // Valid only after both joins, when the source is the last owner left.
    EXPECT_EQ(Header(source)->nRefs, 1);

    for (int round = 0; round < 1000; ++round) {
        // The temporary is gone at the end of this statement, so the two strings become the only
        // owners. Deleting them on separate threads lets both race to be the last, and just one
        // may free the buffer.
        auto* first = new KwString(KwString("last owners race"));
        auto* second = new KwString(*first);
        std::thread t1([first] { delete first; });
        std::thread t2([second] { delete second; });
        t1.join();
        t2.join();
    }
}

} // namespace
