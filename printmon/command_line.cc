// quillmon's command line (see command_line.h).
#include "printmon/command_line.h"

namespace quill {

namespace {

// Drops at most one colon, so "LPT1:" gives "LPT1" and "LPT1::" gives "LPT1:"; an empty name stays
// empty.
std::string WithoutColon(std::string name) {
    if (!name.empty() && name.back() == ':') name.pop_back();
    return name;
}

}  // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv) {
    CommandLine c;
    // argc counts the program name, so 3 means both names were given.
    if (argc > 3) {
        c.error = "usage: quillmon [device] [output file]";
        return c;
    }
    if (argc >= 2) c.device = WithoutColon(argv[1]);
    if (argc == 3) {
        c.outputFile = WithoutColon(argv[2]);
        if (c.outputFile.size() > kMaxOutputName) {
            c.error = "quillmon: the output file name is longer than " +
                      std::to_string(kMaxOutputName) + " characters";
            return c;
        }
        // Compared after the colons are gone and case-sensitively: "LPT1: LPT1" leaves both flags
        // off, "LPT1 lpt1" sets them.
        c.fileMode = c.dump = c.outputFile != c.device;
    }
    return c;
}

}  // namespace quill
