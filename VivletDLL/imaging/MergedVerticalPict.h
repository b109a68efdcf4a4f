// A picture of any height from three pieces: a bottom piece, a middle piece repeated upwards as
// often as needed, and a top piece, composed once into its own 24-bit bitmap with a mask.
#pragma once

#include "imaging/PDibPicture.h"

// The pieces are not owned: they must outlive the merged picture, which draws them again at
// every height change. Their hot spots are left as they are: each piece is placed so that its
// hot-spot column lines up with the largest one, and rows count from each piece's bottom edge.
class MergedVerticalPict : public PDibPicture {
public:
    MergedVerticalPict(Picture* top, Picture* bottom, Picture* middle, int height);

    void SetHeight(int height);
    // The largest minus the smallest hot-spot column of the pieces.
    int GetDeltaX() const { return m_deltaX; }
    // The row where the top piece starts.
    int GetTopOffset() const { return m_topOffset; }

private:
    void Compose();

    Picture* m_top;
    Picture* m_bottom;
    Picture* m_middle;
    int32_t m_requestedHeight;
    int32_t m_deltaX = 0;
    int32_t m_topOffset = 0;
};
