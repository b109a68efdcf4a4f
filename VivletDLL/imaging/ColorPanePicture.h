// A picture computed from parameters instead of pixels: a rectangle with a flat or gradient
// fill, optional top and bottom bars, lines along any of its edges (solid or dotted), rounded
// anti-aliased corners, and optionally a back picture drawn into it, plain or tiled. Every pixel
// is evaluated as it is drawn, so the pane resizes at no cost.
#pragma once

#include "imaging/ColorUnion.h"
#include "imaging/Picture.h"

#include <cstdint>

class PDibPicture;
class QuarterCircleTable;

class ColorPanePicture : public Picture {
public:
    enum FillMode { kFlat = 1, kVertical = 2, kHorizontal = 3, kRadial = 4, kVerticalRadial = 5 };

    ColorPanePicture() : ColorPanePicture(0, 0) {}
    ColorPanePicture(int width, int height);
    ~ColorPanePicture() override;
    ColorPanePicture(const ColorPanePicture&) = delete;
    ColorPanePicture& operator=(const ColorPanePicture&) = delete;

    void SetSize(int width, int height);
    bool ParametricResize(int width, int height) override;
    // Each setter recalculates, and counts as a change, only when a value differs.
    void SetCorners(bool topLeft, bool topRight, bool bottomLeft, bool bottomRight);
    void SetEdges(bool top, bool right, bool bottom, bool left);
    // fillMode 0 or 1 flat, 2 vertical, 3 horizontal, 4 radial, 5 vertical mixed with radial;
    // the gradients run from b to a, offset by fillOffset percent.
    void SetFill(bool fillOn, ColorUnion a, ColorUnion b, int fillMode, int fillOffset);
    void SetTopBar(int height, ColorUnion color);
    void SetBottomBar(int height, ColorUnion color);
    void SetLine(int width, ColorUnion color, int dotted);
    void SetRadius(int radius);
    // Drawn into the pane with its top row level with the pane's top; not owned.
    void SetBackPicture(Picture* picture, bool tileX, bool tileY, bool unused);

    // Lets the back picture's row cache go.
    void Clear() override;
    int IsPointWithinPixels(int x, int y, long mirror, CRect2* clip) override;

    // The pane's own pixel (colour and transparency) at column x, row y from the bottom, before
    // any back picture.
    ColorUnion PanePixel(int x, int y) const;
    bool IsFlat() const { return m_flat; }
    bool IsInvisible() const { return m_invisible; }

protected:
    void Blit_(BitmapPicture* dst, int dstX, int dstY, int srcX, int srcY, int width, int rows, void* param) override;
    void BlitInv_(BitmapPicture* dst, int dstX, int dstY, int srcX, int srcY, int width, int rows,
        void* param) override;

public:
    // One corner's geometry: its extents from the corner into the pane, and where its inner and
    // outer circles lie (row offset minus the distance from the horizontal edge gives the table
    // row, the distance from the vertical edge minus the column offset the table column).
    struct Corner {
        int vertical = 0, horizontal = 0;
        const QuarterCircleTable* inner = nullptr;
        int innerRow = 0, innerColumn = 0;
        const QuarterCircleTable* outer = nullptr;
        int outerRow = 0, outerColumn = 0;
    };

private:
    void Recalculate();
    void SetCorner(int index, bool rounded, bool horizontalLine, bool verticalLine, bool oppositeVertical,
        bool oppositeHorizontal, bool diagonal, bool oppositeHorizontalLine, bool oppositeVerticalLine);
    ColorUnion FillAt(int x, int y) const;
    ColorUnion LineColorAt(int x, int y) const;
    void Draw(BitmapPicture* dst, int dstX, int dstY, int srcX, int srcY, int width, int rows, bool mirrored);
    void FillCacheRow(int paneRow);
    int LineWidth() const;

    bool m_corners[4] = {false, false, false, false}; // top-left, top-right, bottom-left, bottom-right
    bool m_edges[4] = {false, false, false, false};   // top, right, bottom, left
    bool m_fillOn = true;
    ColorUnion m_fillColorA{255, 255, 255, 0};
    int32_t m_topBarHeight = 0;
    ColorUnion m_topBarColor;
    int32_t m_bottomBarHeight = 0;
    ColorUnion m_bottomBarColor;
    int32_t m_lineWidth = 1;
    ColorUnion m_lineColor{0, 0, 0, 0};
    int32_t m_lineDotted = 0;
    int32_t m_radius = 0;
    Corner m_geometry[4];
    int32_t m_bottomLimit = 0;
    int32_t m_topLimit = 0;
    ColorUnion m_fillColor;
    bool m_flat = true;
    bool m_invisible = false;
    bool m_grey = false;
    int32_t m_premultiplied[3] = {0, 0, 0};
    Picture* m_backPicture = nullptr;
    PDibPicture* m_rowCache = nullptr;
    ColorUnion m_fillColorB{255, 0, 0, 0};
    int32_t m_fillMode = kFlat;
    double m_halfDiagonal = 0;
    int32_t m_offsetX = 0;
    int32_t m_offsetY = 0;
    int32_t m_fillOffset = 0;
    bool m_tileX = false;
    bool m_tileY = false;
};
