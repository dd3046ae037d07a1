// The date the prolog prints: month, day and year without leading zeros, in
// the order and with the separator of the country settings.
#pragma once

#include <string>
#include <string_view>

#include "platform/kernel/types.h"

namespace quill {

/// fsDateFmt 0 month-day-year, 1 day-month-year, 2 year-month-day; any other
/// format gives "no date".
std::string FormatDate(ULONG format, std::string_view separator, int month, int day, int year);
/// Today by the current country settings.
std::string JobDate();

}  // namespace quill
