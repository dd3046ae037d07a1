// The clock's setup dialog: display form, seconds, move to top and the
// update interval, changed at once in the settings.
#pragma once

#include <optional>
#include <string_view>

#include "clock/clock_settings.h"
#include "platform/window/win.h"

namespace horaview {

/// The interval an entry names: a whole number of seconds from 1 to 65, in
/// milliseconds; nothing for anything else.
std::optional<std::uint16_t> ParseInterval(std::string_view text);

/// Runs the dialog modally over the settings; OK saves them.
void RunSetupDialog(HWND owner, ClockSettings& settings);

}  // namespace horaview
