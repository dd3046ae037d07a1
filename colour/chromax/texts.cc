#include "colour/chromax/texts.h"

namespace chromax {

namespace {

constexpr TextEntry kTexts[] = {
    {IDS_CLASS, "ChromaxWindow"},
    {IDS_TITLE, "Chromax"},
    {IDS_SAVE_POSITION_TEXT, "Save the current window position for use at the next program start?"},
    {IDS_SAVE_POSITION_TITLE, "Save Window Position"},
    {IDS_SAVE_OPTIONS_TEXT, "Save the current program options for use at the next program start?"},
    {IDS_SAVE_OPTIONS_TITLE, "Save Program Options"},
    {IDS_POINTER_POSITION, "Desktop pointer position:"},
    {IDS_COLOR_INDEX, "Color Index:"},
    {IDS_COLOR_VALUE, "Color Value:"},
    {IDS_NONE, "(none)"},
    {IDS_COLOUR_WORDS + 0, colour::kEnglishColourWords[0]},
    {IDS_COLOUR_WORDS + 1, colour::kEnglishColourWords[1]},
    {IDS_COLOUR_WORDS + 2, colour::kEnglishColourWords[2]},
    {IDS_COLOUR_WORDS + 3, colour::kEnglishColourWords[3]},
    {IDS_COLOUR_WORDS + 4, colour::kEnglishColourWords[4]},
    {IDS_COLOUR_WORDS + 5, colour::kEnglishColourWords[5]},
    {IDS_COLOUR_WORDS + 6, colour::kEnglishColourWords[6]},
    {IDS_COLOUR_WORDS + 7, colour::kEnglishColourWords[7]},
    {IDS_COLOUR_WORDS + 8, colour::kEnglishColourWords[8]},
    {IDS_COLOUR_WORDS + 9, colour::kEnglishColourWords[9]},
    {IDS_COLOUR_WORDS + 10, colour::kEnglishColourWords[10]},
    {IDS_COLOUR_WORDS + 11, colour::kEnglishColourWords[11]},
    {IDS_COLOUR_WORDS + 12, colour::kEnglishColourWords[12]},
    {IDS_COLOUR_WORDS + 13, colour::kEnglishColourWords[13]},
    {IDS_COLOUR_WORDS + 14, colour::kEnglishColourWords[14]},
    {IDS_COLOUR_WORDS + 15, colour::kEnglishColourWords[15]},
    {IDS_COLOUR_WORDS + 16, colour::kEnglishColourWords[16]},
    {IDS_COLOUR_WORDS + 17, colour::kEnglishColourWords[17]},
    {IDS_NOT_AVAILABLE, "N/A"},
    {IDS_LUMINANCE, "luminance (Y)"},
    {IDS_I, "I"},
    {IDS_Q, "Q"},
    {IDS_HUE, "hue"},
    {IDS_SATURATION, "saturation"},
    {IDS_VALUE, "value"},
    {IDS_LIGHTNESS, "lightness"},
    {IDS_UNDEFINED, "(undefined)"},
    {IDS_COLOR_NAME, "Color Name:"},
    {IDS_HELP_TITLE, "Chromax Help"},
    {IDS_HELP_ERROR, "An error has been encountered in the user help system."},
    {IDS_HELP_CANNOT_START, "The user help cannot be started. The .HLP file may be missing."},
    {IDS_HELP_NOT_AVAILABLE, "No help is available for this item."},
    {IDS_COMPONENT_NAMES + 0, "white"},
    {IDS_COMPONENT_NAMES + 1, "black"},
    {IDS_COMPONENT_NAMES + 2, "red"},
    {IDS_COMPONENT_NAMES + 3, "flesh ochre"},
    {IDS_COMPONENT_NAMES + 4, "yellow"},
    {IDS_COMPONENT_NAMES + 5, "green"},
    {IDS_COMPONENT_NAMES + 6, "cyan"},
    {IDS_COMPONENT_NAMES + 7, "blue"},
    {IDS_COMPONENT_NAMES + 8, "magenta"},
};
static_assert(std::size(kTexts) == kLastTextId - IDS_CLASS + 1);

}  // namespace

std::span<const TextEntry> EnglishTexts() {
    return kTexts;
}

std::string EnglishText(unsigned short id) {
    for (const TextEntry& e : kTexts) {
        if (e.id == id) return std::string(e.text);
    }
    return {};
}

Texts LoadTexts(const std::function<std::string(unsigned short)>& load) {
    Texts t;
    t.pointerPosition = load(IDS_POINTER_POSITION);
    t.colorValue = load(IDS_COLOR_VALUE);
    t.colorName = load(IDS_COLOR_NAME);
    t.undefined = load(IDS_UNDEFINED);
    t.luminance = load(IDS_LUMINANCE);
    t.i = load(IDS_I);
    t.q = load(IDS_Q);
    t.hue = load(IDS_HUE);
    t.saturation = load(IDS_SATURATION);
    t.value = load(IDS_VALUE);
    t.lightness = load(IDS_LIGHTNESS);
    t.black = load(IDS_COMPONENT_NAMES + 1);
    t.red = load(IDS_COMPONENT_NAMES + 2);
    t.yellow = load(IDS_COMPONENT_NAMES + 4);
    t.green = load(IDS_COMPONENT_NAMES + 5);
    t.cyan = load(IDS_COMPONENT_NAMES + 6);
    t.blue = load(IDS_COMPONENT_NAMES + 7);
    t.magenta = load(IDS_COMPONENT_NAMES + 8);
    std::array<std::string, 18> words;
    for (unsigned short i = 0; i < words.size(); ++i) words[i] = load(IDS_COLOUR_WORDS + i);
    t.words = colour::ColourWordsFrom(words);
    return t;
}

}  // namespace chromax
