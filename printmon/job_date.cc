// The prolog's date (see job_date.h).
#include "printmon/job_date.h"

#include <cstring>

#include "platform/kernel/country.h"
#include "platform/kernel/errors.h"

namespace quill {

// Builds the date as text: JobDate asks the system for the country settings and the clock, and
// FormatDate joins the numbers in the order the format selects.
std::string FormatDate(ULONG format, std::string_view separator, int month, int day, int year) {
    const std::string m = std::to_string(month), d = std::to_string(day), y = std::to_string(year);
    const std::string sep(separator);
    switch (format) {
        case 0:
            return m + sep + d + sep + y;
        case 1:
            return d + sep + m + sep + y;
        case 2:
            return y + sep + m + sep + d;
        default:
            return "no date";
    }
}

std::string JobDate() {
    COUNTRYINFO info{};
    ULONG length = 0;
    DATETIME now{};
    // If either query fails, the result is the same text as for an unknown format.
    if (DosQueryCtryInfo(sizeof info, nullptr, &info, &length) != NO_ERROR ||
        DosGetDateTime(&now) != NO_ERROR)
        return "no date";
    // The length is capped at 2, so a separator field without a terminator is not overrun.
    const std::string_view sep(info.szDateSeparator, strnlen(info.szDateSeparator, 2));
    return FormatDate(info.fsDateFmt, sep, now.month, now.day, now.year);
}

}  // namespace quill
