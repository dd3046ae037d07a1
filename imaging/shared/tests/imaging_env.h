// Test isolation for the imaging tests: a temporary folder holding the
// runtime directory of named objects, the user and system profiles and
// drive S:, and a child process whose output lines are read with a bound.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace imaging_test {

class Environment {
  public:
    Environment() {
        const char* tmp = std::getenv("TMPDIR");
        std::string tmpl = std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/pxl-XXXXXX";
        root_ = ::mkdtemp(tmpl.data());
        std::filesystem::create_directories(root_ + "/run");
        std::filesystem::permissions(root_ + "/run", std::filesystem::perms::owner_all);
        std::filesystem::create_directories(root_ + "/drive");
        ::setenv("TESSARO_RUNTIME_DIR", (root_ + "/run").c_str(), 1);
        ::setenv("TESSARO_USER_PROFILE", (root_ + "/user.ini").c_str(), 1);
        ::setenv("TESSARO_SYSTEM_PROFILE", (root_ + "/system.ini").c_str(), 1);
        ::setenv("TESSARO_DRIVE_S", (root_ + "/drive").c_str(), 1);
    }
    ~Environment() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

    const std::string& root() const { return root_; }
    /// Host path of a file on drive S:.
    std::string host(const std::string& rel) const { return root_ + "/drive/" + rel; }
    /// Platform path of a file on drive S:.
    static std::string path(const std::string& rel) { return "S:\\" + rel; }
    void write(const std::string& rel, const std::string& bytes) const {
        std::filesystem::create_directories(std::filesystem::path(host(rel)).parent_path());
        std::ofstream(host(rel), std::ios::binary) << bytes;
    }
    std::string read(const std::string& rel) const {
        std::ifstream in(host(rel), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

  private:
    std::string root_;
};

/// The lines of a text file that ends in one 0x1A, each ended by CR LF:
/// false when the mark or a line end is missing or a mark stands elsewhere.
inline bool TextLines(std::string text, std::vector<std::string>* lines) {
    if (text.empty() || text.back() != '\x1A') return false;
    text.pop_back();
    if (text.find('\x1A') != std::string::npos) return false;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos) return false;
        lines->push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return true;
}

/// A child process; its standard output is read line by line, each read
/// bounded by a timeout.
class Child {
  public:
    explicit Child(std::vector<std::string> args) {
        int fds[2];
        EXPECT_EQ(::pipe(fds), 0);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
        posix_spawn_file_actions_addclose(&fa, fds[0]);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        EXPECT_EQ(posix_spawn(&pid_, argv[0], &fa, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&fa);
        ::close(fds[1]);
        fd_ = fds[0];
    }
    ~Child() {
        Kill();
        if (fd_ >= 0) ::close(fd_);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    /// The next line without its LF; "<timeout>" or "<eof>" when none came.
    std::string Line(int timeoutMs = 10000) {
        for (;;) {
            std::size_t nl = buffered_.find('\n');
            if (nl != std::string::npos) {
                std::string line = buffered_.substr(0, nl);
                buffered_.erase(0, nl + 1);
                return line;
            }
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, timeoutMs) <= 0) return "<timeout>";
            char chunk[256];
            ssize_t n = ::read(fd_, chunk, sizeof chunk);
            if (n <= 0) return "<eof>";
            buffered_.append(chunk, static_cast<std::size_t>(n));
        }
    }
    /// Sends SIGKILL and reaps the child.
    void Kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        int status;
        ::waitpid(pid_, &status, 0);
        pid_ = 0;
    }

  private:
    pid_t pid_ = 0;
    int fd_ = -1;
    std::string buffered_;
};

struct RunResult {
    int code = -1;  ///< -1: killed after the time-out
    std::string out;
};

/// Runs a program (looked up along PATH) with its standard output caught
/// and its standard error discarded unless merged; killed after 30 s.
inline RunResult RunProgram(const std::vector<std::string>& args, bool mergeErrors = false) {
    int pipeFds[2];
    EXPECT_EQ(::pipe(pipeFds), 0);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, pipeFds[1], 1);
    if (mergeErrors)
        posix_spawn_file_actions_adddup2(&fa, pipeFds[1], 2);
    else
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&fa, pipeFds[0]);
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    RunResult r;
    const int spawned = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    ::close(pipeFds[1]);
    if (spawned != 0) {
        ::close(pipeFds[0]);
        ADD_FAILURE() << "cannot start " << args[0];
        return r;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        pollfd p{pipeFds[0], POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) {
            ::kill(pid, SIGKILL);
            ADD_FAILURE() << args[0] << " did not end";
            break;
        }
        char chunk[65536];
        const ssize_t n = ::read(pipeFds[0], chunk, sizeof chunk);
        if (n <= 0) break;
        r.out.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

}  // namespace imaging_test
