/*
 * Checks the finished lines character by character against the program's real string table, so a
 * changed label, width or rounding shows up here. The last test looks at the table itself, which
 * the other two rely on for their labels.
 */
#include <gtest/gtest.h>

#include "colour/chromax/sample_lines.h"
#include "platform/kernel/resources.h"

namespace chromax {
namespace {

// Loaded once, on first use, and then shared by the tests, which only read it.
const Texts& English() {
    static const Texts texts = LoadTexts();  // the program's string table
    return texts;
}

TEST(SampleLines, ValueLineOfEveryModel) {
    using namespace colour;
    // Integer division cuts towards zero. Blue 0, 0, 255 has luminance 11 * 255 / 100 = 28 and I =
    // -32 * 255 / 100 = -81. For 250, 200, 200 the lightness is 450 / 2 = 225, above half scale,
    // so the saturation is 50 * 255 / (510 - 450) = 212.
    struct Row {
        ColourModel model;
        Rgb rgb;
        const char* line;
    } rows[] = {
        {CM_RGB, {255, 0, 0}, "Color Value:  red = 255, green =   0, blue =   0"},
        {CM_CMY, {255, 0, 0}, "Color Value:  cyan =   0, magenta = 255, yellow = 255"},
        {CM_CMYK,
         {128, 128, 128},
         "Color Value:  cyan =   0, magenta =   0, yellow =   0, black = 127"},
        {CM_YIQ, {0, 0, 255}, "Color Value:  luminance (Y) =  28, I = -81, Q = 132"},
        {CM_HSV, {255, 0, 0}, "Color Value:  hue =   0, saturation = 255, value = 255"},
        {CM_HSV, {128, 128, 128}, "Color Value:  hue = (undefined), saturation =   0, value = 128"},
        {CM_HSV_DEGREES,
         {255, 128, 0},
         "Color Value:  hue =  30\xF8, saturation =    1, value = 255"},
        {CM_HSV_DEGREES,
         {200, 100, 200},
         "Color Value:  hue = 300\xF8, saturation =  0.5, value = 200"},
        {CM_HSV_DEGREES,
         {0, 0, 0},
         "Color Value:  hue = (undefined)\xF8, saturation =    0, value =   0"},
        {CM_HLS, {250, 200, 200}, "Color Value:  hue =   0, lightness = 225, saturation = 212"},
        {CM_HLS,
         {90, 90, 90},
         "Color Value:  hue = (undefined), lightness =  90, saturation =   0"},
        {CM_HLS_DEGREES,
         {100, 50, 50},
         "Color Value:  hue =   0\xF8, lightness =  75, saturation = 0.333"},
        {CM_HLS_DEGREES,
         {255, 255, 255},
         "Color Value:  hue = (undefined)\xF8, lightness = 255, saturation =    0"},
    };
    // EXPECT lets the loop go on after a mismatch, and the model id names the row that failed.
    for (const Row& r : rows) EXPECT_EQ(ValueLine(English(), r.model, r.rgb), r.line) << r.model;
}

TEST(SampleLines, NameAndPositionLines) {
    EXPECT_EQ(NameLine(English(), {250, 235, 215}),
              "Color Name:  very bright grayish red-yellow  (antique white)");
    // Pure red has descriptive words but no entry among the named colours, so no brackets follow.
    EXPECT_EQ(NameLine(English(), {255, 0, 0}), "Color Name:  very bright vivid red");
    EXPECT_EQ(NameLine(English(), {0, 0, 0}), "Color Name:  black");
    EXPECT_EQ(PositionLine(English(), 0, 12), "Desktop pointer position:  X =   0, Y =  12");
    EXPECT_EQ(PositionLine(English(), 1920, -5), "Desktop pointer position:  X = 1920, Y =  -5");
}

TEST(SampleLines, StringTableHoldsEveryId) {
    // Relies on the ids running without a gap from 9000 to 9050; a new text must extend
    // kLastTextId to be covered.
    for (unsigned id = IDS_CLASS; id <= kLastTextId; ++id) {
        ULONG size = 0;
        EXPECT_EQ(DosQueryResourceSize(0, RT_STRING, id, &size), 0u) << id;
        // An empty entry fails too, since LoadTexts returns an empty string for a failed load and
        // the two would look alike.
        EXPECT_GT(size, 0u) << id;
    }
    // Samples from both ranges: the descriptive words begin at 9010, while the component black is
    // id 9043.
    EXPECT_EQ(English().words.value[0], "very dark");
    EXPECT_EQ(English().words.white, "white");
    EXPECT_EQ(English().black, "black");
}

}  // namespace
}  // namespace chromax
