/*
 * Fills a Texts record from string resources. The first overload decides which id goes into which
 * field and takes any loader, so it can work without a module; the second supplies a loader that
 * reads a module's resources. A text that cannot be loaded becomes empty, with no error passed on.
 */
#include "colour/chromax/texts.h"

#include "platform/kernel/resources.h"

namespace chromax {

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
    // The component names are picked by offset, and the offsets have gaps: +0 and +3 are not
    // loaded.
    t.black = load(IDS_COMPONENT_NAMES + 1);
    t.red = load(IDS_COMPONENT_NAMES + 2);
    t.yellow = load(IDS_COMPONENT_NAMES + 4);
    t.green = load(IDS_COMPONENT_NAMES + 5);
    t.cyan = load(IDS_COMPONENT_NAMES + 6);
    t.blue = load(IDS_COMPONENT_NAMES + 7);
    t.magenta = load(IDS_COMPONENT_NAMES + 8);
    std::array<std::string, 18> words;
    // Ids 9010 to 9027 in table order; ColourWordsFrom assigns the words by their place in this
    // array.
    for (unsigned short i = 0; i < words.size(); ++i) words[i] = load(IDS_COLOUR_WORDS + i);
    t.words = colour::ColourWordsFrom(words);
    return t;
}

Texts LoadTexts(unsigned long module) {
    return LoadTexts([module](unsigned short id) {
        PVOID data = nullptr;
        ULONG size = 0;
        if (DosQueryResourceSize(HMODULE(module), RT_STRING, id, &size) != 0 ||
            DosGetResource(HMODULE(module), RT_STRING, id, &data) != 0) {
            return std::string();
        }
        // Built from the queried size, so no closing NUL is needed, and copied before the resource
        // is freed.
        std::string text(static_cast<const char*>(data), size);
        DosFreeResource(data);
        return text;
    });
}

}  // namespace chromax
