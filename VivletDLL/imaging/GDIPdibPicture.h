// A 24-bit picture with an 8-bit mask whose pixels live in two DIB sections, each in a memory DC
// of its own, so that hosts can draw text into it with the system's fonts. Text is drawn black on
// white into a grey bitmap, normally at four times the size, reduced by averaging and blended
// into the picture and its mask in the text colour. Nothing in the engine makes one: hosts do.
#pragma once

#include "imaging/PDibPicture.h"
#include "win32/Font.h"

class GDIPdibPicture : public PDibPicture {
public:
    // The first argument is not used. The default font is made at four times the size, though
    // the supersampling flag then reads false.
    GDIPdibPicture(int, int width, int height);
    // 1 x 1, the flag left set.
    GDIPdibPicture();
    ~GDIPdibPicture() override;

    // (Re)creates the DCs and sections; the last two arguments are not used. The same size only
    // clears the picture.
    void Reinit(int bits, int width, int height, int, int);
    void Reinit(int depth, int width, int height, int withData, int withMask, int keepBuffer) override;
    // Frees the picture's row tables and takes the DIBs as a DIB picture does; the DCs keep their
    // sections.
    void Reinit(int bits, BITMAPINFOHEADER* data, BITMAPINFOHEADER* mask, int copy, unsigned char** dataRows,
        unsigned char** maskRows);
    void Reinit(int depth, BITMAPINFOHEADER* data, BITMAPINFOHEADER* mask, int copy, uint8_t** dataRows,
        uint8_t** maskRows, bool owns) override;

    HDC GetPicDC() const { return m_picture.dc; }
    HDC GetMaskDC() const { return m_mask.dc; }

    void SetColor(int red, int green, int blue);
    // Null selects the default font (Arial at the DC's font height). The caller's description
    // gets anti-aliased quality.
    void SetFont(LOGFONTA* font, bool supersample);
    bool IsSupersampling() const { return m_supersample; }

    // The first seven metrics divided by the font's scale, rounded up.
    BOOL GetTextMetricsA(TEXTMETRICA* metrics);
    // The width divided by the font's scale, rounded up; the height is the line height.
    BOOL GetTextExtentPoint32A(const char* text, int count, SIZE* size);
    int GetLineHeight() const { return m_lineHeight; }
    int GetDescent() const { return m_descent; }

    // Formats text into the rectangle (window coordinates: rows from the top) as DrawTextEx does;
    // 1 when it drew or measured, 0 for an empty string or without a DC.
    int DrawTextA(const char* text, RECT* rect, unsigned format);
    // The base line at picture row y, counted from the bottom; 1, or 0 without a DC.
    int TextOutA(int x, int y, const char* text);
    // TextOutA at row height - y: y counted from the top.
    int WinCoordTextOut(int x, int y, const char* text);

    // Colour black, mask transparent.
    void Clear() override;
    // The width becomes one more than the rightmost column with a mask below 255.
    void Shrink(int, bool);

private:
    struct DCState {
        HDC dc = nullptr;
        HGDIOBJ bitmap = nullptr; // what the DC held before
        HGDIOBJ section = nullptr;
        uint8_t* bits = nullptr;
        BITMAPINFO* header = nullptr; // header and 256 colour entries
        uint8_t** rows = nullptr;
    };

    bool MakeSections(int bits, int width, int height);
    void FreeSections(bool destroying);
    // Deletes a DC; a failure writes the line to the channel and, for "Beep", sounds a beep.
    static void DeleteDCChecked(HDC dc, const char* channel, const char* line);
    void TakeFontMetrics();
    // Blends a grey sample (0 ink, 255 paper) into the pixel at column x of picture row y.
    void BlendSample(int x, int y, int sample);
    // The mean of a scale x scale block of a bottom-up 8-bit grey bitmap.
    static int Sample(const uint8_t* bits, int stride, int column, int line, int scale);

    int m_descent = 0;
    DCState m_picture;
    DCState m_mask;
    bool m_supersample = false;
    int m_red = 0, m_green = 0, m_blue = 0;
    LOGFONTA m_logFont {};
    HFONT m_font = nullptr;
    int m_fontSize = 0;
    int m_fontScale = 1; // the scale the font was made at
    HGDIOBJ m_prevFont = nullptr;
    int m_lineHeight = 0;
};
