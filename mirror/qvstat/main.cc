// qvstat: reads qvmirror's report lines from standard input, echoes what the
// switches select and ends with the statistics block.
#include <cstdio>
#include <string>

#include "mirror/common/frontend.h"
#include "mirror/qvstat/stats.h"
#include "platform/kernel/standard_options.h"

namespace {

// Feeds standard input line by line to QvStatistics and writes what it appends to out, then the
// closing block. The options must be filled by QvStartup before the statistics object takes the
// source letter and the switches from them.
constexpr const char* kUsage =
    "usage: qvmirror SOURCE: TARGET: | qvstat SOURCE: TARGET: [@NAME.PRO] [/V | /Q]\n"
    "Reads qvmirror's report from standard input, echoes its action lines and ends\n"
    "with the statistics block \"Backup Statistics :\" (files and bytes created,\n"
    "replaced, moved to the wastebin and erased). Give it the mirror's drives.\n"
    "  /V         echo every report line\n"
    "  /Q         echo nothing but the statistics\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n";

}  // namespace

int main(int argc, char** argv) {
    // A result of zero or more is an exit code, the option having been answered; a negative one
    // lets the run go on.
    if (int rc = tessaro::kernel::answerStandardOptions(argc, argv, "qvstat", kUsage); rc >= 0)
        return rc;
    QvOptions options;
    QvStartup(argc, argv, options);
    QvStatistics stats(options.sourceDrive[0], options.verbose, options.quiet);

    std::string out, line;
    char buffer[65536];
    size_t got;
    // line outlives the buffer, so a report line split between two reads is joined; out is emptied
    // after each read.
    while ((got = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) {
        for (size_t i = 0; i < got; ++i) {
            if (buffer[i] != '\n') {
                line += buffer[i];
                continue;
            }
            stats.line(line, out);
            line.clear();
        }
        std::fwrite(out.data(), 1, out.size(), stdout);
        out.clear();
    }
    // Input may end without a newline.
    if (!line.empty()) stats.line(line, out);
    stats.report(out);
    std::fwrite(out.data(), 1, out.size(), stdout);
    // Output that cannot be flushed gives exit code 1.
    return std::fflush(stdout) == 0 ? 0 : 1;
}
