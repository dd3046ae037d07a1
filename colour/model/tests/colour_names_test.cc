/*
 * Runs sample colours through ToHsv in degree mode and on into DescriptiveName, comparing whole
 * strings so that a wrong word index shows. A second word table made of numbered texts checks the
 * word order, and the named-colour table is checked entry by entry against FindNamedColour.
 */
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "colour/model/colour_names.h"

namespace colour {
namespace {

std::string Describe(Rgb rgb) {
    return DescriptiveName(ToHsv(rgb, true), EnglishColourWords());
}

// Several rows sit close to the word limits: value 51 gives (51 - 1) / 51 = 0, "very dark", and 52
// gives 1, "dark". For 200/50/200 the saturation is 750, which is 191 on the 255 scale and index
// 2, "strong".
TEST(ColourNames, DescriptiveNames) {
    struct Row {
        Rgb rgb;
        const char* name;
    } rows[] = {
        {{255, 0, 0}, "very bright vivid red"},
        {{255, 128, 0}, "very bright vivid red-yellow"},
        {{128, 128, 128}, "medium gray"},
        {{0, 0, 0}, "black"},
        {{255, 255, 255}, "white"},
        {{1, 1, 1}, "very dark gray"},
        {{254, 254, 254}, "very bright gray"},
        {{255, 0, 128}, "very bright vivid magenta-red"},  // 330 degrees: red follows magenta
        {{0, 0, 51}, "very dark vivid blue"},
        {{0, 0, 52}, "dark vivid blue"},
        {{200, 50, 200}, "bright strong magenta"},
        {{200, 160, 200}, "bright grayish magenta"},
        {{200, 120, 200}, "bright moderate magenta"},
        {{60, 120, 90}, "medium moderate green-cyan"},
    };
    for (const Row& r : rows) EXPECT_EQ(Describe(r.rgb), r.name);
}

TEST(ColourNames, WordsComeFromTheTable) {
    std::array<std::string, 18> texts;
    // Each text carries its own index, so "w4 w8 w9-w10" means the last value word, the last
    // saturation word and the first two hues.
    for (std::size_t i = 0; i < texts.size(); ++i) texts[i] = "w" + std::to_string(i);
    ColourWords words = ColourWordsFrom(texts);
    EXPECT_EQ(DescriptiveName(ToHsv({255, 128, 0}, true), words), "w4 w8 w9-w10");
    EXPECT_EQ(DescriptiveName(ToHsv({128, 128, 128}, true), words), "w2 w15");
    EXPECT_EQ(DescriptiveName(ToHsv({0, 0, 0}, true), words), "w16");
    EXPECT_EQ(DescriptiveName(ToHsv({255, 255, 255}, true), words), "w17");
}

TEST(ColourNames, EveryNamedColourIsFoundByItsValue) {
    auto table = NamedColours();
    ASSERT_EQ(table.size(), 183u);
    std::set<std::tuple<int, int, int>> values;
    for (const NamedColour& c : table) {
        EXPECT_TRUE(values.insert({c.red, c.green, c.blue}).second) << "shared value: " << c.name;
        const NamedColour* found = FindNamedColour({c.red, c.green, c.blue});
        ASSERT_NE(found, nullptr) << c.name;
        // Comparing addresses works only because c is a reference into the table; a copy would
        // have an address of its own.
        EXPECT_EQ(found, &c) << c.name;
    }
    EXPECT_STREQ(FindNamedColour({250, 235, 215})->name, "antique white");
    EXPECT_STREQ(FindNamedColour({219, 112, 147})->name, "violet red pale");
    EXPECT_EQ(FindNamedColour({0, 0, 0}), nullptr);
    EXPECT_EQ(FindNamedColour({255, 255, 255}), nullptr);
    EXPECT_EQ(FindNamedColour({255, 0, 0}), nullptr);
}

}  // namespace
}  // namespace colour
