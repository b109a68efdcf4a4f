/*
 * Checks the font class on glyph frames and font records that each test writes into an archive and
 * reads back. Glyphs go in first, because the font records hold references to them and reading
 * follows the order of writing. Reading a glyph also attaches its pixel row and enters it in a
 * name map. A font then gets its glyphs either from the references in its record or by looking up
 * a prefix plus a character in that map. The tests compare slots, text widths, shortened texts and
 * drawn pixels with values worked out by hand.
 */
#include "imaging/Font.h"
#include "imaging/PDibPicture.h"
#include "PictureFixtures.h"
#include "SpriteFixtures.h"
#include "SpriteRowEncoder.h"

#include "core/CObString.h"
#include "core/KwString.h"
#include "mfc/CMap.h"

#include "CoreRecords.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

namespace {

// One opaque one-row frame per glyph: `advance` is its original width, its pixels are `width`
// palette indices of value `index`.
struct Glyph {
    std::string name;
    short advance;
    short width;
    uint8_t index;
};

// Glyph frames written ahead of the fonts that refer to them, read and owned by the test, and
// attached to one block of sprite data.
class FontLoad : public fixture::ProjectLoad {
protected:
    // Fonts go before the glyphs they refer to, and the base fixture is torn down last.
    void TearDown() override
    {
        for (Font* f : fonts)
            Font::Kill(f);
        for (ObjectPicture* g : glyphs)
            ObjectPicture::Kill(g);
        ProjectLoad::TearDown();
    }

    // Call this once per archive: the rows are appended to spriteData, but glyphCount is
    // overwritten, so ReadAll would read only as many glyphs as the last list holds. The returned
    // references keep the order of the list, as do the entries of glyphs after reading.
    std::vector<ArchiveWriter::Ref> WriteGlyphs(ArchiveWriter& w, const std::vector<Glyph>& list)
    {
        std::vector<ArchiveWriter::Ref> refs;
        for (const Glyph& g : list) {
            refs.push_back(WriteObjectPicture(w, {14, 2, g.width, 1, 0, 0, g.name.c_str(), nullptr, nullptr, g.advance, 1}));
            auto row = SpriteRowEncoder::OpaquePalette(std::vector<uint8_t>(size_t(g.width), g.index));
            spriteData.insert(spriteData.end(), row.begin(), row.end());
        }
        glyphCount = list.size();
        return refs;
    }
    // Reads the glyphs and attaches their rows, then reads the fonts that follow.
    void ReadAll(ArchiveWriter& w, int fontCount)
    {
        Load(w);
        // The cursor is passed by address and moves on from glyph to glyph, so the rows must lie
        // in spriteData in the order in which the frames were written.
        const unsigned char* cursor = spriteData.data();
        for (size_t i = 0; i < glyphCount; ++i) {
            glyphs.push_back(Next<ObjectPicture>());
            glyphs.back()->SetPixelData(nullptr, 0, &cursor, spriteData.data() + spriteData.size());
            // Fonts built from a prefix find their glyphs through this map; fonts read from a
            // record do not need it.
            glyphs.back()->AddToNameMap(&map);
        }
        for (int i = 0; i < fontCount; ++i)
            fonts.push_back(Next<Font>());
    }

    std::vector<uint8_t> spriteData;
    size_t glyphCount = 0;
    std::vector<ObjectPicture*> glyphs;
    std::vector<Font*> fonts;
    CMapStringToOb map;
};

// Glyphs of advance 1 for the printable characters, named "g" + the character.
std::vector<Glyph> Printable()
{
    std::vector<Glyph> list;
    // Codes 32 to 126, each one pixel wide, so a width in the shortening test is simply a number
    // of characters.
    for (int c = 32; c < 127; ++c)
        list.push_back({std::string("g") + char(c), 1, 1, uint8_t(c)});
    return list;
}

TEST_F(FontLoad, RecordsOfEverySchemaCarryTheirFields)
{
    struct Case {
        short version;
        short ascent, descent, lineSpacing;
        bool subpixel;
        short upperCase;
    } cases[] = {{1, 0, 0, 0, false, 0}, {2, 0, 0, 0, false, 1}, {4, 0, 0, 0, false, 0}, {5, 0, 0, 0, true, 0},
        {6, 9, 3, 14, false, 1}, {6, 7, 2, 10, true, 1}};
    for (const Case& c : cases) {
        ArchiveWriter w;
        auto refs = WriteGlyphs(w, {{"A", 5, 1, 1}, {"b", 6, 1, 2}});
        FontRecord r{c.version, c.ascent, c.descent, c.lineSpacing, c.subpixel, c.upperCase, "Title"};
        int stored = 0;
        WriteFont(w, r, [&](int slot) {
            ++stored;
            // Character A in slot 'A' (phase 0 of 'A' in a sub-pixel font), b likewise.
            int a = c.subpixel ? 'A' * 4 : 'A', b = c.subpixel ? 'b' * 4 : 'b';
            // A sub-pixel font has four slots per character, so 'A' (65) is at slot 260 and 'b'
            // (98) at 392.
            if (slot == a)
                w.Reference(refs[0]);
            else if (slot == b)
                w.Reference(refs[1]);
            else
                w.Null();
        });
        WriteCObString(w, "after");
        ReadAll(w, 1);
        Font* font = fonts.back();
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->GetAscent(), c.ascent);
        EXPECT_EQ(font->GetLinespacing(), c.lineSpacing);
        EXPECT_EQ(font->IsSubpixelFont(), c.subpixel);
        EXPECT_TRUE(font->IsNamed("Title"));
        EXPECT_FALSE(font->IsNamed("title"));
        // The record ended where the writer ended it.
        std::unique_ptr<CObString> after(Next<CObString>());
        EXPECT_STREQ(*after, "after") << c.version;
        // Only the stored slots were read: an upper-case sub-pixel record stores slot 0 alone.
        int expectStored = c.upperCase ? (c.subpixel ? 1 : 256 - 26 - 30 - 4) : (c.subpixel ? 1024 : 256);
        EXPECT_EQ(stored, expectStored) << c.version;
        if (!c.subpixel && !c.upperCase) {
            // 5 for 'A' plus 6 for 'b'.
            EXPECT_EQ(font->GetLength("Ab"), 11);
        }
        // The cases share one fixture, so everything is emptied here. Objects left in the lists
        // would be killed again later, and old rows in spriteData would be handed to the next
        // case's glyphs, since the cursor starts at the front.
        for (Font* f : fonts)
            Font::Kill(f);
        for (ObjectPicture* g : glyphs)
            ObjectPicture::Kill(g);
        fonts.clear(), glyphs.clear(), spriteData.clear(), map.RemoveAll();
    }
    ArchiveWriter w;
    // Version 7 is one above the highest in the table, and reading it has to throw instead of
    // returning a font.
    WriteFont(w, {7}, [&](int) { w.Null(); });
    Load(w);
    EXPECT_EQ(NextFails<Font>(), RUNTIME_CLASS(CNotSupportedException));
}

TEST_F(FontLoad, MeasuresLoadedGlyphsOnly)
{
    ArchiveWriter w;
    auto refs = WriteGlyphs(w, {{"a", 4, 1, 1}, {"B", 7, 2, 2}, {"sharp", 3, 1, 3}, {"A", 9, 1, 4}});
    // An upper-case font: 'a' has no slot of its own and shows 'A'; 0xDF keeps its glyph.
    WriteFont(w, {6, 8, 2, 12, false, 1, "Upper"}, [&](int slot) {
        if (slot == 'B')
            w.Reference(refs[1]);
        else if (slot == 0xDF)
            w.Reference(refs[2]);
        else if (slot == 'A')
            w.Reference(refs[3]);
        else
            w.Null();
    });
    WriteFont(w, {6, 8, 2, 12, false, 0, "Plain"}, [&](int slot) {
        if (slot == 'a')
            w.Reference(refs[0]);
        else
            w.Null();
    });
    ReadAll(w, 2);
    Font* upper = fonts[0];
    EXPECT_EQ(upper->GetLength("ab"), upper->GetLength("AB"));
    // 'A' 9 plus 'B' 7; the lower-case 'a' frame of width 4 belongs to the other font only.
    EXPECT_EQ(upper->GetLength("ab"), 16);
    EXPECT_EQ(upper->GetLength("\xDF"), 3);
    EXPECT_EQ(upper->GetLength("a?b"), 16) << "missing glyphs count 0";
    EXPECT_EQ(upper->GetLength(nullptr), 0);
    // Without sub-pixel slots the phase makes no difference, so phase 2 gives the same frame.
    EXPECT_EQ(upper->GetGlyph('b', 2), glyphs[1]);
    EXPECT_EQ(fonts[1]->GetLength("aa"), 8);
    // The font still refers to the frame after this, but lookup returns null and only the 9 of 'A'
    // is left in the width.
    glyphs[1]->Unload();
    EXPECT_EQ(upper->GetGlyph('B', 0), nullptr);
    EXPECT_EQ(upper->GetLength("ab"), 9) << "a frame that is not loaded measures 0";
}

TEST_F(FontLoad, SubpixelFontsMeasureInQuarterPixels)
{
    ArchiveWriter w;
    // A name is the prefix, the character code in two hex digits and the phase: "q621" is 'b'
    // (0x62) at phase 1.
    std::vector<Glyph> list = {{"q200", 5, 1, 1}, {"q610", 5, 1, 1}, {"q620", 6, 1, 2}, {"q621", 9, 1, 3}};
    WriteGlyphs(w, list);
    ReadAll(w, 0);
    Font font(&map, "Quarter", "q", 0, 0, 0, 0);
    EXPECT_TRUE(font.IsSubpixelFont());
    // The sum is in quarter pixels and rounds up: 14 / 4 gives 3. Measuring takes the phase 0
    // frame of 'b', 6 wide; the phase 1 frame, 9 wide, would give 17 / 4 = 4.
    EXPECT_EQ(font.GetLength("ab"), 3) << "(5 + 6 + 3) / 4";
    EXPECT_EQ(font.GetGlyph('b', 1), glyphs[3]);
    EXPECT_EQ(font.GetGlyph('b', 5), glyphs[3]) << "the phase counts modulo 4";
    EXPECT_STREQ(font.GetFontName(), "Quarter");

    // With no map to search, the font finds no glyphs and does not report the name it was given.
    Font empty(static_cast<BaseObject*>(nullptr), "x", "q", 0, 0, 0, 0);
    EXPECT_EQ(empty.GetFontName(), nullptr);
    EXPECT_EQ(empty.GetLength("ab"), 0);
    EXPECT_EQ(empty.GetGlyph('a', 0), nullptr);
}

TEST_F(FontLoad, ShortensTextsAndPathsWithAnEllipsis)
{
    ArchiveWriter w;
    WriteGlyphs(w, Printable());
    ReadAll(w, 0);
    Font font(&map, "Mono", "g", 0, 0, 0, 0);
    // Paths lose folders from the left first, then the root, then all but the file name, and at
    // last the name itself is cut. "C:\...\Folder2\file.txt" is 3 + 4 + 8 + 8 = 23 characters and
    // just fits 23. Plain text keeps at least its first character, so "a..." comes out 4 wide for
    // a limit of 1, while a path ending in a separator can end up empty.
    struct Case {
        const char* text;
        int width;
        bool path;
        const char* expected;
        // The expected return value: false means the text already fitted and stays as it was.
        bool shortened;
    } cases[] = {
        {"abcdefghijk", 6, false, "abc...", true},
        {"abcdefghijk", 11, false, "abcdefghijk", false},
        {"abcdefghijk", 1, false, "a...", true},
        {"C:\\Folder1\\Folder2\\file.txt", 23, true, "C:\\...\\Folder2\\file.txt", true},
        {"C:\\Folder1\\Folder2\\file.txt", 15, true, "C:\\...\\file.txt", true},
        {"C:\\Folder1\\Folder2\\file.txt", 12, true, "...\\file.txt", true},
        {"C:\\Folder1\\Folder2\\file.txt", 8, true, "file.txt", true},
        {"C:\\Folder1\\Folder2\\file.txt", 6, true, "fil...", true},
        {"\\\\server\\share\\dir\\a.txt", 21, true, "\\\\...\\share\\dir\\a.txt", true},
        {"\\\\server\\share\\dir\\a.txt", 16, true, "\\\\...\\dir\\a.txt", true},
        {"top/mid/leaf", 10, true, ".../leaf", true},
        {"no separators here", 8, true, "no se...", true},
        {"folder\\", 5, true, "...\\", true},
        {"folder\\", 3, true, "", true},
        {"short", 9, true, "short", false},
    };
    for (const Case& c : cases) {
        // Shortening changes the string in place, so each string class gets its own copy, and both
        // must give the same result.
        CString s(c.text);
        KwString k(c.text);
        bool a = c.path ? font.ShortenWithEllipsisAsPath(s, c.width) : font.ShortenWithEllipsis(s, c.width);
        bool b = c.path ? font.ShortenWithEllipsisAsPath(k, c.width) : font.ShortenWithEllipsis(k, c.width);
        EXPECT_STREQ(s, c.expected) << c.text << " to " << c.width;
        EXPECT_STREQ(k, c.expected) << c.text << " to " << c.width;
        EXPECT_EQ(a, c.shortened) << c.text;
        EXPECT_EQ(b, c.shortened) << c.text;
    }
}

// Texts drawn glyph by glyph, each at the pen advanced by the glyphs before it.
TEST_F(FontLoad, RendersTextGlyphByGlyph)
{
    ArchiveWriter w;
    WriteGlyphs(w, {{"fH", 4, 3, 7}, {"fi", 2, 1, 9}});
    ReadAll(w, 0);
    Font font(&map, "Render", "f", 0, 5, 1, 7);
    auto dst = std::make_unique<PDibPicture>(8, 10, 1, 1, 0);
    dst->BitmapPicture::Clear(0, 0, 0, 0);
    int pen = 1;
    // The space has no glyph, so it neither draws nor moves the pen, and the second 'H' starts
    // right at 1 + 4 + 2 = 7.
    for (const char* p = "Hi H"; *p; ++p) {
        if (ObjectPicture* glyph = font.GetGlyph(static_cast<unsigned char>(*p), 0)) {
            glyph->Blit(dst.get(), pen, 0, nullptr);
            // The pen moves by the original width, not the pixel width: 'H' fills columns 1 to 3
            // and leaves column 4 empty before 'i' at 5.
            pen += glyph->GetOrigXSize();
        }
    }
    EXPECT_EQ(pen, 1 + 4 + 2 + 4);
    const uint8_t* row = dst->GetDataRow(0);
    EXPECT_EQ(std::vector<uint8_t>(row, row + 10), (std::vector<uint8_t>{0, 7, 7, 7, 0, 9, 0, 7, 7, 7}));
}

} // namespace
