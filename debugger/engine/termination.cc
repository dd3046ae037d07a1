/*
 * Takes termination signals on one thread and can detach the macro from the terminal's input.
 * blockTerminationSignals must run before other threads start; the thread from
 * watchTerminationSignals then collects the signals with sigwait, which relies on their being
 * blocked. Forked children have them unblocked again.
 */
#include "debugger/engine/termination.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <thread>

namespace {

sigset_t terminationSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

void unblockInChild() {
    sigset_t set = terminationSignals();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

}  // namespace

void blockTerminationSignals() {
    sigset_t set = terminationSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    // A static initialiser runs once, so repeated calls register a single fork handler.
    static bool once = (pthread_atfork(nullptr, nullptr, unblockInChild), true);
    (void)once;
}

void watchTerminationSignals(std::function<bool(int)> onSignal, std::chrono::milliseconds grace) {
    std::thread([onSignal = std::move(onSignal), grace] {
        sigset_t set = terminationSignals();
        int n = 0;
        while (sigwait(&set, &n) != 0) {
        }
        // A grace of 2500 ms is split into 2 seconds and 500000000 nanoseconds.
        if (onSignal(n)) {
            // Another signal, or the grace running out, ends the program at once.
            struct timespec wait = {time_t(grace.count() / 1000),
                                    long(grace.count() % 1000) * 1000000};
            siginfo_t info;
            sigtimedwait(&set, &info, &wait);
        }
        std::fflush(nullptr);
        // _exit runs no static destructors, which other threads might still depend on, and flushes
        // no stdio, hence the fflush before it. SIGTERM, 15, gives exit code 143.
        _exit(128 + n);
    }).detach();
}

bool detachTerminalInput() {
    struct stat st;
    // A file or pipe has a status but is no terminal, so it is kept.
    if (fstat(0, &st) == 0 && !isatty(0)) return false;
    int empty = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (empty < 0) return false;
    bool ok = dup2(empty, 0) == 0;
    close(empty);
    return ok;
}
