// Test client: THREADS threads each send LINES lines "T<t> L<i> <payload>"
// through the client call, then report on stdout how many descriptors the
// process still holds, so a test can see no block stayed mapped.
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "console/client/murmur_client.h"
#include "console/client/tests/shared_objects.h"

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    int threads = std::atoi(argv[1]);
    int lines = std::atoi(argv[2]);
    std::string payload(std::size_t(std::atoi(argv[3])), 'x');
    std::vector<std::thread> workers;
    int failures = 0;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < lines; ++i) {
                char line[256];
                int n = std::snprintf(line, sizeof line, "P%d T%02d L%06d %s\n", int(getpid()), t,
                                      i, payload.c_str());
                if (murmur::MurmurWrite(line, std::size_t(n)) < 0) ++failures;
            }
        });
    }
    for (auto& w : workers) w.join();
    std::printf("%d\n", SharedObjectsHeld());
    std::fflush(stdout);
    return failures == 0 ? 0 : 1;
}
