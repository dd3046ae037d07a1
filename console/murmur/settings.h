// The console's settings in the user profile, application "Murmur32".
#pragma once

#include <optional>
#include <string>

namespace murmur {

struct FramePosition {
    int x, y, width, height;
};

/// Parses a stored "Position": four blank-separated numbers, each an optional
/// sign and 1 to 9 digits of magnitude at most 31999. Nothing else is accepted.
std::optional<FramePosition> ParsePosition(const std::string& text);

enum class WinState { Restore, Min, Max };
/// "MIN" and "MAX" in any case; anything else restores.
WinState ParseWinState(const std::string& text);
const char* WinStateText(WinState state);

struct ConsoleSettings {
    std::optional<FramePosition> position;
    WinState state = WinState::Restore;
    std::string logFileName = "c:\\murmur.log";
    bool timestamp = false;
    bool logging = false;
};

ConsoleSettings LoadSettings();
void SaveTimestamp(bool on);
void SaveLogging(bool on);
void SaveLogFileName(const std::string& name);
/// Writes "WinState", and "Position" only when the frame is restored.
void SavePlacement(WinState state, const FramePosition& position);

}  // namespace murmur
