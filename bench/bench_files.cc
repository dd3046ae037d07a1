// File services against what a Linux program would call instead, in one run:
// copy (DosCopy: temporary file, fsync, rename) against
// std::filesystem::copy_file, a 1,000-entry listing (DosFindFirst/Next with
// attributes) against directory_iterator with stat, and an open and close with
// share modes against plain open and close.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/kernel/errors.h"
#include "platform/kernel/files.h"

namespace {

struct Drive {
    std::string root;
    Drive() {
        char tmpl[] = "/tmp/bench-files-XXXXXX";
        // mkdtemp fills in the X characters in place, which is why the template is a writable
        // array and not a pointer to a literal.
        root = ::mkdtemp(tmpl);
        ::setenv("TESSARO_DRIVE_B", root.c_str(), 1);
        std::ofstream(root + "/big.dat", std::ios::binary) << std::string(16 << 20, 'x');
        std::filesystem::create_directory(root + "/many");
        for (int i = 0; i < 1000; ++i)
            std::ofstream(root + "/many/file" + std::to_string(i) + ".txt") << i;
    }
    ~Drive() { std::filesystem::remove_all(root); }
};

// Built on the first call and shared by all benchmarks, so the files are made once. The benchmarks
// call it before their timed loop, which keeps the setup out of the figures and sets the drive
// variable before a B: path is used.
Drive& drive() {
    static Drive d;
    return d;
}

void BM_DosCopy16MiB(benchmark::State& state) {
    drive();
    for (auto _ : state) {
        // The first pass creates COPY.DAT and later ones replace it, which DCPY_EXISTING permits.
        // The upper-case names stand for the lower-case files that Drive writes.
        if (DosCopy("B:\\BIG.DAT", "B:\\COPY.DAT", DCPY_EXISTING) != NO_ERROR)
            state.SkipWithError("copy failed");
    }
    state.SetBytesProcessed(state.iterations() * (16 << 20));
}
BENCHMARK(BM_DosCopy16MiB)->Unit(benchmark::kMillisecond);

void BM_HostCopyFile16MiB(benchmark::State& state) {
    // This copy has a target of its own, copy2.dat, so the two copy benchmarks do not replace each
    // other's file.
    const std::string& root = drive().root;
    for (auto _ : state)
        std::filesystem::copy_file(root + "/big.dat", root + "/copy2.dat",
                                   std::filesystem::copy_options::overwrite_existing);
    state.SetBytesProcessed(state.iterations() * (16 << 20));
}
BENCHMARK(BM_HostCopyFile16MiB)->Unit(benchmark::kMillisecond);

void BM_DosFind1000(benchmark::State& state) {
    drive();
    // Room for 64 records at full size, matching the count asked for in each call.
    std::vector<char> buf(64 * sizeof(FILEFINDBUF3));
    for (auto _ : state) {
        // Set again in every pass, because the call replaces HDIR_CREATE with the handle of the
        // new search.
        HDIR dir = HDIR_CREATE;
        ULONG count = 64, total = 0;
        APIRET rc = DosFindFirst("B:\\MANY\\*.*", &dir, FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY,
                                 buf.data(), static_cast<ULONG>(buf.size()), &count, FIL_STANDARD);
        while (rc == NO_ERROR) {
            total += count;
            // The count is the limit on entry and the number found on return, so it must be
            // restored before each call; otherwise a short batch would limit the next one.
            count = 64;
            rc = DosFindNext(dir, buf.data(), static_cast<ULONG>(buf.size()), &count);
        }
        // Ends the search opened in this pass; without it each iteration would leave a handle
        // behind.
        DosFindClose(dir);
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_DosFind1000)->Unit(benchmark::kMicrosecond);

void BM_HostList1000(benchmark::State& state) {
    const std::string dir = drive().root + "/many";
    for (auto _ : state) {
        std::size_t total = 0;
        for (const auto& e : std::filesystem::directory_iterator(dir)) {
            struct stat st;
            // The stat call fetches the size and dates that a directory_iterator entry need not
            // hold, to match the records of the search above. The comparison adds 1 for each
            // success.
            total += ::stat(e.path().c_str(), &st) == 0;
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_HostList1000)->Unit(benchmark::kMicrosecond);

void BM_DosOpenClose(benchmark::State& state) {
    drive();
    for (auto _ : state) {
        HFILE f;
        ULONG action;
        // Opens only a file that exists, so the size and attributes for a new one are 0. Other
        // openers are denied writing, the share mode plain open has no counterpart for.
        DosOpen("B:\\MANY\\FILE1.TXT", &f, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS,
                OPEN_ACCESS_READONLY | OPEN_SHARE_DENYWRITE, nullptr);
        DosClose(f);
    }
}
BENCHMARK(BM_DosOpenClose)->Unit(benchmark::kMicrosecond);

void BM_HostOpenClose(benchmark::State& state) {
    const std::string path = drive().root + "/many/file1.txt";
    for (auto _ : state) ::close(::open(path.c_str(), O_RDONLY));
}
BENCHMARK(BM_HostOpenClose)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
