// twyget's exit codes. A process's exit status keeps 8 bits, so codes above
// 255 become distinct codes below 256 (the table is in README.md).
#pragma once
#include <cstdint>

namespace twyget {

constexpr int EXIT_OK = 0;
constexpr int EXIT_FAILED = 1;             ///< usage, syntax, terminal not active, busy
constexpr int EXIT_SECOND_BREAK = 999;     ///< a second Ctrl-Break or Ctrl-C
constexpr int EXIT_SECOND_BREAK_OS = 254;  ///< how 999 leaves the process
constexpr int EXIT_OTHER_OS = 255;         ///< any other code above 255

/// The process's exit status of a code (terminal result codes pass as they are).
inline int ProcessExitCode(int code) {
    if (code >= 0 && code <= 253) return code;
    return code == EXIT_SECOND_BREAK ? EXIT_SECOND_BREAK_OS : EXIT_OTHER_OS;
}

}  // namespace twyget
