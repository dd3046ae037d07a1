/*
 * Feeds lines to standard input through a pipe whose write end it keeps, and looks in /proc to see
 * whether a thread is blocked reading descriptor 0; install must succeed before write can.
 */
#include "debugger/dap/macro_input.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

bool MacroInput::install() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return false;
    if (dup2(ends[0], 0) < 0) {  // without O_CLOEXEC: the macro's programs read it too
        ::close(ends[0]);
        ::close(ends[1]);
        return false;
    }
    ::close(ends[0]);
    // Only the write end is non-blocking: a full pipe makes write return false instead of stalling
    // with lock_ held, while reads of standard input still block.
    fcntl(ends[1], F_SETFL, fcntl(ends[1], F_GETFL) | O_NONBLOCK);
    writeEnd_ = ends[1];
    return true;
}

bool MacroInput::write(const std::string& line) {
    std::lock_guard<std::mutex> g(lock_);
    if (writeEnd_ < 0) return false;
    std::string text = line + "\n";
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(writeEnd_, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

void MacroInput::close() {
    std::lock_guard<std::mutex> g(lock_);
    if (writeEnd_ >= 0) ::close(writeEnd_);
    writeEnd_ = -1;
}

bool MacroInput::waitsForInput(TID tid) {
    if (tid == 0) return false;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%lu/syscall",
                  static_cast<unsigned long>(tid));
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char text[256];
    ssize_t n = read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0) return false;
    text[n] = 0;
    // "NR ARG1 ...": the call the thread is blocked in and its arguments.
    char* end = nullptr;
    // For a thread that is not blocked the text is a word such as "running", where strtol consumes
    // nothing and gives 0. The end == text test keeps that from passing for SYS_read, which is 0
    // on x86-64.
    long number = std::strtol(text, &end, 10);
    if (end == text || number != SYS_read) return false;
    unsigned long fd0 = std::strtoul(end, &end, 16);
    return fd0 == 0;
}
