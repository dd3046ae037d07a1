/*
 * Checks QvCutoffDate against a table of dates across month, year and leap-day borders, and the
 * packed date and time against sums written out by hand.
 */
#include "mirror/qvmirror/cutoff.h"

#include <gtest/gtest.h>

TEST(QvCutoff, MonthArithmetic) {
    struct Row {
        QvDate today;
        unsigned age;
        QvDate cutoff;
    };
    // Age 61 from 31 July takes two steps: 61 - 31 leaves 30 at 30 June, then 30 - 30 leaves 0 at
    // 31 May.
    const Row rows[] = {
        {{2023, 3, 5}, 0, {2023, 3, 5}},
        {{2023, 3, 5}, 4, {2023, 3, 1}},
        {{2023, 3, 5}, 5, {2023, 2, 28}},
        {{2023, 3, 5}, 7, {2023, 2, 26}},
        {{2024, 3, 5}, 7, {2024, 2, 27}},
        {{2024, 1, 3}, 7, {2023, 12, 27}},
        {{2023, 1, 1}, 1, {2022, 12, 31}},
        {{2023, 7, 31}, 31, {2023, 6, 30}},
        {{2023, 7, 31}, 61, {2023, 5, 31}},
        {{2023, 5, 10}, 365, {2022, 5, 10}},
        // Every year divisible by 4 has a 29 February, 2100 too.
        {{2100, 3, 1}, 1, {2100, 2, 29}},
        {{2000, 3, 1}, 1, {2000, 2, 29}},
    };
    for (const auto& r : rows) {
        const QvDate c = QvCutoffDate(r.today, r.age);
        EXPECT_EQ(c.year, r.cutoff.year) << r.age;
        EXPECT_EQ(c.month, r.cutoff.month) << r.age;
        EXPECT_EQ(c.day, r.cutoff.day) << r.age;
    }
}

TEST(QvCutoff, PackedForms) {
    EXPECT_EQ(QvPackDate({1980, 1, 1}), 33);
    EXPECT_EQ(QvPackDate({2024, 2, 29}), 44 * 512 + 2 * 32 + 29);
    EXPECT_EQ(QvPackDate({1900, 1, 1}), 0);  // nothing lies before it
    // Seconds are stored halved, so 59 becomes 29.
    EXPECT_EQ(QvPackTime(23, 59, 59), 23 * 2048 + 59 * 32 + 29);
}
