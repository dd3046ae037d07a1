// For LD_PRELOAD: standard output becomes an unbuffered stream whose writes go
// to the console. Every stdio call that writes to stdout (printf, puts, putc,
// fputs, fwrite, the unlocked macros...) reaches it on the writing thread
// within the call, so each thread's text is cut into its own whole lines, with
// no limit on a call's length. Without a console the text is dropped.
#include <cerrno>
#include <cstdio>

#include "console/client/murmur_client.h"

namespace {

ssize_t WriteToConsole(void*, const char* chars, size_t count) {
    if (murmur::MurmurWrite(chars, count) < 0) {
        errno = EIO;
        return -1;
    }
    return ssize_t(count);
}

__attribute__((constructor)) void RouteStandardOutput() {
    cookie_io_functions_t io{nullptr, WriteToConsole, nullptr, nullptr};
    FILE* stream = fopencookie(nullptr, "w", io);
    if (stream == nullptr) return;
    setvbuf(stream, nullptr, _IONBF, 0);
    std::fflush(stdout);
    stdout = stream;
}

}  // namespace
