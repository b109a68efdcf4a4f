// A resizable frame, bar or panel of up to nine pictures: four corners that keep their size, four
// edges tiled along their length and a tiled centre. Resizing moves the corners and stretches the
// tiled parts, their middle lengths snapped down to multiples of a step. The animated frame swaps
// whole sets of nine pictures by cycle number.
#pragma once

#include "commonobject/CommonObjectCollection.h"

class Picture;

class CommonObjectFastMultiPic : public CommonObjectCollection {
public:
    // Element order: top-left, top, top-right, left, centre, right, bottom-left, bottom, bottom-right.
    static constexpr int kElements = 9;

    explicit CommonObjectFastMultiPic(CommonObjectEventManager* manager);
    // The project's pictures of these names (null or unknown: no element). x = y = -1 keeps the
    // corners' position, width = height = -1 takes their size.
    CommonObjectFastMultiPic(CommonObjectEventManager* manager, const char* const names[kElements], short zOrder,
                             int hStep, int vStep, int x, int y, int width, int height);
    CommonObjectFastMultiPic(CommonObjectEventManager* manager, Picture* const pictures[kElements], short zOrder,
                             int hStep, int vStep, int x, int y, int width, int height);

    bool IsObjectType(int type) override;
    void SetWidth(int width) override;
    void SetHeight(int height) override;
    void Arrange() override;

    // New pictures for the existing elements (null: unchanged); the edges take their new thickness.
    void Reinit(Picture* const pictures[kElements]);
    ICommonObject* GetElement(int index) const { return m_elements[index]; }

protected:
    virtual void Resize(int width, int height);

private:
    void Build(Picture* const pictures[kElements], short zOrder, int hStep, int vStep, int x, int y, int width,
               int height);

    bool m_dirty = true;
    ICommonObject* m_elements[kElements] = {};
    int m_hStep = 1;
    int m_vStep = 1;
    int m_wantedWidth = -1;
    int m_wantedHeight = -1;
};

class CommonObjectAnimatedFastMultiPic : public CommonObjectFastMultiPic {
public:
    using Frames = Picture* (*)[3][3];

    // The frames (count sets of nine, in rows) are not owned and must outlive the widget.
    CommonObjectAnimatedFastMultiPic(CommonObjectEventManager* manager, int count, Frames frames, short zOrder,
                                     int hStep, int vStep, int x, int y, int width, int height);

    // Shows frame n; values outside the frames change nothing.
    void SetCycle(int cycle) override;

private:
    int m_count;
    Frames m_frames;
};
