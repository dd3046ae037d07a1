// quillmon and lptcopy as the user runs them: real processes on a real port,
// quillmon offscreen; killed in the middle of a job, the port goes on.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/profile/profile.h"
#include "printmon/tests/isolated.h"

// Runs the built programs as child processes on a port set up by the Isolated fixture, and checks
// their exit codes and the bytes that reach the device file. StartMonitor returns once a probe job
// comes out converted, so a test can then send its own job with Copy. Wait reaps a child and
// limits how long it may take, while TearDown kills a monitor that is still running.
extern char** environ;

namespace {

using namespace std::chrono_literals;

std::string Bin(const std::string& name) {
    return std::string(TESSARO_BIN_DIR) + "/" + name;
}

pid_t Spawn(std::vector<std::string> args, const std::string& out = "/dev/null") {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // File actions run in the order added, so standard error follows standard output into the file
    // opened just before.
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    // The child gets the environment as it is now, including what the fixture or a test has set
    // with setenv.
    posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

/// The exit code, or -1 when the process did not end in time (it is then killed).
int Wait(pid_t pid, std::chrono::seconds limit = 30s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (std::chrono::steady_clock::now() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return -1;
        }
        std::this_thread::sleep_for(5ms);
    }
}

class Programs : public Isolated {
  protected:
    void SetUp() override {
        Isolated::SetUp();
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    void TearDown() override {
        // A test that has already killed and reaped its monitor sets monitor_ back to -1, so that
        // a process id since given to another process is not killed here. The monitor goes before
        // the base class tears down.
        if (monitor_ > 0) {
            kill(monitor_, SIGKILL);
            waitpid(monitor_, nullptr, 0);
        }
        Isolated::TearDown();
    }
    std::string File(const std::string& name, const std::string& text) {
        const std::string path = dir_ + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    int Copy(const std::string& file) { return Wait(Spawn({Bin("lptcopy"), file, "LPT1"})); }
    // Starts quillmon and waits until text comes out of the port converted.
    void StartMonitor() {
        monitor_ = Spawn({Bin("quillmon")}, dir_ + "/quillmon.log");
        const std::string probe = File("probe.txt", "probe\n");
        // A probe sent before quillmon has its monitor in place comes out as plain text, so
        // copying is repeated, up to 500 times with 10 ms between, until the PostScript header
        // appears.
        for (int i = 0; i < 500; ++i) {
            ASSERT_EQ(Copy(probe), 0);
            if (Read(device()).find("%!PS-Adobe") != std::string::npos) break;
            std::this_thread::sleep_for(10ms);
        }
        ASSERT_NE(Read(device()).find("%!PS-Adobe"), std::string::npos)
            << Read(dir_ + "/quillmon.log");
        // Removes the probes' output, so that a test reads just its own job from the device.
        std::filesystem::remove(device());
    }
    pid_t monitor_ = -1;
};

TEST_F(Programs, HelpAndVersionNeedNoWindowAndNoPort) {
    const char* display = getenv("DISPLAY");
    const std::string oldDisplay = display ? display : "";
    unsetenv("QT_QPA_PLATFORM");
    // With no offscreen platform and a display that does not exist, a program that tried to open a
    // window before answering would fail.
    setenv("DISPLAY", ":nonexistent", 1);
    for (const char* program : {"quillmon", "quillps", "lptcopy"}) {
        const std::string out = dir_ + "/" + program + ".txt";
        EXPECT_EQ(Wait(Spawn({Bin(program), "--help"}, out)), 0) << program;
        // Searching backwards from position 0 can match only at the start, so this tests that the
        // text begins with "usage: ".
        EXPECT_EQ(Read(out).rfind("usage: ", 0), 0u) << program;
        EXPECT_EQ(Wait(Spawn({Bin(program), "--version"}, out)), 0) << program;
        EXPECT_NE(Read(out).find(program), std::string::npos);
    }
    EXPECT_FALSE(std::filesystem::exists(device()));
    setenv("QT_QPA_PLATFORM", "offscreen", 1);  // for the tests after this one
    if (display)
        setenv("DISPLAY", oldDisplay.c_str(), 1);
    else
        unsetenv("DISPLAY");
}

TEST_F(Programs, LptcopyThroughQuillmonPrintsTextAsPostScript) {
    StartMonitor();
    ASSERT_EQ(Copy(File("note.txt", "a note\n\fpage two\n")), 0);
    const std::string job = Read(device());
    EXPECT_EQ(job.rfind("%!PS-Adobe-1.0\r\n", 0), 0u);
    EXPECT_NE(job.find("note.txt) def "), std::string::npos);  // the title record
    // The text arrives as it was sent, form feed included, after the converter's "printtext" line;
    // a line end and the byte 4 close the job.
    const std::string tail = "printtext\r\na note\n\fpage two\n\r\n\x04";
    ASSERT_GT(job.size(), tail.size());
    EXPECT_EQ(job.substr(job.size() - tail.size()), tail);
}

TEST_F(Programs, AMonitorKilledMidJobLeavesThePortWorking) {
    StartMonitor();
    std::string big;
    // About 20 MB keeps the copy busy long enough for the monitor to be killed after the first
    // million bytes have reached the device.
    while (big.size() < 20'000'000)
        big += "a line of text in a long job that the monitor converts\n";
    const pid_t copy = Spawn({Bin("lptcopy"), File("big.txt", big), "LPT1"}, dir_ + "/copy.log");
    std::error_code ec;
    auto written = [&] {  // 0 until the job has reached the device
        const auto n = std::filesystem::file_size(device(), ec);
        return ec ? 0 : n;
    };
    for (int i = 0; i < 3000 && written() < 1'000'000; ++i) std::this_thread::sleep_for(2ms);
    kill(monitor_, SIGKILL);
    waitpid(monitor_, nullptr, 0);
    monitor_ = -1;
    EXPECT_EQ(Wait(copy), 0) << "the job goes on without the monitor: " << Read(dir_ + "/copy.log");
    const auto size = std::filesystem::file_size(device(), ec);
    // More than 10,000,000 bytes must have arrived, well above the 1,000,000 that trigger the
    // kill, so the copy went on without the monitor.
    EXPECT_GT(size, big.size() / 2);
    ASSERT_EQ(Copy(File("after.txt", "straight to the device\n")), 0);
    const std::string all = Read(device());
    // The last 23 characters are the whole line with its newline, unconverted.
    EXPECT_EQ(all.substr(all.size() - 23), "straight to the device\n");
}

}  // namespace
