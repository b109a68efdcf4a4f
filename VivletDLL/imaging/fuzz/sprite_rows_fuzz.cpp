// Draws arbitrary bytes as one sprite row through a decoder of any table and compares the
// result with the reference; source and destination lie in blocks of their exact size.
#include "imaging/SpriteRowDecoders.h"

#include "../tests/SpriteReference.h"

#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first five bytes choose the table entry, the table, the width, the skip and the split,
    // so a shorter input describes no row.
    if (size < 5)
        return 0;
    static const ref::Tables tables(7);
    static const std::array<RowDecoder, 32>* const kTables[] = {
        &BlitDecoders, &BlitSkipDecoders, &BlitInvDecoders, &BlitInvSkipDecoders};
    const int entry = data[0] & 31;
    // Bit 0 picks a skipping table and bit 1 a mirrored one, so the order of kTables must keep to
    // these bits.
    const int which = data[1] & 3;
    const bool mirrored = which >= 2;
    const int width = 1 + data[2];
    const int skip = (which & 1) ? data[3] : 0;
    RowDecoder decode = (*kTables[which])[entry];
    if (!decode)
        return 0;
    // An entry holds the destination kind above three format bits: entry 12 is kind 1, which gets
    // no colour row, with format 4 at three bytes a pixel.
    const int destKind = entry / 8;
    const int format = entry % 8;
    const int px = (format & 4) ? 3 : 1;

    // The rest is the row: codes, and for true-colour rows the triplets after a split point.
    const uint8_t* rest = data + 5;
    size_t restSize = size - 5;
    // With 100 bytes left and data[4] at 128, 50 become codes and 50 colours; the other formats
    // leave the colour block empty.
    size_t split = format == 4 ? restSize * data[4] / 256 : restSize;
    std::vector<uint8_t> codes(rest, rest + split), colors(rest + split, rest + restSize);
    std::unique_ptr<uint8_t[]> codeBlock(new uint8_t[codes.size()]), colorBlock(new uint8_t[colors.size()]);
    std::copy(codes.begin(), codes.end(), codeBlock.get());
    std::copy(colors.begin(), colors.end(), colorBlock.get());
    SpriteRow row;
    if (format == 1 || format == 4 || format == 5) {
        row.mask = codeBlock.get(), row.maskEnd = row.mask + codes.size();
        row.data = colorBlock.get(), row.dataEnd = row.data + colors.size();
    } else {
        row.data = codeBlock.get(), row.dataEnd = row.data + codes.size();
    }

    ref::DestRow expected;
    expected.data.assign(static_cast<size_t>(width * px), 0x5A);
    expected.mask.assign(static_cast<size_t>(width), 0x80);
    std::unique_ptr<uint8_t[]> dstData(new uint8_t[expected.data.size()]), dstMask(new uint8_t[width]);
    std::copy(expected.data.begin(), expected.data.end(), dstData.get());
    std::copy(expected.mask.begin(), expected.mask.end(), dstMask.get());
    // A mirrored decoder starts at the last pixel of the row, so both pointers and the reference
    // begin at width - 1.
    const int at = mirrored ? width - 1 : 0;
    decode(&tables.tables, destKind == 1 ? nullptr : dstData.get() + at * px, destKind == 2 ? nullptr : dstMask.get() + at,
        row, skip, width);

    auto pixels = ref::ExpandRow(format, codes, colors, skip + width);
    ref::DrawRow(destKind, format, mirrored, pixels, skip, width, &tables, expected, at);
    // Both planes are compared even if the decoder got null for one, so the reference must leave
    // that plane at its fill value too.
    if (!std::equal(expected.data.begin(), expected.data.end(), dstData.get()) ||
        !std::equal(expected.mask.begin(), expected.mask.end(), dstMask.get()))
        std::abort();
    return 0;
}
