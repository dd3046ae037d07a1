// The clock's command line. Each word is compared ignoring case; the options
// apply over the stored settings.
//
//   /chime  ?  /hourbeep  /date  /cdate  /seconds  /top  /xy X Y  /sec_update N
#pragma once

#include <string>
#include <vector>

#include "clock/clock_settings.h"

namespace horaview {

struct CommandLineResult {
    std::string output;               ///< what the options print ("/top specified. ...")
    std::vector<std::string> errors;  ///< words that were not understood, one line each
};

/// Applies argv[1..] to the settings and run options. A word that is not an
/// option, or an option with a bad or missing value, changes nothing and is
/// reported in errors.
CommandLineResult ApplyCommandLine(int argc, const char* const* argv, ClockSettings& settings,
                                   RunOptions& run);

}  // namespace horaview
