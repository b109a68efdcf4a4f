// Anti-aliased points and lines with transparency on bitmap pictures: a pen spreads a point at a
// fractional position over the four pixels around it, a matrix pen is a brush of such dots, and a
// line steps along its length asking its pen to plot, in one colour or a repeating list.
#pragma once

#include <cstdint>

class BitmapPicture;

// Colours are 32-bit values of the colour-union layout: blue, green, red, transparency (low byte
// first); only the low 32 bits of an unsigned long count.
class PDibPen {
public:
    PDibPen() = default;
    virtual ~PDibPen() = default;
    virtual void Plot(BitmapPicture* dst, double x, double y, unsigned long color);

protected:
    // The transparency of two transparencies laid over each other.
    static unsigned char AddAlpha(unsigned char a, unsigned char b);

private:
    // One pixel with a weight from 0 to 1.
    void Plot(BitmapPicture* dst, int x, int y, unsigned long color, double weight);
};

class PDibMatrixPen : public PDibPen {
public:
    struct Dot {
        int32_t x;
        int32_t y;
        uint8_t transparency;
    };

    // A count of 0 or less gives a pen without dots.
    PDibMatrixPen(int count, const Dot* dots);
    ~PDibMatrixPen() override;
    PDibMatrixPen(const PDibMatrixPen&) = delete;
    PDibMatrixPen& operator=(const PDibMatrixPen&) = delete;

    void SetDots(int count, const Dot* dots);
    void Plot(BitmapPicture* dst, double x, double y, unsigned long color) override;

private:
    int32_t m_count = 0;
    Dot* m_dots = nullptr;
};

class PDibLine {
public:
    PDibLine() = default;
    virtual ~PDibLine();
    PDibLine(const PDibLine&) = delete;
    PDibLine& operator=(const PDibLine&) = delete;

    void SetPen(PDibPen* pen) { m_pen = pen; }
    // One colour; the colour list goes.
    void SetColor(unsigned long color);
    // A copy of the list; a count of 0 or less (or no colours) leaves no list.
    void SetColors(int count, const unsigned long* colors);
    // Plots from (x1, y1) towards (x2, y2), one step per pixel of length, the end point only with
    // withEnd; nothing without a pen or a colour.
    void Line(BitmapPicture* dst, double x1, double y1, double x2, double y2, bool withEnd);

private:
    PDibPen* m_pen = nullptr;
    unsigned long m_color = 0;
    bool m_hasColor = false;
    int32_t m_colorCount = 0;
    unsigned long* m_colors = nullptr;
};
