// pxlinsta from the shell: real processes, the real library and handlers, a
// profile of the test's own.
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

#include "imaging/shared/dither_patterns.h"
#include "imaging/shared/tests/imaging_env.h"
#include "platform/profile/profile.h"

// The child gets this process's environment, so the variables a test sets or unsets with setenv
// and unsetenv reach pxlinsta.
extern char** environ;

namespace {

// The code stays -1 unless the process ended by itself, so no expected exit code can match a run
// that was killed.
struct Result {
    int code = -1;
    std::string out;
};

// Runs pxlinsta with args; its output, and the exit code (-1 when it had to
// be killed after 30 s).
Result RunPxlinsta(std::vector<std::string> args) {
    args.insert(args.begin(), std::string(TESSARO_BIN_DIR) + "/pxlinsta");
    std::string outFile = std::string(std::getenv("TESSARO_RUNTIME_DIR")) + "/../out.txt";
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Error output goes to the same open file as standard output, so out holds both in the order
    // written.
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    std::vector<char*> argv;
    // The pointers lead into the strings of args, which must not change from here until the
    // process is started.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    Result r;
    EXPECT_EQ(posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&fa);
    int status = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Polls without blocking, because a blocking wait could not watch the deadline; 0 means the
    // child is still running.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // Collects the killed child, which would otherwise remain as a zombie.
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "pxlinsta did not end";
            return r;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(outFile);
    std::stringstream s;
    s << in.rdbuf();
    r.out = s.str();
    return r;
}

// Returns the stored bytes of a key with any terminating NUL, so expected values must include it.
// "<absent>" tells a missing key from an empty one.
std::string Value(const char* key) {
    char buffer[2048] = {};
    ULONG size = sizeof buffer;
    if (!PrfQueryProfileData(HINI_USERPROFILE, "Paxelware", key, buffer, &size)) return "<absent>";
    return std::string(buffer, size);
}

class Pxlinsta : public ::testing::Test {
  protected:
    // Set in this process and inherited by the child.
    void SetUp() override { ::setenv("TESSARO_LIBPATH", TESSARO_BIN_DIR, 1); }
    imaging_test::Environment env_;
};

TEST_F(Pxlinsta, HelpAndVersionTouchNothing) {
    Result help = RunPxlinsta({"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("Usage: pxlinsta"), std::string::npos);
    Result version = RunPxlinsta({"--version"});
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out.rfind("pxlinsta (Tessaro utilities) ", 0), 0u) << version.out;
    // Without a display the window says so instead of failing in the window system.
    std::vector<std::pair<std::string, std::string>> saved;
    // Removed only for the one run without arguments and put back before the checks, so that later
    // tests see the same environment.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (const char* value = std::getenv(name)) {
            saved.emplace_back(name, value);
            ::unsetenv(name);
        }
    Result window = RunPxlinsta({});
    for (const auto& [name, value] : saved) ::setenv(name.c_str(), value.c_str(), 1);
    EXPECT_EQ(window.code, 4);
    EXPECT_NE(window.out.find("needs a display"), std::string::npos) << window.out;
    // None of the three runs may even create the profile file.
    EXPECT_FALSE(std::filesystem::exists(env_.root() + "/user.ini"));
}

TEST_F(Pxlinsta, InstallWritesDefaultsAndLastRemovalForgetsEverything) {
    Result r = RunPxlinsta({"-i", "pxltest.dll"});
    EXPECT_EQ(r.code, 0) << r.out;
    // The length is given because the literal would otherwise end at its NUL: 7 letters and the
    // NUL make 8.
    EXPECT_EQ(Value("Installed DLLs"), std::string("PXLTEST\0", 8));
    EXPECT_EQ(Value("Log file"), env_.root() + "/PAXEL.LOG" + std::string(1, '\0'))
        << "beside the user profile";
    const auto& patterns = DefaultDitherPatterns();
    EXPECT_EQ(Value("Dither patterns"), std::string(patterns.begin(), patterns.end()));

    EXPECT_EQ(RunPxlinsta({"/I", "PXLTEST"}).code, 3) << "already installed";
    EXPECT_EQ(RunPxlinsta({"/i", "PXLTEST2"}).code, 0);
    // Names are separated by one space and the list ends with one NUL: 7 + 1 + 8 + 1 = 17.
    EXPECT_EQ(Value("Installed DLLs"), std::string("PXLTEST PXLTEST2\0", 17));
    EXPECT_EQ(RunPxlinsta({"-i", "PXLEMPTY"}).code, 4) << "no formats";
    EXPECT_EQ(RunPxlinsta({"-u", "PXLMANY"}).code, 3) << "not installed";
    EXPECT_EQ(RunPxlinsta({"x"}).code, 2);
    // The removal is carried out before -x is refused with 2, and it stays done: the next check
    // finds only PXLTEST2.
    EXPECT_EQ(RunPxlinsta({"-u", "pxltest", "-x"}).code, 2) << "the last argument counts";
    EXPECT_EQ(Value("Installed DLLs"), std::string("PXLTEST2\0", 9));
    EXPECT_EQ(RunPxlinsta({"-u", "PXLTEST2"}).code, 0);
    // Removing the last library takes the defaults written by the first install with it.
    for (const char* key : {"Installed DLLs", "Log file", "Dither patterns"})
        EXPECT_EQ(Value(key), "<absent>") << key;
}

TEST_F(Pxlinsta, ExistingDefaultsStay) {
    PrfWriteProfileString(HINI_USERPROFILE, "Paxelware", "Log file", "S:\\MY.LOG");
    // Holds zero bytes on purpose: the value must come through as 4 bytes of data, not as a string
    // cut at the first zero.
    const BYTE mine[] = {1, 0, 7, 0};
    PrfWriteProfileData(HINI_USERPROFILE, "Paxelware", "Dither patterns", mine, sizeof mine);
    EXPECT_EQ(RunPxlinsta({"-i", "PXLTEST"}).code, 0);
    // Nine characters and the NUL; the install must not replace a value that is already there.
    EXPECT_EQ(Value("Log file"), std::string("S:\\MY.LOG\0", 10));
    EXPECT_EQ(Value("Dither patterns"), std::string("\x01\x00\x07\x00", 4));
}

TEST_F(Pxlinsta, MissingNameIsAFailureWithItsMessage) {
    Result r = RunPxlinsta({"-i"});
    EXPECT_EQ(r.code, 4);
    EXPECT_NE(r.out.find("A format handler DLL to install was not specified."), std::string::npos)
        << r.out;
    EXPECT_EQ(Value("Installed DLLs"), "<absent>");
    EXPECT_EQ(Value("Log file"), "<absent>") << "nothing installed: nothing kept";
}

}  // namespace
