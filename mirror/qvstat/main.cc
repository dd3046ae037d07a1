// qvstat: reads qvmirror's report lines from standard input, echoes what the
// switches select and ends with the statistics block.
#include <cstdio>
#include <string>

#include "mirror/common/frontend.h"
#include "mirror/qvstat/stats.h"

int main(int argc, char** argv) {
    QvOptions options;
    QvStartup(argc, argv, options);
    QvStatistics stats(options.sourceDrive[0], options.verbose, options.quiet);

    std::string out, line;
    char buffer[65536];
    size_t got;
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
    if (!line.empty()) stats.line(line, out);
    stats.report(out);
    std::fwrite(out.data(), 1, out.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
