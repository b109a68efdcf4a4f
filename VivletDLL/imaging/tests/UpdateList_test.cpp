/*
 * Checks lists of rectangles that must stay disjoint while new ones are added and areas are
 * removed. In an update list a rectangle has a depth, and where two overlap the greater depth
 * keeps the pixels; plain CRect2 lists keep just the union. Small cases compare literal pieces,
 * and random sequences are replayed on a pixel grid and compared after each step. Entries come
 * from pools, whose counts before and after show whether all of them were given back.
 */
#include "imaging/CRect2.h"
#include "imaging/CRectWithZOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// An update list that gives its rectangles back to the pool when it goes, as its owner does.
struct RectList : UpdateRectList {
    ~RectList() override { CRectWithZOrder::KillAll(this); }
    // Returns copies, so the result stays valid while the list is changed or emptied.
    std::vector<CRectWithZOrder> Entries() const
    {
        std::vector<CRectWithZOrder> out;
        for (POSITION pos = GetHeadPosition(); pos;)
            out.push_back(*GetNext(pos));
        return out;
    }
};

// The rectangle belongs to the list from here on, even when it is hidden and never becomes an
// entry. The caller must not use or release it afterwards.
void Add(RectList& list, CRectWithZOrder* rect)
{
    CRectWithZOrder::AddRectWithZOrder(&list, rect);
}

using Rect = CRectWithZOrder;

bool Same(const Rect& a, const Rect& b)
{
    return a.left == b.left && a.bottom == b.bottom && a.right == b.right && a.top == b.top && a.z == b.z;
}

// Order does not matter. Equal sizes and a match for each wanted rectangle are enough, as long as
// the wanted ones differ from each other.
bool Holds(const RectList& list, std::vector<Rect> want)
{
    std::vector<Rect> got = list.Entries();
    if (got.size() != want.size())
        return false;
    for (const Rect& w : want)
        if (std::none_of(got.begin(), got.end(), [&](const Rect& g) { return Same(g, w); }))
            return false;
    return true;
}

TEST(UpdateList, WorkedCases)
{
    {
        RectList list;
        Add(list, new Rect(0, 0, 9, 9, 0));
        Add(list, new Rect(20, 20, 29, 29, 0));
        EXPECT_TRUE(Holds(list, {Rect(0, 0, 9, 9, 0), Rect(20, 20, 29, 29, 0)})) << "no overlap appends";
    }
    {
        RectList list;
        Add(list, new Rect(0, 0, 9, 9, 0));
        Add(list, new Rect(5, 5, 14, 14, 1));
        // The nearer rectangle stays whole and the older one loses the shared pixels: rows 0 to 4
        // remain at full width, and beside the newcomer columns 0 to 4 remain in rows 5 to 9.
        EXPECT_TRUE(Holds(list, {Rect(0, 0, 9, 4, 0), Rect(0, 5, 4, 9, 0), Rect(5, 5, 14, 14, 1)}));
    }
    {
        RectList list;
        Add(list, new Rect(0, 0, 9, 9, 1));
        Add(list, new Rect(2, 2, 4, 4, 0));
        EXPECT_TRUE(Holds(list, {Rect(0, 0, 9, 9, 1)})) << "hidden behind an entry";
    }
    {
        RectList list;
        Add(list, new Rect(0, 0, 3, 3, 0));
        Add(list, new Rect(10, 0, 13, 3, 5));
        Add(list, new Rect(-5, -5, 20, 20, 9));
        EXPECT_TRUE(Holds(list, {Rect(-5, -5, 20, 20, 9)})) << "covering everything in front";
    }
    {
        RectList list;
        Add(list, new Rect(3, 3, 6, 6, 2));
        Add(list, new Rect(3, 3, 6, 6, 2));
        EXPECT_EQ(list.Entries().size(), 1u) << "equal rectangle, equal depth";
    }
}

// Random insertions and removals against a brute-force grid of the deepest depth per pixel:
// after every step the list covers exactly the covered pixels, each once, with that depth.
TEST(UpdateList, RandomInsertionsMatchABruteForceGrid)
{
    constexpr int kSize = 40;
    // Lies below any value a short can hold, so std::max always prefers a real depth and no entry
    // can be mistaken for an empty pixel.
    constexpr int kEmpty = -100000;
    std::mt19937 rng(104);
    size_t poolBefore = CRectWithZOrder::PoolInUse();
    for (int round = 0; round < 60; ++round) {
        RectList list;
        std::vector<int> grid(kSize * kSize, kEmpty);
        for (int step = 0; step < 40; ++step) {
            int l = static_cast<int>(rng() % kSize), b = static_cast<int>(rng() % kSize);
            // The edges are inclusive and are cut at 39, so a rectangle is 1 to 15 pixels wide and
            // never leaves the grid.
            int r = std::min(kSize - 1, l + static_cast<int>(rng() % 15));
            int t = std::min(kSize - 1, b + static_cast<int>(rng() % 15));
            if (rng() % 6 == 0) {
                // Depth 0 clears the area of all the depths used here, the background included, so
                // the grid forgets its pixels whatever they held.
                CRectWithZOrder::RemoveArea(&list, l, b, r, t, 0);
                for (int y = b; y <= t; ++y)
                    for (int x = l; x <= r; ++x)
                        grid[y * kSize + x] = kEmpty;
            } else {
                short z = rng() % 5 == 0 ? CRectWithZOrder::kBackground : static_cast<short>(rng() % 4);
                Add(list, new Rect(l, b, r, t, z));
                // The grid applies the rule in its simplest form: the greatest depth added since
                // the last removal wins, regardless of the order of insertion.
                for (int y = b; y <= t; ++y)
                    for (int x = l; x <= r; ++x)
                        grid[y * kSize + x] = std::max(grid[y * kSize + x], int(z));
            }
            std::vector<int> seen(kSize * kSize, kEmpty);
            for (const Rect& e : list.Entries()) {
                ASSERT_FALSE(e.IsEmpty());
                for (int y = e.bottom; y <= e.top; ++y)
                    for (int x = e.left; x <= e.right; ++x) {
                        // Checked while painting, because a second entry of the same depth on a
                        // pixel would go unnoticed in the final comparison.
                        ASSERT_EQ(seen[y * kSize + x], kEmpty) << "pixel covered twice at " << x << "," << y;
                        seen[y * kSize + x] = e.z;
                    }
            }
            ASSERT_EQ(seen, grid) << "round " << round << " step " << step;
        }
    }
    // By now the lists of all rounds are gone, and their destructors have released the remaining
    // entries.
    EXPECT_EQ(CRectWithZOrder::PoolInUse(), poolBefore) << "every cut-away rectangle went back to the pool";
}

TEST(UpdateList, RemoveAreaWithTheNeutralDepthDoesNothing)
{
    RectList list;
    Add(list, new Rect(0, 0, 9, 9, 0));
    // The area equals the entry exactly, so any removal at all would leave the list empty.
    CRectWithZOrder::RemoveArea(&list, 0, 0, 9, 9, -32767);
    EXPECT_TRUE(Holds(list, {Rect(0, 0, 9, 9, 0)}));
}

TEST(CRectWithZOrder, PiecesTakeFullWidthBandsAndSharedRowSides)
{
    Rect a(0, 0, 9, 9, 3), pieces[4];
    // Rows 0 to 3 and 7 to 9 become full-width bands, and rows 4 to 6 are left with columns 0 to 2
    // and 6 to 9. That makes 40 + 30 + 9 + 12 = 91 pixels, the 100 of a less the 9 cut out. The
    // pieces inherit depth 3 from a, not the 0 of the cut.
    ASSERT_EQ(a.PiecesOutside(Rect(3, 4, 5, 6, 0), pieces), 4);
    EXPECT_TRUE(Same(pieces[0], Rect(0, 0, 9, 3, 3)));
    EXPECT_TRUE(Same(pieces[1], Rect(0, 7, 9, 9, 3)));
    EXPECT_TRUE(Same(pieces[2], Rect(0, 4, 2, 6, 3)));
    EXPECT_TRUE(Same(pieces[3], Rect(6, 4, 9, 6, 3)));
    EXPECT_EQ(a.PiecesOutside(Rect(-1, -1, 10, 10, 0), pieces), 0);
}

TEST(RectPools, ReuseReleasedEntries)
{
    size_t before = CRect2::PoolInUse();
    CRect2* a = new CRect2(1, 2, 3, 4);
    EXPECT_EQ(CRect2::PoolInUse(), before + 1);
    // The address is saved as a number before the delete, since the pointer itself must not be
    // used afterwards.
    auto released = reinterpret_cast<uintptr_t>(a);
    delete a;
    // The entry still held 1, 2, 3, 4 when it was released, so the default constructor has to set
    // an empty rectangle itself.
    CRect2* b = new CRect2;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b), released) << "the last released entry comes back first";
    EXPECT_TRUE(b->IsEmpty());
    delete b;
    EXPECT_EQ(CRect2::PoolInUse(), before);
    size_t rectsBefore = Rect::PoolInUse();
    std::vector<Rect*> many;
    for (int i = 0; i < 7000; ++i)
        many.push_back(new Rect(i, 0, i, 0, 0));
    // Reading back starts after the last allocation. If two entries shared memory, a later one
    // would have overwritten the left edge of an earlier one.
    for (int i = 0; i < 7000; ++i)
        ASSERT_EQ(many[i]->left, i) << "entries of grown blocks do not overlap";
    for (Rect* r : many)
        Rect::Kill(r);
    // A null pointer is accepted and must not alter the count checked next.
    Rect::Kill(nullptr);
    EXPECT_EQ(Rect::PoolInUse(), rectsBefore);
}


// Plain rectangle lists: after every addition the entries are disjoint and cover exactly the
// union of everything added, whichever way round top and bottom were given.
TEST(CRect2, AddToListKeepsTheUnionWithDisjointEntries)
{
    constexpr int kSize = 30;
    std::mt19937 rng(2104);
    size_t poolBefore = CRect2::PoolInUse();
    for (int round = 0; round < 40; ++round) {
        CPtrList list;
        std::vector<bool> grid(kSize * kSize, false);
        for (int step = 0; step < 25; ++step) {
            int l = static_cast<int>(rng() % kSize), b = static_cast<int>(rng() % kSize);
            int r = std::min(kSize - 1, l + static_cast<int>(rng() % 12));
            int t = std::min(kSize - 1, b + static_cast<int>(rng() % 12));
            // rect lives on the stack and ends with this step, yet the list is read in later
            // steps. The list must therefore hold pooled copies of its own.
            CRect2 rect(l, t, r, b);
            if (rng() % 2)
                std::swap(rect.top, rect.bottom);
            rect.AddToList(&list);
            for (int y = b; y <= t; ++y)
                for (int x = l; x <= r; ++x)
                    grid[y * kSize + x] = true;
            std::vector<bool> seen(kSize * kSize, false);
            for (POSITION pos = list.GetHeadPosition(); pos;) {
                const CRect2* e = static_cast<const CRect2*>(list.GetNext(pos));
                ASSERT_FALSE(e->IsEmpty());
                // Runs from bottom up to top, so an entry stored the other way round would paint
                // nothing and fail the comparison with the grid.
                for (int y = e->bottom; y <= e->top; ++y)
                    for (int x = e->left; x <= e->right; ++x) {
                        ASSERT_FALSE(seen[y * kSize + x]) << "pixel covered twice at " << x << "," << y;
                        seen[y * kSize + x] = true;
                    }
            }
            ASSERT_EQ(seen, grid) << "round " << round << " step " << step;
        }
        // CPtrList holds bare pointers and does not delete what they point to, so the entries are
        // released by hand before the list goes.
        while (!list.IsEmpty())
            delete static_cast<CRect2*>(list.RemoveHead());
    }
    EXPECT_EQ(CRect2::PoolInUse(), poolBefore);
}

} // namespace
