// The file library: text conventions, buffering across blocks, modes,
// searches, the existence test and a file shared by threads.
#include <sys/stat.h>
#include <utime.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "imaging/shared/file_library.h"
#include "imaging/shared/tests/imaging_env.h"
#include "platform/kernel/errors.h"

namespace {

using imaging_test::Environment;

// Environment::path names a file for the library, while env_.host, read and write reach the same
// file from the host, so tests can compare raw bytes. gtest builds a new fixture for each test.
class Files : public ::testing::Test {
  protected:
    HBFILE Open(const std::string& rel, USHORT mode) {
        HBFILE f = nullptr;
        EXPECT_EQ(FilOpen(Environment::path(rel).c_str(), mode, &f), 0) << rel;
        return f;
    }
    // Reads until FilRead returns 0, which at the end of the file leaves FILERR_EOF pending for
    // the caller to query.
    std::string ReadAll(HBFILE f) {
        std::string out;
        char chunk[1000];
        while (ULONG n = FilRead(f, chunk, sizeof chunk)) out.append(chunk, n);
        return out;
    }
    struct stat Stat(const std::string& rel) {
        struct stat st {};
        ::stat(env_.host(rel).c_str(), &st);
        return st;
    }
    // A date long past makes a later write to the file visible as a newer modification time.
    void MakeOld(const std::string& rel) {
        utimbuf old{946684800, 946684800};  // 2000-01-01
        ::utime(env_.host(rel).c_str(), &old);
    }

    Environment env_;
};

// FilWrite counts the caller's 3 bytes, though the closed file holds 5: the line feed became two
// bytes and the end mark was added.
TEST_F(Files, TextLineEndsAndEndMarkRoundTrip) {
    HBFILE f = Open("T.TXT", FILMODE_WRITE);
    EXPECT_EQ(FilWrite(f, "a\nb", 3), 3u);
    EXPECT_TRUE(FilClose(f));
    EXPECT_EQ(env_.read("T.TXT"), "a\r\nb\x1A");

    f = Open("T.TXT", FILMODE_READ);
    EXPECT_EQ(ReadAll(f), "a\nb") << "the mark is not data";
    EXPECT_EQ(FilQueryError(f), FILERR_EOF);
    EXPECT_EQ(FilQueryError(f), 0);
    EXPECT_TRUE(FilClose(f));
    EXPECT_EQ(env_.read("T.TXT"), "a\r\nb\x1A");
}

TEST_F(Files, ReadingATextFileLeavesItsSizeAndDate) {
    env_.write("R.TXT", "line\r\n\x1A");
    MakeOld("R.TXT");
    HBFILE f = Open("R.TXT", FILMODE_READ);
    FILINFO info;
    EXPECT_TRUE(FilQueryInfo(f, &info));
    // 6 of the file's 7 bytes: the text and its CR LF count, the mark does not, although it stays
    // on disk.
    EXPECT_EQ(info.cbFile, 6u);
    EXPECT_EQ(ReadAll(f), "line\n");
    EXPECT_TRUE(FilClose(f));
    EXPECT_EQ(Stat("R.TXT").st_size, 7);
    EXPECT_EQ(Stat("R.TXT").st_mtime, 946684800);
}

TEST_F(Files, WritableTextFileLosesItsMarkWhileOpenAndGetsOneBack) {
    env_.write("W.TXT", "old\r\n\x1A");
    HBFILE f = Open("W.TXT", FILMODE_READAPPEND);
    // The mark is gone while the file is open, 6 bytes down to 5; otherwise appended text would
    // land behind it.
    EXPECT_EQ(Stat("W.TXT").st_size, 5);
    EXPECT_EQ(FilWriteString(f, "new\n"), 4u);
    EXPECT_TRUE(FilClose(f));
    EXPECT_EQ(env_.read("W.TXT"), "old\r\nnew\r\n\x1A");

    f = Open("W.TXT", FILMODE_APPEND);
    char c;
    EXPECT_EQ(FilRead(f, &c, 1), 0u) << "append-only is not readable";
    EXPECT_EQ(FilQueryError(f), FILERR_READ);
    EXPECT_EQ(FilWriteString(f, "x"), 1u);
    EXPECT_TRUE(FilClose(f));
    EXPECT_EQ(env_.read("W.TXT"), "old\r\nnew\r\nx\x1A") << "one mark at the end";
}

TEST_F(Files, CarriageReturnLineFeedSplitAcrossBlocks) {
    // 8191 letters put the CR at offset 8191 and the LF at 8192, on either side of an 8 KB
    // boundary, so the pair must be recognised across two blocks.
    std::string body(8191, 'x');
    env_.write("S.TXT", body + "\r\ny\rz\r");
    HBFILE f = Open("S.TXT", FILMODE_READ);
    EXPECT_EQ(ReadAll(f), body + "\ny\rz\r") << "a lone CR stays, also at the end";
    EXPECT_TRUE(FilClose(f));

    f = Open("S.TXT", FILMODE_READ | FILMODE_BINARY);
    EXPECT_EQ(ReadAll(f), body + "\r\ny\rz\r");
    EXPECT_TRUE(FilClose(f));
    EXPECT_EQ(env_.read("S.TXT"), body + "\r\ny\rz\r") << "binary files get no mark";
}

TEST_F(Files, ReadLineStopsAfterLineFeedOrSize) {
    env_.write("L.TXT", "one\r\ntwo\r\nlast");
    HBFILE f = Open("L.TXT", FILMODE_READ);
    char line[16];
    EXPECT_EQ(FilReadLine(f, line, sizeof line), 4u);
    EXPECT_STREQ(line, "one\n");
    // Size 3 includes the terminating zero, so two characters fit; the rest of the line waits for
    // the next call.
    EXPECT_EQ(FilReadLine(f, line, 3), 2u);
    EXPECT_STREQ(line, "tw");
    EXPECT_EQ(FilReadLine(f, line, sizeof line), 2u);
    EXPECT_STREQ(line, "o\n");
    // The last line has no line feed and is still returned whole; the end shows only in the call
    // after it.
    EXPECT_EQ(FilReadLine(f, line, sizeof line), 4u);
    EXPECT_STREQ(line, "last");
    EXPECT_EQ(FilReadLine(f, line, sizeof line), 0u);
    EXPECT_STREQ(line, "");
    EXPECT_EQ(FilQueryError(f), FILERR_EOF);
    EXPECT_TRUE(FilClose(f));
}

// Random writes, seeks and reads of a binary file against a string model.
TEST_F(Files, BufferedBinaryFileAgreesWithAModel) {
    HBFILE f = Open("B.BIN", FILMODE_READWRITE | FILMODE_BINARY);
    std::string model;
    ULONG pos = 0;
    // The fixed seed repeats the same sequence on each run, so a failing step can be reproduced.
    std::mt19937 rng(7);
    for (int step = 0; step < 400; ++step) {
        int op = static_cast<int>(rng() % 3);
        if (op == 0) {
            // Up to 8999 bytes, so a single write can cross an 8 KB boundary.
            std::string data(rng() % 9000, '\0');
            for (char& c : data) c = static_cast<char>('A' + rng() % 26);
            ASSERT_EQ(FilWrite(f, data.data(), static_cast<ULONG>(data.size())), data.size());
            // After a seek past the end the model fills the gap with zero bytes, and the library
            // must do the same.
            if (model.size() < pos + data.size()) model.resize(pos + data.size(), '\0');
            model.replace(pos, data.size(), data);
            pos += static_cast<ULONG>(data.size());
        } else if (op == 1) {
            // Targets reach up to 19999 bytes past the end, so writes and reads beyond it are
            // covered as well.
            ULONG target = static_cast<ULONG>(rng() % (model.size() + 20000));
            ASSERT_TRUE(FilSeek(f, FILE_BEGIN, static_cast<LONG>(target)));
            pos = target;
        } else {
            std::string got(rng() % 9000, '\0');
            ULONG n = FilRead(f, got.data(), static_cast<ULONG>(got.size()));
            std::string want = pos < model.size() ? model.substr(pos, got.size()) : "";
            ASSERT_EQ(std::string(got.data(), n), want) << "step " << step;
            pos += n;
        }
        ASSERT_EQ(FilTell(f), pos);
    }
    ASSERT_TRUE(FilSeek(f, FILE_END, 0));
    EXPECT_EQ(FilTell(f), model.size()) << "the end counts buffered bytes";
    FILINFO info;
    EXPECT_TRUE(FilQueryInfo(f, &info));
    EXPECT_EQ(info.cbFile, model.size());
    EXPECT_TRUE(FilSeek(f, FILE_CURRENT, -1));
    EXPECT_FALSE(FilSeek(f, FILE_BEGIN, -1));
    EXPECT_EQ(FilQueryError(f), FILERR_SEEK);
    EXPECT_TRUE(FilClose(f));
    EXPECT_EQ(env_.read("B.BIN"), model);
}

// Seeking past the end must not extend the file by itself: it still holds 3 bytes, not 20000.
TEST_F(Files, SeekingBeyondTheEndAloneChangesNothing) {
    env_.write("E.BIN", "abc");
    HBFILE f = Open("E.BIN", FILMODE_READWRITE | FILMODE_BINARY);
    EXPECT_TRUE(FilSeek(f, FILE_END, 0));
    EXPECT_TRUE(FilSeek(f, FILE_BEGIN, 20000));
    EXPECT_TRUE(FilClose(f));
    EXPECT_EQ(env_.read("E.BIN"), "abc");
}

TEST_F(Files, ModesAndOpenErrors) {
    // A non-null start value proves that a failed FilOpen sets the handle to null.
    HBFILE f = reinterpret_cast<HBFILE>(1);
    for (USHORT bad : {0, 6, 7, 0x10, 0x17}) {
        EXPECT_EQ(FilOpen(Environment::path("X.TXT").c_str(), bad, &f), FILERR_MODE) << bad;
        EXPECT_EQ(f, nullptr);
    }
    EXPECT_EQ(FilOpen(Environment::path("MISSING.TXT").c_str(), FILMODE_READ, &f), FILERR_OPEN);
    EXPECT_EQ(FilOpen("Q:\\NODRIVE.TXT", FILMODE_WRITE, &f), FILERR_OPEN);
    env_.write("RO.TXT", "text");
    f = Open("RO.TXT", FILMODE_READ);
    EXPECT_EQ(FilWrite(f, "x", 1), 0u);
    EXPECT_EQ(FilQueryError(f), FILERR_WRITE);
    EXPECT_EQ(FilHandleType(f), FILT_FILE);
    EXPECT_TRUE(FilClose(f));
    EXPECT_EQ(env_.read("RO.TXT"), "text") << "no mark for a file that had none";
    EXPECT_EQ(FilHandleType(nullptr), 0);
    EXPECT_FALSE(FilClose(nullptr));
}

TEST_F(Files, SearchListsSubdirectoriesWithFullPaths) {
    std::filesystem::create_directories(env_.host("IMG/ONE"));
    std::filesystem::create_directories(env_.host("IMG/TWO"));
    env_.write("IMG/PIC.GIF", "g");
    HFSEARCH s = nullptr;
    ASSERT_EQ(FilOpenSearch("S:\\IMG\\*.*", FILE_DIRECTORY, &s), 0);
    EXPECT_EQ(FilHandleType(s), FILT_SEARCH);
    std::vector<std::string> dirs, files;
    char name[CCHMAXPATH];
    // -1 ends the search, so the loop must not stop at 0: that is the attribute value of an
    // ordinary file, as the search below shows.
    for (LONG attr; (attr = FilNextMatch(s, name, sizeof name)) != -1;)
        ((attr & FILE_DIRECTORY) != 0 ? dirs : files).push_back(name);
    // The exact comparison would also fail if the entries . and .. were reported.
    EXPECT_EQ(dirs, (std::vector<std::string>{"S:\\IMG\\ONE", "S:\\IMG\\TWO"}));
    EXPECT_EQ(files, (std::vector<std::string>{"S:\\IMG\\PIC.GIF"}));
    EXPECT_EQ(FilNextMatch(s, name, sizeof name), -1);
    EXPECT_TRUE(FilCloseSearch(s));

    // Drive 19 is S, counting from A as 1. With drive and directory set, a bare pattern must still
    // yield full paths.
    ASSERT_EQ(DosSetDefaultDisk(19), NO_ERROR);
    ASSERT_EQ(DosSetCurrentDir("\\IMG"), NO_ERROR);
    ASSERT_EQ(FilOpenSearch("*.*", FILE_NORMAL, &s), 0);
    EXPECT_EQ(FilNextMatch(s, name, 12), 0);
    EXPECT_STREQ(name, "S:\\IMG\\PIC.") << "cut to size - 1";
    EXPECT_TRUE(FilCloseSearch(s));
    // Opening a search without a match succeeds; only the first FilNextMatch reports that.
    ASSERT_EQ(FilOpenSearch("*.NONE", FILE_NORMAL, &s), 0);
    EXPECT_EQ(FilNextMatch(s, name, sizeof name), -1);
    EXPECT_TRUE(FilCloseSearch(s));
}

TEST_F(Files, ExistsForFilesHeldExclusivelyByAnotherProcess) {
    env_.write("HELD.DAT", "x");
    imaging_test::Child holder({std::string(TESSARO_BIN_DIR) + "/pxl_shared_holder", "exclusive",
                                Environment::path("HELD.DAT")});
    // Waiting for this line keeps the checks from running before the child holds the file.
    ASSERT_EQ(holder.Line(), "ready");
    HBFILE f;
    EXPECT_EQ(FilOpen(Environment::path("HELD.DAT").c_str(), FILMODE_READ, &f), FILERR_OPEN);
    // The answer cannot rest on FilOpen, which has just failed for the same file.
    EXPECT_TRUE(FilExists(Environment::path("HELD.DAT").c_str()));
    EXPECT_FALSE(FilExists(Environment::path("NONE.DAT").c_str()));
    EXPECT_FALSE(FilExists("S:\\NODIR\\NONE.DAT"));
}

TEST_F(Files, ThreadsShareOneFileWholeWritesAtATime) {
    HBFILE f = Open("LOG.TXT", FILMODE_APPEND);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([f, t] {
            // Each thread repeats its own digit and letter: thread 1 writes "thread 1" followed by
            // 300 times b.
            std::string line = "thread " + std::to_string(t) + std::string(300, 'a' + t) + "\n";
            for (int i = 0; i < 100; ++i) FilWriteString(f, line.c_str());
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_TRUE(FilClose(f));
    std::vector<std::string> lines;
    ASSERT_TRUE(imaging_test::TextLines(env_.read("LOG.TXT"), &lines));
    ASSERT_EQ(lines.size(), 400u);
    // The digit at index 7 names the writer and so the letter expected; a line mixed from two
    // threads' writes would differ.
    for (const std::string& line : lines) {
        char who = line[7];
        EXPECT_EQ(line, "thread " + std::string(1, who) + std::string(300, 'a' + (who - '0')));
    }
}

}  // namespace
