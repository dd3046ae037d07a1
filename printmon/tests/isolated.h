// Test fixture: a folder of the test's own that holds the runtime directory
// of named objects, the user and system profiles and the file behind LPT1.
#pragma once

#include <stdlib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/profile/profile.h"

class Isolated : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/quill-test-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        setenv("TESSARO_RUNTIME_DIR", (dir_ + "/run").c_str(), 1);
        setenv("TESSARO_SYSTEM_PROFILE", (dir_ + "/system.ini").c_str(), 1);
        setenv("TESSARO_USER_PROFILE", (dir_ + "/user.ini").c_str(), 1);
        setenv("TESSARO_TONES", "record", 1);
        setenv("TESSARO_MSGBOX_ANSWER", "default", 1);  // no box waits for a user
        ASSERT_TRUE(PrfWriteProfileString(HINI_SYSTEMPROFILE, "Ports", "LPT1", device().c_str()));
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string device() const { return dir_ + "/lpt1.out"; }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string dir_;
};
