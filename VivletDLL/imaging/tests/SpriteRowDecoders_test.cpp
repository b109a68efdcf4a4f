/*
 * Holds four decoder tables, plain and mirrored, with and without a skip, to a reference.
 * ref::ExpandRow turns an encoded row into pixels and ref::DrawRow draws them onto one copy of a
 * random destination, the decoder draws the encoded row onto another copy, and the whole buffers
 * must then be equal. A table entry is destKind * 8 + format, where kind 0 has colour and mask
 * rows, 1 a mask row alone and 2 a colour row alone. Worked examples pin literal results, and the
 * last test checks that encoded rows read back through the reference as the pixels they came from.
 */
#include "imaging/SpriteRowDecoders.h"
#include "SpriteReference.h"
#include "SpriteRowEncoder.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Pixels of random bytes on either side of the drawn span. They are compared as well, so a stray
// write there shows up unless it happens to store the byte already present.
constexpr int kGuard = 8;

// mirrored moves the starting pixel to the last column of the span, because those decoders draw
// leftwards. skips tells the tests whether they may pass a skip above 0 to this table.
struct Table {
    const char* name;
    const std::array<RowDecoder, 32>* decoders;
    bool mirrored;
    bool skips;
};

const Table kTables[] = {
    {"Blit", &BlitDecoders, false, false},
    {"BlitSkip", &BlitSkipDecoders, false, true},
    {"BlitInv", &BlitInvDecoders, true, false},
    {"BlitInvSkip", &BlitInvSkipDecoders, true, true},
};

// The row's bytes in blocks of their exact size, so that the sanitizers see any read beyond.
struct HeapRow {
    std::unique_ptr<uint8_t[]> codes;
    std::unique_ptr<uint8_t[]> colors;
    SpriteRow row;

    // row points into the two arrays that this object owns, so the object must outlive the decoder
    // call that reads the row.
    HeapRow(int format, const std::vector<uint8_t>& c, const std::vector<uint8_t>& t)
        : codes(new uint8_t[c.size() + 1])
        , colors(new uint8_t[t.size() + 1])
    {
        std::copy(c.begin(), c.end(), codes.get());
        std::copy(t.begin(), t.end(), colors.get());
        const uint8_t* cb = codes.get();
        const uint8_t* ce = cb + c.size();
        // Formats 1, 4 and 5 take their codes from the mask stream and the colors from the data
        // stream. The other formats have a single stream, the data stream, and colors is then not
        // reachable through row.
        if (format == 1 || format == 4 || format == 5) {
            row.mask = cb, row.maskEnd = ce;
            row.data = colors.get(), row.dataEnd = colors.get() + t.size();
        } else {
            row.data = cb, row.dataEnd = ce;
        }
    }
};

// Runs one decoder over a destination row of `columns` pixels, drawing at `base`, and compares
// every byte (guards included) with the reference.
void CheckAgainstReference(const Table& table, int destKind, int format, const std::vector<uint8_t>& codes,
    const std::vector<uint8_t>& colors, int skip, int width, std::mt19937& rng, const ref::Tables& tables)
{
    // Bit 4 of the format marks three bytes per pixel, so formats 4 to 7 need a colour row three
    // times as wide.
    const int px = (format & 4) ? 3 : 1;
    const int columns = width + 2 * kGuard;
    // A mirrored decoder starts at the right end: with width 5 it begins at column 8 + 5 - 1 = 12
    // and ends at column 8. Both directions thus cover the same columns between the guards.
    const int base = table.mirrored ? kGuard + width - 1 : kGuard;
    ref::DestRow start;
    start.data.resize(static_cast<size_t>(columns * px));
    start.mask.resize(static_cast<size_t>(columns));
    ref::Randomize(start.data, rng);
    ref::RandomizeMask(start.mask, rng);
    // Both copies start from the same random bytes, so a pixel that must stay untouched is checked
    // just like a drawn one.
    ref::DestRow expected = start;
    ref::DestRow actual = start;

    // The expansion has to reach skip + width pixels, because the reference drops the skipped ones
    // itself while drawing.
    auto pixels = ref::ExpandRow(format, codes, colors, skip + width);
    ref::DrawRow(destKind, format, table.mirrored, pixels, skip, width, &tables, expected, base);

    HeapRow row(format, codes, colors);
    RowDecoder decode = (*table.decoders)[destKind * 8 + format];
    // A failed ASSERT returns from this helper alone, and the loops of the calling test go on to
    // the next row. Here it also keeps a null entry from being called.
    ASSERT_NE(decode, nullptr);
    // The row that the destination kind lacks is passed as null. Its vector is still compared
    // below, which holds as long as the reference leaves that row alone too.
    decode(&tables.tables, destKind == 1 ? nullptr : actual.data.data() + base * px,
        destKind == 2 ? nullptr : actual.mask.data() + base, row.row, skip, width);
    ASSERT_EQ(actual.data, expected.data) << table.name << " dest " << destKind << " format " << format << " skip "
                                          << skip << " width " << width;
    ASSERT_EQ(actual.mask, expected.mask) << table.name << " dest " << destKind << " format " << format
                                          << " skip " << skip << " width " << width;
}

// destKind counts from 0 to 2 and format from 0 to 7, so a pair names an entry below 24. Entries
// 24 to 31 belong to no pair and must be null in all four tables.
struct Pair {
    int destKind;
    int format;
};

// Every pair that has a decoder; formats 3 and 7 draw onto mask-only destinations only.
const Pair kPairs[] = {{0, 0}, {0, 2}, {0, 4}, {0, 6}, {1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6},
    {1, 7}, {2, 0}, {2, 2}, {2, 4}, {2, 6}};

TEST(SpriteRowDecoders, TablesHoldDecodersExactlyWhereTheFormatsMeet)
{
    for (const Table& t : kTables)
        for (int entry = 0; entry < 32; ++entry) {
            // A linear search through the pairs: entry 22 is expected because of {2, 6}, while
            // entry 17 would need {2, 1}, which is not listed.
            bool expected = false;
            for (const Pair& p : kPairs)
                expected |= p.destKind * 8 + p.format == entry;
            EXPECT_EQ((*t.decoders)[entry] != nullptr, expected) << t.name << " entry " << entry;
        }
}

TEST(SpriteRowDecoders, RandomRowsDrawAsTheReferenceSays)
{
    ref::Tables tables(9);
    std::mt19937 rng(2024);
    std::vector<uint8_t> codes, colors;
    for (const Table& table : kTables)
        for (const Pair& pair : kPairs)
            for (int n = 0; n < 150; ++n) {
                // Widths run from 1 to 300. The fixed seed makes a failing row come back in the
                // next run, as long as the order of the random draws stays the same.
                int rowWidth = 1 + static_cast<int>(rng() % 300);
                ref::RandomRow(pair.format, rowWidth, rng, codes, colors);
                // The skip stays below the row width, so at least one pixel is left to draw. With
                // rowWidth 10 and skip 7, the width below falls between 1 and 3.
                int skip = table.skips ? static_cast<int>(rng() % rowWidth) : 0;
                int width = 1 + static_cast<int>(rng() % (rowWidth - skip));
                CheckAgainstReference(table, pair.destKind, pair.format, codes, colors, skip, width, rng, tables);
            }
}

// Rows cut short at every length: a code whose bytes are missing, or missing triplets, end the
// row; nothing is read or written beyond.
TEST(SpriteRowDecoders, TruncatedRowsDrawOnlyTheirCompleteCodes)
{
    ref::Tables tables(9);
    std::mt19937 rng(77);
    std::vector<uint8_t> codes, colors;
    for (const Table& table : kTables)
        for (const Pair& pair : kPairs) {
            ref::RandomRow(pair.format, 90, rng, codes, colors);
            // The step grows with the cut: lengths 0 to 8 come one by one, then 10, 12, 14, 16, 19
            // and so on. Short prefixes are covered densely without trying each length of a long
            // row.
            for (size_t cut = 0; cut <= codes.size(); cut += 1 + cut / 8) {
                std::vector<uint8_t> shortCodes(codes.begin(), codes.begin() + static_cast<long>(cut));
                // Skip 5 and width 80 stay within the 90 pixels of the uncut row, so whatever is
                // missing is missing because of the cut.
                int skip = table.skips ? 5 : 0;
                CheckAgainstReference(table, pair.destKind, pair.format, shortCodes, colors, skip, 80, rng, tables);
            }
            // Now the codes are whole and the colours run out. As 7 is not a multiple of 3, many
            // cuts fall inside a triplet: 7 bytes are two triplets and one spare byte. Empty
            // colors skip this loop.
            for (size_t cut = 0; cut < colors.size(); cut += 7) {
                std::vector<uint8_t> shortColors(colors.begin(), colors.begin() + static_cast<long>(cut));
                CheckAgainstReference(table, pair.destKind, pair.format, codes, shortColors, 0, 90, rng, tables);
            }
        }
}

// Worked examples of the rules, each one destination pixel or a few.
struct Example {
    const char* what;
    const std::array<RowDecoder, 32>* table;
    // Same numbering as in the tables, destKind * 8 + format: 20 is kind 2 with format 4.
    int entry;
    std::vector<uint8_t> codes;
    std::vector<uint8_t> colors;
    int skip;
    int width;
    // An empty data or mask vector stands for a destination without that row and reaches the
    // decoder as null.
    std::vector<uint8_t> data; // destination before, then expected after
    std::vector<uint8_t> mask;
    std::vector<uint8_t> expectData;
    std::vector<uint8_t> expectMask;
    bool mirrored = false;
};

TEST(SpriteRowDecoders, WorkedExamples)
{
    ref::Tables tables(4);
    // In the a = 128 over m = 128 case the mask becomes 128 * 128 / 255 = 64, and white with
    // weight 127 over black gives 255 * 127 / (255 - 64) = 169. In the mirrored raw case the skip
    // drops pixels 1 and 2, and pixels 3, 4, 5 go to columns 2, 1, 0, so the row reads 5, 4, 3
    // from the left.
    const Example examples[] = {
        {"translucent pixel over a transparent pixel sets the code", &BlitDecoders, 0, {0xA0, 3}, {}, 0, 1, {9}, {255},
            {9}, {3}},
        {"palette onto mask only: 0, 127, 255", &BlitDecoders, 8, {0x40, 5, 0xA0, 2, 0xC0}, {}, 0, 3, {}, {1, 1, 1},
            {}, {0, 127, 255}},
        {"a = 128 over an opaque channel 0", &BlitDecoders, 4, {0x80, 128}, {255, 255, 255}, 0, 1, {0, 0, 0}, {0},
            {127, 127, 127}, {0}},
        {"a = 128 over m = 128", &BlitDecoders, 4, {0x80, 128}, {255, 255, 255}, 0, 1, {0, 0, 0}, {128},
            {169, 169, 169}, {64}},
        {"per-pixel 0, 255, 0 leaves the middle", &BlitDecoders, 20, {0x82, 0, 255, 0}, {1, 1, 1, 2, 2, 2, 3, 3, 3}, 0,
            3, {7, 7, 7, 7, 7, 7, 7, 7, 7}, {}, {1, 1, 1, 7, 7, 7, 3, 3, 3}, {}},
        {"mirrored raw with offset 2", &BlitInvSkipDecoders, 22, {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5}, {}, 2,
            3, {0, 0, 0, 0, 0, 0, 0, 0, 0}, {}, {5, 5, 5, 4, 4, 4, 3, 3, 3}, {}, true},
        {"mirrored per-pixel codes onto mask only", &BlitInvDecoders, 12, {0x82, 10, 20, 30}, {1, 2, 3, 4, 5, 6, 7, 8, 9},
            0, 3, {}, {0, 0, 0}, {}, {30, 20, 10}, true},
        {"offset inside a literal starts at that byte", &BlitSkipDecoders, 18, {0x83, 10, 11, 12, 13}, {}, 2, 2,
            {0, 0}, {}, {12, 13}, {}},
        {"a run longer than the width draws the width", &BlitDecoders, 18, {0x10, 6}, {}, 0, 3, {0, 0, 0, 0}, {},
            {6, 6, 6, 0}, {}},
    };
    for (const Example& e : examples) {
        std::vector<uint8_t> data = e.data, mask = e.mask;
        int format = e.entry % 8;
        HeapRow row(format, e.codes, e.colors);
        int px = (format & 4) ? 3 : 1;
        // A mirrored example starts at its last pixel: width 3 gives 2, which is byte 6 of a
        // colour row with three bytes per pixel.
        int at = e.mirrored ? e.width - 1 : 0;
        (*e.table)[e.entry](&tables.tables, data.empty() ? nullptr : data.data() + at * px,
            mask.empty() ? nullptr : mask.data() + at, row.row, e.skip, e.width);
        EXPECT_EQ(data, e.expectData) << e.what;
        EXPECT_EQ(mask, e.expectMask) << e.what;
    }
}

// The encoder that builds the fixtures writes what the reference reads back.
TEST(SpriteRowEncoder, RowsReadBackAsTheirPixels)
{
    std::mt19937 rng(5);
    for (int n = 0; n < 300; ++n) {
        int width = 1 + static_cast<int>(rng() % 400);
        std::vector<SpritePalettePixel> palette(static_cast<size_t>(width));
        std::vector<uint8_t> indices(static_cast<size_t>(width)), mask(static_cast<size_t>(width));
        std::vector<uint8_t> bgr(3 * static_cast<size_t>(width));
        std::vector<bool> covered(static_cast<size_t>(width));
        // Stretches of equal pixels beside noise, so that runs and literals both occur.
        for (int x = 0; x < width; ++x) {
            // Two out of three pixels after the first copy their left neighbour. The triplets in
            // bgr are drawn anew for each pixel, so a run of equal mask values still carries
            // differing colours.
            bool repeat = x > 0 && rng() % 3 != 0;
            size_t i = static_cast<size_t>(x);
            palette[i] = repeat ? palette[i - 1]
                                : SpritePalettePixel{static_cast<SpritePalettePixel::Class>(rng() % 3),
                                      static_cast<uint8_t>(rng())};
            indices[i] = repeat ? indices[i - 1] : static_cast<uint8_t>(rng());
            mask[i] = repeat ? mask[i - 1] : ref::RandomMask(rng);
            covered[i] = repeat ? covered[i - 1] : rng() % 2 == 0;
            for (int c = 0; c < 3; ++c)
                bgr[3 * i + c] = static_cast<uint8_t>(rng());
        }
        auto p = ref::ExpandRow(0, SpriteRowEncoder::Palette(palette), {}, width);
        auto o = ref::ExpandRow(2, SpriteRowEncoder::OpaquePalette(indices), {}, width);
        auto cv = ref::ExpandRow(1, SpriteRowEncoder::Coverage(covered), {}, width);
        auto tc = SpriteRowEncoder::TrueColor(mask, bgr);
        auto t = ref::ExpandRow(4, tc.codes, tc.colors, width);
        // The sizes come first, because the loop below indexes all the vectors with the same i.
        ASSERT_EQ(p.size(), palette.size());
        ASSERT_EQ(o.size(), indices.size());
        ASSERT_EQ(cv.size(), covered.size());
        ASSERT_EQ(t.size(), mask.size());
        for (size_t i = 0; i < p.size(); ++i) {
            // The two enums are different types and are compared as numbers, so their enumerators
            // must keep matching values.
            ASSERT_EQ(static_cast<int>(p[i].kind), static_cast<int>(palette[i].cls));
            // The value of a transparent pixel is not expected to survive encoding. The same goes
            // for the colour under mask 255 further down.
            if (palette[i].cls != SpritePalettePixel::Transparent) {
                ASSERT_EQ(p[i].value, palette[i].value);
            }
            ASSERT_EQ(o[i].value, indices[i]);
            ASSERT_EQ(cv[i].kind == ref::SpritePixel::Opaque, covered[i]);
            ASSERT_EQ(t[i].kind == ref::SpritePixel::Transparent, mask[i] == 255);
            if (mask[i] != 255) {
                ASSERT_EQ(t[i].value, mask[i]);
                ASSERT_TRUE(std::equal(t[i].bgr, t[i].bgr + 3, bgr.begin() + 3 * static_cast<long>(i)));
            }
        }
    }
}

} // namespace
