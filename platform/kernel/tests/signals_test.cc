// Signal handlers: Ctrl-C and Ctrl-Break typed on a real pseudo-terminal reach
// a program's handlers while its main thread goes on; a signal that comes
// before the handler acknowledged the last one is held, then delivered.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>

#include "platform/kernel/errors.h"
#include "platform/kernel/semaphores.h"
#include "platform/kernel/signals.h"

namespace {

// Gives each test its own runtime directory. The variable is set in this process before any fork,
// so the child program inherits it.
class SignalTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/tessaro-signals-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        setenv("TESSARO_RUNTIME_DIR", dir_.c_str(), 1);
    }
    void TearDown() override { rmdir(dir_.c_str()); }
    std::string dir_;
};

int Occurrences(const std::string& out, const std::string& text) {
    int n = 0;
    // The search resumes one character after each hit, so overlapping matches count: "aa" occurs
    // twice in "aaa".
    for (std::size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) ++n;
    return n;
}

// Reads from fd until text has appeared times times in *out (10 s at most).
bool ReadUntil(int fd, std::string* out, const std::string& text, int times = 1) {
    // Each pass counts as 100 ms even when data came sooner, so there are at most 100 passes and
    // the limit may be reached early if output arrives in many small pieces.
    for (int waited = 0; Occurrences(*out, text) < times; waited += 100) {
        if (waited >= 10000) return false;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char buf[256];
        ssize_t n = read(fd, buf, sizeof buf);
        // End of file or an error, such as the one Linux reports once the terminal's other side is
        // closed. The final count then decides, since the text may already have arrived.
        if (n <= 0) break;
        out->append(buf, static_cast<std::size_t>(n));
    }
    return Occurrences(*out, text) >= times;
}

TEST_F(SignalTest, CtrlCAndCtrlBreakOnATerminalReachTheHandlersAndTheProgramGoesOn) {
    int master = -1;
    // The new terminal becomes the child's controlling terminal, which is what turns typed control
    // characters into signals for it.
    pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::string program = std::string(TESSARO_BIN_DIR) + "/kernel_signal_child";
        execl(program.c_str(), program.c_str(), nullptr);
        // Reached only if execl fails; _exit leaves without running the exit handlers copied from
        // the test process.
        _exit(127);
    }
    std::string out;
    // The child prints this after installing both handlers. A key typed earlier could meet the
    // default action and kill it.
    ASSERT_TRUE(ReadUntil(master, &out, "ready")) << out;
    ASSERT_EQ(write(master, "\x03", 1), 1);  // Ctrl-C
    ASSERT_TRUE(ReadUntil(master, &out, "main read ctrl-c")) << out;
    ASSERT_EQ(write(master, "\x03", 1), 1);  // again: the handler acknowledged
    // The output accumulates, so the first reply is still in it and two occurrences are needed.
    ASSERT_TRUE(ReadUntil(master, &out, "main read ctrl-c", 2)) << out;
    ASSERT_EQ(write(master, "\x1c", 1), 1);  // the quit key: Ctrl-Break
    ASSERT_TRUE(ReadUntil(master, &out, "done")) << out;
    int status = 0;
    // The child is collected before the master is closed, because closing it first would hang up
    // the terminal and could kill a child still on its way out.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    close(master);
    EXPECT_TRUE(WIFEXITED(status)) << "the program was not killed: " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Handlers are plain function pointers, so the lambdas below cannot capture; what they report has
// to live in globals.
std::atomic<int> gCalls{0};
HEV gCalled = 0;
HEV gBreak = 0;

TEST_F(SignalTest, SignalsAreHeldUntilAcknowledged) {
    ASSERT_EQ(DosCreateEventSem(nullptr, &gCalled, 0, FALSE), NO_ERROR);
    ASSERT_EQ(DosCreateEventSem(nullptr, &gBreak, 0, FALSE), NO_ERROR);
    auto onCtrlC = [](USHORT arg, USHORT number) {
        EXPECT_EQ(arg, 0);
        EXPECT_EQ(number, SIG_CTRLC);
        // Counted before the post, so whoever wakes from the event already sees the new value.
        ++gCalls;
        DosPostEventSem(gCalled);
    };
    auto onBreak = [](USHORT, USHORT) { DosPostEventSem(gBreak); };
    ASSERT_EQ(DosSetSigHandler(onCtrlC, nullptr, nullptr, SIGA_ACCEPT, SIG_CTRLC), NO_ERROR);
    ASSERT_EQ(DosSetSigHandler(onBreak, nullptr, nullptr, SIGA_ACCEPT, SIG_CTRLBREAK), NO_ERROR);

    // This handler deliberately does not acknowledge, which leaves Ctrl-C in the state where the
    // next one is held.
    raise(SIGINT);
    ASSERT_EQ(DosWaitEventSem(gCalled, 5000), NO_ERROR);
    ULONG posts = 0;
    // Without the reset, the wait after the acknowledgement would return at once on this first
    // post.
    DosResetEventSem(gCalled, &posts);
    // A second Ctrl-C, then a Ctrl-Break behind it: once the Ctrl-Break's
    // handler ran, the Ctrl-C has been seen and held.
    raise(SIGINT);
    raise(SIGQUIT);
    ASSERT_EQ(DosWaitEventSem(gBreak, 5000), NO_ERROR);
    EXPECT_EQ(gCalls.load(), 1) << "held until acknowledged";
    // Acknowledging releases the held Ctrl-C, which takes the count from 1 to 2 without another
    // raise.
    ASSERT_EQ(DosSetSigHandler(nullptr, nullptr, nullptr, SIGA_ACKNOWLEDGE, SIG_CTRLC), NO_ERROR);
    ASSERT_EQ(DosWaitEventSem(gCalled, 5000), NO_ERROR);
    EXPECT_EQ(gCalls.load(), 2);

    PFNSIGHANDLER previous = nullptr;
    USHORT action = 0;
    ASSERT_EQ(DosSetSigHandler(nullptr, &previous, &action, SIGA_IGNORE, SIG_CTRLC), NO_ERROR);
    // A lambda without captures converts to the same function pointer each time, so the two can be
    // compared.
    EXPECT_EQ(previous, static_cast<PFNSIGHANDLER>(onCtrlC));
    EXPECT_EQ(action, SIGA_ACCEPT);
    raise(SIGINT);  // ignored: the test goes on
    raise(SIGQUIT);
    ASSERT_EQ(DosWaitEventSem(gBreak, 5000), NO_ERROR);
    EXPECT_EQ(gCalls.load(), 2);

    EXPECT_EQ(DosSetSigHandler(onCtrlC, nullptr, nullptr, SIGA_ACCEPT, 2),
              ERROR_INVALID_SIGNAL_NUMBER);
    // Accepting a signal requires a handler to deliver it to.
    EXPECT_EQ(DosSetSigHandler(nullptr, nullptr, nullptr, SIGA_ACCEPT, SIG_CTRLC),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosSetSigHandler(nullptr, nullptr, nullptr, 9, SIG_CTRLC), ERROR_INVALID_PARAMETER);
}

}  // namespace
