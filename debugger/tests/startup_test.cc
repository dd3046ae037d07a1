// Locating and reading the macro, and the capture of output lines.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "debugger/engine/macro_file.h"
#include "debugger/engine/output_capture.h"
#include "debugger/engine/startup.h"
#include "debugger/tests/isolated_env.h"

namespace fs = std::filesystem;

namespace {

// Gives each test a fresh macros folder and a PATH holding only its bin subfolder, so no program
// installed on the machine can match a macro name. It relies on IsolatedEnvironment, whose SetUp
// googletest runs before the first test.
class MacroFile : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = IsolatedEnvironment::dir() / "macros";
        fs::create_directories(dir / "bin");
        // Copied into a string because setenv may invalidate the pointer that getenv returned.
        oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
        setenv("PATH", (dir / "bin").c_str(), 1);
    }
    void TearDown() override {
        setenv("PATH", oldPath.c_str(), 1);
        fs::remove_all(dir);
    }
    void write(const fs::path& p, const std::string& text) {
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file before any lookup or read.
        std::ofstream(p, std::ios::binary) << text;
    }
    fs::path dir;
    std::string oldPath;
};

TEST_F(MacroFile, SearchOrder) {
    write(dir / "bin" / "plain", "say 1\n");
    write(dir / "bin" / "plain.CMD", "say 2\n");
    write(dir / "bin" / "only.CMD", "say 3\n");
    write(dir / "bin" / "args.cmd", "say 6\n");
    write(dir / "direct.cmd", "say 4\n");
    struct Row {
        std::string name;
        std::string want;
    } rows[] = {
        {"plain", (dir / "bin" / "plain").string()},    // as typed before ".CMD"
        {"only", (dir / "bin" / "only.CMD").string()},  // then with ".CMD"
        {"args", (dir / "bin" / "args.cmd").string()},  // in any case
        {(dir / "direct.cmd").string(), (dir / "direct.cmd").string()},
        {"nosuch/plain", ""},  // a path that does not exist is searched too
        {"missing", ""},
        {"", ""},
    };
    for (const Row& r : rows) {
        auto got = locateMacro(r.name);
        EXPECT_EQ(got.value_or(""), r.want) << r.name;
    }
    fs::create_directories(dir / "bin" / "nosuch");
    write(dir / "bin" / "nosuch" / "plain", "say 5\n");
    // The name that gave nothing in the loop is now found: its directory part is kept when it is
    // looked up under the PATH entry, so bin and nosuch/plain join.
    EXPECT_EQ(locateMacro("nosuch/plain").value_or(""),
              (dir / "bin" / "nosuch" / "plain").string());
}

// The current directory is the shell's, also where no drive maps it.
TEST_F(MacroFile, FoundInTheCurrentDirectoryOutsideEveryDrive) {
    fs::path outside = dir / "outside", drive = dir / "drive";
    fs::create_directories(outside);
    fs::create_directories(drive);
    write(outside / "Mine.CMD", "say 7\n");
    std::string oldDrive = std::getenv("TESSARO_DRIVE_C") ? std::getenv("TESSARO_DRIVE_C") : "";
    // IsolatedEnvironment maps drive C to a folder above outside; pointing it at the sibling
    // folder drive takes outside off that drive.
    setenv("TESSARO_DRIVE_C", drive.c_str(), 1);
    fs::path oldCwd = fs::current_path();
    fs::current_path(outside);
    EXPECT_EQ(locateMacro("mine").value_or(""), (outside / "Mine.CMD").string());
    EXPECT_EQ(locateMacro("mine.cmd").value_or(""), (outside / "Mine.CMD").string());
    fs::create_directories(outside / "sub");
    write(outside / "sub" / "deep.cmd", "say 8\n");
    EXPECT_EQ(locateMacro("sub/deep.cmd").value_or(""), (outside / "sub" / "deep.cmd").string());
    // Both settings belong to the whole process, so they are put back here, before TearDown
    // deletes the folder that is still the current directory. The checks above are EXPECT, so a
    // failed one still reaches these lines.
    fs::current_path(oldCwd);
    setenv("TESSARO_DRIVE_C", oldDrive.c_str(), 1);
}

TEST_F(MacroFile, ReadReplacesCtrlZAndNulAndRefusesEmptyFiles) {
    auto text = readMacro(std::string(TESSARO_TEST_DATA) + "/ctrlz.cmd");
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "say \"x\"  \"y\"\n");
    EXPECT_FALSE(readMacro(std::string(TESSARO_TEST_DATA) + "/empty.cmd"));
    EXPECT_FALSE(readMacro((dir / "absent.cmd").string()));
}

TEST_F(MacroFile, StartUpFailuresAndArguments) {
    write(dir / "bin" / "empty.CMD", "");
    write(dir / "bin" / "good.CMD", "say 1\n");
    struct Row {
        std::vector<const char*> argv;
        std::string error;
    } rows[] = {
        {{"vell"}, "Enter rexx program name and parameters to start.\n"},
        {{"vell", "?"}, "Enter rexx program name and parameters to start.\n"},
        {{"vell", "missing"}, "Unable to find rexx macro 'missing'."},
        {{"vell", "empty"}, "Error reading rexx macro 'empty'."},
        {{"vell", "good", "a", "b  c"}, ""},
    };
    for (const Row& r : rows) {
        DebugSession s;
        // The vectors have no closing null pointer, so the count alone marks the end of the
        // arguments. The result is the error, and an empty optional means success. In the last row
        // "a" and "b  c" are joined by one space while the inner two stay.
        auto error = prepareSession(int(r.argv.size()), r.argv.data(), s);
        EXPECT_EQ(error.value_or(""), r.error) << r.argv.size();
        if (!error) {
            EXPECT_EQ(s.macroText, "say 1\n");
            EXPECT_EQ(s.arguments.value_or("<none>"), "a b  c");
        }
    }
    DebugSession s;
    const char* argv[] = {"vell", "good"};
    EXPECT_FALSE(prepareSession(2, argv, s));
    EXPECT_FALSE(s.arguments);  // no arguments: none
}

TEST(LineSplitter, PartialLinesWaitForTheirLineEnd) {
    std::vector<std::string> lines;
    LineSplitter split([&](std::string l) { lines.push_back(l); });
    split.feed("abc", 3);
    EXPECT_TRUE(lines.empty());
    // These 14 bytes end the waiting "abc": the carriage return comes out as a space, giving "abcd
    // ". The two line feeds in a row yield an empty line, and "thi" waits until the next feed
    // brings "rd".
    split.feed("d\r\nsecond\n\nthi", 14);
    split.feed("rd\n", 3);
    EXPECT_EQ(lines, (std::vector<std::string>{"abcd ", "second", "", "third"}));
}

TEST(OutputCapture, RedirectedHandlesAreLeftAlone) {
    DebugSession s;
    std::string name = (IsolatedEnvironment::dir() / "capture_XXXXXX").string();
    // mkstemp writes the chosen name over the X's in place, so the same string serves unlink
    // below.
    int fd = mkstemp(name.data());
    ASSERT_GE(fd, 0);
    EXPECT_FALSE(captureOutput(s, fd, STREAM_STDOUT));
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    EXPECT_FALSE(captureOutput(s, p[1], STREAM_STDOUT));
    close(p[0]);
    close(p[1]);
    close(fd);
    unlink(name.c_str());
}

}  // namespace
