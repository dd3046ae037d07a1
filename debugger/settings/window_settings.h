// The window settings kept in the user profile (application "VellDebug"):
// frame placement and colours.
#pragma once

#include "debugger/engine/session.h"
#include "debugger/settings/settings_rules.h"
#include "platform/editctl/editctl.h"
#include "platform/window/wintypes.h"

/// Places a frame at the platform's default position, or at the stored one
/// when all four keys are there, then keeps it on the screen.
void placeFrame(HWND frame, SettingsWindow window);
/// Stores the frame's position and size (Save Window Size & Position).
void saveFramePlacement(HWND frame, SettingsWindow window);
/// Gives each colour row of the window its stored value (or its default) and
/// applies it to the view, its attributes or the session's status colours.
void applyStoredColours(SettingsWindow window, MleView& view, DebugSession& session);
