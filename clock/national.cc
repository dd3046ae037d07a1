/*
 * Turns a moment into the clock's display text and decides which sounds belong to it.
 * LoadNationalFormat gathers the formats from the user profile or the country information, and
 * ClockText applies them together with the clock settings, handing over to RunTimeDateText for the
 * fixed form. SoundAt is independent of the formats. The formatting functions keep no state, so
 * equal arguments give equal text.
 */
#include "clock/national.h"

#include <cstdio>

#include "platform/profile/profile.h"

namespace horaview {

namespace {

constexpr const char* kNational = "VX_National";

// Reads through a 64-byte buffer and cuts the result to max characters; the fallback passes
// through the same cut.
std::string ProfileText(const char* key, const char* fallback, std::size_t max) {
    char text[64] = {};
    PrfQueryProfileString(HINI_USERPROFILE, kNational, key, fallback, text, sizeof text);
    std::string s = text;
    if (s.size() > max) s.resize(max);
    return s;
}

// Asks with an empty fallback, so a missing key and an empty value both end in the caller's
// character.
char ProfileChar(const char* key, char fallback) {
    std::string s = ProfileText(key, "", 1);
    return s.empty() ? fallback : s[0];
}

std::string Number(int value, bool twoDigits) {
    char text[16];
    std::snprintf(text, sizeof text, twoDigits ? "%02d" : "%d", value);
    return text;
}

}  // namespace

NationalFormat LoadNationalFormat() {
    NationalFormat n;
    ULONG size = 0;
    // The presence of "sDate" alone selects the profile. Other keys stored without it are ignored,
    // while keys missing beside it get their own fallbacks below.
    if (PrfQueryProfileSize(HINI_USERPROFILE, kNational, "sDate", &size)) {
        n.iTime = PrfQueryProfileInt(HINI_USERPROFILE, kNational, "iTime", 0);
        n.iDate = PrfQueryProfileInt(HINI_USERPROFILE, kNational, "iDate", 0);
        n.iLzero = PrfQueryProfileInt(HINI_USERPROFILE, kNational, "iLzero", 0);
        n.sDate = ProfileChar("sDate", '/');
        n.sTime = ProfileChar("sTime", ':');
        n.s1159 = ProfileText("s1159", "am", 6);
        n.s2359 = ProfileText("s2359", "pm", 6);
        return n;
    }
    COUNTRYINFO info{};
    ULONG length = 0;
    if (DosQueryCtryInfo(sizeof info, nullptr, &info, &length) != 0) {
        // The remaining fields keep the defaults of the structure.
        n.iTime = 1;
        return n;
    }
    n.iTime = info.fsTimeFmt & 1;
    // Date orders above 2 have no case in ClockText, so they become month-day-year.
    n.iDate = info.fsDateFmt <= 2 ? int(info.fsDateFmt) : 0;
    // An empty separator keeps the default, since a NUL would otherwise land inside the clock's
    // text.
    if (info.szDateSeparator[0] != '\0') n.sDate = info.szDateSeparator[0];
    if (info.szTimeSeparator[0] != '\0') n.sTime = info.szTimeSeparator[0];
    return n;
}

std::string RunTimeDateText(const DATETIME& t) {
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char text[64];
    // The remainders keep both indexes inside the tables: month 1 gives 12 % 12 = 0, month 12
    // gives 23 % 12 = 11, and a month of 0 also lands on 11.
    std::snprintf(text, sizeof text, "%s %s %02u %02u:%02u:%02u %u", kDays[t.weekday % 7],
                  kMonths[(t.month + 11) % 12], t.day, t.hours, t.minutes, t.seconds, t.year);
    return text;
}

std::string ClockText(const DATETIME& t, const ClockSettings& s, const NationalFormat& n) {
    // This form ignores the national formats and the seconds setting.
    if (s.displayForm == DF_CDATE) return RunTimeDateText(t) + " ";
    bool lzero = n.iLzero == 1;
    bool twelve = n.iTime == 0;
    int hour = t.hours;
    // Hours 0 and 12 both show as 12, and 13 shows as 1.
    if (twelve) hour = hour % 12 == 0 ? 12 : hour % 12;
    std::string text = Number(hour, lzero) + n.sTime + Number(t.minutes, true);
    if (s.showSeconds) text += n.sTime + Number(t.seconds, true);
    // Tests the unreduced hour, because the reduced one no longer tells morning from afternoon: 0
    // takes s1159, 12 takes s2359.
    if (twelve) text += " " + (t.hours < 12 ? n.s1159 : n.s2359);
    if (s.displayForm == DF_TIME_DATE) {
        std::string day = Number(t.day, lzero), month = Number(t.month, lzero);
        std::string year = Number(int(t.year) - 1900, true);
        std::string sep(1, n.sDate);
        text += ", ";
        switch (n.iDate) {
            case 1:
                text += day + sep + month + sep + year;
                break;
            case 2:
                text += year + sep + month + sep + day;
                break;
            default:
                text += month + sep + day + sep + year;
                break;
        }
    }
    return text + " ";
}

RefreshSound SoundAt(const DATETIME& t, bool hourBeepOn) {
    RefreshSound sound;
    // Sounds belong to second 0 alone, so a refresh that falls on another second of the minute is
    // silent.
    if (t.seconds != 0) return sound;
    sound.hourBeep = hourBeepOn && t.minutes == 0;
    // Minute 30 gives 2 and minute 0 gives 4; minute 7 leaves the 0 that means no chime. The chime
    // setting is not looked at here.
    if (t.minutes % 15 == 0) sound.chimeQuarter = t.minutes == 0 ? 4 : t.minutes / 15;
    return sound;
}

}  // namespace horaview
