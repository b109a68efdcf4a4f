// Layouts that line children up with the free space spread over the gaps (horizontally or
// upwards), or upwards at a fixed step. They arrange on every call.
#pragma once

#include "commonobject/COLayout.h"

class COLayoutHGlue : public COLayout {
public:
    COLayoutHGlue(int x, int y, int width, int height);
    void ArrangeCollection(ICommonObjectCollection* collection) override;
};

class COLayoutVGlue : public COLayout {
public:
    COLayoutVGlue(int x, int y, int width, int height);
    void ArrangeCollection(ICommonObjectCollection* collection) override;
};

class COLayoutVFixed : public COLayout {
public:
    COLayoutVFixed(int x, int y, int width, int height, int step);
    void ArrangeCollection(ICommonObjectCollection* collection) override;

private:
    int m_step;
};
