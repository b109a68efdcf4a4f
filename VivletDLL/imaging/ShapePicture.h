// A picture that holds only a shape: one value per pixel from 0 (inside) to 255 (outside),
// run-length encoded per row, painted when drawn in an inside and an outside colour that the
// caller gives, each with its own transparency, anti-aliased where the value lies between.
#pragma once

#include "imaging/Picture.h"
#include "win32/Gdi.h"

#include <cstdint>

class PDibPicture;

// Row codes, left to right, covering exactly the picture's width:
//   0x00-0x3F  literal run of (c & 0x3F) + 1 values, which follow
//   0x40-0x7F  inside run of (c & 0x3F) + 1 pixels of value 0
//   0x80-0xFF  outside run of (c & 0x7F) + 1 pixels of value 255
// A 0 starts an inside run of up to 64 zeros, a 255 an outside run of up to 128, anything else
// a literal run up to the next 0 or 255 or 64 values.
// The blit parameter points to two ColorUnions: the inside colour, then the outside colour; a
// null parameter draws nothing.
class ShapePicture : public Picture {
public:
    // The picture's mask rows as they are; a picture without mask gives an empty shape.
    explicit ShapePicture(PDibPicture* picture);
    // An 8-bit value bitmap (rows padded to 4 bytes, bottom row first), trimmed of outside
    // columns and rows.
    ShapePicture(BITMAPINFOHEADER* header, unsigned char* values, int hotX, int hotY, int origWidth, int origHeight);
    // Values at four times the resolution in both directions, rows of biWidth bytes; each shape
    // pixel is the rounded mean of its 4 x 4 block. wideWidth (at most biWidth) gives the width.
    ShapePicture(BITMAPINFOHEADER* header, unsigned char* values, int hotX, int hotY, int origWidth, int origHeight,
        int wideWidth);
    // A glyph bitmap, rows top-down and padded to 4 bytes: grey levels 0 (outside) to 64
    // (inside), or one bit per pixel, most significant first. Glyphs are not trimmed.
    ShapePicture(GLYPHMETRICS* metrics, char* bits, bool grey);
    ~ShapePicture() override;
    ShapePicture(const ShapePicture&) = delete;
    ShapePicture& operator=(const ShapePicture&) = delete;

    // Every row fully outside.
    void Clear() override;

    // The codes of row r (bottom row 0), for readers of the format.
    const uint8_t* GetRowCodes(int row) const { return row >= 0 && row < m_height ? m_rowStarts[row] : nullptr; }
    // Encodes `width` values into out (room for width * 3 / 2 + 2 bytes); the bytes written.
    static size_t EncodeRow(const uint8_t* values, int width, uint8_t* out);

protected:
    void Blit_(BitmapPicture* dst, int dstX, int dstY, int srcX, int srcY, int width, int rows, void* param) override;
    void BlitInv_(BitmapPicture* dst, int dstX, int dstY, int srcX, int srcY, int width, int rows,
        void* param) override;

private:
    // Rows of decoded values with their pitch (row 0 at the bottom).
    struct Values {
        const uint8_t* start;
        long pitch;
    };
    void Trim(Values& v);
    void Encode(const Values& v);
    void Draw(BitmapPicture* dst, int dstX, int dstY, int srcX, int srcY, int width, int rows, void* param,
        bool mirrored);

    uint8_t* m_codes = nullptr;
    uint8_t** m_rowStarts = nullptr;
};
