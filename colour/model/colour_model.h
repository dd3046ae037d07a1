// Colour models of the colour selector: conversions of a sampled RGB colour
// into CMY, CMYK, YIQ, HSV and HLS, all in integer arithmetic. Components
// have `bits` bits each, so the full-scale value is F = 2^bits - 1 (8 bits:
// 255); bits may be 1 to 16.
#pragma once

#include <cstdint>

namespace colour {

/// The model selection, identified by its menu command id.
enum ColourModel : unsigned {
    CM_RGB = 510,
    CM_CMY = 515,
    CM_CMYK = 520,
    CM_YIQ = 525,
    CM_HSV = 530,
    CM_HSV_DEGREES = 535,  ///< hue in degrees, saturation as a ratio
    CM_HLS = 540,
    CM_HLS_DEGREES = 545,  ///< hue in degrees, saturation as a ratio
};
constexpr ColourModel kColourModels[] = {CM_RGB, CM_CMY,         CM_CMYK, CM_YIQ,
                                         CM_HSV, CM_HSV_DEGREES, CM_HLS,  CM_HLS_DEGREES};
/// True for the eight model ids.
bool IsColourModel(unsigned id);
/// The model's menu text ("~RGB\t(Red/Green/Blue)", ...), code page 437.
const char* ColourModelMenuText(ColourModel model);

struct Rgb {
    std::uint32_t red, green, blue;
};
/// An RGB value 0xRRGGBB (red in bits 16-23) as its components.
Rgb RgbFromValue(std::uint32_t value);

struct Cmy {
    std::uint32_t cyan, magenta, yellow;
};
struct Cmyk {
    std::uint32_t cyan, magenta, yellow, black;
};
struct Yiq {
    std::int32_t luminance, i, q;  ///< I and Q are signed
};
/// Hue-based models. In degree mode the hue is 0-359 and the saturation is in
/// thousandths (0-1000); otherwise both are scaled to F (hue 0-254 at 8 bits).
/// No hue exists when the saturation is 0.
struct Hsv {
    bool hueDefined;
    std::uint32_t hue, saturation, value;
};
struct Hls {
    bool hueDefined;
    std::uint32_t hue, lightness, saturation;
};

constexpr unsigned kComponentBits = 8;

Cmy ToCmy(Rgb rgb, unsigned bits = kComponentBits);
/// CMY with the common part taken out as black.
Cmyk ToCmyk(Rgb rgb, unsigned bits = kComponentBits);
/// Luminance and chromaticity; divisions truncate toward zero.
Yiq ToYiq(Rgb rgb);
Hsv ToHsv(Rgb rgb, bool degrees, unsigned bits = kComponentBits);
Hls ToHls(Rgb rgb, bool degrees, unsigned bits = kComponentBits);

}  // namespace colour
