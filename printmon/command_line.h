// quillmon [device] [output file]: the device to monitor (default "LPT1") and,
// with a second name, the file that jobs go to instead of the printer (file
// mode, with dump on) unless the two names are equal. A trailing colon is
// dropped from either name.
#pragma once

#include <string>

namespace quill {

struct CommandLine {
    std::string device = "LPT1";
    std::string outputFile;  ///< as typed
    bool fileMode = false;
    bool dump = false;
    std::string error;  ///< a bad call, for the standard error stream
};

/// The longest output file name accepted (the platform's path limit).
constexpr size_t kMaxOutputName = 259;

CommandLine ParseCommandLine(int argc, const char* const* argv);

}  // namespace quill
