// msgc: compiles a message source into a binary message file.
//   msgc SOURCE OUTPUT
// The source and binary formats are described in platform/kernel/message_file.h.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/kernel/message_file.h"
#include "platform/kernel/standard_options.h"

namespace {

constexpr const char* kUsage =
    "usage: msgc SOURCE OUTPUT\n"
    "Compiles the message source SOURCE into the binary message file OUTPUT\n"
    "(written whole or not at all). Errors are reported as \"line N: what\", exit 1.\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n";

}  // namespace

int main(int argc, char** argv) {
    // A result of 0 or more is the exit code of an answered option; a negative one means there was
    // none and the work goes on.
    if (int rc = tessaro::kernel::answerStandardOptions(argc, argv, "msgc", kUsage); rc >= 0)
        return rc;
    if (argc != 3) {
        std::fputs("usage: msgc SOURCE OUTPUT\n", stderr);
        return 1;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "msgc: cannot read %s\n", argv[1]);
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::string error;
    // An empty result means the source did not parse; the reason is then in error, and no output
    // has been touched yet.
    auto catalogue = tessaro::msg::parseSource(text.str(), error);
    if (!catalogue) {
        std::fprintf(stderr, "msgc: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    // Written beside the output, as OUTPUT.tmp, so the rename stays on one file system and an
    // earlier output survives a failure.
    std::string tmp = std::string(argv[2]) + ".tmp";
    {
        // The inner block ends the stream's life, so the file is closed before it is renamed.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << tessaro::msg::encodeCatalogue(*catalogue);
        // The flush brings out buffered write errors, and the stream's state also still shows a
        // failed open or insertion.
        if (!out.flush()) {
            std::fprintf(stderr, "msgc: cannot write %s\n", tmp.c_str());
            std::remove(tmp.c_str());
            return 1;
        }
    }
    if (std::rename(tmp.c_str(), argv[2]) != 0) {
        std::fprintf(stderr, "msgc: cannot write %s\n", argv[2]);
        std::remove(tmp.c_str());
        return 1;
    }
    return 0;
}
