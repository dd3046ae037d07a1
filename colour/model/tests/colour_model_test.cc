/*
 * Checks the integer colour conversions against fixed expected values, using tables of sample
 * colours for the hue sectors and single cases for divisors, small saturations and other component
 * widths. Many expectations depend on truncation, so a conversion that rounded to nearest instead
 * would fail by one here. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "colour/model/colour_model.h"

namespace colour {
namespace {

// Without degrees a full turn of hue is scaled to 255 and truncated: 255/128/0 lies at 30 degrees
// and gives 30 * 255 / 360 = 21, and 180 degrees gives 127. Black is the smallest of the three CMY
// parts, so grey 128 leaves 0, 0, 0 and 127.
TEST(ColourModel, ConversionsOfTheEdgeColours) {
    struct Row {
        Rgb rgb;
        Cmyk cmyk;
        Yiq yiq;
        Hsv hsv;  // full scale
    } rows[] = {
        {{255, 0, 0}, {0, 255, 255, 0}, {76, 153, 53}, {true, 0, 255, 255}},
        {{0, 0, 255}, {255, 255, 0, 0}, {28, -81, 132}, {true, 170, 255, 255}},
        {{128, 128, 128}, {0, 0, 0, 127}, {128, 0, 26}, {false, 0, 0, 128}},
        {{0, 0, 0}, {0, 0, 0, 255}, {0, 0, 0}, {false, 0, 0, 0}},
        {{255, 255, 255}, {0, 0, 0, 0}, {255, 0, 53}, {false, 0, 0, 255}},
        {{255, 128, 0}, {0, 127, 255, 0}, {152, 117, -13}, {true, 21, 255, 255}},
        {{0, 255, 255}, {255, 0, 0, 0}, {178, -153, 0}, {true, 127, 255, 255}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << r.rgb.red << "/" << r.rgb.green << "/" << r.rgb.blue);
        Cmyk k = ToCmyk(r.rgb);
        EXPECT_EQ(k.cyan, r.cmyk.cyan);
        EXPECT_EQ(k.magenta, r.cmyk.magenta);
        EXPECT_EQ(k.yellow, r.cmyk.yellow);
        EXPECT_EQ(k.black, r.cmyk.black);
        Yiq y = ToYiq(r.rgb);
        EXPECT_EQ(y.luminance, r.yiq.luminance);
        EXPECT_EQ(y.i, r.yiq.i);
        EXPECT_EQ(y.q, r.yiq.q);
        Hsv h = ToHsv(r.rgb, false);
        EXPECT_EQ(h.hueDefined, r.hsv.hueDefined);
        // A grey has no hue, so the 0 in its row is a filler and is not compared.
        if (h.hueDefined) {
            EXPECT_EQ(h.hue, r.hsv.hue);
        }
        EXPECT_EQ(h.saturation, r.hsv.saturation);
        EXPECT_EQ(h.value, r.hsv.value);
    }
    Cmy c = ToCmy({10, 20, 30});
    EXPECT_EQ(c.cyan, 245u);
    EXPECT_EQ(c.magenta, 235u);
    EXPECT_EQ(c.yellow, 225u);
}

// With red as the maximum, the hue is 60 * (green - blue) / (max - min), plus 360 when negative:
// 255/0/128 gives -30 and so 330. For 255/255/254 the result is 60 whichever of the two equal
// maxima is taken.
TEST(ColourModel, HueSectorsAndDegreeMode) {
    struct Row {
        Rgb rgb;
        unsigned degrees;
    } rows[] = {
        {{255, 128, 0}, 30},    {{255, 255, 0}, 60},   {{0, 255, 0}, 120},
        {{0, 255, 255}, 180},   {{0, 0, 255}, 240},    {{255, 0, 255}, 300},
        {{255, 0, 128}, 330},   {{255, 0, 1}, 0},  // truncation toward zero: -0.23 is 0
        {{200, 100, 200}, 300}, {{255, 255, 254}, 60},
    };
    for (const Row& r : rows) {
        Hsv h = ToHsv(r.rgb, true);
        ASSERT_TRUE(h.hueDefined);
        EXPECT_EQ(h.hue, r.degrees) << r.rgb.red << "/" << r.rgb.green << "/" << r.rgb.blue;
    }
    // Degree mode counts saturation in thousandths.
    EXPECT_EQ(ToHsv({255, 128, 0}, true).saturation, 1000u);
    // The difference is 100 and the maximum 200, so 100 * 1000 / 200 is 500, while 100 * 255 / 200
    // = 127.5 truncates to 127.
    EXPECT_EQ(ToHsv({200, 100, 200}, true).saturation, 500u);
    EXPECT_EQ(ToHsv({200, 100, 200}, false).saturation, 127u);
}

// The divisor changes at half lightness so that saturation can reach full scale but not pass it:
// 255/254/254 has a difference of 1 and a divisor of 510 - 509 = 1, which gives exactly 1000.
TEST(ColourModel, LightnessAndItsTwoDivisors) {
    // Dark half: divisor max + min.
    Hls dark = ToHls({100, 50, 50}, true);
    EXPECT_EQ(dark.lightness, 75u);
    EXPECT_EQ(dark.saturation, 50u * 1000 / 150);
    // Light half: divisor 2F - (max + min).
    Hls light = ToHls({250, 200, 200}, false);
    EXPECT_EQ(light.lightness, 225u);
    EXPECT_EQ(light.saturation, 50u * 255 / (510 - 450));
    EXPECT_TRUE(light.hueDefined);
    EXPECT_EQ(light.hue, 0u);
    // Equal components: no saturation, no hue.
    Hls grey = ToHls({90, 90, 90}, false);
    EXPECT_FALSE(grey.hueDefined);
    EXPECT_EQ(grey.saturation, 0u);
    EXPECT_EQ(grey.lightness, 90u);
    // The extremes of the light half never divide by zero.
    EXPECT_EQ(ToHls({255, 254, 254}, true).saturation, 1000u);
}

// 65535 * 65535 is 4294836225, just below 2^32, so 16 bits is the widest component whose
// full-scale product fits in 32 unsigned bits. With one bit F is 1, and the complement of green 0
// is 1.
TEST(ColourModel, OtherBitCounts) {
    // 16 bits per component: F = 65535; the 32-bit products do not overflow.
    Hsv h = ToHsv({65535, 0, 0}, false, 16);
    EXPECT_EQ(h.saturation, 65535u);
    EXPECT_EQ(h.hue, 0u);
    EXPECT_EQ(ToHls({65535, 1, 1}, false, 16).saturation, 65535u);
    EXPECT_EQ(ToCmyk({1, 0, 1}, 1).magenta, 1u);
    // A saturation that rounds to 0 has no hue.
    Hsv faint = ToHsv({65535, 65534, 65534}, true, 16);
    // 1 * 1000 / 65535 truncates to 0, and hueDefined follows that result rather than the nonzero
    // difference between the components.
    EXPECT_EQ(faint.saturation, 0u);
    EXPECT_FALSE(faint.hueDefined);
}

TEST(ColourModel, ModelIdsAndMenuTexts) {
    for (ColourModel m : kColourModels) {
        EXPECT_TRUE(IsColourModel(m));
        EXPECT_NE(std::string(ColourModelMenuText(m)), "");
    }
    // 511 lies between two valid ids, so a plain range check would not pass here.
    EXPECT_FALSE(IsColourModel(511));
    EXPECT_FALSE(IsColourModel(0));
    EXPECT_STREQ(ColourModelMenuText(CM_HSV_DEGREES),
                 "H~SV (HSB)\t(Hue [\xF8]/Saturation [ratio]/Value)");
    Rgb c = RgbFromValue(0x123456);
    EXPECT_EQ(c.red, 0x12u);
    EXPECT_EQ(c.green, 0x34u);
    EXPECT_EQ(c.blue, 0x56u);
}

}  // namespace
}  // namespace colour
