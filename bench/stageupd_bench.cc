// A staged update of 100 files of 64 KiB, by stageupd's run and by what a user
// would script instead (copy each file over its target, set nothing, remove it).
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
const std::string kContent(64 * 1024, 'x');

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

void BM_CopyFileAndRemove(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Stage(false);
        state.ResumeTiming();
        for (int i = 0; i < kFiles; ++i) {
            std::string name = "F" + std::to_string(i) + ".DLL";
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
    std::error_code ec;
    fs::remove_all(Root(), ec);
    return 0;
}
