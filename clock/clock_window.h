// The desktop clock's window: a borderless frame in the lower-right corner
// (or where the user dragged it) showing the time, refreshed by a timer, with
// the hour beep, the chimes and the setup dialog.
#pragma once

#include <string>

#include "clock/clock_settings.h"
#include "platform/kernel/country.h"
#include "platform/window/win.h"

namespace horaview {

/// The program's name and version as the banner and the start-up box show them,
/// and when it was built.
extern const char* const kProgramTitle;
extern const char* const kBuildDate;
extern const char* const kBuildTime;

/// Shows the start-up box (also the setup dialog's About): Yes clears "show
/// start-up message" and saves the record.
void StartupBox(HWND owner, ClockSettings& settings);

/// Creates the clock's class and frame and starts it.
HWND ClockStart(HAB hab, const ClockSettings& settings, const RunOptions& run);
/// After the message loop: stops the chime thread and destroys the frame.
void ClockEnd();

/// What the clock is doing now (for tests).
struct ClockView {
    HWND frame = 0, client = 0;
    std::string text;   ///< the text of the last refresh
    int refreshes = 0;  ///< refreshes so far
    bool chimeThread = false;
    ClockSettings settings;
};
const ClockView& ClockQueryView();
/// Refreshes as at the given moment (tests use it to reach the quarters).
void ClockRefreshAt(const DATETIME& now);
/// Makes the clock's own refreshes read this moment instead of the system
/// clock (nullptr: the system clock again), so that a test's sounds do not
/// depend on when it runs.
void ClockFreezeAt(const DATETIME* now);

}  // namespace horaview
