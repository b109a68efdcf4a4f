/*
 * Checks how screens read their data files and hand their pictures on. One test feeds the two
 * table decoders directly; the others write a file, activate a screen by the file's name without
 * its extension, and look at what arrived. A missing or damaged file makes Activate return -1,
 * while content that ends too early shows a message box and raises CUserException. After a missing
 * or short file the load strategy must be 0 again.
 */
#include "ProjectFixture.h"
#include "ScreenDataFiles.h"

#include "runtime/LiveScreen16M.h"
#include "runtime/LiveScreen256.h"
#include "runtime/WaveMixer.h"

#include "imaging/BitmapPicture.h"

#include "mfc/CException.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<uint8_t>;

TEST(ScreenDataCodes, TableCodeSetsExpandAndStopAtTheTableSize)
{
    // A code below 0x80 copies one byte more than its value: 0x01 copies 4 and 5, 0x00 copies just
    // the 3. In set 1, 0x80 repeats the next byte and 0xC2 counts up from it, passing from 0xFF to
    // 0x00. In set 2 the codes with the top bit set repeat. The 0x05 case asks for six literals
    // but has two, so the output keeps its full size with zeros at the end.
    const struct {
        const char* name;
        bool alphaAlpha;
        Bytes input;
        size_t size;
        Bytes output;
    } cases[] = {
        { "set 1 counting run wraps", false, { 0xC2, 0xFE }, 5, { 0xFE, 0xFF, 0x00, 0x01, 0x02 } },
        { "set 1 repeat", false, { 0x80, 7 }, 3, { 7, 7, 7 } },
        { "set 1 literal", false, { 0x01, 4, 5, 0x80, 9 }, 5, { 4, 5, 9, 9, 9 } },
        { "set 2 repeat", true, { 0x81, 0x07 }, 4, { 7, 7, 7, 7 } },
        { "set 2 literal then repeat", true, { 0x00, 3, 0x80, 1 }, 4, { 3, 1, 1, 1 } },
        { "never beyond the table", true, { 0xFF, 2 }, 3, { 2, 2, 2 } },
        { "input used up: the rest stays 0", false, { 0x05, 1, 2 }, 4, { 1, 2, 0, 0 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes out = c.alphaAlpha ? LiveScreen256::DecodeAlphaAlpha(c.input.data(), c.input.size(), c.size)
                                 : LiveScreen256::DecodeAlphaIndex(c.input.data(), c.input.size(), c.size);
        EXPECT_EQ(out, c.output);
    }
}

class ScreenData : public ProjectFixture {
protected:
    Project* project = nullptr;
    void SetUp() override
    {
        // The base fixture is set up first, since Write and Load come from it.
        ProjectFixture::SetUp();
        project = Load(Write(WriteProjectArchive(ProjectSpec{})));
        ASSERT_NE(project, nullptr);
    }
};

TEST_F(ScreenData, ReadsPaletteSpriteDataAndTables)
{
    ScreenDataFiles::Kwa kwa;
    // A palette entry is stored blue, green, red: 30 comes back as rgbBlue and 10 as rgbRed.
    kwa.palette[3] = { 30, 20, 10 };
    kwa.spriteData = { 1, 2, 3, 4 };
    kwa.levels = 2;
    kwa.withTables = true;
    kwa.alphaIndex = Bytes(512, 0);
    // Levels count from 1, so level 2 is the second row of 256 and Through(2, 9) reads entry 256 +
    // 9 = 265.
    kwa.alphaIndex[256 + 9] = 77; // raw: A - 2 = N x 256
    kwa.alphaAlpha = { 0x80, 5 }; // compressed: 3 entries of 5
    Write(ScreenDataFiles::KwaFile(kwa), "room.KWA");
    LiveScreen256 screen(project, 32, 16, nullptr);
    ASSERT_EQ(screen.Activate(nullptr, "room", nullptr), 0);
    EXPECT_EQ(screen.GetPalette().GetColors()[3].rgbRed, 10);
    EXPECT_EQ(screen.GetPalette().GetColors()[3].rgbBlue, 30);
    ASSERT_EQ(screen.GetSpriteLength(), 4u);
    EXPECT_EQ(screen.GetSpriteData()[3], 4);
    uint8_t seen = 0, combined = 0;
    EXPECT_TRUE(screen.GetAlphaTables().Through(2, 9, seen));
    EXPECT_EQ(seen, 77);
    EXPECT_TRUE(screen.GetAlphaTables().Combine(1, 1, combined));
    EXPECT_EQ(combined, 5);
    EXPECT_EQ(screen.GetPicture()->GetXSize(), 32);

    // A file without tables keeps the tables of the earlier activation.
    kwa.withTables = false;
    Write(ScreenDataFiles::KwaFile(kwa), "plain.KWA");
    ASSERT_EQ(screen.Activate(nullptr, "plain", nullptr), 0);
    EXPECT_TRUE(screen.HasAlphaTables());

    EXPECT_EQ(screen.Activate(nullptr, "missing", nullptr), -1);
    EXPECT_EQ(GetLoadStrategy(), 0) << "a failed activation leaves sound filling on";

    // More levels than mask bytes can name: the tables are not taken.
    ScreenDataFiles::Kwa many;
    // A mask byte holds at most 255, far below 60000. The activation itself still succeeds; the
    // screen just has no tables.
    many.levels = 60000;
    many.withTables = true;
    many.alphaIndex = { 0xBF, 1 };
    many.alphaAlpha = { 0xFF, 2 };
    Write(ScreenDataFiles::KwaFile(many), "many.KWA");
    LiveScreen256 other(project, 8, 8, nullptr);
    ASSERT_EQ(other.Activate(nullptr, "many", nullptr), 0);
    EXPECT_FALSE(other.HasAlphaTables());
}

TEST_F(ScreenData, ShortFilesShowTheirMessageAndRaiseTheUserException)
{
    ScreenDataFiles::Kwa kwa;
    kwa.spriteData = Bytes(10, 1);
    kwa.levels = 1;
    kwa.withTables = true;
    kwa.alphaIndex = Bytes(256, 0);
    kwa.alphaAlpha = { 1 };
    Bytes whole = ScreenDataFiles::KwaContent(kwa);
    // Each length ends inside the field that its message names. The alpha alpha table is the
    // single last byte, for example, so keeping 1053 of the 1054 bytes loses exactly that table.
    const struct {
        size_t keep;
        const char* box;
    } cases[] = {
        { 100, "Palette - RGBTRIPLE - premature EOF" },
        { 772, "LiveScreen256::Activate - m_BackgroundColorIdx - premature EOF" },
        { 775, "LiveScreen256::LoadSprites - Sprite data length - premature EOF\n" },
        { 780, "LiveScreen256::LoadSprites - Sprite data - premature EOF\n" },
        { 790, "LiveScreen256::LoadSprites - Alpha index length - premature EOF\n" },
        { 792, "LiveScreen256::LoadSprites - number of Alpha indices - premature EOF\n" },
        { 900, "LiveScreen256::LoadSprites - Alpha index - premature EOF\n" },
        { 1051, "LiveScreen256::LoadSprites - Alpha Alpha Tab length - premature EOF" },
        { 1053, "LiveScreen256::LoadSprites - Alpha Alpha Tab - premature EOF\n" },
    };
    // The cut points above are offsets into this layout. If the content changes size, the test
    // stops here instead of cutting in the wrong fields.
    ASSERT_EQ(whole.size(), 1054u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        boxes.clear();
        // The content is cut before it is compressed, so the stream itself is complete and the
        // reader meets a regular end of data too early, not a damaged stream.
        Write(ScreenDataFiles::Deflate(Bytes(whole.begin(), whole.begin() + static_cast<long>(c.keep))), "cut.KWA");
        LiveScreen256 screen(project, 8, 8, nullptr);
        try {
            screen.Activate(nullptr, "cut", nullptr);
            ADD_FAILURE() << "no exception";
        } catch (CUserException* e) {
            CExceptionGuard guard(e);
        }
        EXPECT_EQ(boxes, std::vector<std::string>{ c.box });
        EXPECT_EQ(GetLoadStrategy(), 0);
    }
}

// Every byte of the content arrives, but the stream's checksum is wrong: the file is damaged.
TEST_F(ScreenData, AStreamEndingInDamageIsNotActivated)
{
    ScreenDataFiles::Kwa kwa;
    kwa.spriteData = Bytes(10, 1);
    Bytes file = ScreenDataFiles::KwaFile(kwa);
    file.back() ^= 0x5A;
    Write(file, "damaged.KWA");
    LiveScreen256 screen(project, 8, 8, nullptr);
    EXPECT_EQ(screen.Activate(nullptr, "damaged", nullptr), -1);
    // The same XOR a second time restores the byte. The file now activates, which shows that the
    // changed byte alone caused the refusal.
    file.back() ^= 0x5A;
    Write(file, "damaged.KWA");
    EXPECT_EQ(screen.Activate(nullptr, "damaged", nullptr), 0);
}

TEST_F(ScreenData, UnparkingTakesOverOnlyAPictureOfTheSameKind)
{
    Write(ScreenDataFiles::KwaFile(ScreenDataFiles::Kwa{}), "room.KWA");
    LiveScreen256 palette(project, 32, 16, nullptr);
    ASSERT_EQ(palette.Activate(nullptr, "room", nullptr), 0);
    LiveScreen16M first(project, 32, 16, nullptr);
    // The screen handing over is an 8-bit one and the receiver a 24-bit one, so the receiver ends
    // up with a picture of its own.
    first.UnparkBaseObjects(nullptr, &palette);
    EXPECT_EQ(palette.GetPicture(), nullptr) << "a palette screen's picture is freed, not taken over";
    ASSERT_NE(first.GetPicture(), nullptr);
    EXPECT_EQ(first.GetPicture()->Is24Bit(), 1);

    // The pointer is kept because the hand-over empties the first screen; comparing addresses
    // tells a picture taken over from an equal new one.
    BitmapPicture* picture = first.GetPicture();
    LiveScreen16M second(project, 32, 16, nullptr);
    second.UnparkBaseObjects(nullptr, &first);
    EXPECT_EQ(second.GetPicture(), picture) << "same depth and size: the picture is taken over";
    EXPECT_EQ(first.GetPicture(), nullptr);

    // A fresh palette screen is needed here, since the earlier one lost its picture in the first
    // hand-over.
    LiveScreen256 again(project, 32, 16, nullptr);
    ASSERT_EQ(again.Activate(nullptr, "room", nullptr), 0);
    BitmapPicture* eight = again.GetPicture();
    LiveScreen256 next(project, 32, 16, nullptr);
    next.UnparkBaseObjects(nullptr, &again);
    EXPECT_EQ(next.GetPicture(), eight);
}

} // namespace
