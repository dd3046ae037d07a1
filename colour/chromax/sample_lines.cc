/*
 * Turns one colour sample into display text: the RGB value is converted to the chosen model, and
 * the numbers are set beside labels taken from the loaded string table. ComposeLines joins three
 * builders that do not depend on each other, and nothing is kept between calls. The finished text
 * passes through Format, so its length limit holds for each line. Numbers are padded to a least
 * width of three or four characters, which keeps the columns steady as values change.
 */
#include "colour/chromax/sample_lines.h"

#include <cstdarg>
#include <cstdio>

#include "colour/model/colour_names.h"

namespace chromax {

namespace {

// Text beyond 511 characters is cut, since vsnprintf keeps the last byte for the NUL. The
// attribute lets the compiler check arguments against the format, so strings must go in through
// c_str().
[[gnu::format(printf, 1, 2)]] std::string Format(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

std::string ThreeValues(const Texts& t, const std::string& l1, unsigned v1, const std::string& l2,
                        unsigned v2, const std::string& l3, unsigned v3) {
    return Format("%s  %s = %3u, %s = %3u, %s = %3u", t.colorValue.c_str(), l1.c_str(), v1,
                  l2.c_str(), v2, l3.c_str(), v3);
}

// Hue, then two values; without a hue "(undefined)" stands in its place.
std::string HueValues(const Texts& t, bool hueDefined, unsigned hue, const std::string& l2,
                      unsigned v2, const std::string& l3, unsigned v3) {
    // The hue number is ignored here. Grey 128, 128, 128 in HSV gives "hue = (undefined),
    // saturation =   0, value = 128".
    if (!hueDefined) {
        return Format("%s  %s = %s, %s = %3u, %s = %3u", t.colorValue.c_str(), t.hue.c_str(),
                      t.undefined.c_str(), l2.c_str(), v2, l3.c_str(), v3);
    }
    return ThreeValues(t, t.hue, hue, l2, v2, l3, v3);
}

// Printed with %4.03g, three significant digits without trailing zeros: 333 shows as "0.333", 500
// as " 0.5" and 1000 as "   1".
double Ratio(std::uint32_t thousandths) {
    return thousandths / 1000.0;
}

}  // namespace

std::string NameLine(const Texts& t, colour::Rgb rgb) {
    // Degrees are asked for whatever model is on display, so the words do not change with the
    // model.
    std::string descriptive = colour::DescriptiveName(colour::ToHsv(rgb, true), t.words);
    if (const colour::NamedColour* named = colour::FindNamedColour(rgb)) {
        return Format("%s  %s  (%s)", t.colorName.c_str(), descriptive.c_str(), named->name);
    }
    return Format("%s  %s", t.colorName.c_str(), descriptive.c_str());
}

std::string ValueLine(const Texts& t, colour::ColourModel model, colour::Rgb rgb) {
    using namespace colour;
    const char* label = t.colorValue.c_str();
    switch (model) {
        case CM_RGB:
            return ThreeValues(t, t.red, rgb.red, t.green, rgb.green, t.blue, rgb.blue);
        case CM_CMY: {
            Cmy c = ToCmy(rgb);
            return ThreeValues(t, t.cyan, c.cyan, t.magenta, c.magenta, t.yellow, c.yellow);
        }
        case CM_CMYK: {
            Cmyk c = ToCmyk(rgb);
            return Format("%s  %s = %3u, %s = %3u, %s = %3u, %s = %3u", label, t.cyan.c_str(),
                          c.cyan, t.magenta.c_str(), c.magenta, t.yellow.c_str(), c.yellow,
                          t.black.c_str(), c.black);
        }
        case CM_YIQ: {
            Yiq c = ToYiq(rgb);
            return Format("%s  %s = %3u, %s = %3d, %s = %3d", label, t.luminance.c_str(),
                          unsigned(c.luminance), t.i.c_str(), c.i, t.q.c_str(), c.q);
        }
        case CM_HSV: {
            Hsv c = ToHsv(rgb, false);
            return HueValues(t, c.hueDefined, c.hue, t.saturation, c.saturation, t.value, c.value);
        }
        case CM_HSV_DEGREES: {
            Hsv c = ToHsv(rgb, true);
            if (!c.hueDefined) {
                // The degree sign stays even after the undefined text. The comma after \xF8
                // matters: a hex escape runs on through any hex digits that follow it.
                return Format("%s  %s = %s\xF8, %s = %4.03g, %s = %3u", label, t.hue.c_str(),
                              t.undefined.c_str(), t.saturation.c_str(), Ratio(c.saturation),
                              t.value.c_str(), c.value);
            }
            return Format("%s  %s = %3u\xF8, %s = %4.03g, %s = %3u", label, t.hue.c_str(), c.hue,
                          t.saturation.c_str(), Ratio(c.saturation), t.value.c_str(), c.value);
        }
        case CM_HLS: {
            Hls c = ToHls(rgb, false);
            return HueValues(t, c.hueDefined, c.hue, t.lightness, c.lightness, t.saturation,
                             c.saturation);
        }
        case CM_HLS_DEGREES: {
            Hls c = ToHls(rgb, true);
            if (!c.hueDefined) {
                return Format("%s  %s = %s\xF8, %s = %3u, %s = %4.03g", label, t.hue.c_str(),
                              t.undefined.c_str(), t.lightness.c_str(), c.lightness,
                              t.saturation.c_str(), Ratio(c.saturation));
            }
            return Format("%s  %s = %3u\xF8, %s = %3u, %s = %4.03g", label, t.hue.c_str(), c.hue,
                          t.lightness.c_str(), c.lightness, t.saturation.c_str(),
                          Ratio(c.saturation));
        }
    }
    // Reached only with a value outside the enumeration. Without a default label the compiler can
    // warn when a new model has no case.
    return {};
}

std::string PositionLine(const Texts& t, long x, long y) {
    // Three is a least width: 12 becomes " 12", while 1920 is printed in full.
    return Format("%s  X = %3ld, Y = %3ld", t.pointerPosition.c_str(), x, y);
}

SampleLines ComposeLines(const Texts& t, colour::ColourModel model, colour::Rgb rgb, long x,
                         long y) {
    return {NameLine(t, rgb), ValueLine(t, model, rgb), PositionLine(t, x, y)};
}

}  // namespace chromax
