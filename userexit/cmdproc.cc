// cmdproc: the command processor the user exit starts.
//
//   cmdproc /c COMMAND-LINE
//
// The first word of the command line is a program path, platform ("C:\GATWX")
// or host; it resolves through the drive map and runs with the remaining words
// as its arguments, never through a shell. Words are separated by blanks; the
// line may also come as several arguments, which are joined with blanks.
// Exit code: the program's, 1 when it cannot be started, 2 for a bad call.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/kernel/drives.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/standard_options.h"
#include "userexit/command_line.h"
#include "userexit/spawn.h"

namespace {

constexpr const char* kUsage =
    "usage: cmdproc /c COMMAND-LINE\n"
    "Runs the command line's first word, a drive path (\"C:\\GATWX\") or a host path,\n"
    "with the other blank-separated words as its arguments, never through a shell.\n"
    "The exit code is the program's; 1 when it cannot be started.\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n";

}  // namespace

int main(int argc, char** argv) {
    if (int rc = tessaro::kernel::answerStandardOptions(argc, argv, "cmdproc", kUsage); rc >= 0)
        return rc;
    if (argc < 2 || (std::strcmp(argv[1], "/c") != 0 && std::strcmp(argv[1], "/C") != 0)) {
        std::fprintf(stderr, "usage: cmdproc /c COMMAND-LINE\n");
        return 2;
    }
    std::string line;
    for (int i = 2; i < argc; ++i) {
        if (i > 2) line += ' ';
        line += argv[i];
    }
    std::vector<std::string> words = kelp::SplitCommandWords(line);
    if (words.empty()) return 0;

    std::string host;
    if (DrvResolve(words[0].c_str(), host) != NO_ERROR) {
        std::fprintf(stderr, "cmdproc: cannot resolve '%s'\n", words[0].c_str());
        return 1;
    }
    words[0] = host;
    kelp::SpawnResult result = kelp::SpawnAndWait(host, words);
    if (result.error != 0) {
        std::fprintf(stderr, "cmdproc: cannot start '%s': %s\n", host.c_str(),
                     std::strerror(result.error));
        return 1;
    }
    return result.exitCode;
}
