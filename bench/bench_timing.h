// What the plain timed benchmarks share: wall-clock seconds, shell commands
// timed whole (a failing one ends the benchmark), medians and their report.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

/// The seconds the command took; exits the benchmark when it fails.
inline double Run(const std::string& command) {
    auto start = Clock::now();
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "benchmark: failed: %s\n", command.c_str());
        std::exit(1);
    }
    return Seconds(start);
}

inline double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

/// One line: what, the median, the spread.
inline void Report(const char* what, const std::vector<double>& v, int width = 44) {
    std::printf("  %-*s median %7.3f s  (min %.3f, max %.3f)\n", width, what, Median(v),
                *std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()));
}

}  // namespace bench
