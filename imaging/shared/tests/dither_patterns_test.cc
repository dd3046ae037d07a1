#include <gtest/gtest.h>

#include "imaging/shared/dither_patterns.h"

namespace {

USHORT Word(std::size_t i) {
    const auto& b = DefaultDitherPatterns();
    return static_cast<USHORT>(b[2 * i] | b[2 * i + 1] << 8);
}

TEST(DitherPatterns, TwelvePatternsOfOrders468Fill952Bytes) {
    std::size_t at = 0;
    for (int slot = 0; slot < 12; ++slot) {
        USHORT n = Word(at);
        EXPECT_EQ(n, 4 + 2 * (slot % 3)) << slot;
        for (std::size_t i = 1; i <= static_cast<std::size_t>(n) * n; ++i)
            EXPECT_LE(Word(at + i), 255) << slot;
        at += static_cast<std::size_t>(n) * n + 1;
    }
    EXPECT_EQ(at * 2, DITHER_PATTERNS_SIZE);
    // Spot checks: slot 9 (square, high) starts at word 3 x (17 + 37 + 65);
    // slot 11's last threshold is the table's last word.
    EXPECT_EQ(Word(357), 4);
    EXPECT_EQ(Word(358), 255);
    EXPECT_EQ(Word(361), 112);
    EXPECT_EQ(Word(373), 16);
    EXPECT_EQ(Word(475), 4);
}

}  // namespace
