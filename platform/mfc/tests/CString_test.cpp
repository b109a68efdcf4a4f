/*
 * Exercises the string class: sharing between copies, direct buffer access, clamped extraction,
 * search, editing, comparison, formatting, conversion of 16-bit text and archiving. Buffer
 * addresses tell whether two strings share their text, and contents show that a write through one
 * copy leaves the others alone.
 */
#include "mfc/CArchive.h"
#include "mfc/CMemFile.h"
#include "mfc/CString.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

TEST(CString, CopiesShareTheBufferUntilOneWrites)
{
    CString a("shared text");
    CString b = a;
    CString c;
    c = b;
    EXPECT_EQ(a.GetString(), b.GetString());
    EXPECT_EQ(a.GetString(), c.GetString());

    b.SetAt(0, 'S');
    EXPECT_NE(a.GetString(), b.GetString());
    EXPECT_EQ(a, "shared text");
    EXPECT_EQ(b, "Shared text");
    EXPECT_EQ(c, "shared text");

    c.MakeUpper();
    EXPECT_EQ(a, "shared text");
    EXPECT_EQ(c, "SHARED TEXT");

    CString d = a;
    // Asking for a writable buffer must already part d from a, since the caller writes through the
    // raw pointer unseen.
    LPSTR p = d.GetBuffer(40);
    EXPECT_NE(p, a.GetString());
    std::strcpy(p, "written");
    d.ReleaseBuffer();
    EXPECT_EQ(d.GetLength(), 7);
    EXPECT_EQ(a, "shared text");
}

TEST(CString, AppendingToAnUnsharedStringKeepsItsText)
{
    CString s("ab");
    CString t = s;
    s += "cd";
    s += 'e';
    s += CString("f");
    EXPECT_EQ(s, "abcdef");
    EXPECT_EQ(t, "ab");
    // Assigning a part of the string's own text.
    s = s.GetString() + 2;
    EXPECT_EQ(s, "cdef");
    // The argument is the string being grown, so its text must still be readable if the append
    // moves the buffer.
    s += s;
    EXPECT_EQ(s, "cdefcdef");
}

TEST(CString, BufferWritingSetsTheLength)
{
    CString s;
    LPSTR p = s.GetBuffer(10);
    std::memcpy(p, "abc\0def", 8);
    // Without an argument the length is measured up to the first null, here at index 3, and "def"
    // is lost.
    s.ReleaseBuffer();
    EXPECT_EQ(s.GetLength(), 3);
    p = s.GetBufferSetLength(5);
    p[3] = 'x';
    p[4] = 'y';
    // An explicit length is taken as given, without a search for a null.
    s.ReleaseBuffer(5);
    EXPECT_EQ(s, "abcxy");
}

TEST(CString, ExtractionClampsToTheText)
{
    CString s("Hello, World");
    EXPECT_EQ(s.Mid(7), "World");
    EXPECT_EQ(s.Mid(7, 100), "World");
    // A negative start becomes 0 while the count stays 5, so the result is not cut to two
    // characters.
    EXPECT_EQ(s.Mid(-3, 5), "Hello");
    EXPECT_EQ(s.Mid(50), "");
    EXPECT_EQ(s.Left(5), "Hello");
    EXPECT_EQ(s.Left(-1), "");
    EXPECT_EQ(s.Right(5), "World");
    EXPECT_EQ(s.Right(99), s);
    EXPECT_EQ(s.SpanIncluding("HeloW"), "Hello");
    EXPECT_EQ(s.SpanExcluding(",;"), "Hello");
}

TEST(CString, Search)
{
    CString s("a.b.c");
    EXPECT_EQ(s.Find('.'), 1);
    EXPECT_EQ(s.Find('.', 2), 3);
    EXPECT_EQ(s.Find('.', 99), -1);
    EXPECT_EQ(s.Find("b.c"), 2);
    EXPECT_EQ(s.Find("x"), -1);
    EXPECT_EQ(s.ReverseFind('.'), 3);
    EXPECT_EQ(s.ReverseFind('x'), -1);
    // The earliest position wins, not the order of the set: 'b' is at 2, 'c' at 4.
    EXPECT_EQ(s.FindOneOf("cb"), 2);
}

TEST(CString, EditingOperations)
{
    CString s("  \tpad me \n");
    s.TrimLeft();
    s.TrimRight();
    EXPECT_EQ(s, "pad me");
    CString t("xxabcxx");
    t.TrimLeft('x');
    // The argument is a set of characters: x, x and c go from the right, and b stops the trim.
    t.TrimRight("xc");
    EXPECT_EQ(t, "ab");

    CString r("one two one");
    EXPECT_EQ(r.Replace("one", "three"), 2);
    EXPECT_EQ(r, "three two three");
    EXPECT_EQ(r.Replace('t', 'T'), 3);
    EXPECT_EQ(r.Remove('e'), 4);
    EXPECT_EQ(r, "Thr Two Thr");
    r.Insert(3, "ee");
    r.Delete(0, 3);
    EXPECT_EQ(r, "ee Two Thr");
    r.MakeReverse();
    EXPECT_EQ(r, "rhT owT ee");
}

TEST(CString, ComparisonAndCase)
{
    // The literal is split because the hex escape would otherwise take the E as another digit.
    CString s("STRA\xDF" "E");
    CString lower = s;
    lower.MakeLower();
    EXPECT_EQ(lower, "stra\xDF" "e") << "only ASCII letters change case";
    EXPECT_EQ(CString("abc").CompareNoCase("ABC"), 0);
    EXPECT_LT(CString("abc").CompareNoCase("ABD"), 0);
    EXPECT_LT(CString("B").Compare("a"), 0);
    // As a signed char 0xE9 would be negative and sort before 'a'.
    EXPECT_LT(CString("a").Compare("\xE9"), 0) << "bytes compare unsigned";
    EXPECT_TRUE("abc" == CString("abc"));
    EXPECT_TRUE(CString("abc") < "abd");
    EXPECT_TRUE("abd" > CString("abc"));
}

TEST(CString, Format)
{
    CString s;
    s.Format("%s=%d (%05.1f)%c", "x", -42, 3.14159, '!');
    EXPECT_EQ(s, "x=-42 (003.1)!");
    CString big;
    big.Format("%300s", "r");
    EXPECT_EQ(big.GetLength(), 300);
}

TEST(CString, SixteenBitTextBecomesWindows1252)
{
    const unsigned short wide[] = {'A', 0xE9, 0x20AC, 0x2019, 0x4E2D, 0};
    CString s(wide);
    // 0x20AC maps to 0x80 and 0x2019 to 0x92; 0x4E2D has no place in Windows-1252 and becomes a
    // question mark.
    EXPECT_EQ(s, "A\xE9\x80\x92?");
}

TEST(CString, ArchiveRoundTripKeepsEmbeddedZeros)
{
    CString s("a\0b", 3);
    CMemFile file;
    {
        // The inner scope ends the storing archive before the file is rewound, so that nothing it
        // still buffers is missing from the read.
        CArchive ar(&file, CArchive::store);
        ar << s;
    }
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    CString back("old");
    ar >> back;
    EXPECT_EQ(back.GetLength(), 3);
    EXPECT_EQ(std::memcmp(back.GetString(), "a\0b", 3), 0);
}

} // namespace
