// The start of a qvmirror or qvstat run: command line, profile search and
// reading, drive checks and defaults. Stops the process with the message's
// exit code when the run cannot go on.
#pragma once

#include "mirror/common/options.h"

/// Fills options or ends the process (exit codes 2, 4, 5, 7, 21, 22).
void QvStartup(int argc, const char* const* argv, QvOptions& options);
