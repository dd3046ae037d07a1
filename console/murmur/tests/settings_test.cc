/*
 * Checks ParsePosition, ParseWinState and FormatTimestamp against fixed inputs. Positions are
 * tried as a table of accepted and refused texts, then one is read field by field; window states
 * and the log timestamp are compared with exact values.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "console/murmur/log_file.h"
#include "console/murmur/settings.h"

namespace murmur {
namespace {

TEST(Settings, StoredPositionIsValidatedWhole) {
    struct Row {
        const char* text;
        bool valid;
    } rows[] = {
        {"10 20 400 300", true},
        {"  10 20 400 300", true},
        {"+10 -20 400 300", true},
        {"10 20 400", false},
        {"10 20 40000 300", false},
        {"10 20 400 300 5", false},
        {"10 20 4x0 300", false},
        {"- 20 400 300", false},
        {"1234567890 1 1 1", false},
        {"31999 -31999 1 1", true},
        {"", false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ParsePosition(row.text).has_value(), row.valid) << row.text;
    auto p = ParsePosition("10 20 400 300");
    // Ends the test when nothing was parsed, because the checks below dereference p.
    ASSERT_TRUE(p);
    EXPECT_EQ(p->x, 10);
    EXPECT_EQ(p->y, 20);
    EXPECT_EQ(p->width, 400);
    EXPECT_EQ(p->height, 300);
}

TEST(Settings, WinStateInAnyCase) {
    EXPECT_EQ(ParseWinState("min"), WinState::Min);
    EXPECT_EQ(ParseWinState("MAX"), WinState::Max);
    EXPECT_EQ(ParseWinState("restore"), WinState::Restore);
    EXPECT_EQ(ParseWinState(""), WinState::Restore);
}

TEST(LogFile, TimestampIsSeventeenCharacters) {
    // The expected text is in UTC, so the zone is fixed here and tzset makes the C library read it
    // again.
    setenv("TZ", "UTC", 1);
    tzset();
    // 2026-01-05 13:04:05 UTC
    EXPECT_EQ(FormatTimestamp(1767618245), " 5Jan26 13:04:05 ");
    EXPECT_EQ(FormatTimestamp(1767618245).size(), 17u);
}

}  // namespace
}  // namespace murmur
