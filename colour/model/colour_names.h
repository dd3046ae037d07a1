// Names of a colour: a descriptive name built from its HSV values ("very
// bright vivid red-yellow") and its exact name when the RGB value is one of
// the 183 named colours.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "colour/model/colour_model.h"

namespace colour {

/// The words of the descriptive name; a program loads them from its string
/// table so that they can be translated.
struct ColourWords {
    std::array<std::string, 5> value;       ///< "very dark" ... "very bright"
    std::array<std::string, 4> saturation;  ///< "grayish" ... "vivid"
    std::array<std::string, 6> hue;         ///< at 0, 60, ... 300 degrees: "red" ... "magenta"
    std::string gray, black, white;
};
/// The English words, in the order of the string table: the value words, the
/// saturation words, the six hue names, "gray", "black", "white".
constexpr std::array<std::string_view, 18> kEnglishColourWords = {
    "very dark", "dark",   "medium",  "bright", "very bright", "grayish",
    "moderate",  "strong", "vivid",   "red",    "yellow",      "green",
    "cyan",      "blue",   "magenta", "gray",   "black",       "white"};
/// Words from 18 texts in the order of kEnglishColourWords.
ColourWords ColourWordsFrom(std::span<const std::string, 18> texts);
const ColourWords& EnglishColourWords();

/// The descriptive name of an 8-bit colour from its HSV values in degree mode
/// (hue in degrees, saturation in thousandths, value 0-255).
std::string DescriptiveName(const Hsv& degrees, const ColourWords& words);

struct NamedColour {
    const char* name;
    unsigned char red, green, blue;
};
/// The table of named colours, 183 entries in table order.
std::span<const NamedColour> NamedColours();
/// The named colour with exactly this value (the last in table order when
/// several matched; no two share a value), or null.
const NamedColour* FindNamedColour(Rgb rgb);

}  // namespace colour
