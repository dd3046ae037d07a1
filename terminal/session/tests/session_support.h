// A private runtime directory and profiles for each test, and a client of
// the session's queues as another program would be.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace twytest {

class Isolated : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/twysession-XXXXXX";
        dir_ = ::mkdtemp(tmpl);
        ::setenv("TESSARO_RUNTIME_DIR", (dir_ + "/run").c_str(), 1);
        ::setenv("TESSARO_USER_PROFILE", (dir_ + "/user.ini").c_str(), 1);
        ::setenv("TESSARO_SYSTEM_PROFILE", (dir_ + "/system.ini").c_str(), 1);
        std::filesystem::create_directory(dir_ + "/run");
        std::filesystem::permissions(dir_ + "/run", std::filesystem::perms::owner_all);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string dir_;
};

/// Waits up to seconds for done() to hold.
inline bool WaitFor(const std::function<bool()>& done, double seconds = 5) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

/// Characters handed to a receive handler, from any thread.
struct Received {
    std::mutex lock;
    std::string text;
    void add(const char* p, std::size_t n) {
        std::lock_guard g(lock);
        text.append(p, n);
    }
    std::string get() {
        std::lock_guard g(lock);
        return text;
    }
};

}  // namespace twytest
