/*
 * Puts a pipe in place of a descriptor and turns the bytes written to it into lines for the front
 * end. captureOutput makes the pipe and hands its read end to a detached readerThread, which owns
 * and closes it. That thread feeds a LineSplitter, whose finished lines go out through
 * session->events.
 */
#include "debugger/engine/output_capture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

void LineSplitter::feed(const char* data, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        char c = data[i];
        if (c == '\n') {
            emit_(std::move(line_));
            line_.clear();
        } else {
            line_ += c == '\r' ? ' ' : c;
        }
    }
}

namespace {

void readerThread(DebugSession* session, int fd, ULONG stream) {
    LineSplitter splitter([&](std::string line) {
        // The mask is read for each finished line, so a change needs no restart. Dropped lines are
        // still drained, or a full pipe would block its writers.
        if (!(session->captureMask.load() & stream)) return;
        session->events.call([&](SessionEvents& e) { e.output(stream, std::move(line)); });
    });
    char buffer[4096];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        splitter.feed(buffer, size_t(n));
    }
    close(fd);
}

}  // namespace

bool captureOutput(DebugSession& session, int fd, ULONG stream, Capture when) {
    struct stat st;
    if (when == Capture::CharacterDevice && (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)))
        return false;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return false;
    fcntl(ends[1], F_SETPIPE_SZ, 16384);
    // The write end stays open for the life of the program, so the reader never
    // sees the end of its pipe.
    if (dup2(ends[1], fd) < 0) {
        close(ends[0]);
        close(ends[1]);
        return false;
    }
    // fd itself now holds the write end, and dup2 leaves close-on-exec off there, so child
    // processes write to the pipe too.
    close(ends[1]);
    std::thread(readerThread, &session, ends[0], stream).detach();
    return true;
}
