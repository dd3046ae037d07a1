// Whole-program timing of qvmirror against rsync -a --delete --backup
// --backup-dir=WASTEBIN on the same generated tree, in one run:
//   1. a first mirror onto an empty target,
//   2. a rerun with nothing changed,
//   3. a rerun after 1% of the files changed and 1% were deleted,
//   4. a rerun after 8,000 files were deleted (into a nearly empty wastebin),
//   5. a rerun after 8,000 more were deleted, into a wastebin of 8,000.
// Also times listing both trees (find), the floor of a no-change rerun, and
// rsync with --fsync. qvmirror syncs the files it replaces before renaming
// them over the old copies (not new ones); plain rsync syncs nothing.
//   bench_mirror [FILES [DIRS [WORKDIR]]]     defaults 20000, 500, a folder in /tmp
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

double timed(const std::string& command) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "bench_mirror: failed: %s\n", command.c_str());
        std::exit(1);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void writeFile(const fs::path& p, size_t size, std::mt19937& rng) {
    std::string data(size, '\0');
    for (auto& c : data) c = char(rng());
    std::ofstream(p, std::ios::binary) << data;
}

}  // namespace

int main(int argc, char** argv) {
    const int files = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int dirs = argc > 2 ? std::atoi(argv[2]) : 500;
    fs::path work = argc > 3
                        ? fs::path(argv[3])
                        : fs::temp_directory_path() / ("bench_mirror." + std::to_string(getpid()));
    const std::string bin = fs::canonical("/proc/self/exe").parent_path().string();
    fs::remove_all(work);
    const fs::path src = work / "src", ours = work / "ours", theirs = work / "rsync",
                   synced = work / "rsync-fsync";
    fs::create_directories(ours);
    fs::create_directories(theirs);
    fs::create_directories(synced);
    std::ofstream(work / "QV.PRO") << "* defaults\n";

    std::mt19937 rng(12345);
    std::vector<fs::path> all;
    for (int d = 0; d < dirs; ++d) {
        fs::path dir = src / ("group" + std::to_string(d / 25)) / ("dir" + std::to_string(d));
        fs::create_directories(dir);
    }
    for (int i = 0; i < files; ++i) {
        const int d = i % dirs;
        fs::path p = src / ("group" + std::to_string(d / 25)) / ("dir" + std::to_string(d)) /
                     ("file" + std::to_string(i) + ".dat");
        writeFile(p, 1024 + rng() % (63 * 1024 + 1), rng);
        all.push_back(p);
    }

    const std::string env = "cd '" + work.string() + "' && TESSARO_DRIVE_S='" + src.string() +
                            "' TESSARO_DRIVE_T='" + ours.string() + "' ";
    const std::string mirror = env + "'" + bin + "/qvmirror' S: T: >/dev/null";
    const std::string rsync =
        "rsync -a --delete --exclude=/WASTEBIN --backup --backup-dir=WASTEBIN '" + src.string() +
        "/' '" + theirs.string() + "/'";
    const std::string rsyncFsync =
        "rsync -a --fsync --delete --exclude=/WASTEBIN --backup --backup-dir=WASTEBIN '" +
        src.string() + "/' '" + synced.string() + "/'";
    const std::string list =
        "find '" + src.string() + "' '" + ours.string() + "' -printf '%T@ %s %p\\n' >/dev/null";
    std::system("sync");

    struct Phase {
        const char* name;
        double ours, theirs, theirsSynced;
    };
    std::vector<Phase> phases;
    phases.push_back({"first mirror", timed(mirror), timed(rsync), timed(rsyncFsync)});
    const double listing = timed(list);
    phases.push_back({"rerun, no change", timed(mirror), timed(rsync), timed(rsyncFsync)});

    // 1% changed (new contents, a later date), 1% deleted.
    const int step = 100;
    for (int i = 0; i < files; i += step) {
        writeFile(all[i], 2048, rng);
        fs::last_write_time(all[i], fs::file_time_type::clock::now() + std::chrono::hours(1));
        if (i + 1 < files) fs::remove(all[i + 1]);
    }
    phases.push_back(
        {"rerun, 1% changed, 1% deleted", timed(mirror), timed(rsync), timed(rsyncFsync)});

    // Deletions in bulk: every move goes into the one flat wastebin.
    const int bulk = std::min(8000, files * 2 / 5);
    std::vector<fs::path> left;
    for (const auto& p : all) {
        if (fs::exists(p)) left.push_back(p);
    }
    const auto removeNext = [&](int count) {
        for (int i = 0; i < count && !left.empty(); ++i) {
            fs::remove(left.back());
            left.pop_back();
        }
    };
    removeNext(bulk);
    phases.push_back({"rerun, 8,000 deleted", timed(mirror), timed(rsync), timed(rsyncFsync)});
    removeNext(bulk);
    phases.push_back(
        {"rerun, 8,000 more into 8,000", timed(mirror), timed(rsync), timed(rsyncFsync)});

    std::printf("%-32s %10s %10s %8s %14s %8s\n", "phase", "qvmirror s", "rsync s", "ratio",
                "rsync+fsync s", "ratio");
    for (const auto& p : phases) {
        std::printf("%-32s %10.3f %10.3f %8.2f %14.3f %8.2f\n", p.name, p.ours, p.theirs,
                    p.ours / p.theirs, p.theirsSynced, p.ours / p.theirsSynced);
    }
    std::printf("%-32s %10.3f\n", "listing both trees (find)", listing);
    std::printf("(%d files in %d directories)\n", files, dirs);
    fs::remove_all(work);
    return 0;
}
