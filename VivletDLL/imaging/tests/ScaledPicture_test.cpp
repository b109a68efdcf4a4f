/*
 * Checks a picture that shows its source at another size by looking up source columns and rows in
 * two maps while drawing. The first tests compare drawn pixels with a reference or with worked
 * values. The others follow the state kept between draws: the size, the maps, the change report
 * and the cleared state, each of which must stay in step with a source that can change or be
 * replaced.
 */
#include "imaging/ScaledPicture.h"
#include "PictureFixtures.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// Nearest-neighbour samples of a 10 x 4 source shown 4 x 10, blended over a random destination,
// plain and mirrored, against the reference: each destination pixel takes the source pixel of
// the mapped column and row (10 over 4 -> 1, 3, 6, 8; 4 over 10 -> 0, 0, 1, 1, 1, 2, 2, 3, 3, 3).
TEST(ScaledPicture, SamplesThroughTheMapsAndBlends)
{
    // These are the source pixels beneath the middle of each destination pixel: column 1 has its
    // middle at 1.5 * 10 / 4 = 3.75, giving 3, and row 2 at 2.5 * 4 / 10 = 1.0, giving 1.
    const int columns[] = {1, 3, 6, 8};
    const int rows[] = {0, 0, 1, 1, 1, 2, 2, 3, 3, 3};
    for (bool mirrored : {false, true}) {
        auto source = fixture::RandomPicture(24, 10, 4, true, true, 185);
        auto scaledCopy = fixture::RandomPicture(24, 4, 10, true, true, 0);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 4; ++x) {
                // Builds the expected scaled picture pixel by pixel, so that the reference can
                // draw it at its own size.
                std::copy_n(source->GetDataRow(rows[y], columns[x]), 3, scaledCopy->GetDataRow(y, x));
                *scaledCopy->GetMaskRow(y, x) = *source->GetMaskRow(rows[y], columns[x]);
            }
        auto dst = fixture::RandomPicture(24, 6, 8, true, true, 186);
        // Taken before the draw, which changes dst. Placing ten rows at -2 over a height of 8
        // makes the drawing clip as well.
        fixture::Snapshot want = fixture::ReferenceBlit(*scaledCopy, *dst, 1, -2, mirrored, 0, 0, 99, 99, nullptr);
        ScaledPicture scaled(source.get(), 4, 10, false);
        if (mirrored)
            scaled.BlitInv(dst.get(), 1, -2, nullptr);
        else
            scaled.Blit(dst.get(), 1, -2, nullptr);
        EXPECT_EQ(fixture::Take(*dst), want) << (mirrored ? "mirrored" : "plain");
    }
}

TEST(ScaledPicture, HalfTransparentSourceOverTransparentAndHalfTransparent)
{
    PDibPicture source(24, 1, 1, 1, 1), dst(24, 2, 1, 1, 1);
    source.BitmapPicture::Clear(200, 200, 200, 128);
    dst.BitmapPicture::Clear(10, 10, 10, 255);
    *dst.GetMaskRow(0, 1) = 128;
    ScaledPicture scaled(&source, 2, 1, false);
    scaled.Blit(&dst, 0, 0, nullptr);
    // Over a hidden pixel the source's colour and mask are taken as they are. Over mask 128 the
    // masks multiply: 128 * 128 / 255 = 64.
    EXPECT_EQ(dst.GetDataRow(0, 0)[0], 200);
    EXPECT_EQ(*dst.GetMaskRow(0, 0), 128);
    EXPECT_EQ(*dst.GetMaskRow(0, 1), 64);
}

TEST(ScaledPicture, ResizeAndChanges)
{
    PDibPicture source(24, 10, 10, 1, 1);
    ScaledPicture scaled(&source, 5, 5, false);
    int seen = 0;
    unsigned int ms = 0;
    // Brings seen up to date, so that the later calls report only what happens from here on.
    // Neither the resize to the same size nor the refused one counts as a change.
    scaled.Changed(seen, ms);
    EXPECT_TRUE(scaled.ParametricResize(5, 5));
    EXPECT_FALSE(scaled.ParametricResize(-1, 5));
    EXPECT_EQ(scaled.GetXSize(), 5);
    EXPECT_EQ(scaled.Changed(seen, ms), Picture::Unchanged);
    source.SetChanged();
    EXPECT_EQ(scaled.Changed(seen, ms), Picture::ChangedWhole);
    EXPECT_EQ(scaled.Changed(seen, ms), Picture::Unchanged);
    EXPECT_TRUE(scaled.ParametricResize(0, 3)) << "a zero side has empty maps";
    EXPECT_FALSE(scaled.ParametricResize(INT_MAX, 2)) << "refused before its maps are allocated";
    EXPECT_EQ(scaled.GetXSize(), 0);

    // A new source at a refused size keeps the old size, with maps for the new source.
    PDibPicture other(24, 4, 4, 1, 1);
    scaled.Reinit(&other, 2, 70000000, false);
    // The height is still 3 from the resize to 0 x 3, the last one accepted.
    EXPECT_EQ(scaled.GetYSize(), 3);
    EXPECT_EQ(scaled.Changed(seen, ms), Picture::ChangedWhole);
}

TEST(ScaledPicture, ClearedPictureDrawsNothing)
{
    PDibPicture source(24, 3, 3, 1, 1);
    // The source is opaque, so a draw that ignored Clear would alter dst.
    source.BitmapPicture::Clear(50, 50, 50, 0);
    ScaledPicture scaled(&source, 6, 6, false);
    scaled.Clear();
    EXPECT_EQ(scaled.GetXSize(), 6);
    auto dst = fixture::RandomPicture(24, 8, 8, true, true, 7);
    fixture::Snapshot before = fixture::Take(*dst);
    scaled.Blit(dst.get(), 0, 0, nullptr);
    EXPECT_EQ(fixture::Take(*dst), before);
}

TEST(ScaledPicture, SourceResizedBehindItsBackIsMappedAgain)
{
    PDibPicture source(24, 40, 40, 1, 0);
    ScaledPicture scaled(&source, 20, 20, false);
    // The maps built for 40 x 40 reach up to index 39, far outside the new 2 x 2 source. The last
    // pixel, checked below, is the one that uses the highest entries.
    source.Reinit(24, 2, 2, 1, 0, 0);
    source.BitmapPicture::Clear(9, 9, 9, 0);
    PDibPicture dst(24, 20, 20, 1, 0);
    scaled.Blit(&dst, 0, 0, nullptr);
    EXPECT_EQ(dst.GetDataRow(19, 19)[0], 9) << "no read through maps of the old size";
}

} // namespace
