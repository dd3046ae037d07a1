// Holding back a window's repainting while a burst of lines arrives.
// (A stand-in for the window manager's update switch, which it lacks so far.)
#pragma once

#include "platform/window/wintypes.h"

namespace murmur {

/// FALSE: the window stops repainting; TRUE: it repaints again, at once.
BOOL EnableWindowUpdate(HWND hwnd, BOOL enable);

}  // namespace murmur
