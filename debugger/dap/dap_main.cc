// The adapter's process: the protocol moves off standard input and output,
// which become the macro's (a pipe the user's lines go into, and pipes whose
// lines become output events); no window system is started.
#include "debugger/dap/dap_main.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>

#include "debugger/dap/adapter.h"
#include "debugger/dap/framing.h"
#include "debugger/engine/output_capture.h"
#include "debugger/engine/termination.h"

namespace {

using namespace std::chrono_literals;

int wakeEnds[2] = {-1, -1};
std::atomic<int> signalTaken{0};

[[noreturn]] void quit(const char* why) {
    std::fprintf(stderr, "vell --dap: %s\n", why);
    _exit(1);
}

}  // namespace

void runDebugAdapter() {
    int in = fcntl(0, F_DUPFD_CLOEXEC, 3);
    int out = fcntl(1, F_DUPFD_CLOEXEC, 3);
    if (in < 0 || out < 0 || pipe2(wakeEnds, O_CLOEXEC) != 0)
        quit("standard input and output must be open");
    signal(SIGPIPE, SIG_IGN);  // a client gone shows as a failed write
    // A termination signal ends the macro and the adapter as the client's
    // going away does; a second one, or 3 s, ends the process at once.
    watchTerminationSignals(
        [](int n) {
            signalTaken = n;
            return ::write(wakeEnds[1], "x", 1) == 1;
        },
        3s);

    // These live until the process ends: the engine's threads use them to the last.
    auto* session = new DebugSession;
    auto* input = new MacroInput;
    if (!input->install()) quit("no pipe for the macro's standard input");
    auto* client = new Transport(out);
    ULONG captured = 0;
    if (captureOutput(*session, 1, STREAM_STDOUT, Capture::Always)) captured |= STREAM_STDOUT;
    if (captureOutput(*session, 2, STREAM_STDERR, Capture::Always)) captured |= STREAM_STDERR;
    auto* adapter = new Adapter(*session, *client, *input, captured);
    session->events.attach(adapter);

    FrameDecoder decoder([&](std::string body) { adapter->receive(body); },
                         [&](std::string why) { adapter->dropped(why); });
    static char buffer[65536];
    while (!adapter->disconnected() && !client->broken()) {
        pollfd fds[2] = {{in, POLLIN, 0}, {wakeEnds[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[1].revents) break;
        ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) break;  // the client is gone
        decoder.feed(buffer, size_t(n));
    }
    adapter->end();
    adapter->finish(2s);
    std::fflush(nullptr);
    _exit(signalTaken ? 128 + signalTaken : 0);
}
