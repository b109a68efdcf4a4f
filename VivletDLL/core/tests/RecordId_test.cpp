// Ids read back from rows, settings and lists of ids: only 0 to the largest int is an id.
#include "core/RecordId.h"

#include <gtest/gtest.h>

TEST(RecordId, OnlyWhatAnIntHoldsFromZeroUpIsAnId)
{
    struct {
        int64_t stored;
        int id;
    } numbers[] = {{0, 0}, {12, 12}, {INT_MAX, INT_MAX}, {int64_t(INT_MAX) + 1, -1}, {(int64_t(1) << 32) + 3, -1},
        {INT64_MAX, -1}, {-1, -1}, {-7, -1}, {INT64_MIN, -1}};
    for (const auto& n : numbers)
        EXPECT_EQ(RecordIdOf(n.stored), n.id) << n.stored;

    struct {
        const char* text;
        int whole;   // RecordIdOfText
        int atStart; // RecordIdAtStart
    } texts[] = {{"12", 12, 12}, {" 7\t", 7, 7}, {"2147483647", INT_MAX, INT_MAX}, {"2147483648", -1, -1},
        {"4294967303", -1, -1}, {"99999999999999999999", -1, -1}, {"-5", -1, -1}, {"+5", -1, 5}, {"12abc", -1, 12},
        {"abc", -1, 0}, {"", -1, 0}, {"8,9", -1, 8}};
    for (const auto& t : texts) {
        EXPECT_EQ(RecordIdOfText(t.text), t.whole) << t.text;
        EXPECT_EQ(RecordIdAtStart(t.text), t.atStart) << t.text;
    }
    EXPECT_EQ(RecordIdOfText(nullptr), -1);
}
