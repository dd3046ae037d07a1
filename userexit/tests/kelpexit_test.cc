// KELPEXIT loaded by name and called as the network product does, with real
// command processors: our cmdproc and a recorder standing in for COMSPEC. The
// recorder is also "C:\GATWX" on a drive C: mapped to a temporary folder.
#include "userexit/kelpexit.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/kernel/errors.h"
#include "platform/kernel/modules.h"

namespace fs = std::filesystem;

namespace {

// Build directory with the programs and libraries that the tests copy or start.
const fs::path kBin = TESSARO_BIN_DIR;

// A file that cannot be opened reads as "", which is how the tests see that no recorder ran.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The folder tree and the loaded module are static and shared by the suite. Tests change COMSPEC
// and the record file, so each sets or removes them itself before its call.
class KelpExitTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        char pattern[] = "/tmp/kelpexit-test-XXXXXX";
        // mkdtemp writes the final name into the array, which therefore cannot be a string
        // literal.
        root_ = mkdtemp(pattern);
        fs::create_directory(root_ / "C");
        // Lower case: the drive path "C:\GATWX" matches whatever the case.
        fs::copy_file(kBin / "kelpexit_recorder", root_ / "C/gatwx");
        fs::copy_file(kBin / "kelpexit_recorder", root_ / "comspec");
        // A folder cannot be executed, so starting it fails with EACCES, one of the errors that
        // lead to the fallback processor.
        fs::create_directory(root_ / "adir");
        // Set in the test process itself: the exit runs in-process and passes its environment on
        // to what it starts, so cmdproc and the recorders inherit both variables.
        setenv("TESSARO_DRIVE_C", (root_ / "C").c_str(), 1);
        setenv("KELP_RECORD", (root_ / "record.txt").c_str(), 1);

        char failed[256] = "";
        ASSERT_EQ(DosLoadModule(failed, sizeof failed, "KELPEXIT", &module_), NO_ERROR) << failed;
        PFN address = nullptr;
        ASSERT_EQ(DosQueryProcAddr(module_, 0, "KELPEXIT", &address), NO_ERROR);
        exit_ = reinterpret_cast<PFNKELPEXIT>(address);
    }
    static void TearDownTestSuite() {
        // From here on exit_ points into a released module and must not be called.
        DosFreeModule(module_);
        fs::remove_all(root_);
    }

    // What the recorders wrote during one call; "" when nothing ran.
    static std::string Call(const std::optional<std::string>& comspec, PCSZ program,
                            const KELPARGS& args) {
        // Without this, the record of an earlier call could pass for the result of this one.
        fs::remove(root_ / "record.txt");
        if (comspec) {
            setenv("COMSPEC", comspec->c_str(), 1);
        } else {
            unsetenv("COMSPEC");
        }
        // The exit also returns 0 for a block it refuses, so only the record tells whether
        // anything ran.
        EXPECT_EQ(exit_(program, &args), 0);
        return ReadAll(root_ / "record.txt");
    }

    static inline fs::path root_;
    static inline HMODULE module_ = 0;
    static inline PFNKELPEXIT exit_ = nullptr;
};

// Unlike a real caller, a test may state false lengths; where none is given, the text's own length
// is used, which needs a non-null string. Callers pass at most nine strings.
KELPARGS Block(std::vector<PCSZ> args, std::vector<USHORT> lengths = {}) {
    KELPARGS block{};
    block.count = USHORT(args.size());
    for (std::size_t i = 0; i < args.size(); ++i) {
        block.args[i] = args[i];
        block.lengths[i] = i < lengths.size() ? lengths[i] : USHORT(std::string(args[i]).size());
    }
    return block;
}

TEST_F(KelpExitTest, Table) {
    const std::string comspec = (root_ / "comspec").string();
    // The record shows which recorder ran. As COMSPEC it gets two arguments, /c and the line with
    // its final blank. As C:\GATWX behind cmdproc it gets only the words after the command, so
    // SEND, f.txt and /q count as three. The missing program, the folder and the unmapped drive
    // must all end in that second form.
    struct Row {
        const char* name;
        std::optional<std::string> comspec;
        PCSZ program;
        KELPARGS args;
        std::string record;
    } rows[] = {
        {"COMSPEC gets /c and the whole line as one argument", comspec, "SEND", Block({"a b", "c"}),
         "2 args\n[/c]\n[C:\\GATWX SEND a b c ]\n"},
        {"n = 0", comspec, "SYNC", Block({}), "2 args\n[/c]\n[C:\\GATWX SYNC ]\n"},
        {"COMSPEC unset: cmdproc runs C:\\GATWX with the words", std::nullopt, "SEND",
         Block({"f.txt", "/q"}), "3 args\n[SEND]\n[f.txt]\n[/q]\n"},
        {"COMSPEC names a missing program", (root_ / "none").string(), "SYNC", Block({}),
         "1 args\n[SYNC]\n"},
        {"COMSPEC names a folder (access denied)", (root_ / "adir").string(), "SYNC", Block({}),
         "1 args\n[SYNC]\n"},
        {"COMSPEC on an unmapped drive", "Q:\\CMDPROC", "SYNC", Block({}), "1 args\n[SYNC]\n"},
        {"stated length shorter than the text", std::nullopt, "P", Block({"whole", "ab"}, {1, 0}),
         "3 args\n[P]\n[whole]\n[ab]\n"},
        {"nine arguments", std::nullopt, "P", Block({"1", "2", "3", "4", "5", "6", "7", "8", "9"}),
         "10 args\n[P]\n[1]\n[2]\n[3]\n[4]\n[5]\n[6]\n[7]\n[8]\n[9]\n"},
        {"shell characters are plain text", std::nullopt, "P", Block({"$(touch;x)|&>y", "'\"*"}),
         "3 args\n[P]\n[$(touch;x)|&>y]\n['\"*]\n"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Call(row.comspec, row.program, row.args), row.record) << row.name;
    }
    EXPECT_FALSE(fs::exists(root_ / "y"));
}

TEST_F(KelpExitTest, MoreThanNineArgumentsRunNothing) {
    KELPARGS block = Block({"1"});
    // Overstates the count while one string is set. The call still returns 0, so the empty record
    // is the real check.
    block.count = 10;
    EXPECT_EQ(Call(std::nullopt, "P", block), "");
}

// A line longer than one argument may be is not silently dropped.
TEST_F(KelpExitTest, ALineTooLongToRunFailsWithAMessage) {
    // 140 * 1024 is 143360 characters. With C:\GATWX, SEND and the three blanks the line has 8 + 1
    // + 4 + 1 + 143360 + 1 = 143375 bytes, above the limit of 32 * 4096 - 1 = 131071.
    const std::string big(140 * 1024, 'x');
    fs::remove(root_ / "record.txt");
    unsetenv("COMSPEC");
    const fs::path err = root_ / "err.txt";
    std::fflush(stderr);
    // The library writes to this process's standard error, so descriptor 2 itself is redirected to
    // a file and the saved copy put back afterwards.
    const int saved = dup(2);
    const int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 2);
    close(fd);
    // The stated length wraps to 12288 in 16 bits; the line is still built from the whole text.
    const KELPARGS block = Block({big.c_str()});
    const USHORT result = exit_("SEND", &block);
    // Flushed before descriptor 2 is restored, so that text still buffered lands in the file.
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    EXPECT_EQ(result, KELPEXIT_FAILED);
    EXPECT_EQ(ReadAll(err),
              "KELPEXIT: the command line of 143375 bytes is too long to run "
              "(at most 131071)\n");
    EXPECT_FALSE(fs::exists(root_ / "record.txt"));
}

TEST_F(KelpExitTest, HostProgramCallsTheExportByName) {
    fs::remove(root_ / "record.txt");
    unsetenv("COMSPEC");
    // The host is a separate process that inherits the drive mapping and record path. It exits
    // with the result of the export, so status 0 covers loading, lookup and call.
    std::string command = (kBin / "kelpexit-host").string() + " SEND one two > /dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(ReadAll(root_ / "record.txt"), "3 args\n[SEND]\n[one]\n[two]\n");
}

TEST_F(KelpExitTest, ForeignProgramLoadsTheExitFromAnInstalledTree) {
    // PREFIX/lib/tessaro holds the exit and the platform's libraries, PREFIX/bin
    // the command processor; the program lies elsewhere and links none of them.
    fs::path prefix = root_ / "prefix";
    fs::create_directories(prefix / "bin");
    fs::create_directories(prefix / "lib/tessaro");
    // Takes only the shared libraries. With no cmdproc beside the exit, the first fallback path is
    // missing and the second, lib/tessaro/../../bin/cmdproc, has to work.
    for (const auto& entry : fs::directory_iterator(kBin)) {
        std::string file = entry.path().filename().string();
        if ((file.starts_with("libtessaro_") && file.ends_with(".so")) || file == "libkelpexit.so")
            fs::copy_file(entry.path(), prefix / "lib/tessaro" / file);
    }
    fs::copy_file(kBin / "cmdproc", prefix / "bin/cmdproc");
    fs::remove(root_ / "record.txt");
    unsetenv("COMSPEC");
    // LD_LIBRARY_PATH is removed so that it cannot supply libraries from elsewhere in place of the
    // copies in the prefix.
    std::string command = "env -u LD_LIBRARY_PATH " + (kBin / "kelpexit_foreign_host").string() +
                          " " + (prefix / "lib/tessaro/libkelpexit.so").string() + " SEND one > " +
                          (root_ / "out.txt").string();
    EXPECT_EQ(std::system(command.c_str()), 0) << ReadAll(root_ / "out.txt");
    EXPECT_EQ(ReadAll(root_ / "out.txt"), "KELPEXIT returned 0\n");
    EXPECT_EQ(ReadAll(root_ / "record.txt"), "2 args\n[SEND]\n[one]\n");
    // The suite shares root_, so the copied tree is removed here and not left for later tests.
    fs::remove_all(prefix);
}

TEST_F(KelpExitTest, CommandProcessorExitCodes) {
    const std::string cmdproc = (kBin / "cmdproc").string();
    // The quoted row passes the command line as one argument, the first row as two that cmdproc
    // joins. The shell also drops an unquoted backslash, so the first row hands over C:GATWX. A
    // bare /c has no words to run and succeeds; no switch or a different one is a bad call.
    struct Row {
        std::string args;
        int code;
    } rows[] = {
        {"/c C:\\GATWX X", 0}, {"/C 'C:\\GATWX X'", 0}, {"/c C:\\MISSING X", 1}, {"/c", 0}, {"", 2},
        {"/k C:\\GATWX", 2},
    };
    for (const Row& row : rows) {
        std::string command = cmdproc + " " + row.args + " 2>/dev/null";
        int status = std::system(command.c_str());
        // system() returns a wait status, not an exit code, so it must be checked and unpacked
        // before the comparison.
        ASSERT_TRUE(WIFEXITED(status)) << row.args;
        EXPECT_EQ(WEXITSTATUS(status), row.code) << row.args;
    }
}

}  // namespace
