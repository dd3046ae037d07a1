// murmurcat TEXT...   sends the words and a line end to the debug-output console.
// murmurcat           sends standard input as it comes.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "console/client/murmur_client.h"
#include "platform/kernel/standard_options.h"

namespace {

int Fail(int rc) {
    std::fprintf(stderr, "murmurcat: sending to the console failed (result %d)\n", rc);
    return 1;
}

constexpr const char* kUsage =
    "usage: murmurcat [TEXT...]\n"
    "Sends TEXT (the words joined by blanks, then a line end) to the running\n"
    "debug-output console; with no TEXT, sends standard input as it arrives.\n"
    "Without a running console nothing is sent and the exit code is 0.\n"
    "  -h, --help  show this text and exit\n"
    "  --version   show the version and exit\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2) {  // a lone option; with more words it is text to send
        const char* first[] = {argv[0], std::strcmp(argv[1], "-h") == 0 ? "--help" : argv[1]};
        int rc = tessaro::kernel::answerStandardOptions(2, first, "murmurcat", kUsage);
        if (rc >= 0) return rc;
    }
    if (argc > 1) {
        std::string line;
        for (int i = 1; i < argc; ++i) {
            if (i > 1) line += ' ';
            line += argv[i];
        }
        line += '\n';
        int rc = murmur::MurmurWrite(line.data(), line.size());
        return rc < 0 ? Fail(rc) : 0;
    }
    char buffer[4096];
    for (;;) {
        ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            std::perror("murmurcat: reading standard input");
            return 1;
        }
        int rc = murmur::MurmurWrite(buffer, std::size_t(n));
        if (rc < 0) return Fail(rc);
    }
    // A last line without a line end is a line too.
    int rc = murmur::MurmurFlush();
    return rc < 0 ? Fail(rc) : 0;
}
