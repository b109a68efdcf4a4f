#include "win32/Gdi.h"

#include <gtest/gtest.h>

#include <cstddef>

// Headers are laid over packed bitmaps in memory: the 40-byte header and 4-byte colour entries
// must have the file layout.
TEST(Bitmap, HeaderAndColourEntriesHaveTheBitmapLayout)
{
    EXPECT_EQ(sizeof(BITMAPINFOHEADER), 40u);
    EXPECT_EQ(offsetof(BITMAPINFOHEADER, biBitCount), 14u);
    EXPECT_EQ(offsetof(BITMAPINFOHEADER, biClrUsed), 32u);
    EXPECT_EQ(sizeof(RGBQUAD), 4u);
    EXPECT_EQ(offsetof(BITMAPINFO, bmiColors), 40u);
}
