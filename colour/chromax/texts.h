// The colour selector's string table: its ids (the texts are the program's
// resources) and the texts the window uses, loaded.
#pragma once

#include <functional>
#include <string>

#include "colour/model/colour_names.h"

namespace chromax {

enum TextId : unsigned short {
    IDS_CLASS = 9000,
    IDS_TITLE = 9001,
    IDS_SAVE_POSITION_TEXT = 9002,
    IDS_SAVE_POSITION_TITLE = 9003,
    IDS_SAVE_OPTIONS_TEXT = 9004,
    IDS_SAVE_OPTIONS_TITLE = 9005,
    IDS_POINTER_POSITION = 9006,
    IDS_COLOR_INDEX = 9007,
    IDS_COLOR_VALUE = 9008,
    IDS_NONE = 9009,
    IDS_COLOUR_WORDS = 9010,  ///< 9010-9027: the words of the descriptive name
    IDS_NOT_AVAILABLE = 9028,
    IDS_LUMINANCE = 9029,
    IDS_I = 9030,
    IDS_Q = 9031,
    IDS_HUE = 9032,
    IDS_SATURATION = 9033,
    IDS_VALUE = 9034,
    IDS_LIGHTNESS = 9035,
    IDS_UNDEFINED = 9036,
    IDS_COLOR_NAME = 9037,
    IDS_HELP_TITLE = 9038,
    IDS_HELP_ERROR = 9039,
    IDS_HELP_CANNOT_START = 9040,
    IDS_HELP_NOT_AVAILABLE = 9041,
    IDS_COMPONENT_NAMES = 9042,  ///< 9042-9050: colour names of the components
};
constexpr unsigned short kLastTextId = 9050;

/// The texts the window draws and asks with, as loaded.
struct Texts {
    std::string pointerPosition, colorValue, colorName, undefined;
    std::string luminance, i, q, hue, saturation, value, lightness;
    std::string red, green, blue, cyan, magenta, yellow, black;
    colour::ColourWords words;
};
/// The texts through a loader: load(id) gives the text of an id.
Texts LoadTexts(const std::function<std::string(unsigned short)>& load);
/// The texts of a module's string table (0: the program's).
Texts LoadTexts(unsigned long module = 0);

}  // namespace chromax
