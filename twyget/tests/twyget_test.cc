// twyget as its users run it: the messages and exit codes without a
// terminal, and receives from a talkwyn running offscreen with the host
// simulator on its line, with Ctrl-C, Ctrl-\ and kill -9 in the middle.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/kernel/errors.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/queues.h"
#include "platform/profile/profile.h"
#include "terminal/session/tests/session_support.h"
#include "terminal/shared/profile_record.h"
#include "terminal/shared/session_names.h"

using twytest::Isolated;
using twytest::ReadFile;
using twytest::WaitFor;
using twytest::WriteFile;

namespace {

const std::string kBin = TESSARO_BIN_DIR;

// A program started with its standard output in a pipe.
struct Process {
    pid_t pid = 0;
    int out = -1;
    // Grows over the whole run and is never cleared, so comparisons see everything printed since
    // the start.
    std::string output;
    // Stays -1 until finish() has reaped the child; the destructor relies on this to know whether
    // there is still a process to kill.
    int code = -1;
    // Only standard output goes into the pipe. The parent closes its copy of the write end,
    // without which drain() would never see the end of the output. A child that cannot start the
    // program leaves with 127 and runs no more test code.
    Process(const std::string& program, const std::vector<std::string>& args) {
        int p[2];
        EXPECT_EQ(::pipe(p), 0);
        pid = ::fork();
        if (pid == 0) {
            ::dup2(p[1], 1);
            ::close(p[0]);
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            // execv needs a null pointer at the end of the list.
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(p[1]);
        out = p[0];
    }
    ~Process() {
        // Once finish() has run, the process id may belong to another process, so it must not be
        // signalled again.
        if (pid > 0 && code < 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (out >= 0) ::close(out);
    }
    // Reads what came until the pipe is quiet for a moment (or closed).
    void drain(int ms = 50) {
        char buf[4096];
        for (;;) {
            pollfd pf{out, POLLIN, 0};
            // Covers both a quiet pipe and a poll error; a closed pipe is reported as ready and
            // ends at the read below.
            if (::poll(&pf, 1, ms) <= 0) return;
            const ssize_t n = ::read(out, buf, sizeof buf);
            if (n <= 0) return;
            output.append(buf, static_cast<std::size_t>(n));
        }
    }
    bool saw(const std::string& text, double seconds = 20) {
        return WaitFor(
            [&] {
                drain(10);
                // Searches all the output so far, so text that came earlier or was split between
                // two reads is still found.
                return output.find(text) != std::string::npos;
            },
            seconds);
    }
    // Waits for the end (killed after seconds); the exit code.
    int finish(double seconds = 30) {
        int status = 0;
        const bool ended = WaitFor(
            [&] {
                // Reading while waiting keeps the child from blocking on a full pipe, which would
                // stop it from ever ending.
                drain(5);
                // Success also reaps the child, so its status can be fetched only this once.
                return ::waitpid(pid, &status, WNOHANG) == pid;
            },
            seconds);
        if (!ended) {
            ADD_FAILURE() << "did not end: " << output;
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
        // Picks up what was written between the last read and the exit.
        drain(5);
        // A death by signal is reported as 128 plus its number, so SIGKILL (9) gives 137.
        code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return code;
    }
};

// The result is built directly in the caller's variable. A copy would share the process id and
// pipe, and destroying it would kill the child.
Process Twyget(const std::vector<std::string>& args) {
    return Process(kBin + "/twyget", args);
}

TEST_F(Isolated, MessagesAndCodesWithoutATerminal) {
    {
        Process r = Twyget({"out.txt"});
        EXPECT_EQ(r.finish(), 1);
        EXPECT_EQ(r.output, "Receive command must have at least PC and Host filenames\n");
    }
    {
        // No terminal has made the segment of session M, so the client stops at its first step.
        Process r = Twyget({"out.txt", "M:data"});
        EXPECT_EQ(r.finish(), 1);
        EXPECT_EQ(r.output, "TALKWYN is not active on session M\n");
    }
    {
        Process r = Twyget({"--help"});
        EXPECT_EQ(r.finish(), 0);
        // rfind with position 0 matches only at the start, so this is a "begins with" test.
        EXPECT_EQ(r.output.rfind("Usage: twyget PC-FILE [LETTER:]HOST-FILE", 0), 0u) << r.output;
    }
    {
        Process r = Twyget({"--version"});
        EXPECT_EQ(r.finish(), 0);
        EXPECT_EQ(r.output.rfind("twyget 1.5 (Tessaro utilities ", 0), 0u) << r.output;
    }
    // A status queue of session K held by another requester: a transfer is in progress.
    SEL sel = 0;
    // The segment has to exist as well: the client looks for it before the status queue and would
    // otherwise report that the session is not active.
    ASSERT_EQ(DosAllocShrSeg(0, twy::NamesForLetter('K').segment.c_str(), &sel), NO_ERROR);
    HQUEUE status = 0;
    ASSERT_EQ(DosCreateQueue(&status, QUE_FIFO, twy::NamesForLetter('K').status.c_str()), NO_ERROR);
    Process r = Twyget({"out.txt", "k:data"});
    EXPECT_EQ(r.finish(), 1);
    EXPECT_EQ(r.output, "TALKWYN File Transfer already in progress on host session K\n");
    // Held until twyget has finished, because the name must be taken while it tries to create its
    // own queue.
    DosCloseQueue(status);
    DosFreeSeg(sel);
}

#ifdef TWYGET_WITH_TERMINAL
// A talkwyn offscreen on session K with the host simulator on COM1.
class WithTerminal : public Isolated {
  protected:
    void SetUp() override {
        Isolated::SetUp();
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("TESSARO_MSGBOX_ANSWER", "default", 1);
        hostDir_ = dir_ + "/host";
        std::filesystem::create_directory(hostDir_);
        log_ = dir_ + "/host.log";
    }
    void TearDown() override {
        // Destroying the Process kills and reaps the terminal before the base class undoes its own
        // set-up.
        terminal_.reset();
        Isolated::TearDown();
    }
    // The tests that interrupt a waiting transfer pass --silent here.
    void start(const std::string& flags = "") {
        startOn(kBin + "/host_simulator " + log_ + " " + hostDir_ + " " + flags);
    }
    // talkwyn with COM1 on the command; the line is open once the log exists.
    void startOn(const std::string& command) {
        // The stored DEFAULT profile: KORDANC at 19200 bit/s (no reader pause).
        twy::ProfileRecord r = twy::ProfileRecord::Default();
        r.setWord(twy::PRO_SPEED, 135);
        PrfWriteProfileData(HINI_USERPROFILE, "TALKWYN", "DEFAULT", r.data(),
                            static_cast<ULONG>(r.storedLength()));
        // The profile and the port are both written before talkwyn is started, so it finds them
        // when it comes up.
        PrfWriteProfileString(HINI_SYSTEMPROFILE, "Ports", "COM1", ("exec:" + command).c_str());
        terminal_ = std::make_unique<Process>(kBin + "/talkwyn", std::vector<std::string>{"K:"});
        ASSERT_TRUE(WaitFor([&] { return connected(); }, 20));
    }
    // The simulator has drawn its first screen: the line is open.
    bool connected() {
        SEL sel = 0;
        if (DosGetShrSeg(twy::NamesForLetter('K').segment.c_str(), &sel) != NO_ERROR) return false;
        // Only the segment's existence matters, so it is released at once. The log is checked too
        // because the segment alone says nothing about the line.
        DosFreeSeg(sel);
        return std::filesystem::exists(log_);
    }
    std::string hostDir_, log_;
    std::unique_ptr<Process> terminal_;
};

TEST_F(WithTerminal, ReceivesAHostFileAndPrintsTheProgress) {
    std::string content;
    // The values wrap at 256, and as 13 is odd, 256 steps in a row give every byte value once. The
    // 3000 bytes therefore include all control characters.
    for (int i = 0; i < 3000; ++i) content += static_cast<char>(i * 13);
    // The simulator's file for the host name "profile exec a" has underscores in place of the
    // blanks.
    WriteFile(hostDir_ + "/profile_exec_a", content);
    start();
    const std::string pad(33, ' ');
    // The PC file is taken in twyget's working directory.
    const auto cwd = std::filesystem::current_path();
    // The child takes over the working directory when it is forked in the constructor, so it can
    // be restored right afterwards.
    std::filesystem::current_path(dir_);
    Process r = Twyget({"out.bin", "K:profile", "exec", "a"});
    std::filesystem::current_path(cwd);
    EXPECT_EQ(r.finish(60), 0) << r.output;
    EXPECT_EQ(ReadFile(dir_ + "/out.bin"), content);
    EXPECT_EQ(r.output.rfind("Waiting for Response to Host Transfer Request" + pad + "\n" +
                                 "Processing File Transfer Request" + pad + "\n",
                             0),
              0u)
        << r.output;
    EXPECT_NE(r.output.find("Number of Bytes Received: 3000.  0 Retransmission(s)\r"),
              std::string::npos)
        << r.output;
    EXPECT_TRUE(r.output.ends_with("File sent" + pad + "\n")) << r.output;
    // Checks what the host was really sent, including the blank that the parser leaves after the
    // last word of the name.
    EXPECT_NE(ReadFile(log_).find("command XFER$PGM GTP profile exec a \n"), std::string::npos);
}

TEST_F(WithTerminal, XmodemReceiveFromLrzsz) {
    std::string content;
    for (int i = 0; i < 5000; ++i) content += static_cast<char>(i * 7);
    WriteFile(hostDir_ + "/data.bin", content);
    // There is no simulator here to create the log, so the command touches it itself; connected()
    // waits for that file.
    startOn("cd " + hostDir_ + " && touch " + log_ + " && sx -b -k data.bin 2>/dev/null");
    Process r = Twyget({dir_ + "/out.bin", "K:(X", "1K)"});
    EXPECT_EQ(r.finish(60), 0) << r.output;
    const std::string got = ReadFile(dir_ + "/out.bin");
    // Xmodem sends whole blocks and fills up the last one, so only the first 5000 bytes can be
    // compared. The next multiple of 128 is 5120.
    EXPECT_EQ(got.substr(0, content.size()), content);
    EXPECT_EQ(got.size() % 128, 0u);
    EXPECT_EQ(r.output.rfind("Processing file transfer request\n", 0), 0u) << r.output;
    // The reported count includes the filling, so it is compared with the received file and not
    // with the source.
    EXPECT_NE(r.output.find("Number of Bytes Received: " + std::to_string(got.size()) +
                            ".  0 Retransmission(s)\r"),
              std::string::npos)
        << r.output;
    EXPECT_TRUE(r.output.ends_with("File Transfer Complete" + std::string(33, ' ') + "\n"))
        << r.output;
}

TEST_F(WithTerminal, CtrlCCancelsAndASecondBreakEndsAtOnce) {
    start("--silent");
    {
        Process r = Twyget({dir_ + "/out.bin", "K:data"});
        // Signalling only after this message makes sure the break arrives during a transfer and
        // not during start-up.
        ASSERT_TRUE(r.saw("Waiting for Response"));
        ::kill(r.pid, SIGINT);
        EXPECT_EQ(r.finish(), 99) << r.output;
        EXPECT_NE(r.output.find("File Transfer cancelled due to Ctrl-Break" + std::string(17, ' ') +
                                "\n"),
                  std::string::npos);
        EXPECT_TRUE(
            r.output.ends_with("File Transfer Cancelled by User" + std::string(33, ' ') + "\n"))
            << r.output;
    }
    {
        // Ctrl-\ (Ctrl-Break) twice: the second ends twyget with 999, which leaves as 254.
        Process r = Twyget({dir_ + "/out.bin", "K:data"});
        ASSERT_TRUE(r.saw("Waiting for Response"));
        ::kill(r.pid, SIGQUIT);
        // Two pending signals of the same kind can merge into one, so the second is sent only
        // after the first has been answered.
        ASSERT_TRUE(r.saw("cancelled due to Ctrl-Break"));
        ::kill(r.pid, SIGQUIT);
        // Cutting 999 down to eight bits would give 231, so the 254 has to be chosen by the
        // program.
        EXPECT_EQ(r.finish(), 254) << r.output;
    }
}

TEST_F(WithTerminal, KilledRequesterFreesTheSessionAndAKilledTerminalIsNoticed) {
    start("--silent");
    {
        Process r = Twyget({dir_ + "/out.bin", "K:data"});
        ASSERT_TRUE(r.saw("Waiting for Response"));
        ::kill(r.pid, SIGKILL);
        // Called to reap the killed process; its code, 137, is of no interest.
        r.finish();
    }
    // The lock went with the requester: the next one is served once the
    // old transfer has seen that its requester is gone.
    {
        Process r = Twyget({dir_ + "/again.bin", "K:data"});
        ASSERT_TRUE(r.saw("Waiting for Response")) << r.output;
        ::kill(terminal_->pid, SIGKILL);
        // With the terminal dead no status arrives, and next() probes after four empty waits of
        // 500 ms, so the end is expected within a few seconds, well inside the 30 allowed.
        EXPECT_EQ(r.finish(), 1);
        EXPECT_TRUE(r.output.ends_with("TALKWYN is not active on session K\n")) << r.output;
    }
}
#endif

}  // namespace
