// The colour selector's stored settings: user profile, application
// "ChromaxProgram", values decimal text without a terminating NUL.
#pragma once

#include "colour/model/colour_model.h"

namespace chromax {

struct Settings {
    colour::ColourModel model = colour::CM_RGB;
    long x = 0, y = 0;  ///< frame's lower-left corner on the desktop
};

/// The stored settings; a missing key keeps its default, and so does a model
/// that is not one of the eight.
Settings LoadSettings();
/// Writes "CHROMAX_WindowPositionX" and "CHROMAX_WindowPositionY"; false when
/// a write failed.
bool SavePosition(long x, long y);
bool SaveModel(colour::ColourModel model);

/// "LogoDisplayTime" of "VX_ControlPanel" in either profile (default -1):
/// below 0 the logo waits for OK, 0 no logo, above 0 the logo shows that many
/// milliseconds.
long LogoDisplayTime();

}  // namespace chromax
