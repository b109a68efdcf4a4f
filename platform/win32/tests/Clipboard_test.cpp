/*
 * Checks how the Win32 clipboard calls and the display's shared text stay in step. Text set
 * through the calls is read back from the headless display as UTF-8, and text put straight into
 * the display plays the part of another program. Blocks made by one helper go in, and the other
 * helper copies them out as strings. The clipboard outlives a test, so each one closes what it
 * opened.
 */
#include "backends/headless/DisplayHeadless.h"
#include "win32/Windows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

namespace {

// The terminator is copied too, as CF_TEXT needs it. A successful SetClipboardData takes the block
// over; after a refusal it is still the caller's to free.
HGLOBAL Block(const std::string& bytes)
{
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size() + 1);
    std::memcpy(GlobalLock(h), bytes.c_str(), bytes.size() + 1);
    GlobalUnlock(h);
    return h;
}

std::string TextOf(HANDLE h)
{
    const char* p = static_cast<const char*>(GlobalLock(h));
    std::string s = p ? p : "";
    GlobalUnlock(h);
    return s;
}

} // namespace

TEST(Clipboard, TextGoesOutAsUtf8AndOtherFormatsStayInside)
{
    UINT rtf = RegisterClipboardFormat("Rich Text Format");
    EXPECT_EQ(RegisterClipboardFormat("rich text format"), rtf);
    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_TRUE(EmptyClipboard());
    SetClipboardData(rtf, Block("{\\rtf1 Gr\\'fc\\'dfe}"));
    // The literal is split because "\xdfe" would read as one escape. Byte 0x80 is the euro sign in
    // Windows-1252 and becomes E2 82 AC below.
    SetClipboardData(CF_TEXT, Block("Gr\xfc\xdf" "e \x80"));
    ASSERT_TRUE(CloseClipboard());

    std::string shared;
    ASSERT_TRUE(vivlet::Display().GetClipboardText(shared));
    EXPECT_EQ(shared, "Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac");

    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(TextOf(GetClipboardData(rtf)), "{\\rtf1 Gr\\'fc\\'dfe}") << "our own text came back unchanged";
    EXPECT_EQ(EnumClipboardFormats(0), rtf);
    EXPECT_EQ(EnumClipboardFormats(rtf), static_cast<UINT>(CF_TEXT));
    EXPECT_EQ(EnumClipboardFormats(CF_TEXT), 0u);
    CloseClipboard();
}

TEST(Clipboard, TextFromAnotherProgramReplacesTheContents)
{
    UINT mine = RegisterClipboardFormat("KwQXRtfText");
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    SetClipboardData(mine, Block("private"));
    CloseClipboard();

    vivlet::Display().SetClipboardText("\xe6\x97\xa5 caf\xc3\xa9");
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_FALSE(IsClipboardFormatAvailable(mine));
    ASSERT_TRUE(OpenClipboard(nullptr));
    // The first character has no Windows-1252 form and becomes '?', while C3 A9 becomes the single
    // byte E9.
    EXPECT_EQ(TextOf(GetClipboardData(CF_TEXT)), "? caf\xe9");
    EXPECT_EQ(CountClipboardFormats(), 1);
    CloseClipboard();
}

TEST(Clipboard, OneThreadAtATimeAndOnlyWhileOpen)
{
    EXPECT_FALSE(EmptyClipboard());
    HGLOBAL h = Block("x");
    EXPECT_EQ(SetClipboardData(CF_TEXT, h), nullptr);
    GlobalFree(h);
    ASSERT_TRUE(OpenClipboard(nullptr));
    // Starts as TRUE, so the check below passes only if the other thread's call was refused.
    BOOL openedElsewhere = TRUE;
    std::thread other([&] { openedElsewhere = OpenClipboard(nullptr); });
    other.join();
    EXPECT_FALSE(openedElsewhere);
    EXPECT_TRUE(CloseClipboard());
    EXPECT_FALSE(CloseClipboard());
}
