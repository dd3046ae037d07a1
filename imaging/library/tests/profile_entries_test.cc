/*
 * Checks the parsing behind two kinds of profile entry, using plain strings and byte arrays and no
 * library instance. One is the blank-separated list of installed handlers, with its name clean-up
 * and removal; the other is the binary dither pattern data, where damaged input must yield fewer
 * patterns.
 */
#include <gtest/gtest.h>

#include "imaging/library/profile_entries.h"

namespace {

using Names = std::vector<std::string>;

TEST(InstalledList, NamesBetweenBlanks) {
    EXPECT_EQ(InstalledNames("A  B C"), (Names{"A", "B", "C"}));
    EXPECT_EQ(InstalledNames(" A "), (Names{"A"}));
    EXPECT_EQ(InstalledNames(""), Names{});
    EXPECT_EQ(InstalledName("pxlfmt16.dll"), "PXLFMT16");
    // Every trailing ".dll" is taken off, whatever its case, while another extension stays as part
    // of the name.
    EXPECT_EQ(InstalledName("a.dll.dll"), "A");
    EXPECT_EQ(InstalledName("Odd.Name"), "ODD.NAME");
}

TEST(InstalledList, RemovalTakesWholeNamesWithOneBlank) {
    struct Case {
        std::string list, name, after;
        bool removed;
    };
    // The blank behind the name goes with it, or the one before it if the name is last. So "A  B"
    // without B keeps one of its two blanks.
    const Case cases[] = {
        {"A", "A", "", true},        {"A B C", "A", "B C", true}, {"A B C", "B", "A C", true},
        {"A B C", "C", "A B", true}, {"AB A", "A", "AB", true},   {"XA A", "A", "XA", true},
        {"AB", "A", "AB", false},    {"A  B", "B", "A ", true},   {"", "A", "", false},
    };
    for (const Case& c : cases) {
        std::string list = c.list;
        EXPECT_EQ(RemoveInstalledName(list, c.name), c.removed) << c.list << " - " << c.name;
        EXPECT_EQ(list, c.after) << c.list << " - " << c.name;
    }
}

TEST(DitherPatternData, PatternsUntilTheDataEnds) {
    // Words are stored low byte first: an order n, then n * n values. This reads as 1 with 9, then
    // 2 with 1, 2, 3, 4, then order 3 with a single byte left.
    const BYTE data[] = {1, 0, 9, 0, 2, 0, 1, 0, 2, 0, 3, 0, 4, 0, 3, 0, 1};
    auto patterns = ParseDitherPatterns(data, sizeof data, 12);
    ASSERT_EQ(patterns.size(), 2u) << "the third is cut short, the odd byte ignored";
    EXPECT_EQ(patterns[0], (std::vector<USHORT>{1, 9}));
    EXPECT_EQ(patterns[1], (std::vector<USHORT>{2, 1, 2, 3, 4}));
    // The last argument caps the number of patterns.
    EXPECT_EQ(ParseDitherPatterns(data, sizeof data, 1).size(), 1u);
    const BYTE zero[] = {0, 0, 0, 0, 1, 0, 7, 0};
    patterns = ParseDitherPatterns(zero, sizeof zero, 12);
    ASSERT_EQ(patterns.size(), 3u) << "order 0 is a pattern of one word";
    EXPECT_EQ(patterns[2], (std::vector<USHORT>{1, 7}));
    // Order 65535 asks for 65535 * 65535 words, which is more than 32 bits can count in bytes,
    // while only one word follows.
    const BYTE huge[] = {0xFF, 0xFF, 1, 0};
    EXPECT_TRUE(ParseDitherPatterns(huge, sizeof huge, 12).empty());
}

}  // namespace
