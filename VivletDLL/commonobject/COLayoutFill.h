// Layouts that give every child the layout's size: at the layout's corner, at its right-bottom or
// right-top corner, or in place.
#pragma once

#include "commonobject/COLayout.h"

class CONoLayout : public COLayout {
public:
    CONoLayout(int x, int y, int width, int height);
    void ArrangeCollection(ICommonObjectCollection* collection) override;
};

class COLayoutSizeOnly : public COLayout {
public:
    COLayoutSizeOnly();
    COLayoutSizeOnly(int width, int height);
    void ArrangeCollection(ICommonObjectCollection* collection) override;
};

// Arranges on every call, and at once whenever its area is set.
class COLayoutRightBottom : public COLayout {
public:
    COLayoutRightBottom(ICommonObjectCollection* collection, int x, int y, int width, int height);
    void Reinit(int x, int y, int width, int height) override;
    void ArrangeCollection(ICommonObjectCollection* collection) override;

protected:
    // Children stand on the bottom edge, or hang from the top edge.
    COLayoutRightBottom(ICommonObjectCollection* collection, int x, int y, int width, int height, bool top);

private:
    ICommonObjectCollection* m_collection;
    bool m_top;
};

class COLayoutRightTop : public COLayoutRightBottom {
public:
    COLayoutRightTop(ICommonObjectCollection* collection, int x, int y, int width, int height);
};
