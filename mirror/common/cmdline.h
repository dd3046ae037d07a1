// The command line of qvmirror and qvstat:
//   PROGRAM sourcedrive: targetdrive: [@name.pro] [/V] [/Q]
#pragma once

#include <vector>

#include "mirror/common/messages.h"
#include "mirror/common/options.h"

/// Reads the drives, the profile name and the switches into options. Ignored
/// input adds notes (message 8). Returns 0, or the message number that stops
/// the run (2, 4 or 5, also its exit code) with its note appended last.
int QvParseCommandLine(int argc, const char* const* argv, QvOptions& options,
                       std::vector<QvNote>& notes);
