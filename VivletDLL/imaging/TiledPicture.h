// An area covered with copies of another picture, each as large as the source's original size,
// some of them optionally replaced by a uniform colour tile.
#pragma once

#include "imaging/Picture.h"

class UniPicture;

class TiledPicture : public Picture {
public:
    // Rows count from the bottom, so the top row is the highest tile row.
    enum RepeatImage { RepeatAll = 0, ImageTopRow = 1, ImageLeftColumn = 2, ImageTopLeft = 3, ColorOnly = 4 };

    // The source is not owned and must outlive the tiled picture.
    TiledPicture(Picture* source, int width, int height);
    ~TiledPicture() override;

    // A null source and -1 sizes keep the current values; always 1.
    int Reinit(Picture* source, int width, int height);
    void SetSize(int width, int height);
    // Tiling starts at the area's origin, whatever the source's hot spot.
    void IgnoreHotspot() { m_flags |= kIgnoreHotspot; }

    int IsNoAlpha() override { return m_source ? m_source->IsNoAlpha() : 1; }
    int IsMaskOnly() override { return m_source ? m_source->IsMaskOnly() : 1; }
    bool ParametricResize(int width, int height) override;
    eChanged Changed(int& lastVersion, unsigned int& msToNextChange) override;
    bool IsPolled() const override { return true; }
    void Clear() override;
    int IsLoaded() override { return m_source ? m_source->IsLoaded() : 0; }
    void Blit(BitmapPicture* dst, int x, int y, void* param) override;
    void Blit(BitmapPicture* dst, int x, int y, void* param, CRectWithZOrder* area) override;
    void Blit(BitmapPicture* dst, int x, int y, void* param, short z, UpdateRectList* list, CRect2* clip) override;
    void BlitInv(BitmapPicture*, int, int, void*) override {}
    void BlitInv(BitmapPicture*, int, int, void*, CRectWithZOrder*) override {}
    void BlitInv(BitmapPicture*, int, int, void*, short, UpdateRectList*, CRect2*) override {}

    // Any mode but RepeatAll keeps an opaque colour tile of the source's original size.
    virtual void SetRepeat(RepeatImage mode, int r, int g, int b);
    virtual uint8_t* GetDataRow(int) { return nullptr; }
    virtual uint8_t* GetMaskRow(int) { return nullptr; }
    // Draws the tiles whose lower-left corners lie at (ax + tx, ay + ty), tx from sx in steps of
    // the tile width while below w, ty likewise, each cut to `clip`.
    virtual void PaintTiles(BitmapPicture* dst, int ax, int ay, int sx, int sy, int w, int h, void* param,
        CRectWithZOrder* clip);

    RepeatImage GetRepeat() const { return m_mode; }

protected:
    void Blit_(BitmapPicture*, int, int, int, int, int, int, void*) override {}
    void BlitInv_(BitmapPicture*, int, int, int, int, int, int, void*) override {}

private:
    struct Area;
    bool PlaceArea(BitmapPicture* dst, int x, int y, Area& area) const;
    void PaintArea(BitmapPicture* dst, const Area& area, long long left, long long bottom, long long right,
        long long top, void* param);

    Picture* m_source = nullptr;
    int m_sourceStamp = 0;
    UniPicture* m_overlay = nullptr;
    int m_overlayStamp = 0;
    RepeatImage m_mode = RepeatAll;
};
