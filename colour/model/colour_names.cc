/*
 * Builds a descriptive name from value, saturation and hue words, and finds exact names by
 * scanning the table of named colours. The words arrive as a flat list of 18 texts whose positions
 * decide their roles. Greys get no saturation or hue word.
 */
#include "colour/model/colour_names.h"

namespace colour {

ColourWords ColourWordsFrom(std::span<const std::string, 18> t) {
    return {{t[0], t[1], t[2], t[3], t[4]},
            {t[5], t[6], t[7], t[8]},
            {t[9], t[10], t[11], t[12], t[13], t[14]},
            t[15],
            t[16],
            t[17]};
}

const ColourWords& EnglishColourWords() {
    static const ColourWords words = [] {
        std::array<std::string, 18> texts;
        for (std::size_t i = 0; i < texts.size(); ++i) texts[i] = kEnglishColourWords[i];
        return ColourWordsFrom(texts);
    }();
    return words;
}

std::string DescriptiveName(const Hsv& hsv, const ColourWords& words) {
    if (hsv.saturation == 0) {
        if (hsv.value == 0) return words.black;
        if (hsv.value >= 255) return words.white;
    }
    // A saturated colour has a value of 1 at least; the index stays in range
    // for any value.
    std::size_t valueIndex = hsv.value == 0 ? 0 : std::min<std::size_t>((hsv.value - 1) / 51, 4);
    std::string name = words.value[valueIndex] + " ";
    if (hsv.saturation == 0) return name + words.gray;
    // Thousandths go back to a 0-255 scale and are then cut into quarters: 500 gives 127 and index
    // 1, 1000 gives 255 and index 3.
    std::size_t saturationIndex = std::min<std::size_t>((hsv.saturation * 255 / 1000) / 64, 3);
    name += words.saturation[saturationIndex] + " ";
    std::uint32_t hue = hsv.hue % 360;
    std::size_t sector = hue / 60;
    name += words.hue[sector];
    // The modulo wraps the last sector round to red: 330 degrees is sector 5 and gives
    // "magenta-red". An exact multiple of 60 keeps a single hue word.
    if (hue % 60 != 0) name += "-" + words.hue[(sector + 1) % 6];
    return name;
}

const NamedColour* FindNamedColour(Rgb rgb) {
    const NamedColour* found = nullptr;
    for (const NamedColour& c : NamedColours()) {
        if (c.red == rgb.red && c.green == rgb.green && c.blue == rgb.blue) found = &c;
    }
    return found;
}

}  // namespace colour
