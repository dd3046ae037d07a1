// --help and --version, answered the same way by every program of the suite:
// first thing in main, before a window opens or a file is touched.
#pragma once

namespace tessaro::kernel {

/// When argv[1] is "--help" (the usage text on standard output) or "--version"
/// (the program's name and the suite's version: "NAME (Tessaro utilities)
/// 0.1.0", or with a version of the program's own "NAME 1.5 (Tessaro
/// utilities 0.1.0)"), prints the answer and returns the exit code: 0, or 1
/// when standard output cannot be written. Otherwise -1: the program goes on
/// with its own command line.
int answerStandardOptions(int argc, const char* const* argv, const char* program, const char* usage,
                          const char* programVersion = nullptr);

}  // namespace tessaro::kernel
