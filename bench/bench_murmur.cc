// Whole-program throughput of the debug-output console: 4 client processes each
// send 100,000 lines of 80 characters through the client call to a `murmur`
// running offscreen with logging on; lines per second until the last line is in
// the log, and the console's peak memory and descriptor count. In the same run
// the same processes write the same lines into one pipe that a plain reader
// copies to a file; the ratio of the two rates is printed.
//
//   bench_murmur [LINES_PER_CLIENT]
// The client processes are this program run again ("--queue-client N", "--pipe-client N").
#include <dirent.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "console/client/murmur_client.h"
#include "platform/kernel/queues.h"
#include "platform/profile/profile.h"

extern char** environ;

namespace {

constexpr int kClients = 4;
constexpr int kWidth = 80;
using Clock = std::chrono::steady_clock;

// Line i of client c: 80 characters and a line end.
std::string MakeLine(int client, int i) {
    char head[32];
    int n = std::snprintf(head, sizeof head, "C%d L%07d ", client, i);
    std::string line(head, std::size_t(n));
    line.resize(kWidth, 'x');
    line += '\n';
    return line;
}

int QueueClient(int client, int lines) {
    for (int i = 0; i < lines; ++i) {
        std::string line = MakeLine(client, i);
        if (murmur::MurmurWrite(line.data(), line.size()) <= 0) return 1;
    }
    return 0;
}

// Writes to standard output, which RunPipe has connected to the pipe. Lines of 81 bytes are below
// PIPE_BUF, so those of the four writers are never mixed within a line.
int PipeClient(int client, int lines) {
    for (int i = 0; i < lines; ++i) {
        std::string line = MakeLine(client, i);
        // One write per line, as the console's clients send one element per line.
        if (write(1, line.data(), line.size()) != ssize_t(line.size())) return 1;
    }
    return 0;
}

// Starts args[0] as a path, without a search, and returns its process id or -1. A stdoutFd of 0 or
// more becomes the child's standard output. The pointers in argv borrow from args, which outlives
// the call.
pid_t Spawn(const std::vector<std::string>& args, int stdoutFd = -1) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (stdoutFd >= 0) posix_spawn_file_actions_adddup2(&fa, stdoutFd, 1);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

// A missing file gives -1, which is below any expected size, so the caller simply keeps waiting
// until the log is created.
long FileSize(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? long(st.st_size) : -1;
}

// The field is passed with its colon. The number starts after one separator, and atol skips
// further blanks and stops at the unit: "VmHWM: 51234 kB" gives 51234. Returns -1 if the process
// or the field is not found.
long StatusKb(pid_t pid, const char* field) {
    std::string path = "/proc/" + std::to_string(pid) + "/status";
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return -1;
    char row[256];
    long kb = -1;
    std::size_t n = std::strlen(field);
    while (std::fgets(row, sizeof row, f))
        if (std::strncmp(row, field, n) == 0) kb = std::atol(row + n + 1);
    std::fclose(f);
    return kb;
}

// Counts the entries of the process's fd directory in /proc, leaving out "." and "..".
int Descriptors(pid_t pid) {
    std::string path = "/proc/" + std::to_string(pid) + "/fd";
    DIR* d = opendir(path.c_str());
    if (!d) return -1;
    int n = 0;
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.') ++n;
    closedir(d);
    return n;
}

struct ConsoleRun {
    double seconds = 0;
    long peakKb = 0;
    int peakFds = 0;
    bool complete = false;
};

// Starts the console, waits for its queue, starts the clients and follows the size of the log
// until every line has arrived. If the console does not come up, the result keeps complete as
// false.
ConsoleRun RunConsole(const std::string& self, const std::string& bin, const std::string& dir,
                      int lines) {
    ConsoleRun run;
    std::string log = dir + "/bench.log";
    pid_t console = Spawn({bin + "/murmur"});
    if (console < 0) return run;
    for (;;) {  // until the console owns its queue
        PID owner;
        HQUEUE q;
        if (DosOpenQueue(&owner, &q, "\\QUEUES\\MURMUR32") == 0) {
            // Opening the queue was only a test that it exists; the clients open it for
            // themselves.
            DosCloseQueue(q);
            break;
        }
        int status;
        // With WNOHANG this returns 0 while the console runs. Its process id means it has ended
        // before creating the queue, so waiting on would never finish.
        if (waitpid(console, &status, WNOHANG) == console) return run;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // With the defaults 4 x 100,000 x 82 = 32,800,000 bytes. The clients send 81 bytes a line; the
    // carriage return is added on the way to the log.
    const long expected = long(kClients) * lines * (kWidth + 2);  // each line ends in CR LF
    auto start = Clock::now();
    std::vector<pid_t> clients;
    for (int c = 0; c < kClients; ++c)
        clients.push_back(
            Spawn({self, "--queue-client", std::to_string(c), std::to_string(lines)}));
    long last = -1;
    auto lastGrowth = Clock::now();
    for (int round = 0; FileSize(log) < expected; ++round) {
        if (round % 25 == 0)
            run.peakFds = std::max(run.peakFds, Descriptors(console));  // every 50 ms
        long size = FileSize(log);
        // Any change in size restarts the 30 seconds, so a slow run goes on and only a log that
        // stands still is given up.
        if (size != last) {
            last = size;
            lastGrowth = Clock::now();
        } else if (Clock::now() - lastGrowth > std::chrono::seconds(30)) {
            std::fprintf(stderr, "bench_murmur: the log stopped growing at %ld of %ld bytes\n",
                         size, expected);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Taken when the log is full and not when the clients exit, since lines may still be queued
    // then. The 2 ms sleep bounds the precision.
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    run.complete = FileSize(log) == expected;
    // Has to be read before the console is ended, as its /proc entry goes with it. VmHWM is the
    // peak resident memory.
    run.peakKb = StatusKb(console, "VmHWM:");
    // The clients finish first, so that the console is not taken away while one of them may still
    // be sending.
    for (pid_t c : clients) waitpid(c, nullptr, 0);
    kill(console, SIGTERM);
    waitpid(console, nullptr, 0);
    return run;
}

// Returns the seconds taken, or 0 when the setup fails or the byte count is wrong; main prints no
// ratio for 0.
double RunPipe(const std::string& self, const std::string& dir, int lines) {
    int fds[2];
    if (pipe(fds) != 0) return 0;
    std::string copy = dir + "/pipe.log";
    FILE* out = std::fopen(copy.c_str(), "wb");
    if (!out) return 0;
    auto start = Clock::now();
    std::vector<pid_t> clients;
    for (int c = 0; c < kClients; ++c)
        clients.push_back(
            Spawn({self, "--pipe-client", std::to_string(c), std::to_string(lines)}, fds[1]));
    // The parent must give up its own write end: read reports the end only when no writer is left,
    // and the loop below would otherwise wait forever.
    close(fds[1]);
    char buffer[65536];
    long received = 0;
    for (;;) {
        ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        std::fwrite(buffer, 1, std::size_t(n), out);
        received += n;
    }
    // Flushed before the clock is read, so the time includes handing the last buffered bytes to
    // the system.
    std::fflush(out);
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::fclose(out);
    close(fds[0]);
    for (pid_t c : clients) waitpid(c, nullptr, 0);
    // Lines keep their single line feed here, so the default total is 4 x 100,000 x 81 =
    // 32,400,000 bytes, less than in the console's log.
    return received == long(kClients) * lines * (kWidth + 1) ? seconds : 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The client modes come before any setup, so a child makes no directory of its own and uses
    // the environment inherited from the parent.
    if (argc == 4 && std::strcmp(argv[1], "--queue-client") == 0)
        return QueueClient(std::atoi(argv[2]), std::atoi(argv[3]));
    if (argc == 4 && std::strcmp(argv[1], "--pipe-client") == 0)
        return PipeClient(std::atoi(argv[2]), std::atoi(argv[3]));
    int lines = argc > 1 ? std::atoi(argv[1]) : 100000;
    if (lines <= 0) return 2;

    char self[4096] = {};
    // readlink adds no terminating zero; the zeroed array and the one byte held back supply it.
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return 2;
    std::string bin = self;
    // Cuts the program name off, leaving the directory in which murmur is expected too.
    bin.resize(bin.rfind('/'));
    char tmpl[] = "/tmp/bench-murmur-XXXXXX";
    std::string dir = mkdtemp(tmpl);
    // These must be set before the profile is written and the children are spawned, as both depend
    // on them.
    setenv("TESSARO_RUNTIME_DIR", dir.c_str(), 1);
    setenv("TESSARO_USER_PROFILE", (dir + "/user.ini").c_str(), 1);
    setenv("TESSARO_DRIVE_C", dir.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("TESSARO_TONES", "record", 1);
    PrfWriteProfileString(HINI_USERPROFILE, "Murmur32", "Logging", "1");
    // Drive C is mapped to the temporary directory above, so this is the bench.log whose size
    // RunConsole watches.
    PrfWriteProfileString(HINI_USERPROFILE, "Murmur32", "LogFileName", "C:\\bench.log");

    const double total = double(kClients) * lines;
    ConsoleRun console = RunConsole(self, bin, dir, lines);
    double pipeSeconds = RunPipe(self, dir, lines);
    std::printf("clients %d x %d lines of %d characters\n", kClients, lines, kWidth);
    std::printf("console: %s, %.2f s, %.0f lines/s, peak memory %ld KiB, peak descriptors %d\n",
                console.complete ? "all lines logged" : "INCOMPLETE", console.seconds,
                total / console.seconds, console.peakKb, console.peakFds);
    std::printf("pipe:    %.2f s, %.0f lines/s\n", pipeSeconds,
                pipeSeconds > 0 ? total / pipeSeconds : 0.0);
    // Both runs carry the same number of lines, so the ratio of the rates is the inverse ratio of
    // the times: 1 s for the pipe and 4 s for the console give 0.250, and a pipe 4.0 times faster.
    if (pipeSeconds > 0 && console.seconds > 0)
        std::printf("ratio console/pipe: %.3f (the pipe is %.1f times faster)\n",
                    pipeSeconds / console.seconds, console.seconds / pipeSeconds);
    std::system(("rm -rf " + dir).c_str());
    return console.complete ? 0 : 1;
}
