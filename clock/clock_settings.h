// The clock's settings and their profile record: user profile, application
// "HORAVIEW", key "Profile", exactly 18 bytes of little-endian 16-bit words.
//
//   0 show start-up message   2 x   4 y   6 show seconds   8 move to top
//  10 chime  12 display form  14 update interval (ms)  16 position set
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace horaview {

enum DisplayForm : std::uint16_t {
    DF_TIME = 262,       ///< time only
    DF_TIME_DATE = 263,  ///< time and date
    DF_CDATE = 264,      ///< the run-time's date-and-time text
};

/// The stored settings. Flags are words: non-zero is on.
struct ClockSettings {
    std::uint16_t showStartupMessage = 1;
    std::int16_t x = 0, y = 0;  ///< frame's lower-left corner when placed by the user
    std::uint16_t showSeconds = 0;
    std::uint16_t moveToTop = 0;
    std::uint16_t chime = 0;
    std::uint16_t displayForm = DF_TIME;
    std::uint16_t updateInterval = 60000;  ///< milliseconds
    std::uint16_t positionSet = 0;
};

/// What the command line and the platform add, never stored.
struct RunOptions {
    bool hourBeep = false;
    bool openSetup = false;
    bool focusReturn = false;
    struct Position {
        std::int32_t x, y;
    };
    std::optional<Position> position;  ///< "/xy x y"
};

constexpr std::size_t kRecordSize = 18;
constexpr std::uint16_t kMinInterval = 1000;  ///< 1 second
constexpr std::uint16_t kMaxIntervalSeconds = 65;

/// Defaults: move to top and focus return are on below platform version 2.
ClockSettings DefaultSettings(unsigned platformMajor);
RunOptions DefaultRunOptions(unsigned platformMajor);

std::array<std::uint8_t, kRecordSize> EncodeRecord(const ClockSettings& s);
/// The record over the defaults; nothing when it is not 18 bytes. A display
/// form other than the three leaves time only; an interval below one second
/// (a damaged record would make the clock spin) leaves the default.
std::optional<ClockSettings> DecodeRecord(std::span<const std::uint8_t> bytes,
                                          const ClockSettings& defaults);

/// The stored record over the defaults.
ClockSettings LoadSettings(const ClockSettings& defaults);
/// Writes the record; a failed write beeps at 400 Hz for a second and
/// returns false.
bool SaveSettings(const ClockSettings& s);

}  // namespace horaview
