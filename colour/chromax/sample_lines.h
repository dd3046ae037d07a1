// The three lines the colour selector shows for a sample: the colour's
// names, its value in the chosen model and the pointer position.
#pragma once

#include <cstdint>
#include <string>

#include "colour/chromax/texts.h"
#include "colour/model/colour_model.h"

namespace chromax {

struct SampleLines {
    std::string name, value, position;
};

/// "Color Name:  very bright vivid red" with "  (tomato)" when the colour is a
/// named colour.
std::string NameLine(const Texts& texts, colour::Rgb rgb);
/// "Color Value:  red = 255, ..." in the chosen model (code page 437: the
/// degree sign is 0xF8).
std::string ValueLine(const Texts& texts, colour::ColourModel model, colour::Rgb rgb);
/// "Desktop pointer position:  X = 12, Y = 345"
std::string PositionLine(const Texts& texts, long x, long y);

SampleLines ComposeLines(const Texts& texts, colour::ColourModel model, colour::Rgb rgb, long x,
                         long y);

}  // namespace chromax
