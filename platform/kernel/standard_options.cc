/*
 * Compares only argv[1] with the two option words, prints the matching answer and tells main
 * through the return value whether to exit.
 */
#include "platform/kernel/standard_options.h"

#include <cstdio>
#include <cstring>

#ifndef TESSARO_VERSION
#error "the build defines TESSARO_VERSION"
#endif

namespace tessaro::kernel {

int answerStandardOptions(int argc, const char* const* argv, const char* program, const char* usage,
                          const char* programVersion) {
    if (argc < 2) return -1;
    if (std::strcmp(argv[1], "--help") == 0) {
        std::fputs(usage, stdout);
    } else if (std::strcmp(argv[1], "--version") == 0) {
        if (programVersion != nullptr) {
            std::printf("%s %s (Tessaro utilities %s)\n", program, programVersion, TESSARO_VERSION);
        } else {
            std::printf("%s (Tessaro utilities) %s\n", program, TESSARO_VERSION);
        }
    } else {
        return -1;
    }
    // stdout may be buffered, so a full disk can show up only at the flush; ferror also catches a
    // write that failed earlier.
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

}  // namespace tessaro::kernel
