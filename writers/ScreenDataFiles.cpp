/*
 * Builds the two sprite data files as byte vectors in memory. For each format one function lays
 * out the plain content and another compresses it, so the content can also be had uncompressed.
 * Lengths are written just before or ahead of the bytes they describe, and numbers go out through
 * the little-endian helpers.
 */
#include "ScreenDataFiles.h"

#include "LittleEndian.h"

#include <zlib.h>

#include <stdexcept>

namespace ScreenDataFiles {

namespace {

using LittleEndian::Put16;
using LittleEndian::Put32;

void Append(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes)
{
    out.insert(out.end(), bytes.begin(), bytes.end());
}

} // namespace

std::vector<uint8_t> Deflate(const std::vector<uint8_t>& bytes)
{
    // compressBound gives the largest size the result can need, so compress2 has room; it then
    // sets size to the bytes really used, and the vector is cut to that.
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::vector<uint8_t> out(size);
    if (compress2(out.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()), Z_BEST_SPEED) != Z_OK)
        throw std::runtime_error("compress2");
    out.resize(size);
    return out;
}

std::vector<uint8_t> KwcContent(uint32_t storeSize, const std::vector<KwcRecord>& records)
{
    std::vector<uint8_t> out;
    Put32(out, storeSize);
    for (const KwcRecord& r : records) {
        // Any rawLength from 0 up replaces the real size, in this field alone: 16 raw bytes with
        // rawLength 5 announce 5, yet format 0 still appends all 16.
        Put32(out, static_cast<uint32_t>(r.rawLength >= 0 ? r.rawLength : static_cast<int64_t>(r.raw.size())));
        Put32(out, 0);
        out.push_back(r.flags);
        out.push_back(r.format);
        Put16(out, static_cast<uint16_t>(r.width));
        Put16(out, static_cast<uint16_t>(r.height));
        out.insert(out.end(), 6, 0);
        // Raw data has no length of its own, as the record header holds it. The flags are written
        // but add no image or mask here.
        if (r.format == 0) {
            Append(out, r.raw);
            continue;
        }
        // Each part brings its own length, so flags 3 gives image length, image, mask length,
        // mask. A flagged but empty part still writes a length of 0.
        if (r.flags & 1) {
            Put32(out, static_cast<uint32_t>(r.image.size()));
            Append(out, r.image);
        }
        if (r.flags & 2) {
            Put32(out, static_cast<uint32_t>(r.mask.size()));
            Append(out, r.mask);
        }
    }
    return out;
}

std::vector<uint8_t> Kwc(uint32_t storeSize, const std::vector<KwcRecord>& records)
{
    // These four bytes stay outside the compressed data; KwaFile has no such prefix.
    std::vector<uint8_t> out{ 'K', 'W', 'C', 0 };
    Append(out, Deflate(KwcContent(storeSize, records)));
    return out;
}

std::vector<uint8_t> KwaContent(const Kwa& file)
{
    // Four zero bytes and 256 colours of 3 bytes put the background at offset 772 and the sprite
    // data length at 773.
    std::vector<uint8_t> out(4, 0);
    for (const auto& c : file.palette)
        out.insert(out.end(), c.begin(), c.end());
    out.push_back(file.background);
    Put32(out, static_cast<uint32_t>(file.spriteData.size()));
    Append(out, file.spriteData);
    // This length includes the two bytes of levels that follow: an index of 256 bytes gives 258.
    // Without tables it is 2, and the content ends after levels.
    Put32(out, file.withTables ? static_cast<uint32_t>(file.alphaIndex.size() + 2) : 2);
    Put16(out, file.levels);
    if (!file.withTables)
        return out;
    Append(out, file.alphaIndex);
    Put32(out, static_cast<uint32_t>(file.alphaAlpha.size()));
    Append(out, file.alphaAlpha);
    return out;
}

std::vector<uint8_t> KwaFile(const Kwa& file)
{
    return Deflate(KwaContent(file));
}

} // namespace ScreenDataFiles
