// The Prf* calls on real files, across real processes, and the profile tool.
#include "platform/profile/profile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/profile/profile_store.h"

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Each test gets its own temporary directory, and the environment variables point both profiles
// into it. Forked children and the profile tool inherit the variables, so they work on the same
// files as the test.
class Profiles : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp overwrites the X characters in place, so this must be a writable array, not a
        // pointer to a literal.
        char pattern[] = "/tmp/profile-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        user_ = dir_ / "cfg" / "user.ini";  // parent made on first write
        system_ = dir_ / "system.ini";
        setenv("TESSARO_USER_PROFILE", user_.c_str(), 1);
        setenv("TESSARO_SYSTEM_PROFILE", system_.c_str(), 1);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Asks for the size first, then fetches exactly that many bytes, terminators included. A null
    // key, or null app and key, fetches a name list instead. The text "<missing>" stands for a
    // failed size query, so it differs from an empty value.
    std::string value(HINI ini, PCSZ app, PCSZ key) {
        ULONG size = 0;
        if (!PrfQueryProfileSize(ini, app, key, &size)) return "<missing>";
        std::string out(size, '\0');
        EXPECT_TRUE(PrfQueryProfileData(ini, app, key, out.data(), &size));
        out.resize(size);
        return out;
    }

    fs::path dir_, user_, system_;
};

TEST_F(Profiles, StringsAndBinaryValuesRoundTripThroughTheFile) {
    std::string binary;
    // Bytes run 0, 7, 14 and so on, wrapping at 256. As 7 is odd, the first 256 steps hit every
    // byte value, NUL included, which forces the hex form.
    for (int i = 0; i < 690; ++i) binary += static_cast<char>(i * 7);
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "TALKWYN", "_TWYFONT", "Courier\t10\x82"));
    ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "TALKWYN", "DEFAULT", binary.data(),
                                    ULONG(binary.size())));
    // A non-null pointer with length 0 stores an empty value; a null pointer would delete the key.
    ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "TALKWYN", "Empty", "", 0));
    // A second process (fresh cache) reads what the first wrote.
    pid_t child = fork();
    if (child == 0) {
        std::string v(700, '\0');
        // The buffer is larger than the value, so cb must come back as 690 for the comparison to
        // hold.
        ULONG cb = ULONG(v.size());
        bool ok = PrfQueryProfileData(HINI_USERPROFILE, "TALKWYN", "DEFAULT", v.data(), &cb) &&
                  v.substr(0, cb) == binary;
        // _exit ends the child without running the test framework's cleanup, which belongs to the
        // parent.
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(status, 0);
    // Seven letters, a tab, two digits and the byte 0x82 make 11; the terminating NUL is the
    // twelfth.
    EXPECT_EQ(value(HINI_USERPROFILE, "TALKWYN", "_TWYFONT"), std::string("Courier\t10\x82", 12));
    EXPECT_EQ(value(HINI_USERPROFILE, "TALKWYN", "DEFAULT"), binary);
    EXPECT_EQ(value(HINI_USERPROFILE, "TALKWYN", "Empty"), "");
    std::string text = readFile(user_);
    // The file must hold the escapes as plain characters: a backslash and t for the tab, and \x82
    // for the byte above ASCII.
    EXPECT_NE(text.find("_TWYFONT = \"Courier\\t10\\x82\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("DEFAULT = hex: 00 07 0e"), std::string::npos) << text;
}

TEST_F(Profiles, QueryStringIntAndDefaults) {
    ASSERT_TRUE(
        PrfWriteProfileString(HINI_SYSTEMPROFILE, "VX_ControlPanel", "LogoDisplayTime", "-250 ms"));
    char buf[16];
    // The value exists just in the system profile, so the combined handle has to fall through to
    // it. Parsing stops at the blank, giving -250.
    EXPECT_EQ(PrfQueryProfileInt(HINI_PROFILE, "VX_ControlPanel", "LogoDisplayTime", 7), -250);
    EXPECT_EQ(PrfQueryProfileInt(HINI_PROFILE, "VX_ControlPanel", "Missing", 7), 7);
    // Seven characters plus the NUL make 8.
    EXPECT_EQ(
        PrfQueryProfileString(HINI_PROFILE, "VX_ControlPanel", "LogoDisplayTime", "x", buf, 16),
        8u);
    EXPECT_STREQ(buf, "-250 ms");
    EXPECT_EQ(PrfQueryProfileString(HINI_PROFILE, "VX_ControlPanel", "Missing", "dflt", buf, 16),
              5u);
    EXPECT_STREQ(buf, "dflt");
    // Cut to the buffer, still terminated.
    EXPECT_EQ(PrfQueryProfileString(HINI_PROFILE, "VX_ControlPanel", "LogoDisplayTime", "", buf, 4),
              4u);
    // Four bytes hold three characters and the NUL.
    EXPECT_STREQ(buf, "-25");
    // The raw query reports a short buffer as failure and stores 3 of the 8 bytes, with no
    // terminator added, unlike the string query above.
    ULONG cb = 3;
    EXPECT_FALSE(PrfQueryProfileData(HINI_PROFILE, "VX_ControlPanel", "LogoDisplayTime", buf, &cb));
    EXPECT_EQ(cb, 3u);
    // A value without NUL is terminated for string queries.
    ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "A", "raw", "42", 2));
    // The two stored bytes plus the added NUL make 3.
    EXPECT_EQ(PrfQueryProfileString(HINI_USERPROFILE, "A", "raw", nullptr, buf, 16), 3u);
    EXPECT_STREQ(buf, "42");
    EXPECT_EQ(PrfQueryProfileInt(HINI_USERPROFILE, "A", "raw", 0), 42);
    EXPECT_EQ(PrfQueryProfileInt(HINI_USERPROFILE, "A", "nope", -1), -1);
}

TEST_F(Profiles, UserProfileComesBeforeSystemProfile) {
    ASSERT_TRUE(PrfWriteProfileString(HINI_SYSTEMPROFILE, "Drives", "C", "/sys/c"));
    ASSERT_TRUE(PrfWriteProfileString(HINI_SYSTEMPROFILE, "Drives", "D", "/sys/d"));
    ASSERT_TRUE(
        PrfWriteProfileString(HINI_PROFILE, "Drives", "C", "/user/c"));  // goes to the user file
    EXPECT_EQ(value(HINI_PROFILE, "Drives", "C"), std::string("/user/c\0", 8));
    EXPECT_EQ(value(HINI_PROFILE, "Drives", "D"), std::string("/sys/d\0", 7));
    EXPECT_EQ(value(HINI_SYSTEMPROFILE, "Drives", "C"), std::string("/sys/c\0", 7));
    // C is in both files but is listed once: C, NUL, D, NUL and the final NUL are 5 bytes.
    EXPECT_EQ(value(HINI_PROFILE, "Drives", nullptr), std::string("C\0D\0\0", 5));
}

TEST_F(Profiles, ListsAndDeletes) {
    // With no applications the list is just its final NUL, which is success; the key list of an
    // unknown application is a failure.
    EXPECT_EQ(value(HINI_USERPROFILE, nullptr, nullptr), std::string("\0", 1));
    EXPECT_EQ(value(HINI_USERPROFILE, "App", nullptr), "<missing>");
    // Written in reverse alphabetical order, so the lists below show that file order is kept and
    // nothing is sorted.
    for (PCSZ app : {"B", "A"})
        for (PCSZ key : {"k2", "k1"})
            ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, app, key, "v"));
    EXPECT_EQ(value(HINI_USERPROFILE, nullptr, nullptr), std::string("B\0A\0\0", 5));
    // Two names of two letters with their NULs take 6 bytes, and the final NUL makes 7.
    EXPECT_EQ(value(HINI_USERPROFILE, "B", nullptr), std::string("k2\0k1\0\0", 7));

    EXPECT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "B", "k2", nullptr, 0));
    EXPECT_FALSE(PrfWriteProfileData(HINI_USERPROFILE, "B", "k2", nullptr, 0));  // already gone
    // This removes the last key of B, and the application must vanish with it.
    EXPECT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "B", "k1", nullptr));
    EXPECT_EQ(value(HINI_USERPROFILE, nullptr, nullptr),
              std::string("A\0\0", 3));  // empty app gone
    EXPECT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "A", nullptr, nullptr, 0));
    EXPECT_FALSE(PrfWriteProfileData(HINI_USERPROFILE, "A", nullptr, nullptr, 0));
    EXPECT_EQ(value(HINI_USERPROFILE, nullptr, nullptr), std::string("\0", 1));
}

TEST_F(Profiles, BadArgumentsFailWithoutTouchingTheFile) {
    char buf[8];
    ULONG cb = sizeof buf;
    EXPECT_FALSE(PrfWriteProfileString(HINI_USERPROFILE, nullptr, "k", "v"));
    EXPECT_FALSE(PrfWriteProfileString(HINI_USERPROFILE, "", "k", "v"));
    EXPECT_FALSE(PrfWriteProfileString(HINI_USERPROFILE, "A", "", "v"));
    // 12345 is neither a predefined handle nor one obtained from PrfOpenProfile.
    EXPECT_FALSE(PrfWriteProfileString(12345, "A", "k", "v"));
    EXPECT_FALSE(PrfQueryProfileData(12345, "A", "k", buf, &cb));
    EXPECT_FALSE(PrfQueryProfileData(HINI_USERPROFILE, "A", "k", buf, nullptr));
    EXPECT_FALSE(PrfQueryProfileSize(HINI_USERPROFILE, "A", "k", nullptr));
    EXPECT_FALSE(PrfCloseProfile(HINI_USERPROFILE));
    EXPECT_EQ(PrfOpenProfile(0, nullptr), 0u);
    // None of the refused writes may have created the file.
    EXPECT_FALSE(fs::exists(user_));
}

TEST_F(Profiles, OpenedProfileFileAndDamagedLines) {
    fs::path own = dir_ / "own.ini";
    {
        std::ofstream out(own);
        // The damaged line has no = sign. The value 0a has no terminating NUL, so it must stay in
        // hex when the file is rewritten.
        out << "[App]\nkept = \"1\"\nthis line is damaged\n[Other]\nx = hex: 0a\n";
    }
    HINI ini = PrfOpenProfile(0, own.c_str());
    ASSERT_NE(ini, 0u);
    EXPECT_EQ(value(ini, "App", "kept"), std::string("1\0", 2));
    ASSERT_TRUE(PrfWriteProfileString(ini, "App", "new", "2"));
    // The rewrite drops the damaged line, appends the new key to its own section and puts a blank
    // line between sections.
    EXPECT_EQ(readFile(own), "[App]\nkept = \"1\"\nnew = \"2\"\n\n[Other]\nx = hex: 0a\n");
    EXPECT_TRUE(PrfCloseProfile(ini));
    // A closed handle must stop working even though the file is still there.
    EXPECT_EQ(value(ini, "App", "kept"), "<missing>");
}

TEST_F(Profiles, ChangesByAnotherProcessAreSeen) {
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "A", "k", "1"));
    EXPECT_EQ(value(HINI_USERPROFILE, "A", "k"), std::string("1\0", 2));  // now cached
    for (int round = 0; round < 20; ++round) {
        // Same size each time, so only the identity check or generation tells.
        std::string next = std::to_string(round % 10);
        // The child is forked with the parent's cache and open lock file, so this also exercises
        // entryFor reopening the lock under a new process id.
        pid_t child = fork();
        if (child == 0)
            _exit(PrfWriteProfileString(HINI_USERPROFILE, "A", "k", next.c_str()) ? 0 : 1);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_EQ(status, 0);
        // Each round writes a digit unlike the one before it, from 9 back to 0 at round 10, so a
        // stale cached value cannot pass by chance.
        ASSERT_EQ(value(HINI_USERPROFILE, "A", "k"), next + '\0') << round;
    }
}

TEST_F(Profiles, ConcurrentWritersFromSeveralProcessesLoseNothing) {
    // 8 processes with 40 keys each add 320 keys to one application.
    constexpr int kProcesses = 8, kKeys = 40;
    std::vector<pid_t> children;
    // The profile and its directory do not exist yet, so the children also compete to create them.
    for (int p = 0; p < kProcesses; ++p) {
        pid_t child = fork();
        if (child == 0) {
            for (int k = 0; k < kKeys; ++k) {
                // Process 3 writes p3k17 and so on, with the key's own name as its value. No two
                // processes share a key, so one missing at the end means an update was
                // overwritten.
                std::string key = "p" + std::to_string(p) + "k" + std::to_string(k);
                if (!PrfWriteProfileString(HINI_USERPROFILE, "Shared", key.c_str(), key.c_str()))
                    _exit(1);
            }
            _exit(0);
        }
        children.push_back(child);
    }
    // All writers must be done before the keys are checked.
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_EQ(status, 0);
    }
    for (int p = 0; p < kProcesses; ++p)
        for (int k = 0; k < kKeys; ++k) {
            std::string key = "p" + std::to_string(p) + "k" + std::to_string(k);
            EXPECT_EQ(value(HINI_USERPROFILE, "Shared", key.c_str()), key + '\0');
        }
    ULONG size = 0;
    ASSERT_TRUE(PrfQueryProfileSize(HINI_USERPROFILE, "Shared", nullptr, &size));
}

// SIGKILL cannot be caught, so no destructor or unlink runs; the temporary file stays and the
// kernel drops the lock.
void killSelf() {
    raise(SIGKILL);
}

TEST_F(Profiles, WriterKilledMidWriteLeavesOldOrNewValue) {
    std::string oldValue(100000, 'o');
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "A", "big", oldValue.c_str()));
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "A", "other", "kept"));
    // Killed after half of the new file is written: the old file stays.
    pid_t child = fork();
    if (child == 0) {
        // Set after the fork, so the hook exists in the child alone and the parent's later writes
        // run through.
        tessaro::profile::setWriteHook(killSelf);
        std::string newValue(100000, 'n');
        PrfWriteProfileString(HINI_USERPROFILE, "A", "big", newValue.c_str());
        // Reached only if the hook did not fire; the child then exits normally and the WIFSIGNALED
        // check fails.
        _exit(3);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(value(HINI_USERPROFILE, "A", "big"), oldValue + '\0');
    EXPECT_EQ(value(HINI_USERPROFILE, "A", "other"), std::string("kept\0", 5));
    // The next writer is not hindered by the dead one's lock or temporary file.
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "A", "big", "n"));
    EXPECT_EQ(value(HINI_USERPROFILE, "A", "big"), std::string("n\0", 2));

    // Killed at an arbitrary moment while writing in a loop: old or new, whole.
    for (int round = 0; round < 5; ++round) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        child = fork();
        if (child == 0) {
            close(ready[0]);
            for (int i = 0;; ++i) {
                // Even rounds write 50000 times a, odd ones 50001 times b, so a mixed or cut value
                // matches neither.
                std::string v(50000 + i % 2, i % 2 ? 'b' : 'a');
                PrfWriteProfileString(HINI_USERPROFILE, "A", "big", v.c_str());
                // Signals after the second write, so by the time the parent kills the child the
                // earlier value n has been replaced.
                if (i == 1) (void)!write(ready[1], "x", 1);
            }
        }
        // With the parent's write end closed, a child that dies early makes the read below return
        // 0 instead of blocking for good.
        close(ready[1]);
        char c;
        ASSERT_EQ(read(ready[0], &c, 1), 1);
        close(ready[0]);
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        std::string v = value(HINI_USERPROFILE, "A", "big");
        // The terminating NUL is part of the stored value, so it is added to both expected
        // strings.
        bool whole = v == std::string(50000, 'a') + '\0' || v == std::string(50001, 'b') + '\0';
        EXPECT_TRUE(whole) << "size " << v.size();
        EXPECT_EQ(value(HINI_USERPROFILE, "A", "other"), std::string("kept\0", 5));
    }
}

// ---- the profile tool ----

struct ToolRun {
    // The exit code, or -1 when the tool did not exit normally.
    int status;
    std::string out;
};

ToolRun runTool(const std::string& args) {
    // The shell splits the arguments and strips the quotes used in the rows below. Error output is
    // merged into the captured text, so messages can be compared too.
    std::string command = std::string(TESSARO_BIN_DIR) + "/profile " + args + " 2>&1";
    FILE* p = popen(command.c_str(), "r");
    ToolRun r{-1, ""};
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

TEST_F(Profiles, ToolCommands) {
    struct Row {
        const char* args;
        int status;
        const char* out;  // exact output, or a part of it when it starts with '~'
    };
    // The rows run in order on the same files, and later ones rely on earlier ones: the last list
    // shows Murmur32 and A because TALKWYN was deleted. S is found only with --system, so the tool
    // does not fall back to the system profile. After --, words such as --system are plain
    // arguments, here a key name.
    const Row rows[] = {
        {"list", 0, ""},
        {"set Murmur32 LogFile 'C:\\LOG\\murmur.log'", 0, ""},
        {"set-hex TALKWYN DEFAULT '01 00 FF'", 0, ""},
        {"set-hex TALKWYN Packed 0a0b 0c", 0, ""},
        {"--system set Drives S /tmp/s", 0, ""},
        {"list", 0, "Murmur32\nTALKWYN\n"},
        {"list TALKWYN", 0, "DEFAULT\nPacked\n"},
        {"get Murmur32 LogFile", 0, "C:\\LOG\\murmur.log\n"},
        {"get TALKWYN DEFAULT", 0, "01 00 ff\n"},
        {"get TALKWYN Packed", 0, "0a 0b 0c\n"},
        {"get Drives S --system", 0, "/tmp/s\n"},
        {"get Drives S", 1, "~no key \"S\" in application \"Drives\""},
        {"get Murmur32 Nope", 1, "~no key \"Nope\" in application \"Murmur32\""},
        {"list Nope", 1, "~no application \"Nope\""},
        {"set-hex TALKWYN Bad 0x12", 1, "~bad hex value"},
        {"set-hex TALKWYN Bad 123", 1, "~bad hex value"},
        {"delete Nope", 1, "~no application \"Nope\""},
        {"delete TALKWYN Nope", 1, "~no key \"Nope\""},
        {"delete TALKWYN DEFAULT", 0, ""},
        {"list TALKWYN", 0, "Packed\n"},
        {"delete TALKWYN", 0, ""},
        {"set -- A --system --help", 0, ""},
        {"get -- A --system", 0, "--help\n"},
        {"list", 0, "Murmur32\nA\n"},
        {"frobnicate", 1, "~unknown command"},
        {"get", 1, "~usage:"},
        {"--help", 0, "~usage:"},
    };
    for (const Row& row : rows) {
        ToolRun r = runTool(row.args);
        EXPECT_EQ(r.status, row.status) << row.args << "\n" << r.out;
        // Skipping the marker with + 1 leaves the text to search for.
        if (row.out[0] == '~')
            EXPECT_NE(r.out.find(row.out + 1), std::string::npos) << row.args << "\n" << r.out;
        else
            EXPECT_EQ(r.out, row.out) << row.args;
    }
    // Read back through the API: 17 characters plus the NUL that the tool must have stored make
    // 18.
    EXPECT_EQ(value(HINI_USERPROFILE, "Murmur32", "LogFile"),
              std::string("C:\\LOG\\murmur.log\0", 18));
}

}  // namespace
