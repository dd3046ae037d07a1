// Whole-program timing of the printer monitor, each figure beside its
// alternative in the same run:
//   1. a text job of MB megabytes (default 50) through lptcopy -> quillmon
//      (offscreen) -> the port's file device: wall time, records per second,
//      the monitor's CPU time and the port service's; against cat of the same
//      file to the same device, and against lptcopy with no monitor;
//   2. Ghostscript rendering (pgmraw, 150 dpi, to /dev/null) of the job the
//      monitor makes for a text, against the PostScript GNU enscript makes for
//      the same text; the ratio of the two times.
//   bench_printmon [MB [RENDER-KB [RUNS]]]     defaults 50, 400, 3
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
// Each child gets this environment, so the variables main sets reach every program it starts.
extern char** environ;

namespace {

// Directory of the running executable. main sets it before the first use, and the sibling programs
// are started from it by absolute path.
std::string gBin;

// Starts a program and returns at once, leaving the caller to reap the pid. A name without a
// slash, such as cat or gs, is looked up in PATH. The arguments come by value because posix_spawnp
// wants writable character pointers.
pid_t Spawn(std::vector<std::string> args, const std::string& out = "/dev/null",
            const std::string& in = "/dev/null") {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, in.c_str(), O_RDONLY, 0);
    // Append mode keeps what an existing file holds, so main removes the device file between
    // measurements to start each from nothing.
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    // The pointers refer to the strings in args, which must stay unchanged until the spawn call
    // returns. The null entry ends the list.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "bench_printmon: cannot start %s\n", args[0].c_str());
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

// Ends the whole benchmark unless the child exited by itself with status 0; death by a signal
// counts as a failure too.
void Wait(pid_t pid, const char* what) {
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "bench_printmon: %s failed\n", what);
        std::exit(1);
    }
}

// Wall time from just before the spawn until the child is reaped, so the program's start and exit
// are part of each figure. A failing program never yields a time, because Wait exits.
double Run(std::vector<std::string> args, const std::string& out = "/dev/null",
           const std::string& in = "/dev/null") {
    const auto start = std::chrono::steady_clock::now();
    Wait(Spawn(args, out, in), args[0].c_str());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// User + system CPU seconds of a process so far.
double CpuSeconds(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // The command name stands in parentheses and may itself hold spaces or brackets, so fields are
    // counted from the last closing one. An ended process leaves no text to search and gives 0.
    size_t at = s.rfind(')');
    if (at == std::string::npos) return 0;
    std::istringstream rest(s.substr(at + 2));
    std::string field;
    double ticks = 0;
    // Skipping the bracket and the space makes the first word read field 3 of the line. Fields 14
    // and 15 are the user and system times in clock ticks: at 100 ticks a second, 200 and 50 give
    // 2.5 s.
    for (int i = 3; i <= 15 && rest >> field; ++i)
        if (i == 14 || i == 15) ticks += std::stod(field);
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The port service of this run's namespace (its environment names our runtime directory).
pid_t ServicePid(const std::string& runtime) {
    DIR* d = opendir("/proc");
    pid_t found = -1;
    // A failed opendir acts like an empty directory, so the result is then -1.
    while (dirent* e = d ? readdir(d) : nullptr) {
        // Names that are not numbers convert to 0 and are skipped, which leaves the process
        // directories.
        const pid_t pid = std::atoi(e->d_name);
        if (pid <= 0) continue;
        std::ifstream cmd("/proc/" + std::to_string(pid) + "/cmdline");
        std::string c((std::istreambuf_iterator<char>(cmd)), std::istreambuf_iterator<char>());
        if (c.find("tessaro-portsvc") == std::string::npos) continue;
        std::ifstream env("/proc/" + std::to_string(pid) + "/environ");
        std::string v((std::istreambuf_iterator<char>(env)), std::istreambuf_iterator<char>());
        // Environment entries end in a zero byte. Including it in the search makes the whole value
        // match, so a directory ending in "run" is not taken for one ending in "run2". An
        // environment that cannot be read comes back empty and does not match.
        if (v.find("TESSARO_RUNTIME_DIR=" + runtime + '\0') != std::string::npos) found = pid;
    }
    if (d) closedir(d);
    return found;
}

// Formats the median with the extremes. The values must not be empty; with an even number of them
// the upper middle one is taken, for example index 2 of 4.
std::string Spread(const std::vector<double>& v, const char* unit) {
    char buf[128];
    std::snprintf(
        buf, sizeof buf, "%.3f %s (min %.3f, max %.3f)",
        [&] {
            // Sorts a copy, since the caller's vector is const and stays in the order of the runs.
            std::vector<double> s = v;
            std::sort(s.begin(), s.end());
            return s[s.size() / 2];
        }(),
        unit, *std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()));
    return buf;
}

// Builds the same text for the same size. It stops only after a whole line, so the result can
// exceed the size asked for by part of a line; the 100 spare bytes reserved cover that without a
// reallocation.
std::string Text(size_t bytes) {
    std::string t;
    t.reserve(bytes + 100);
    for (int line = 1; t.size() < bytes; ++line) {
        t += "Line " + std::to_string(line) + " of a plain text listing, ";
        // Every fifth line is long and has a tab, and every 200th is followed by a form feed, so
        // the job exercises tabs and page breaks as well as plain lines.
        t += line % 5 == 0 ? "with\ta tab and more words to fill the line\n" : "short\n";
        if (line % 200 == 0) t += "\f";
    }
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    const size_t mb = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 50;
    const size_t renderKb = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 400;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 3;
    // Resolved through /proc, so the sibling programs are found from any current directory.
    gBin = fs::canonical("/proc/self/exe").parent_path().string();
    const fs::path work =
        fs::temp_directory_path() / ("bench_printmon." + std::to_string(getpid()));
    fs::create_directories(work / "run");
    fs::permissions(work / "run", fs::perms::owner_all);
    // These must be set before the first child starts, since a child takes its environment at the
    // spawn. They keep the run's sockets, profiles and settings in its own work directory.
    setenv("TESSARO_RUNTIME_DIR", (work / "run").c_str(), 1);
    setenv("TESSARO_SYSTEM_PROFILE", (work / "system.ini").c_str(), 1);
    setenv("TESSARO_USER_PROFILE", (work / "user.ini").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("TESSARO_MSGBOX_ANSWER", "default", 1);
    const std::string device = (work / "lpt1.out").string();
    const std::string profile = gBin + "/profile";
    // Directs LPT1 to the device file through the private system profile, before anything is sent
    // to the port.
    Run({profile, "--system", "set", "Ports", "LPT1", device});

    const std::string text = Text(mb * 1000 * 1000);
    const std::string file = (work / "job.txt").string();
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // any program reads it.
    std::ofstream(file, std::ios::binary) << text;
    // Calculated from the size, not counted during the run. The integer division rounds up: 6,492
    // bytes give 2 + 3 = 5 records, and 6,493 give 3 + 3 = 6.
    const double records = static_cast<double>((text.size() + 3245) / 3246 + 3);
    std::printf("text job: %.1f MB, %.0f records\n", text.size() / 1e6, records);

    std::vector<double> monitored, monitorCpu, serviceCpu, plain, catted;
    for (int r = 0; r < runs; ++r) {
        // Through quillmon.
        const pid_t monitor = Spawn({gBin + "/quillmon", "LPT1"}, (work / "quillmon.log").string());
        const std::string probe = (work / "probe.txt").string();
        std::ofstream(probe) << "probe\n";
        // Sends a small job until the device file begins as PostScript, which shows that the
        // monitor is converting the port's data. This keeps the monitor's start out of the timing.
        // Each failed try removes the file, so the next one looks at new output only.
        for (int i = 0; i < 1000; ++i) {
            Run({gBin + "/lptcopy", probe, "LPT1"});
            std::ifstream got(device);
            // Starts as zero bytes, so a missing or short file simply fails the comparison.
            std::string head(16, '\0');
            got.read(head.data(), 16);
            if (head.rfind("%!PS-Adobe", 0) == 0) break;
            fs::remove(device);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        fs::remove(device);
        const pid_t service = ServicePid((work / "run").string());
        // The counters run from each process's start, so the cost of the job is the difference of
        // two readings: 3.2 s before and 4.7 s after make 1.5 s. Reading here leaves out the start
        // and the probes.
        const double cpu0 = CpuSeconds(monitor), svc0 = service > 0 ? CpuSeconds(service) : 0;
        // The clock stops when lptcopy exits, and the processor times are read straight
        // afterwards.
        monitored.push_back(Run({gBin + "/lptcopy", file, "LPT1"}));
        monitorCpu.push_back(CpuSeconds(monitor) - cpu0);
        serviceCpu.push_back(service > 0 ? CpuSeconds(service) - svc0 : 0);
        kill(monitor, SIGTERM);
        // Reaped directly, because Wait would treat death by SIGTERM as a failure. The monitor has
        // to be gone before the next measurement, which uses the same port without it.
        waitpid(monitor, nullptr, 0);
        fs::remove(device);
        // No monitor: the port service straight to the device.
        plain.push_back(Run({gBin + "/lptcopy", file, "LPT1"}));
        fs::remove(device);
        // cat to the same device.
        catted.push_back(Run({"cat", file}, device));
        fs::remove(device);
    }
    std::vector<double> rate, ratio;
    for (int r = 0; r < runs; ++r) {
        rate.push_back(records / monitored[r]);
        // Divided round by round, so the two times compared were taken close together; 1.2 s
        // against 0.4 s gives 3.
        ratio.push_back(monitored[r] / catted[r]);
    }
    std::printf("lptcopy -> quillmon -> file: %s, %s\n", Spread(monitored, "s").c_str(),
                Spread(rate, "records/s").c_str());
    std::printf("  quillmon CPU %s, port service CPU %s\n", Spread(monitorCpu, "s").c_str(),
                Spread(serviceCpu, "s").c_str());
    std::printf("lptcopy -> file (no monitor): %s\n", Spread(plain, "s").c_str());
    std::printf("cat -> file: %s\n", Spread(catted, "s").c_str());
    std::printf("ratio through the monitor / cat: %s\n", Spread(ratio, "x").c_str());

    // Rendering.
    const std::string small = Text(renderKb * 1000);
    const std::string smallFile = (work / "render.txt").string();
    std::ofstream(smallFile, std::ios::binary) << small;
    const std::string ours = (work / "ours.ps").string(), theirs = (work / "enscript.ps").string();
    // quillps takes the text on standard input and writes the job to standard output, while
    // enscript below names its own output file.
    Run({gBin + "/quillps"}, ours, smallFile);
    Run({"enscript", "--quiet", "-o", theirs, smallFile});
    std::vector<double> tOurs, tTheirs, renderRatio;
    for (int r = 0; r < runs; ++r) {
        // With these options gs neither pauses between pages nor waits for commands after the last
        // file, so each run ends by itself.
        const std::vector<std::string> gs = {"gs",        "-q",
                                             "-dNOPAUSE", "-dBATCH",
                                             "-dSAFER",   "-sDEVICE=pgmraw",
                                             "-r150",     "-sOutputFile=/dev/null"};
        // Both command lines are copies of one list and differ only in the file at the end.
        std::vector<std::string> a = gs, b = gs;
        a.push_back(ours);
        b.push_back(theirs);
        tOurs.push_back(Run(a));
        tTheirs.push_back(Run(b));
        renderRatio.push_back(tOurs.back() / tTheirs.back());
    }
    std::printf("render %.0f KB of text: ours %s, enscript %s, ratio %s\n", small.size() / 1e3,
                Spread(tOurs, "s").c_str(), Spread(tTheirs, "s").c_str(),
                Spread(renderRatio, "x").c_str());
    fs::remove_all(work);
    return 0;
}
