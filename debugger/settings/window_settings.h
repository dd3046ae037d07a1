// The window settings kept in the user profile (application "VellDebug"):
// frame placement and colours.
#pragma once

#include <optional>
#include <string>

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
/// The value a colour row has now.
LONG currentColour(const ColorRow& row, MleView& view, DebugSession& session);
/// Applies one colour row's value to its target.
void applyColourRow(const ColorRow& row, LONG value, MleView& view, DebugSession& session);

/// A 4-byte little-endian signed value of application "VellDebug"; none when
/// the key is missing or of another size.
std::optional<LONG> readSettingLong(const std::string& key);
void writeSettingLong(const std::string& key, LONG v);
