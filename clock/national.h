// The clock's text: the time (and date) after the national settings, or the
// run-time's fixed date-and-time text.
#pragma once

#include <string>

#include "clock/clock_settings.h"
#include "platform/kernel/country.h"

namespace horaview {

/// National formats, as the user profile's "VX_National" keys name them.
struct NationalFormat {
    int iTime = 0;   ///< 0: 12-hour clock with s1159/s2359, 1: 24-hour clock
    int iDate = 0;   ///< 0 month-day-year, 1 day-month-year, 2 year-month-day
    int iLzero = 0;  ///< 1: leading zero for the hour, day and month
    char sDate = '/';
    char sTime = ':';
    std::string s1159 = "am";  ///< at most 6 characters
    std::string s2359 = "pm";
};

/// "VX_National" of the user profile when it holds "sDate"; else the time
/// format, date order and separators of the country information (leading zero
/// off, the default texts); when that fails too, 24 hours, month-day-year,
/// "/" and ":".
NationalFormat LoadNationalFormat();

/// The clock's text for a moment, with the trailing blank.
std::string ClockText(const DATETIME& now, const ClockSettings& s, const NationalFormat& n);

/// "Tue Jan 01 00:00:00 1970": weekday, month, day, time, year (24 characters).
std::string RunTimeDateText(const DATETIME& now);

/// What a refresh at this moment sounds: the hour beep, and the quarter handed
/// to the chime thread (1-3 at 15, 30, 45 minutes, 4 at the full hour; 0 none).
struct RefreshSound {
    bool hourBeep = false;
    unsigned chimeQuarter = 0;
};
RefreshSound SoundAt(const DATETIME& now, bool hourBeepOn);

}  // namespace horaview
