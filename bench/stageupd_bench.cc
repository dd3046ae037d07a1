// A staged update of 100 files of 64 KiB, by stageupd's run and by what a user
// would script instead (copy each file over its target, set nothing, remove it);
// and a staging log of 10,000 lines, new files into one folder, whose time per
// line must not grow with the lines before it.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "stageupd/stage_update.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 100;
// One pass covers 100 * 65,536 = 6,553,600 bytes, the amount both byte benchmarks report per
// iteration.
const std::string kContent(64 * 1024, 'x');

// The static initializer builds the tree on the first call, and later calls return the same path.
// The log names its files under S:\, so the variable has to be set before StageRun; each benchmark
// reaches Root() first while laying out its files.
fs::path Root() {
    static fs::path root = [] {
        char pattern[] = "/tmp/stageupd-bench-XXXXXX";
        fs::path dir = mkdtemp(pattern);
        fs::create_directories(dir / "PROG");
        fs::create_directories(dir / "APP");
        fs::create_directories(dir / "STAGE");
        setenv("TESSARO_DRIVE_S", dir.c_str(), 1);
        return dir;
    }();
    return root;
}

// Writes all sources anew, because BM_CopyFileAndRemove deletes them in each pass. The log stream
// closes on return, so the log is complete before timing resumes.
void Stage(bool withLog) {
    std::ofstream log;
    if (withLog) log.open(Root() / "PROG/COUSTAGE.LOG", std::ios::binary);
    for (int i = 0; i < kFiles; ++i) {
        std::string name = "F" + std::to_string(i) + ".DLL";
        std::ofstream(Root() / "STAGE" / name, std::ios::binary) << kContent;
        if (withLog) log << "Copy|S:\\STAGE\\" << name << "|S:\\APP\\" << name << "|+ - - -\r\n";
    }
}

void BM_StageRun(benchmark::State& state) {
    int out = open("/dev/null", O_WRONLY | O_CLOEXEC);
    for (auto _ : state) {
        state.PauseTiming();
        Stage(true);
        state.ResumeTiming();
        stage::StageRun("S:\\PROG", HFILE(out));
    }
    close(out);
    state.SetBytesProcessed(state.iterations() * kFiles * int64_t(kContent.size()));
}
BENCHMARK(BM_StageRun)->Unit(benchmark::kMillisecond);

// Reports lines per second, so equal rates for 1,000 and 10,000 lines mean that the cost of a line
// does not depend on the length of the log.
void BM_StageLog(benchmark::State& state) {
    const int lines = int(state.range(0));
    int out = open("/dev/null", O_WRONLY | O_CLOEXEC);
    for (auto _ : state) {
        state.PauseTiming();
        // Without this the second pass would find its targets already there and no longer measure
        // new files.
        fs::remove_all(Root() / "MANY");
        fs::create_directories(Root() / "MANY");
        {
            // The inner block closes the stream, and so flushes the log, before the clock runs
            // again.
            std::ofstream log(Root() / "PROG/COUSTAGE.LOG", std::ios::binary);
            for (int i = 0; i < lines; ++i) {
                std::string name = "N" + std::to_string(i) + ".DAT";
                std::ofstream(Root() / "STAGE" / name, std::ios::binary) << name;
                log << "Copy|S:\\STAGE\\" << name << "|S:\\MANY\\" << name << "|+ - - -\r\n";
            }
        }
        state.ResumeTiming();
        stage::StageRun("S:\\PROG", HFILE(out));
    }
    close(out);
    state.SetItemsProcessed(state.iterations() * lines);
}
BENCHMARK(BM_StageLog)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_CopyFileAndRemove(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Stage(false);
        state.ResumeTiming();
        for (int i = 0; i < kFiles; ++i) {
            std::string name = "F" + std::to_string(i) + ".DLL";
            // From the second pass on the targets exist, and copy_file without overwrite_existing
            // would fail on them.
            fs::copy_file(Root() / "STAGE" / name, Root() / "APP" / name,
                          fs::copy_options::overwrite_existing);
            fs::remove(Root() / "STAGE" / name);
        }
    }
    state.SetBytesProcessed(state.iterations() * kFiles * int64_t(kContent.size()));
}
BENCHMARK(BM_CopyFileAndRemove)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The error code keeps a failed removal from throwing out of main.
    std::error_code ec;
    fs::remove_all(Root(), ec);
    return 0;
}
