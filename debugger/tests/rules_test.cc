// Word selection and the settings rules that need no window (the colour tables
// are tested through the windows that use them).
#include <gtest/gtest.h>

#include <cstring>

#include "debugger/settings/settings_rules.h"
#include "debugger/source/word_break.h"

namespace {

TEST(WordBreak, SelectsWholeSymbolsAndSinglePunctuation) {
    const char* line = "say stem.i.j (x) !a@b#c?";
    struct Row {
        size_t p;
        const char* want;
    } rows[] = {
        {0, "say"}, {2, "say"}, {3, " "},  {6, "stem.i.j"}, {8, "stem.i.j"}, {11, "stem.i.j"},
        {13, "("},  {14, "x"},  {15, ")"}, {17, "!a@b#c?"}, {23, "!a@b#c?"},
    };
    for (const Row& r : rows) {
        WordRange w = findWord(line, std::strlen(line), r.p);
        EXPECT_EQ(std::string(line + w.start, w.end - w.start), r.want) << r.p;
    }
    WordRange end = findWord(line, std::strlen(line), 99);
    EXPECT_EQ(end.start, std::strlen(line));
    EXPECT_EQ(end.end, std::strlen(line));
}

TEST(Placement, AllFourStoredValuesOrTheDefault) {
    FramePlacement def{10, 20, 300, 200};
    using S = std::array<std::optional<LONG>, 4>;
    EXPECT_EQ(choosePlacement(def, S{1, 2, 3, 4}).width, 3);
    EXPECT_EQ(choosePlacement(def, S{1, 2, std::nullopt, 4}).x, 10);  // one missing
    EXPECT_EQ(choosePlacement(def, S{1, -1, 3, 4}).x, 10);
}

TEST(Placement, FramesArePulledOntoTheScreenButNeverNegative) {
    struct Row {
        FramePlacement in;
        LONG x, y;
    } rows[] = {
        {{100, 100, 200, 200}, 100, 100},  // fits
        {{900, 100, 200, 200}, 824, 100},  // past the right edge
        {{100, 700, 200, 200}, 100, 568},  // past the top edge
        {{50, 50, 2000, 1000}, 0, 0},      // larger than the screen
    };
    for (const Row& r : rows) {
        FramePlacement f = keepOnScreen(r.in, 1024, 768);
        EXPECT_EQ(f.x, r.x);
        EXPECT_EQ(f.y, r.y);
        EXPECT_EQ(f.width, r.in.width);
    }
}

TEST(Fonts, TwelvePointsAtNinetySixDpiGiveSixteenPixelBoxes) {
    EXPECT_EQ(fontBox(12, 96), 16u << 16);
    EXPECT_EQ(fontBox(10, 96), 13u << 16);  // integer division
    EXPECT_EQ(pointsOfBox(16u << 16, 96), 12u);
    EXPECT_EQ(pointsOfBox(16u << 16, 0), 0u);
}

}  // namespace
