// Command lines of the user exit and the words the command processor splits
// them into.
#pragma once

#include <string>
#include <vector>

#include "userexit/kelpexit.h"

namespace kelp {

/// The network product's fixed command.
constexpr const char* kGatewickCommand = "C:\\GATWX";

/// "C:\GATWX", a blank, program, a blank, then each argument and a blank.
/// Every argument goes in whole, whatever its stated length. Returns false (and
/// leaves line empty) when the block states more than KELPEXIT_MAX_ARGS arguments.
bool BuildCommandLine(PCSZ program, const KELPARGS& args, std::string& line);

/// The blank-separated words of a command line (blanks and tabs; no quoting).
std::vector<std::string> SplitCommandWords(const std::string& line);

}  // namespace kelp
