// Reading the run-length rows of sprite frames. The frame's flags & 7 name its source format:
// bit 0 mask only, bit 1 no alpha, bit 2 true colour.
//
//   0  palette rows: 0x00-0x3F opaque run of (c & 0x3F) + 2 pixels, one index; 0x40-0x7F opaque
//      literal of (c & 0x3F) + 1 indices; 0x80-0x9F translucent run of (c & 0x1F) + 2, one code;
//      0xA0-0xBF translucent literal of (c & 0x1F) + 1 codes; 0xC0-0xFF (c & 0x3F) + 1 transparent
//   2  opaque palette rows: 0x00-0x7F run of (c & 0x7F) + 2, one index; 0x80-0xFF literal of
//      (c & 0x7F) + 1 indices
//   1, 5  coverage rows: (c & 0x7F) + 1 pixels per byte, covered when bit 7 is clear
//   4  true-colour mask rows: 0x00-0x7F (c & 0x7F) + 2 pixels sharing one mask value; 0x80-0xBF
//      (c & 0x3F) + 1 pixels with a mask value each; 0xC0-0xFF (c & 0x3F) + 1 transparent. The
//      data row holds one triplet for every pixel outside the transparent runs.
//   6  raw true-colour rows: one triplet per pixel, no codes
//
// Rows come from files, so the reader checks every code against the bytes that remain: a code
// whose bytes are not all there ends the row. Runs are cut at a limit (the row's width, or the
// pixels a decoder walks): a cut run still owns all the bytes after its code, but only the
// triplets of its pixels inside the limit. Loading, hit testing and drawing all walk rows with
// this reader, so they agree on where every row and every pixel lies.
#pragma once

#include <cstdint>

struct SpriteRun {
    enum Kind : uint8_t {
        Opaque,      // palette indices (values), or covered coverage pixels (no values)
        Translucent, // translucency codes (values)
        Transparent,
        Alpha,       // true colour: mask values (values) and triplets (colors)
        Raw,         // true colour, opaque: triplets only
    };
    Kind kind = Transparent;
    int count = 0;                   // pixels, cut to the limit
    const uint8_t* values = nullptr; // value of pixel k: values[k * stride]
    int stride = 0;
    const uint8_t* colors = nullptr; // triplet of pixel k: colors + 3 * k

    uint8_t Value(int k) const { return values[k * stride]; }
};

// One row of a frame inside the sprite data, each part with the end of its bytes.
struct SpriteRow {
    const uint8_t* data = nullptr;
    const uint8_t* dataEnd = nullptr;
    const uint8_t* mask = nullptr;
    const uint8_t* maskEnd = nullptr;
};

class SpriteRunReader {
public:
    // Without colours (the attach walk, which reads the codes of a format 4 row before it knows
    // where the triplets are) the triplets are neither checked nor given.
    SpriteRunReader(int format, const SpriteRow& row, bool withColors = true)
        : format_(format & 7)
        , withColors_(withColors)
    {
        if (format_ == 1 || format_ == 4 || format_ == 5) {
            p_ = row.mask;
            end_ = row.maskEnd;
            colors_ = row.data;
            colorsEnd_ = row.dataEnd;
        } else {
            p_ = row.data;
            end_ = row.dataEnd;
        }
        if (!p_)
            end_ = p_;
    }

    // The next run, cut to `left` pixels (> 0); false when the row's data ends.
    bool Next(int left, SpriteRun& run)
    {
        if (format_ == 6)
            return NextRaw(left, run);
        if (p_ >= end_)
            return false;
        unsigned c = *p_;
        int count;
        int bytes;
        run.stride = 0;
        run.colors = nullptr;
        switch (format_) {
        case 0:
            if (c < 0x40) {
                run.kind = SpriteRun::Opaque, count = (c & 0x3F) + 2, bytes = 1;
            } else if (c < 0x80) {
                run.kind = SpriteRun::Opaque, count = (c & 0x3F) + 1, bytes = count, run.stride = 1;
            } else if (c < 0xA0) {
                run.kind = SpriteRun::Translucent, count = (c & 0x1F) + 2, bytes = 1;
            } else if (c < 0xC0) {
                run.kind = SpriteRun::Translucent, count = (c & 0x1F) + 1, bytes = count, run.stride = 1;
            } else {
                run.kind = SpriteRun::Transparent, count = (c & 0x3F) + 1, bytes = 0;
            }
            break;
        case 2:
            run.kind = SpriteRun::Opaque;
            if (c < 0x80)
                count = (c & 0x7F) + 2, bytes = 1;
            else
                count = (c & 0x7F) + 1, bytes = count, run.stride = 1;
            break;
        case 4:
            if (c < 0x80)
                run.kind = SpriteRun::Alpha, count = (c & 0x7F) + 2, bytes = 1;
            else if (c < 0xC0)
                run.kind = SpriteRun::Alpha, count = (c & 0x3F) + 1, bytes = count, run.stride = 1;
            else
                run.kind = SpriteRun::Transparent, count = (c & 0x3F) + 1, bytes = 0;
            break;
        case 1:
        case 5:
            run.kind = (c & 0x80) ? SpriteRun::Transparent : SpriteRun::Opaque;
            count = (c & 0x7F) + 1, bytes = 0;
            break;
        default:
            return false;
        }
        if (end_ - (p_ + 1) < bytes)
            return false;
        run.values = p_ + 1;
        run.count = count < left ? count : left;
        if (format_ == 4 && run.kind == SpriteRun::Alpha && withColors_) {
            if (colorsEnd_ - colors_ < 3 * run.count)
                return false;
            run.colors = colors_;
            colors_ += 3 * run.count;
        }
        p_ += 1 + bytes;
        return true;
    }

    // Behind the last code read.
    const uint8_t* Position() const { return p_; }

private:
    bool NextRaw(int left, SpriteRun& run)
    {
        long available = (end_ - p_) / 3;
        if (available <= 0)
            return false;
        run.kind = SpriteRun::Raw;
        run.count = available < left ? static_cast<int>(available) : left;
        run.values = nullptr;
        run.stride = 0;
        run.colors = p_;
        p_ += 3 * run.count;
        return true;
    }

    int format_;
    bool withColors_;
    const uint8_t* p_ = nullptr;
    const uint8_t* end_ = nullptr;
    const uint8_t* colors_ = nullptr;
    const uint8_t* colorsEnd_ = nullptr;
};
