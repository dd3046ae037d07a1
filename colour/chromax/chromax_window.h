// The colour selector's window: a frame whose client shows, four times a
// second, the colour under the pointer anywhere on the desktop.
#pragma once

#include <cstdint>
#include <string>

#include "colour/model/colour_model.h"
#include "platform/window/win.h"

namespace chromax {

constexpr ULONG TID_SAMPLE = 1;
constexpr ULONG TID_LOGO = 2;
constexpr ULONG kSampleInterval = 250;  ///< ms

/// Starts the program's windows: class, help, frame, logo, placing, texts and
/// the sampling timer. Returns the frame, NULLHANDLE when it cannot be made.
HWND ChromaxStart(HAB hab);
/// After the message loop: destroys the help instance and the frame.
void ChromaxEnd();

/// What the client shows now (for tests).
struct ChromaxView {
    HWND frame = 0, client = 0, help = 0, logo = 0;
    colour::ColourModel model = colour::CM_RGB;
    bool menusEnabled = false;
    bool minimised = false;
    LONG clientWidth = 0, clientHeight = 0, charHeight = 0;
    std::string nameLine, valueLine, positionLine;  ///< the last lines drawn
    int samples = 0;                                ///< samples drawn so far
};
const ChromaxView& ChromaxQueryView();

}  // namespace chromax
