/*
 * Converts RGB colours to the other models in integer arithmetic, so results are cut and not
 * rounded. HSV and HLS share the helpers for the largest and smallest component and for the hue.
 * Their degrees flag changes two units at once: hue becomes 0-359 and saturation thousandths,
 * where otherwise both use the full scale of the component width.
 */
#include "colour/model/colour_model.h"

#include <algorithm>
#include <iterator>

namespace colour {

namespace {

// 8 bits give 255. The width must stay below 32, or the shift is undefined.
std::uint32_t FullScale(unsigned bits) {
    return (std::uint32_t{1} << bits) - 1;
}

struct Extremes {
    std::uint32_t max, min, delta;
};

Extremes ExtremesOf(Rgb c) {
    std::uint32_t max = std::max({c.red, c.green, c.blue});
    std::uint32_t min = std::min({c.red, c.green, c.blue});
    return {max, min, max - min};
}

// Hue in degrees 0-359 for delta > 0; the first component equal to the
// maximum decides the sector.
std::uint32_t HueDegrees(Rgb c, const Extremes& e) {
    // Signed, because the differences below can be negative.
    auto r = std::int32_t(c.red), g = std::int32_t(c.green), b = std::int32_t(c.blue);
    auto d = std::int32_t(e.delta), max = std::int32_t(e.max);
    std::int32_t h;
    if (r == max) {
        h = 60 * (g - b) / d;
    } else if (g == max) {
        h = 120 + 60 * (b - r) / d;
    } else {
        h = 240 + 60 * (r - g) / d;
    }
    // Only the red sector can fall below 0, when blue exceeds green: 200, 100, 200 gives 60 * -100
    // / 100 = -60, which becomes 300.
    if (h < 0) h += 360;
    if (h >= 360) h -= 360;
    return std::uint32_t(h);
}

std::uint32_t ScaledHue(Rgb c, const Extremes& e, bool degrees, std::uint32_t full) {
    std::uint32_t h = HueDegrees(c, e);
    // Multiplied before dividing to keep precision: 300 degrees on a scale of 255 gives 212.
    return degrees ? h : h * full / 360;
}

}  // namespace

bool IsColourModel(unsigned id) {
    return std::find(std::begin(kColourModels), std::end(kColourModels), id) !=
           std::end(kColourModels);
}

const char* ColourModelMenuText(ColourModel model) {
    switch (model) {
        case CM_RGB:
            return "~RGB\t(Red/Green/Blue)";
        case CM_CMY:
            return "~CMY\t(Cyan/Magenta/Yellow)";
        case CM_CMYK:
            return "C~MYK\t(Cyan/Magenta/Yellow/Black)";
        case CM_YIQ:
            return "~YIQ (YUV)\t(Luminance/Chromaticity)";
        case CM_HSV:
            return "~HSV (HSB)\t(Hue/Saturation/Value)";
        case CM_HSV_DEGREES:
            return "H~SV (HSB)\t(Hue [\xF8]/Saturation [ratio]/Value)";
        case CM_HLS:
            return "H~LS\t(Hue/Lightness/Saturation)";
        case CM_HLS_DEGREES:
            return "H~LS\t(Hue [\xF8]/Lightness/Saturation [ratio])";
    }
    return "";
}

Rgb RgbFromValue(std::uint32_t value) {
    // Bits above the lowest 24 are dropped; 0xFAEBD7 gives 250, 235, 215.
    return {(value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF};
}

Cmy ToCmy(Rgb c, unsigned bits) {
    std::uint32_t f = FullScale(bits);
    // Components must not exceed the full scale, or the unsigned subtraction wraps round.
    return {f - c.red, f - c.green, f - c.blue};
}

Cmyk ToCmyk(Rgb c, unsigned bits) {
    Cmy cmy = ToCmy(c, bits);
    // The share common to the three inks becomes black: 128, 128, 128 has complements of 127,
    // which leaves 0, 0, 0 and black 127.
    std::uint32_t k = std::min({cmy.cyan, cmy.magenta, cmy.yellow});
    return {cmy.cyan - k, cmy.magenta - k, cmy.yellow - k, k};
}

Yiq ToYiq(Rgb c) {
    auto r = std::int32_t(c.red), g = std::int32_t(c.green), b = std::int32_t(c.blue);
    return {(30 * r + 59 * g + 11 * b) / 100, (60 * r - 28 * g - 32 * b) / 100,
            (21 * r - 52 * g + 52 * b) / 100};
}

Hsv ToHsv(Rgb c, bool degrees, unsigned bits) {
    std::uint32_t f = FullScale(bits);
    Extremes e = ExtremesOf(c);
    std::uint32_t k = degrees ? 1000 : f;
    // The test on max keeps black from dividing by zero.
    Hsv hsv{false, 0, e.max > 0 ? e.delta * k / e.max : 0, e.max};
    // In wide components a tiny difference can be cut to saturation 0, such as 1 * 1000 / 65535;
    // the hue then counts as undefined.
    if (e.delta > 0 && hsv.saturation > 0) {
        hsv.hueDefined = true;
        hsv.hue = ScaledHue(c, e, degrees, f);
    }
    return hsv;
}

Hls ToHls(Rgb c, bool degrees, unsigned bits) {
    std::uint32_t f = FullScale(bits);
    Extremes e = ExtremesOf(c);
    Hls hls{false, 0, (e.max + e.min) / 2, 0};
    // Greys leave here, which also keeps the divisor from being 0 for black and white.
    if (e.delta == 0) return hls;
    std::uint32_t k = degrees ? 1000 : f;
    // The divisor is the largest difference possible at this lightness. For 100, 50, 50 in degrees
    // it is 150, so the saturation is 50 * 1000 / 150 = 333.
    std::uint32_t divisor = hls.lightness <= f / 2 ? e.max + e.min : 2 * f - (e.max + e.min);
    hls.saturation = e.delta * k / divisor;
    if (hls.saturation > 0) {
        hls.hueDefined = true;
        hls.hue = ScaledHue(c, e, degrees, f);
    }
    return hls;
}

}  // namespace colour
