/*
 * Checks how a matrix maps points, how its change bits build up and how products take both from
 * their factors. A test usually clears the bits, changes a matrix through Reinit and then asks
 * CheckChanged, which on a product looks through the factors and marks callbacks as pending.
 * Callbacks run only on CallIfPending and are recorded by a TestPage. New matrices start out
 * changed, so a test that expects exact bits has to reset them first.
 */
#include "runtime/TransMatChangedCallBackSerializer.h"
#include "runtime/TransformMatrix.h"

#include "imaging/CPoint32.h"

#include "TestPage.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <vector>

namespace {

struct Point {
    int x, y;
    bool operator==(const Point&) const = default;
};

// Takes the point by value and lets Apply change the copy in place, so the caller's point stays
// usable for comparison.
Point Map(const TransformMatrix& m, Point p)
{
    m.Apply(p.x, p.y);
    return p;
}

Point Unmap(const TransformMatrix& m, Point p)
{
    m.ApplyInverse(p.x, p.y);
    return p;
}

} // namespace

TEST(TransformMatrix, MapsPointsByItsKind)
{
    TransformMatrix translation(10, 20);
    TransformMatrix rotation(90.0);
    // The six numbers are two rows, each ending in its offset: (4, 5) gives x = 2*4 + 0*5 + 1 = 9
    // and y = 0*4 + 3*5 - 1 = 14.
    TransformMatrix scale(2, 0, 1, 0, 3, -1);
    // Fractions are cut toward zero, so -5.9 becomes -5 where rounding down would give -6. It
    // still counts as a translation, since only the offsets are fractional.
    TransformMatrix fractional(1, 0, 5.9, 0, 1, -5.9);
    struct Case {
        const TransformMatrix* m;
        Point in, out;
        bool translation;
    } cases[] = {
        {&translation, {1, 1}, {11, 21}, true},
        {&rotation, {10, 0}, {0, 10}, false},
        {&scale, {4, 5}, {9, 14}, false},
        {&fractional, {0, 0}, {5, -5}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Map(*c.m, c.in), c.out);
        EXPECT_EQ(c.m->IsTranslation(), c.translation);
    }
    long lx = 1, ly = 1;
    translation.Apply(lx, ly);
    EXPECT_EQ(lx, 11);
    EXPECT_EQ(ly, 21);
    CPoint32 point{4, 5};
    scale.Apply(point);
    EXPECT_EQ(point.x, 9);
    EXPECT_EQ(point.y, 14);
    TransformMatrix::Apply(nullptr, point);
    EXPECT_EQ(point.x, 9) << "a null matrix leaves the point";
    // The point is still (9, 14) from the scale, so y becomes 14 + 20 = 34.
    TransformMatrix::Apply(&translation, point);
    EXPECT_EQ(point.y, 34);
}

TEST(TransformMatrix, TheInverseUndoesTheMapAndASingularMatrixLeavesThePoint)
{
    TransformMatrix translation(-7, 12);
    TransformMatrix scale(2, 0, 6, 0, 4, 8);
    // The second row is twice the first, so the determinant 1*4 - 2*2 is 0 and no inverse exists.
    TransformMatrix singular(1, 2, 3, 2, 4, 6);
    for (Point p : {Point{0, 0}, Point{3, -9}, Point{-100, 250}}) {
        EXPECT_EQ(Unmap(translation, Map(translation, p)), p);
        EXPECT_EQ(Unmap(scale, Map(scale, p)), p);
        EXPECT_EQ(Unmap(singular, p), p);
    }
    // Results beyond the range of int are held at its ends. 5e300 gives INT_MAX and -5e300 gives
    // INT_MIN; below, INT_MAX + 10 stays INT_MAX instead of wrapping round.
    TransformMatrix huge(1e300, 0, 0, 0, 1e300, 0);
    EXPECT_EQ(Map(huge, {5, -5}), (Point{INT_MAX, INT_MIN}));
    TransformMatrix far(INT_MAX, 0);
    EXPECT_EQ(Map(far, {10, 0}), (Point{INT_MAX, 0}));
}

TEST(TransformMatrix, ChangeBitsComeFromChangesOnly)
{
    TransformMatrix m(10, 20);
    EXPECT_EQ(m.GetChanged(), 1);
    m.Reinit(10, 20, 2);
    EXPECT_EQ(m.GetChanged(), 1) << "same offsets change nothing";
    m.ResetChanged();
    // The global flag is shared by all matrices, so it is cleared here to show that the next
    // Reinit sets it.
    TransformMatrix::GlobalResetChanged();
    m.Reinit(11, 20, 2);
    EXPECT_EQ(m.GetChanged(), 2);
    EXPECT_TRUE(TransformMatrix::GlobalIsChanged());
    EXPECT_EQ(m.CheckChanged(), 2);
    EXPECT_EQ(m.GetChanged(), 2) << "bits stay until reset";
    m.ResetChanged();
    EXPECT_EQ(m.CheckChanged(), 0);
}

TEST(TransformMatrix, BoundsHoldTheIntegerOffsetsAtTheNextTranslationTest)
{
    TransformMatrix m(1, 0, 5.9, 0, 1, -5.9);
    m.SetBounds(0, 0, 3, 3);
    EXPECT_EQ(m.GetOffsetX(), 5) << "not before the next test";
    // The numbers are the same as before, but this Reinit makes the bounds take effect: the
    // offsets 5 and -5 are held to 0..3 and become 3 and 0.
    m.Reinit(1, 0, 5.9, 0, 1, -5.9, 1);
    EXPECT_EQ(m.GetOffsetX(), 3);
    EXPECT_EQ(m.GetOffsetY(), 0);
    m.Reinit(40, -40, 1);
    EXPECT_EQ(m.GetOffsetX(), 40) << "integer translations are not bounded";
}

TEST(TransformMatrix, AProductFollowsItsFactorsAndFiresItsCallbacks)
{
    TestPage page;
    TransformMatrix left(1, 2);
    TransformMatrix right(10, 20);
    TransformMatrix product(&left, &right);
    EXPECT_TRUE(product.IsTranslation());
    EXPECT_EQ(Map(product, {0, 0}), (Point{11, 22}));
    // The cast picks the type the serializer stores for a member callback. &left is the user
    // pointer handed back with the matrix, which the test finds in data_.
    TransMatChangedCallBackSerializer first(static_cast<TransMatChangedCallBackSerializer::Function>(&TestPage::OnMatrix),
        &page, &left, &product);
    product.SetChangedCallback(&first);
    left.ResetChanged();
    right.ResetChanged();
    product.ResetChanged();

    // Only the factor is changed; the product learns of it in CheckChanged, which also
    // recalculates it and marks the callback pending.
    left.Reinit(90.0, 1);
    EXPECT_EQ(product.CheckChanged(), 1);
    EXPECT_FALSE(product.IsTranslation());
    // The right factor is applied first: the origin moves to (10, 20), and the quarter turn, which
    // takes (x, y) to (-y, x), gives (-20, 10).
    EXPECT_EQ(Map(product, {0, 0}), (Point{-20, 10}));
    EXPECT_TRUE(first.IsPending());
    first.CallIfPending();
    ASSERT_EQ(page.matrices.size(), 1u);
    EXPECT_EQ(page.matrices[0], &product);
    EXPECT_EQ(page.data_[0], &left);

    TransformMatrix* l = nullptr;
    TransformMatrix* r = nullptr;
    product.RemoveReferences(&right);
    product.GetFactors(l, r);
    EXPECT_EQ(l, &left);
    EXPECT_EQ(r, nullptr);
}

TEST(TransformMatrix, TheSecondCallbackTakesBitOneAndTheFirstBitZero)
{
    TestPage page;
    auto fn = static_cast<TransMatChangedCallBackSerializer::Function>(&TestPage::OnMatrix);
    struct Case {
        int bits;
        bool withSecond, firstPending, secondPending;
    } cases[] = {
        {1, false, true, false}, {2, false, true, false}, {1, true, true, false},
        {2, true, false, true}, {3, true, true, true},
    };
    // With one callback any bit goes to the first. Once a second is set, bits 1 reach the first, 2
    // the second and 3 both.
    for (const auto& c : cases) {
        TransformMatrix m(0, 0);
        m.ResetChanged();
        TransMatChangedCallBackSerializer first(fn, &page, nullptr, &m);
        TransMatChangedCallBackSerializer second(fn, &page, nullptr, &m);
        m.SetChangedCallback(&first);
        if (c.withSecond)
            m.SetChangedCallback2(&second);
        // This is the same map as the constructor's, yet the bits are expected to be set: the form
        // with six numbers does not skip equal values as the one with two offsets does.
        m.Reinit(1, 0, 0, 0, 1, 0, c.bits);
        EXPECT_EQ(m.CheckChanged(), c.bits);
        EXPECT_EQ(first.IsPending(), c.firstPending) << c.bits << c.withSecond;
        EXPECT_EQ(second.IsPending(), c.secondPending) << c.bits << c.withSecond;
    }
}

// Products made factors of themselves, directly or through another product, are walked once per
// check: the check, the reference cutting and the callbacks all end.
TEST(TransformMatrix, AProductThatIsItsOwnFactorIsWalkedOnce)
{
    TestPage page;
    auto fn = static_cast<TransMatChangedCallBackSerializer::Function>(&TestPage::OnMatrix);
    TransformMatrix base(1, 1);
    TransformMatrix outer(&base, &base);
    TransformMatrix inner(&outer, &base);
    // Closes the loop: outer has inner as its left factor, and inner has outer as its own.
    outer.Reinit(&inner, &base, 1);
    TransformMatrix self(0, 0);
    self.ResetChanged();
    self.Reinit(&self, &self, 2);
    TransMatChangedCallBackSerializer callback(fn, &page, nullptr, &outer);
    outer.SetChangedCallback(&callback);

    base.Reinit(5, 5, 1);
    EXPECT_EQ(outer.CheckChanged() & 1, 1);
    EXPECT_TRUE(callback.IsPending());
    EXPECT_EQ(self.CheckChanged(), 2);
    TransformMatrix other(0, 0);
    // No matrix in the loop refers to other, so this walk finds nothing to cut and must still end.
    outer.RemoveReferences(&other);
    self.RemoveReferences(&self);
    TransformMatrix* l = nullptr;
    TransformMatrix* r = nullptr;
    self.GetFactors(l, r);
    EXPECT_EQ(l, nullptr);
    EXPECT_EQ(r, nullptr);
    outer.RemoveReferences(&base);
    inner.GetFactors(l, r);
    EXPECT_EQ(l, &outer);
    EXPECT_EQ(r, nullptr) << "links below a loop are cut too";
}

TEST(TransformMatrix, AChainOfProductsWithinTheDepthLimitFollowsItsBottomFactor)
{
    // Products keep plain pointers to their factors, so each matrix is allocated on its own and
    // keeps its address while the vector grows.
    std::vector<std::unique_ptr<TransformMatrix>> chain;
    chain.push_back(std::make_unique<TransformMatrix>(1, 0));
    TransformMatrix zero(0, 0);
    // Starts at 1 because the plain bottom matrix counts too, which makes the chain exactly
    // kMaxFactorDepth matrices long. Each product adds only a zero translation, so the top should
    // map like the bottom.
    for (int i = 1; i < TransformMatrix::kMaxFactorDepth; ++i)
        chain.push_back(std::make_unique<TransformMatrix>(chain.back().get(), &zero));
    for (auto& m : chain)
        m->ResetChanged();
    zero.ResetChanged();
    chain.front()->Reinit(7, 0, 1);
    EXPECT_EQ(chain.back()->CheckChanged(), 1);
    EXPECT_EQ(Map(*chain.back(), {0, 0}), (Point{7, 0}));
}
