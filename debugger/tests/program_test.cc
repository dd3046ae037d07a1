// The vell program as a process: termination signals end it cleanly, with the
// macro ended (its files closed) and an exit code of 128 + the signal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "debugger/tests/isolated_env.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string readFile(const fs::path& p) {
    std::ifstream f(p);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// vell with a terminal as standard input, its output going to a file.
class VellProcess {
  public:
    explicit VellProcess(const fs::path& macro) {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        EXPECT_GE(master_, 0);
        grantpt(master_);
        unlockpt(master_);
        std::string terminal = ptsname(master_);
        std::string out = (IsolatedEnvironment::dir() / "vell.out").string();
        std::string program = std::string(TESSARO_BIN_DIR) + "/vell";
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 0, terminal.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&fa, 1, 2);
        const char* argv[] = {program.c_str(), macro.c_str(), nullptr};
        EXPECT_EQ(
            posix_spawn(&pid_, program.c_str(), &fa, nullptr, const_cast<char**>(argv), environ),
            0);
        posix_spawn_file_actions_destroy(&fa);
    }
    ~VellProcess() {
        if (pid_ > 0 && !status_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
    }
    /// The wait status once the process has ended, within limit.
    std::optional<int> waitEnd(std::chrono::milliseconds limit) {
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) return status_ = status;
            std::this_thread::sleep_for(5ms);
        }
        return std::nullopt;
    }
    pid_t pid() const { return pid_; }

  private:
    pid_t pid_ = -1;
    int master_ = -1;
    std::optional<int> status_;
};

bool waitForFile(const fs::path& p, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (fs::exists(p)) return true;
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

// The macro's first clause reads its standard input (a terminal: the macro gets
// an empty one) and writes the line to a file; then the macro pauses. The signal
// ends the macro, so the file is closed with its line.
TEST(VellProgram, TerminationSignalsEndTheMacroAndTheProgramWithTheirExitCode) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        fs::path dir = IsolatedEnvironment::dir() / ("signal" + std::to_string(signal));
        fs::create_directories(dir);
        fs::path started = dir / "started", read = dir / "read";
        fs::path macro = dir / "reader.cmd";
        std::ofstream(macro) << "call lineout '" << read.string() << "', 'read:' || linein()\n"
                             << "call lineout '" << started.string() << "', 'yes'\n"
                             << "say 'paused'\n";
        VellProcess vell(macro);
        // The first stop comes after the first clause: its file tells it ran.
        ASSERT_TRUE(waitForFile(read, 10s)) << "the macro's first clause did not run";
        std::this_thread::sleep_for(100ms);  // the macro pauses after it
        kill(vell.pid(), signal);
        auto status = vell.waitEnd(10s);
        ASSERT_TRUE(status) << "vell did not end after signal " << signal;
        ASSERT_TRUE(WIFEXITED(*status))
            << "signal " << signal << " killed vell: " << WTERMSIG(*status);
        EXPECT_EQ(WEXITSTATUS(*status), 128 + signal);
        EXPECT_EQ(readFile(read), "read:\n") << signal;
        EXPECT_FALSE(fs::exists(started)) << "the macro ran on past its pause";
    }
}

// A macro in the middle of a long command cannot end at once: the program still
// ends within its grace time, with the signal's exit code.
TEST(VellProgram, ASignalDuringALongCommandStillEndsTheProgram) {
    fs::path dir = IsolatedEnvironment::dir() / "command";
    fs::create_directories(dir);
    fs::path running = dir / "running";
    fs::path macro = dir / "sleeper.cmd";
    std::ofstream(macro) << "'echo $$ >" << running.string() << "; exec sleep 20'\n";
    VellProcess vell(macro);
    ASSERT_TRUE(waitForFile(running, 10s)) << "the command did not start";
    std::this_thread::sleep_for(50ms);
    pid_t command = pid_t(std::atoi(readFile(running).c_str()));
    auto sent = std::chrono::steady_clock::now();
    kill(vell.pid(), SIGTERM);
    auto status = vell.waitEnd(10s);
    ASSERT_TRUE(status) << "vell did not end";
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 128 + SIGTERM);
    EXPECT_LT(std::chrono::steady_clock::now() - sent, 6s);
    if (command > 0) kill(command, SIGKILL);  // the command outlives the program
}

}  // namespace
