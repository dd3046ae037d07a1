// Queue throughput between two processes: 100-byte elements per second through
// a named queue, against a plain pipe carrying the same bytes in the same run.
// The writer is this program run again as a child ("--writer").
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/kernel/errors.h"
#include "platform/kernel/queues.h"

// Handed to the writer so that it inherits TESSARO_RUNTIME_DIR and opens the queue in the same
// runtime directory.
extern char** environ;

namespace {

constexpr int kElement = 100;
constexpr char kQueue[] = "\\QUEUES\\BENCH";

// The child's side. It opens the queue by name, so the parent must have created it already. Any
// failed call ends it with status 1.
int Writer(int count) {
    PID owner;
    HQUEUE q;
    if (DosOpenQueue(&owner, &q, kQueue) != NO_ERROR) return 1;
    char data[kElement];
    std::memset(data, 'x', sizeof data);
    for (int i = 0; i < count; ++i) {
        if (DosWriteQueue(q, static_cast<ULONG>(i), kElement, data, 0) != NO_ERROR) return 1;
    }
    DosCloseQueue(q);
    return 0;
}

// Runs this same executable through /proc, so self serves only as the child's argv[0]. A negative
// stdoutFd leaves standard output as it is.
pid_t Spawn(const char* self, int count, int stdoutFd) {
    std::string n = std::to_string(count);
    char* argv[] = {const_cast<char*>(self), const_cast<char*>("--writer"), n.data(), nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (stdoutFd >= 0) posix_spawn_file_actions_adddup2(&fa, stdoutFd, 1);
    pid_t pid = -1;
    posix_spawn(&pid, "/proc/self/exe", &fa, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

double QueueRate(const char* self, int count) {
    HQUEUE q;
    // Created before the child starts, since the writer's open would otherwise find no queue.
    if (DosCreateQueue(&q, QUE_FIFO, kQueue) != NO_ERROR) return 0;
    // The clock starts before the child does, here and in PipeRate, so both rates include starting
    // the writer.
    auto start = std::chrono::steady_clock::now();
    pid_t child = Spawn(self, count, -1);
    for (int i = 0; i < count; ++i) {
        REQUESTDATA req;
        ULONG len;
        PVOID data;
        // Blocks until an element arrives. An error or a wrong length makes the rate 0, which
        // cannot win the best of the rounds.
        if (DosReadQueue(q, &req, &len, &data, 0, DCWW_WAIT, nullptr, 0) != NO_ERROR ||
            len != kElement) {
            return 0;
        }
    }
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    waitpid(child, nullptr, 0);
    DosCloseQueue(q);
    return count / s;
}

double PipeRate(int count) {
    int fds[2];
    if (pipe(fds) != 0) return 0;
    auto start = std::chrono::steady_clock::now();
    pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        char data[kElement];
        std::memset(data, 'x', sizeof data);
        // One write per element, so the pipe carries the same number of pieces as the queue and
        // not larger blocks.
        for (int i = 0; i < count; ++i) {
            if (write(fds[1], data, kElement) != kElement) _exit(1);
        }
        // Leaves without running exit handlers or flushing stdio buffers copied from the parent by
        // the fork.
        _exit(0);
    }
    // With the parent's copy closed, a writer that dies early gives end of file instead of a read
    // that waits forever.
    close(fds[1]);
    char buf[kElement];
    for (int i = 0; i < count; ++i) {
        int got = 0;
        // A pipe keeps no message boundaries, so a read may return part of an element, say 60
        // bytes and then 40.
        while (got < kElement) {
            ssize_t r = read(fds[0], buf + got, kElement - got);
            if (r <= 0) return 0;
            got += static_cast<int>(r);
        }
    }
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    close(fds[0]);
    waitpid(child, nullptr, 0);
    return count / s;
}

}  // namespace

int main(int argc, char** argv) {
    // The child takes this branch before any set-up and does nothing but write.
    if (argc == 3 && std::strcmp(argv[1], "--writer") == 0) return Writer(std::atoi(argv[2]));
    int count = argc > 1 ? std::atoi(argv[1]) : 200000;
    char dir[] = "/tmp/tessaro-bench-XXXXXX";
    // A runtime directory already named in the environment is kept. Otherwise a new one is set
    // before any queue call or child.
    if (getenv("TESSARO_RUNTIME_DIR") == nullptr && mkdtemp(dir) != nullptr) {
        setenv("TESSARO_RUNTIME_DIR", dir, 1);
    }
    double best = 0, pipeBest = 0;
    for (int round = 0; round < 3; ++round) {  // best of three for each
        best = std::max(best, QueueRate(argv[0], count));
        pipeBest = std::max(pipeBest, PipeRate(count));
    }
    std::printf("queue: %.0f elements/s of %d bytes\n", best, kElement);
    std::printf("pipe:  %.0f writes/s of %d bytes\n", pipeBest, kElement);
    // The test avoids dividing by zero when every pipe round failed.
    std::printf("ratio queue/pipe: %.2f\n", pipeBest > 0 ? best / pipeBest : 0.0);
    if (dir[std::strlen(dir) - 1] != 'X') rmdir(dir);
    return best > 0 ? 0 : 1;
}
