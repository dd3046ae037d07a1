// A private temporary folder for each test program of the debugger: the user
// and system profiles, named objects and drive C: live in it, and it goes at
// the end, so runs of several people on one machine never meet.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

class IsolatedEnvironment : public ::testing::Environment {
  public:
    static std::filesystem::path dir() { return dir_; }

    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vell_tests_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        std::filesystem::create_directories(dir_ / "run");
        ::setenv("TESSARO_USER_PROFILE", (dir_ / "user.ini").c_str(), 1);
        ::setenv("TESSARO_SYSTEM_PROFILE", (dir_ / "system.ini").c_str(), 1);
        ::setenv("TESSARO_RUNTIME_DIR", (dir_ / "run").c_str(), 1);
        ::setenv("TESSARO_DRIVE_C", dir_.c_str(), 1);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

  private:
    static inline std::filesystem::path dir_;
};

inline ::testing::Environment* const kIsolatedEnvironment =
    ::testing::AddGlobalTestEnvironment(new IsolatedEnvironment);
