// A flat, partly transparent pane of one colour with a black drop shadow below and to the right,
// computed pixel by pixel as it is drawn. Over a destination with a mask the shadow is hard; over
// one without, it is soft and fades towards its outer edges.
#pragma once

#include "imaging/Picture.h"

#include <cstdint>

// The pane is the original size W x H; the picture is (W + sx) x (H + sy) with its hot spot at
// (0, sy), so the pane's lower-left corner lies at the placing point. In picture coordinates the
// shadow is the columns from W on (rows below H) and the rows below sy (columns from sx on).
class ShadowedPanePic : public Picture {
public:
    ShadowedPanePic(int width, int height, unsigned char red, unsigned char green, unsigned char blue);

    void Reinit(int width, int height, unsigned char red, unsigned char green, unsigned char blue);
    void SetShadowSize(int sx, int sy);
    void SetTrancparency(int t);
    int GetShadowX() const { return m_shadowX; }
    int GetShadowY() const { return m_shadowY; }
    uint8_t GetTransparency() const { return m_transparency; }

    bool ParametricResize(int width, int height) override;
    void Clear() override;
    void SetOrigSize(int width, int height) override;
    int IsPointWithinPixels(int x, int y, long mirror, CRect2* clip) override;

protected:
    void Blit_(BitmapPicture* dst, int dstX, int dstY, int srcX, int srcY, int width, int rows, void* param) override;
    void BlitInv_(BitmapPicture* dst, int dstX, int dstY, int srcX, int srcY, int width, int rows,
        void* param) override;

private:
    void Draw(BitmapPicture* dst, int dstX, int dstY, int srcX, int srcY, int width, int rows, bool mirrored);
    void HardRow(uint8_t* d, uint8_t* m, int step, int c, int r, int count) const;
    void SoftRow(uint8_t* d, int step, int c, int r, int count) const;
    void Place();

    uint8_t m_red = 0;
    uint8_t m_green = 0;
    uint8_t m_blue = 0;
    uint8_t m_transparency = 100;
    int32_t m_shadowX = 4;
    int32_t m_shadowY = 4;
};
