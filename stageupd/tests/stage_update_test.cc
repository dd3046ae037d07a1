// Whole runs of the update over real files: a drive S: mapped to a temporary
// folder holds the program's folder PROG (with the logs) and the files the
// staging log names.
#include "stageupd/stage_update.h"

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
#include "platform/kernel/files.h"

namespace fs = std::filesystem;

namespace {

// StageRun prints this as soon as it has found a staging log, so the expected output of each run
// with a log starts with it.
const std::string kBanner = "Gatewick for Windows file update program running....\n";
// Stands in FileEntry::content for a directory. It is compared by its text, so no row can describe
// a file whose content is exactly this.
constexpr const char* kDir = "<dir>";

// A file under S: by its path there ("APP/A.DLL"); content null = absent.
struct FileEntry {
    const char* path;
    const char* content;
    // Expect compares attributes for equality, so an entry that leaves this out demands archive
    // and nothing else.
    ULONG attributes = FILE_ARCHIVED;
    // Expect looks at the owner's execute bit only when this is true; false makes no claim that
    // the bit is clear.
    bool executable = false;
};

// A file that cannot be opened gives an empty string, just as an empty file does. Where the
// difference matters, the caller must ask fs::exists as well.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// One temporary folder serves the whole suite as drive S:. It is emptied before each test, so no
// test may count on files left by another.
class StageRunTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // mkdtemp writes the final name over the X's, so it needs a writable array and not a
        // string literal.
        char pattern[] = "/tmp/stageupd-test-XXXXXX";
        root_ = mkdtemp(pattern);
        // Child processes inherit the variable, so the program started in ProgramUsesItsOwnFolder
        // sees the same drive S: as the runs inside this process.
        setenv("TESSARO_DRIVE_S", root_.c_str(), 1);
    }
    static void TearDownTestSuite() { fs::remove_all(root_); }

    void SetUp() override { Reset(); }

    static void Reset() {
        for (const auto& entry : fs::directory_iterator(root_)) {
            // Deleting what lies in a folder needs write and search permission on that folder, so
            // the owner's bits are put back first.
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
            fs::remove_all(entry.path());
        }
        fs::create_directory(root_ / "PROG");
    }

    // Turns a path under root_ into its platform form: "APP/A.DLL" becomes "S:\APP\A.DLL".
    static std::string Platform(const std::string& path) {
        std::string name = "S:\\" + path;
        for (char& c : name) {
            if (c == '/') c = '\\';
        }
        return name;
    }

    // Makes the parent folders as needed. content must not be null here, as it goes straight into
    // a string_view; null has a meaning for Expect alone. A failed ASSERT leaves only this
    // function, and the calling test goes on.
    static void Create(const FileEntry& file) {
        fs::path host = root_ / file.path;
        fs::create_directories(host.parent_path());
        if (std::string_view(file.content) == kDir) {
            fs::create_directory(host);
            return;
        }
        // The unnamed stream is closed at the end of this statement, so the content is written
        // before the attributes are set. The other order would fail for read-only files.
        std::ofstream(host, std::ios::binary) << file.content;
        if (file.executable) fs::permissions(host, fs::perms::owner_exec, fs::perm_options::add);
        FILESTATUS3 status{};
        status.attrFile = file.attributes;
        ASSERT_EQ(
            DosSetPathInfo(Platform(file.path).c_str(), FIL_STANDARD, &status, sizeof status, 0),
            NO_ERROR)
            << file.path;
    }

    // Checks one entry: null content means the path must be gone, kDir means a directory, and
    // anything else must match in content and attributes. row only labels the messages.
    static void Expect(const FileEntry& file, const char* row) {
        fs::path host = root_ / file.path;
        if (!file.content) {
            EXPECT_FALSE(fs::exists(host)) << row << ": " << file.path << " should be gone";
            return;
        }
        ASSERT_TRUE(fs::exists(host)) << row << ": " << file.path << " missing";
        if (std::string_view(file.content) == kDir) {
            EXPECT_TRUE(fs::is_directory(host)) << row << ": " << file.path;
            return;
        }
        EXPECT_EQ(ReadAll(host), file.content) << row << ": " << file.path;
        FILESTATUS3 status{};
        ASSERT_EQ(
            DosQueryPathInfo(Platform(file.path).c_str(), FIL_STANDARD, &status, sizeof status),
            NO_ERROR);
        EXPECT_EQ(status.attrFile, file.attributes) << row << ": attributes of " << file.path;
        if (file.executable) {
            EXPECT_NE(fs::status(host).permissions() & fs::perms::owner_exec, fs::perms::none)
                << row << ": " << file.path << " lost its exec bit";
        }
    }

    // Runs the update in-process on the program folder S:\PROG; returns what it printed.
    static std::string Run(int* exitCode) {
        // The output is captured in root_, outside PROG, and removed again, so it does not mix
        // with the logs under test.
        fs::path out = root_ / "stdout.txt";
        // The host descriptor is handed over as a platform handle without conversion. err keeps
        // its default of 2, so failures the log cannot take would show up in the test's own error
        // output.
        int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        *exitCode = stage::StageRun("S:\\PROG", HFILE(fd));
        close(fd);
        std::string text = ReadAll(out);
        fs::remove(out);
        return text;
    }

    // Static because SetUpTestSuite fills it before the first fixture object exists.
    static inline fs::path root_;
};

struct Row {
    const char* name;
    std::vector<FileEntry> before;
    // nullopt writes no log at all, which is not the same as an empty log: an empty one would
    // still print the banner.
    std::optional<std::string> log;  // COUSTAGE.LOG
    std::string out;
    std::string failures;  // STAGEERR.LOG afterwards; "" when it must not exist
    // Only the paths listed are checked. A file that must vanish needs an entry with null content.
    std::vector<FileEntry> after;
};

TEST_F(StageRunTest, Table) {
    // "Delete|S:\" has 10 characters, so with 250 more the line has 260, five over the limit of
    // 255.
    const std::string longLine = "Delete|S:\\" + std::string(250, 'L');
    // The signs of a code stand at positions 0, 2, 4 and 6 for archive, hidden, read-only and
    // system. In the read-only row, "+ + - +" turns 0x21 into 0x26: archive stays, hidden and
    // system are set, read-only is cleared. With "+" alone, a target of 0x01 becomes 0x21, because
    // positions past the end of the code keep their bits.
    const Row rows[] = {
        {"no staging log: nothing printed, nothing changed",
         {{"APP/A.DLL", "old"}, {"STAGE/A.NEW", "new"}},
         std::nullopt,
         "",
         "",
         {{"APP/A.DLL", "old"}, {"STAGE/A.NEW", "new"}}},
        {"copy to a new destination, CR LF line ends",
         {{"STAGE/A.NEW", "new", FILE_ARCHIVED | FILE_HIDDEN}, {"APP", kDir}},
         "Copy|S:\\STAGE\\A.NEW|S:\\APP\\A.DLL|+ . - -\r\n",
         kBanner + "Updating 'S:\\APP\\A.DLL'.....Successful\n",
         "",
         {{"APP/A.DLL", "new", FILE_ARCHIVED | FILE_HIDDEN}, {"STAGE/A.NEW", nullptr}}},
        {"copy line with two fields is skipped",
         {{"STAGE/A.NEW", "new"}},
         "Copy|S:\\STAGE\\A.NEW|S:\\APP\\A.DLL\n",
         kBanner,
         "",
         {{"STAGE/A.NEW", "new"}, {"APP/A.DLL", nullptr}}},
        {"read-only destination is replaced and takes the code",
         {{"STAGE/A.NEW", "new"}, {"APP/A.DLL", "old", FILE_READONLY | FILE_ARCHIVED}},
         "Copy|S:\\STAGE\\A.NEW|S:\\APP\\A.DLL|+ + - +\n",
         kBanner + "Updating 'S:\\APP\\A.DLL'.....Successful\n",
         "",
         {{"APP/A.DLL", "new", FILE_ARCHIVED | FILE_HIDDEN | FILE_SYSTEM}}},
        {"read-only destination stays read-only without a sign",
         {{"STAGE/A.NEW", "new"}, {"APP/A.DLL", "old", FILE_READONLY}},
         "Copy|S:\\STAGE\\A.NEW|S:\\APP\\A.DLL|+\n",
         kBanner + "Updating 'S:\\APP\\A.DLL'.....Successful\n",
         "",
         {{"APP/A.DLL", "new", FILE_READONLY | FILE_ARCHIVED}}},
        {"code beginning with '-' leaves no archive attribute",
         {{"STAGE/A.NEW", "new"}, {"APP/A.DLL", "old"}},
         "Copy|S:\\STAGE\\A.NEW|S:\\APP\\A.DLL|- - - -\n",
         kBanner + "Updating 'S:\\APP\\A.DLL'.....Successful\n",
         "",
         {{"APP/A.DLL", "new", FILE_NORMAL}}},
        {"replacing keeps an executable destination executable",
         {{"STAGE/GATWX.NEW", "new"}, {"GATWX", "old", FILE_ARCHIVED, true}},
         "Copy|S:\\STAGE\\GATWX.NEW|S:\\gatwx|+\n",
         kBanner + "Updating 'S:\\gatwx'.....Successful\n",
         "",
         {{"GATWX", "new", FILE_ARCHIVED, true}}},
        {"failed copy onto a directory keeps the staged file and names it",
         {{"STAGE/A.NEW", "new"}, {"APP/A.DLL", kDir}, {"PROG/STAGEERR.LOG", "earlier\n"}},
         "Copy|S:\\STAGE\\A.NEW|S:\\APP\\A.DLL|+\n",
         kBanner + "Updating 'S:\\APP\\A.DLL'.....Failed\n",
         "earlier\n- Failed updating 'S:\\APP\\A.DLL'\n - Staged file kept: 'S:\\STAGE\\A.NEW'\n",
         {{"APP/A.DLL", kDir}, {"STAGE/A.NEW", "new"}}},
        {"staged file that is its own destination (in another case) is kept",
         {{"APP/A.DLL", "only copy"}},
         "Copy|S:\\app\\a.dll|S:\\APP\\A.DLL|+\n",
         kBanner + "Updating 'S:\\APP\\A.DLL'.....Failed\n",
         "- Failed updating 'S:\\APP\\A.DLL'\n - Staged file kept: 'S:\\app\\a.dll'\n",
         {{"APP/A.DLL", "only copy"}}},
        {"missing staged file leaves a read-only destination whole",
         {{"APP/A.DLL", "old", FILE_READONLY | FILE_HIDDEN}},
         "Copy|S:\\STAGE\\GONE.NEW|S:\\APP\\A.DLL|+ - - -\n",
         kBanner + "Updating 'S:\\APP\\A.DLL'.....Failed\n",
         "- Failed updating 'S:\\APP\\A.DLL'\n",
         {{"APP/A.DLL", "old", FILE_READONLY | FILE_HIDDEN}}},
        {"delete of a read-only file; last line without line end",
         {{"APP/OLD.DLL", "x", FILE_READONLY}, {"APP/B.DLL", "y"}},
         "Delete|S:\\APP\\OLD.DLL\nDelete|S:\\APP\\B.DLL",
         kBanner + "Deleting 'S:\\APP\\OLD.DLL'.....Successful\n" +
             "Deleting 'S:\\APP\\B.DLL'.....Successful\n",
         "",
         {{"APP/OLD.DLL", nullptr}, {"APP/B.DLL", nullptr}}},
        {"delete of a missing file and of a directory fail",
         {{"APP/SUB", kDir}},
         "Delete|S:\\APP\\NONE.DLL\nDelete|S:\\APP\\SUB\n",
         kBanner + "Deleting 'S:\\APP\\NONE.DLL'.....Failed\n" +
             "Deleting 'S:\\APP\\SUB'.....Failed\n",
         " - Failed deleting 'S:\\APP\\NONE.DLL'\n - Failed deleting 'S:\\APP\\SUB'\n",
         {{"APP/SUB", kDir}}},
        {"over-long line is refused, the next one runs",
         {{"APP/B.DLL", "y"}},
         longLine + "\nDelete|S:\\APP\\B.DLL\n",
         kBanner + "Deleting 'S:\\APP\\B.DLL'.....Successful\n",
         " - Ignored line 1 of COUSTAGE.LOG: longer than 255 characters\n",
         {{"APP/B.DLL", nullptr}}},
        {"unknown actions and empty lines are ignored",
         {{"APP/B.DLL", "y"}},
         "\nRename|a|b\ncopy|x|y|+\nDelete|\n",
         kBanner,
         "",
         {{"APP/B.DLL", "y"}}},
    };
    for (const Row& row : rows) {
        // SetUp runs once per test, not once per row, so each row has to clear the tree itself.
        Reset();
        for (const FileEntry& file : row.before) Create(file);
        if (row.log) std::ofstream(root_ / "PROG/COUSTAGE.LOG", std::ios::binary) << *row.log;
        // Starts at a value StageRun does not return, so the check for 0 shows that Run filled it
        // in.
        int exitCode = -1;
        EXPECT_EQ(Run(&exitCode), row.out) << row.name;
        EXPECT_EQ(exitCode, 0) << row.name;
        EXPECT_FALSE(fs::exists(root_ / "PROG/COUSTAGE.LOG")) << row.name;
        fs::path failures = root_ / "PROG/STAGEERR.LOG";
        // Opening the failure log creates it, so a run with a staging log leaves an empty one even
        // when nothing failed. Its absence can therefore be asserted only for the row without a
        // log.
        if (row.failures.empty() && !row.log) {
            EXPECT_FALSE(fs::exists(failures)) << row.name;
        } else {
            EXPECT_EQ(ReadAll(failures), row.failures) << row.name;
        }
        for (const FileEntry& file : row.after) Expect(file, row.name);
    }
}

TEST_F(StageRunTest, FindsTheLogWhateverTheCaseOfItsName) {
    Create({"APP/B.DLL", "y"});
    std::ofstream(root_ / "PROG/coustage.log") << "Delete|S:\\APP\\B.DLL\n";
    int exitCode = -1;
    EXPECT_EQ(Run(&exitCode), kBanner + "Deleting 'S:\\APP\\B.DLL'.....Successful\n");
    // The removal has to use the spelling found on disk; the name in capitals would miss this file
    // on a case-sensitive host.
    EXPECT_FALSE(fs::exists(root_ / "PROG/coustage.log"));
}

// A log held open by its writer (no sharing) is reported and kept for the next run.
TEST_F(StageRunTest, LogInUseIsKept) {
    Create({"APP/B.DLL", "y"});
    std::ofstream(root_ / "PROG/COUSTAGE.LOG") << "Delete|S:\\APP\\B.DLL\n";
    HFILE writer = 0;
    ULONG action = 0;
    // Denying others both reading and writing makes StageRun's own open fail, while the search for
    // the name still succeeds. That leads to the branch after the banner, not to the silent
    // return.
    ASSERT_EQ(DosOpen("S:\\PROG\\COUSTAGE.LOG", &writer, &action, 0, FILE_NORMAL,
                      OPEN_ACTION_OPEN_IF_EXISTS, OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYREADWRITE,
                      nullptr),
              NO_ERROR);
    int exitCode = -1;
    EXPECT_EQ(Run(&exitCode), kBanner + "Couldn't open log file, no files updated.\n");
    // The handle must stay open until the run is over; closed earlier, the log could be read and
    // the delete carried out.
    DosClose(writer);
    EXPECT_EQ(exitCode, 0);
    // The wording is the same for every failed open; here the log exists but is held by the
    // writer.
    EXPECT_EQ(ReadAll(root_ / "PROG/STAGEERR.LOG"), "  COUSTAGE.LOG missing\n");
    EXPECT_TRUE(fs::exists(root_ / "PROG/COUSTAGE.LOG"));
    // The file the log wanted deleted is still there, which shows that no line was carried out.
    EXPECT_TRUE(fs::exists(root_ / "APP/B.DLL"));
}

// Failures that STAGEERR.LOG cannot take (read-only, a dangling link) are
// said on standard error instead of vanishing.
TEST_F(StageRunTest, FailuresTheLogCannotTakeGoToStandardError) {
    for (bool dangling : {false, true}) {
        Reset();
        if (dangling) {
            // The folder "nowhere" does not exist, so opening the link for writing cannot create
            // its target either.
            fs::create_symlink(root_ / "nowhere" / "x.log", root_ / "PROG/STAGEERR.LOG");
        } else {
            Create({"PROG/STAGEERR.LOG", "earlier\n", FILE_READONLY});
        }
        std::ofstream(root_ / "PROG/COUSTAGE.LOG") << "Delete|S:\\APP\\NONE.DLL\n";
        // Output and errors go to separate files, so the test can tell that the failure text does
        // not end up among the progress lines.
        const fs::path out = root_ / "out.txt", err = root_ / "err.txt";
        const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        EXPECT_EQ(stage::StageRun("S:\\PROG", HFILE(o), HFILE(e)), 0);
        close(o);
        close(e);
        EXPECT_EQ(ReadAll(out), kBanner + "Deleting 'S:\\APP\\NONE.DLL'.....Failed\n");
        // The explanation comes once, ahead of the first failure. The log is named from the
        // directory passed in, with a backslash because that is not a host path.
        EXPECT_EQ(ReadAll(err),
                  "stageupd: cannot write S:\\PROG\\STAGEERR.LOG; its lines follow\n"
                  " - Failed deleting 'S:\\APP\\NONE.DLL'\n")
            << (dangling ? "dangling link" : "read-only");
    }
}

// The program itself, copied into its own folder, finds the logs beside it.
TEST_F(StageRunTest, ProgramUsesItsOwnFolder) {
    // The program with the platform's shared libraries beside it, as in bin/.
    for (const auto& entry : fs::directory_iterator(TESSARO_BIN_DIR)) {
        std::string name = entry.path().filename().string();
        if (name == "stageupd" || (name.starts_with("libtessaro_") && name.ends_with(".so")))
            fs::copy_file(entry.path(), root_ / "PROG" / name);
    }
    Create({"STAGE/A.NEW", "new"});
    Create({"APP", kDir});
    // The new target starts from the staged file's attributes, archive alone (0x20). "- - + -"
    // clears archive, hidden and system and sets read-only, which leaves 0x01. The line has no
    // line end, so it is carried out only after the last read.
    std::ofstream(root_ / "PROG/COUSTAGE.LOG") << "Copy|S:\\STAGE\\A.NEW|S:\\APP\\A.DLL|- - + -";
    // Starting from the root folder keeps the working directory from helping: the logs are found
    // only if the program looks in its own folder.
    std::string command =
        "cd / && " + (root_ / "PROG/stageupd").string() + " > " + (root_ / "out.txt").string();
    EXPECT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(ReadAll(root_ / "out.txt"), kBanner + "Updating 'S:\\APP\\A.DLL'.....Successful\n");
    Expect({"APP/A.DLL", "new", FILE_READONLY}, "program");
    EXPECT_FALSE(fs::exists(root_ / "PROG/COUSTAGE.LOG"));
    EXPECT_EQ(ReadAll(root_ / "PROG/STAGEERR.LOG"), "");

    // A second run finds no log: silent.
    EXPECT_EQ(std::system(command.c_str()), 0);
    // The shell empties out.txt before the second start, so an empty file means that this run
    // printed nothing.
    EXPECT_EQ(ReadAll(root_ / "out.txt"), "");
}

}  // namespace
