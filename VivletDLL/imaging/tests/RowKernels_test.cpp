#include "imaging/RowKernels.h"

#include <gtest/gtest.h>

// The division-free quotient holds for every value it is used on (at most 255 * 255) and beyond.
TEST(RowKernels, Div255IsExactOverItsWholeRange)
{
    for (unsigned x = 0; x <= 65534; ++x)
        ASSERT_EQ(RowKernels::Div255(x), x / 255) << x;
}
