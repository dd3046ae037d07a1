// Profile speed: writing 1,000 keys one by one (each an atomic, synced
// rewrite), and reading one key from a profile of 10,000 keys, from the
// cache and after the file changed underneath.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/profile/profile.h"
#include "platform/profile/profile_text.h"

namespace fs = std::filesystem;

namespace {

// mkdtemp replaces the X's in the string itself, so the string returned is the new directory's
// name. BENCH_DIR chooses the file system, which matters for synced writes.
fs::path tempDir() {
    const char* base = std::getenv("BENCH_DIR");
    std::string pattern = std::string(base ? base : "/tmp") + "/bench-profile-XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    return pattern;
}

void BM_Write1000KeysOneByOne(benchmark::State& state) {
    fs::path dir = tempDir();
    int round = 0;
    for (auto _ : state) {
        // A new file for each iteration, so every one begins with an empty profile and grows it to
        // 1,000 keys.
        fs::path file = dir / ("p" + std::to_string(round++) + ".ini");
        HINI ini = PrfOpenProfile(0, file.c_str());
        for (int k = 0; k < 1000; ++k) {
            std::string key = "Key" + std::to_string(k);
            PrfWriteProfileString(ini, "Application", key.c_str(), "a value of some length");
        }
        PrfCloseProfile(ini);
    }
    // The library divides this total by the elapsed time: 3 iterations in 6 s show as 500 keys/s.
    state.counters["keys/s"] =
        benchmark::Counter(1000.0 * double(state.iterations()), benchmark::Counter::kIsRate);
    fs::remove_all(dir);
}
// Wall time is used because waiting for a sync takes little processor time and would hardly show
// otherwise.
BENCHMARK(BM_Write1000KeysOneByOne)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// 100 applications of 100 keys each. The value follows from both numbers, so App12 and Key34 hold
// "value 1234", stored with its ending zero byte.
fs::path makeProfile10000(const fs::path& dir) {
    tessaro::profile::Contents contents;
    for (int a = 0; a < 100; ++a)
        for (int k = 0; k < 100; ++k)
            contents.obtain("App" + std::to_string(a))
                .set("Key" + std::to_string(k), "value " + std::to_string(a * 100 + k) + '\0');
    fs::path file = dir / "big.ini";
    std::ofstream(file) << tessaro::profile::formatProfile(contents);
    return file;
}

void BM_ReadOneKeyOf10000(benchmark::State& state) {
    fs::path dir = tempDir();
    fs::path file = makeProfile10000(dir);
    // One handle serves all the reads, which is what lets the unchanged case use the cache.
    HINI ini = PrfOpenProfile(0, file.c_str());
    bool changed = state.range(0) != 0;
    char buf[64];
    int i = 0;
    for (auto _ : state) {
        if (changed) {
            state.PauseTiming();
            // UTIME_NOW sets both file times to the present and leaves the contents alone. The
            // pause around it keeps the touch out of the measured time.
            timespec times[2] = {{0, UTIME_NOW}, {0, UTIME_NOW}};
            utimensat(AT_FDCWD, file.c_str(), times, 0);  // another writer's touch
            state.ResumeTiming();
        }
        // Goes to another application on every read and visits all 10,000 keys before repeating: i
        // = 1234 reads Key12 of App34.
        std::string app = "App" + std::to_string(i % 100),
                    key = "Key" + std::to_string(i / 100 % 100);
        ++i;
        benchmark::DoNotOptimize(
            PrfQueryProfileString(ini, app.c_str(), key.c_str(), "", buf, sizeof buf));
    }
    PrfCloseProfile(ini);
    fs::remove_all(dir);
}
BENCHMARK(BM_ReadOneKeyOf10000)->Arg(0)->ArgName("changed")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadOneKeyOf10000)->Arg(1)->ArgName("changed")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
