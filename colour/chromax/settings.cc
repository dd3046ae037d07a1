/*
 * Keeps the model and window position as decimal text in the user profile and reads them back as
 * integers. Loading starts from the defaults in Settings and replaces the model only with a known
 * id.
 */
#include "colour/chromax/settings.h"

#include <string>

#include "platform/profile/profile.h"

namespace chromax {

namespace {

constexpr const char* kApp = "ChromaxProgram";
constexpr const char* kModelKey = "CHROMAX_ColorModel";
constexpr const char* kXKey = "CHROMAX_WindowPositionX";
constexpr const char* kYKey = "CHROMAX_WindowPositionY";

bool WriteNumber(const char* key, long value) {
    std::string text = std::to_string(value);
    return PrfWriteProfileData(HINI_USERPROFILE, kApp, key, text.data(), ULONG(text.size()));
}

}  // namespace

Settings LoadSettings() {
    Settings s;
    LONG model = PrfQueryProfileInt(HINI_USERPROFILE, kApp, kModelKey, colour::CM_RGB);
    // The sign is tested first, before the cast turns a negative number into a large unsigned one.
    if (model >= 0 && colour::IsColourModel(unsigned(model))) {
        s.model = colour::ColourModel(model);
    }
    s.x = PrfQueryProfileInt(HINI_USERPROFILE, kApp, kXKey, 0);
    s.y = PrfQueryProfileInt(HINI_USERPROFILE, kApp, kYKey, 0);
    return s;
}

bool SavePosition(long x, long y) {
    bool ok = WriteNumber(kXKey, x);
    // The Y write stands before && so that it is attempted even when the X write failed.
    return WriteNumber(kYKey, y) && ok;
}

bool SaveModel(colour::ColourModel model) {
    return WriteNumber(kModelKey, model);
}

long LogoDisplayTime() {
    return PrfQueryProfileInt(HINI_PROFILE, "VX_ControlPanel", "LogoDisplayTime", -1);
}

}  // namespace chromax
