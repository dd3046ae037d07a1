// Message files: compiled by msgc at build time and here, fetched by number,
// with inserts, prefixes, missing entries and files, and damaged files.
#include "platform/kernel/messages.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/kernel/errors.h"
#include "platform/kernel/message_file.h"
#include "platform/kernel/message_search.h"

namespace fs = std::filesystem;

namespace {

// Keeps the text next to the return code because failing calls may also leave something in the
// buffer: a system message in place of a missing entry, or the start of a message that was too
// long.
struct Fetched {
    APIRET rc;
    std::string text;
};

// Builds the insert table for DosGetMessage and calls it with a buffer of cb bytes. A null pointer
// among the inserts is passed on as it stands, so a row can test a null insert as well as an
// absent one.
Fetched fetch(ULONG number, std::vector<const char*> inserts = {}, PCSZ file = "KMSGTEST.MSG",
              ULONG cb = 512) {
    std::vector<PCHAR> table;
    for (const char* s : inserts) table.push_back(const_cast<PCHAR>(s));
    std::string buf(cb, '\0');
    ULONG length = 0;
    APIRET rc =
        DosGetMessage(table.data(), ULONG(table.size()), buf.data(), cb, number, file, &length);
    // The text is cut by the reported length and not at a NUL, so a wrong length shows up as wrong
    // text.
    return {rc, buf.substr(0, length)};
}

// Found in the program's directory, where the build put it.
TEST(Messages, FetchByNumberWithInsertsAndPrefixes) {
    // The expected texts fix the substitution rules. A doubled percent sign stays doubled, %9 and
    // %0 stay when no insert matches, and an insert given as null becomes nothing while one not
    // given leaves its %1. Message 11 has no text but still gets its prefix and newline, and
    // message 5 ends without a newline.
    struct Row {
        ULONG number;
        std::vector<const char*> inserts;
        const char* text;
    } rows[] = {
        {1, {"X:"}, "TST0001E: Abort:  Invalid drive name X:\n"},
        {2, {"S:", "15"}, "TST0002W: Drive S: not attached.  RC=15\n"},
        {3, {"5", "10", "50"}, "Copied 5 of 10 files (50%%).\n"},
        {4, {"F1"}, "First line of help\nsecond line with F1\n"},
        {5, {}, "Continue? "},
        {6, {}, "Plain %9 and %0\n"},
        {11, {}, "TST0011E: \n"},
        {23, {"2"}, "TST0023E:        RC=2 , api call error\n"},
        {1, {}, "TST0001E: Abort:  Invalid drive name %1\n"},  // no insert given
        {1, {nullptr}, "TST0001E: Abort:  Invalid drive name \n"},
    };
    for (const Row& row : rows) {
        Fetched f = fetch(row.number, row.inserts);
        EXPECT_EQ(f.rc, NO_ERROR) << row.number;
        EXPECT_EQ(f.text, row.text) << row.number;
    }
}

// Failures fall into two groups here: a missing entry or file still puts a readable system message
// in the buffer, while null pointers are refused with ERROR_INVALID_PARAMETER.
TEST(Messages, MissingEntryFileAndBadArguments) {
    Fetched f = fetch(7);
    EXPECT_EQ(f.rc, ERROR_MR_MID_NOT_FOUND);
    EXPECT_EQ(f.text,
              "SYS0317: The system cannot find message 0007 in message file KMSGTEST.MSG.\n");
    // 70000 does not fit in 16 bits. Cut to 16 bits it would become 4464, so the lookup has to
    // compare the whole number.
    f = fetch(70000);
    EXPECT_EQ(f.rc, ERROR_MR_MID_NOT_FOUND);
    f = fetch(1, {}, "NOSUCH.MSG");
    EXPECT_EQ(f.rc, ERROR_MR_UN_ACC_MSGF);
    EXPECT_EQ(f.text, "SYS0318: Message file NOSUCH.MSG cannot be found.\n");
    // Ten inserts are one more than %1 to %9 can name. The count is refused although message 1
    // uses only its first insert.
    f = fetch(1, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"});
    EXPECT_EQ(f.rc, ERROR_MR_INV_IVCOUNT);
    // The prefix "TST0001E: " is exactly 10 characters, so it fills the buffer and nothing of the
    // message body fits. What did fit is kept and counted in the length.
    f = fetch(1, {"X:"}, "KMSGTEST.MSG", 10);
    EXPECT_EQ(f.rc, ERROR_MR_MSG_TOO_LONG);
    EXPECT_EQ(f.text, "TST0001E: ");
    ULONG length;
    char buf[4];
    // The three calls leave out one pointer each: the length, the buffer and the file name.
    EXPECT_EQ(DosGetMessage(nullptr, 0, buf, 4, 1, "KMSGTEST.MSG", nullptr),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosGetMessage(nullptr, 0, nullptr, 4, 1, "KMSGTEST.MSG", &length),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosGetMessage(nullptr, 0, buf, 4, 1, nullptr, &length), ERROR_INVALID_PARAMETER);
}

TEST(Messages, InsMessage) {
    PCHAR table[] = {const_cast<PCHAR>("one"), const_cast<PCHAR>("two")};
    // With two inserts, %3 has no match and is copied as it is. So are the percent sign before a
    // blank and the doubled one at the end.
    const char* text = "%2 before %1, %3 and 100% %%";
    char buf[64];
    ULONG length = 0;
    ASSERT_EQ(DosInsMessage(table, 2, text, ULONG(std::strlen(text)), buf, sizeof buf, &length),
              NO_ERROR);
    EXPECT_EQ(std::string(buf, length), "two before one, %3 and 100% %%");
    // Five bytes hold "two b", the start of the expanded text. The length then tells how much was
    // stored, not how much was needed.
    EXPECT_EQ(DosInsMessage(table, 2, text, ULONG(std::strlen(text)), buf, 5, &length),
              ERROR_MR_MSG_TOO_LONG);
    EXPECT_EQ(std::string(buf, length), "two b");
    // The table has only two pointers, so the count of 10 must be refused before the table is
    // read.
    EXPECT_EQ(DosInsMessage(table, 10, text, 3, buf, 5, &length), ERROR_MR_INV_IVCOUNT);
    // A percent sign as the last character has nothing after it to look at. It is copied, and the
    // scan must stop at the given length of 1.
    EXPECT_EQ(DosInsMessage(table, 2, "%", 1, buf, sizeof buf, &length), NO_ERROR);
    EXPECT_EQ(std::string(buf, length), "%");
}

// Gives each test a fresh directory under /tmp for sources, compiled files and output, and removes
// it with everything in it afterwards.
class MessageFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the final name over the six X characters, so this must be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/msg-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    void write(const fs::path& p, const std::string& bytes) {
        fs::create_directories(p.parent_path());
        // The stream is a temporary, closed at the end of this statement, so the bytes are in the
        // file before msgc or a fetch opens it.
        std::ofstream(p, std::ios::binary) << bytes;
    }
    // Runs msgc; returns its exit status and what it printed.
    int msgc(const std::string& source, const fs::path& out, std::string& printed) {
        write(dir_ / "src.txt", source);
        // The shell splits this line at blanks, so the paths must not contain any. Error output is
        // joined to standard output so that the tests can search both.
        std::string cmd = std::string(TESSARO_BIN_DIR) + "/msgc " + (dir_ / "src.txt").string() +
                          " " + out.string() + " 2>&1";
        FILE* p = popen(cmd.c_str(), "r");
        char buf[512];
        size_t n;
        printed.clear();
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) printed.append(buf, n);
        // pclose waits for msgc to end. The pipe has been read to its end by then, so msgc cannot
        // be stuck on a full pipe.
        int status = pclose(p);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path dir_;
};

TEST_F(MessageFiles, CompilerReportsSourceErrorsWithLineNumbers) {
    struct Row {
        const char* source;
        const char* error;
    } rows[] = {
        {"1 E text\n", "line 1: expected \"component XXX\" first"},
        {"component QV\n", "line 1: component id must be"},
        {"component QV_\n\n1 E a\n1 E b\n", "line 4: message 1 defined twice"},
        {"component QV_\n1 X a\n", "line 2: expected a class letter"},
        {"component QV_\n10000 E a\n", "line 2: expected a message number"},
        {"component QV_\n1 Ea\n", "line 2: expected a blank after the class letter"},
        {"component QV_\n|orphan\n", "line 2: continuation without an entry"},
        {"; nothing\n", "line 2: no \"component XXX\" line"},
    };
    for (const Row& row : rows) {
        std::string printed;
        EXPECT_EQ(msgc(row.source, dir_ / "OUT.MSG", printed), 1) << row.source;
        EXPECT_NE(printed.find(row.error), std::string::npos) << row.source << "\n" << printed;
        // All rows share this output name, so a file left by any failed run would also be noticed
        // here.
        EXPECT_FALSE(fs::exists(dir_ / "OUT.MSG"));
    }
}

TEST_F(MessageFiles, FoundAlongDpathAndInTheCurrentDirectoryIgnoringCase) {
    std::string printed;
    // msgc does not create the output's directory: write() has made only the one that holds
    // src.txt.
    ASSERT_EQ(msgc("component QV_\r\n5 E Usage:  qv sourcedrive: targetdrive: [@filename.pro]\r\n",
                   dir_ / "a" / "b" / "KtMsg.Msg", printed),
              1);  // directory missing
    fs::create_directories(dir_ / "a" / "b");
    // The source has CR LF line ends, and the expected text below has no CR, so the compiler must
    // strip it.
    ASSERT_EQ(msgc("component QV_\r\n5 E Usage:  qv sourcedrive: targetdrive: [@filename.pro]\r\n",
                   dir_ / "a" / "b" / "KtMsg.Msg", printed),
              0)
        << printed;
    const char* usage = "QV_0005E: Usage:  qv sourcedrive: targetdrive: [@filename.pro]\n";

    // A child process with its own environment and current directory.
    auto fetchIn = [&](const fs::path& cwd, const char* dpath) {
        int pipeFd[2];
        EXPECT_EQ(pipe(pipeFd), 0);
        // The working directory and DPATH belong to the whole process. Changing them in a fork
        // leaves the test program's own untouched.
        pid_t child = fork();
        if (child == 0) {
            close(pipeFd[0]);
            // Nothing has been written to the pipe yet, so the parent gets an empty string and the
            // comparison fails.
            if (chdir(cwd.c_str()) != 0) _exit(2);
            if (dpath)
                setenv("DPATH", dpath, 1);
            else
                unsetenv("DPATH");
            Fetched f = fetch(5, {}, "KTMSG.MSG");
            std::string out = std::to_string(f.rc) + "|" + f.text;
            (void)!::write(pipeFd[1], out.data(), out.size());
            // _exit skips the exit handlers and stdio buffers inherited from the test program,
            // which would otherwise run or be flushed twice.
            _exit(0);
        }
        // As long as the parent holds a write end, read never reports the end of the data and the
        // loop below would not finish.
        close(pipeFd[1]);
        std::string out;
        char buf[512];
        ssize_t n;
        while ((n = read(pipeFd[0], buf, sizeof buf)) > 0) out.append(buf, size_t(n));
        close(pipeFd[0]);
        waitpid(child, nullptr, 0);
        return out;
    };
    std::string ok = "0|" + std::string(usage);
    // Without DPATH the file must come from the current directory. It is stored as KtMsg.Msg and
    // asked for as KTMSG.MSG.
    EXPECT_EQ(fetchIn(dir_ / "a" / "b", nullptr), ok);
    // DPATH may be separated by colons as on the host or by semicolons, as in the next case. A
    // directory that does not exist is passed over in both.
    std::string hostDpath = "/nonexistent:" + (dir_ / "a" / "b").string();
    EXPECT_EQ(fetchIn(dir_, hostDpath.c_str()), ok);
    std::string mixed = "/nonexistent;" + (dir_ / "a" / "b").string();
    EXPECT_EQ(fetchIn(dir_, mixed.c_str()), ok);
    EXPECT_EQ(fetchIn(dir_, "/nonexistent").substr(0, 4), "318|");
    // Platform paths through the drive map, found case-insensitively.
    setenv("TESSARO_DRIVE_Q", dir_.c_str(), 1);
    // The current directory a does not hold the file itself, so only DPATH can lead to it. Drive
    // letter and directories are given in a different case from those on disk.
    EXPECT_EQ(fetchIn(dir_ / "a", "Q:\\NOWHERE;q:\\A\\B"), ok);
    EXPECT_EQ(fetchIn(dir_ / "a", "Q:\\A\\B\\"), ok);
    Fetched byPath = fetch(5, {}, "Q:\\A\\B\\KTMSG.MSG");
    EXPECT_EQ(byPath.rc, NO_ERROR);
    EXPECT_EQ(byPath.text, usage);
    unsetenv("TESSARO_DRIVE_Q");

    // Blanks around an entry are trimmed and empty entries dropped.
    auto dirs = tessaro::msg::dpathDirectories(" /x : /y ::");
    EXPECT_EQ(dirs, (std::vector<std::string>{"/x", "/y"}));
}

TEST_F(MessageFiles, DamagedFilesAreRejected) {
    tessaro::msg::Catalogue cat;
    cat.component = "ABC";
    cat.messages = {{1, 'E', "one"}, {2, 'I', "two"}};
    std::string good = tessaro::msg::encodeCatalogue(cat);
    // The undamaged bytes must decode first. Otherwise the rejections below would prove nothing
    // about the damage.
    ASSERT_TRUE(tessaro::msg::decodeCatalogue(good));
    // Each row changes one thing in the good file. Bytes 0 to 3 are the magic, 12 to 15 the count
    // with the low byte first, and the first entry starts at 16 with its number, followed by its
    // class at 18. Cutting at 20 therefore ends inside the first entry.
    struct Row {
        const char* what;
        std::string bytes;
    } rows[] = {
        {"empty", ""},
        {"bad magic", "XMSG" + good.substr(4)},
        {"cut index", good.substr(0, 20)},
        {"cut texts", good.substr(0, good.size() - 1)},
        {"huge count", good.substr(0, 12) + std::string("\xff\xff\xff\x7f", 4) + good.substr(16)},
        {"unsorted",
         [&] {
             std::string b = good;
             b[16] = 2;  // first entry now number 2, same as the second
             return b;
         }()},
        {"bad class",
         [&] {
             std::string b = good;
             b[18] = 'Z';
             return b;
         }()},
    };
    for (const Row& row : rows) EXPECT_FALSE(tessaro::msg::decodeCatalogue(row.bytes)) << row.what;

    // Row 3 is the file that lacks its last byte. Keep the index in step when rows are added or
    // moved.
    write(dir_ / "BAD.MSG", rows[3].bytes);
    std::string path = (dir_ / "BAD.MSG").string();
    Fetched f = fetch(1, {}, path.c_str());
    EXPECT_EQ(f.rc, ERROR_MR_INV_MSGF_FORMAT);
    EXPECT_EQ(f.text, "SYS0319: The system cannot read message file " + path + ".\n");
}

TEST_F(MessageFiles, PutMessageBreaksLongLinesAtBlanks) {
    fs::path out = dir_ / "out.txt";
    // Only the descriptor of this FILE is used. Nothing goes through its buffer, so the order of
    // the output is that of DosPutMessage alone.
    FILE* f = std::fopen(out.c_str(), "w");
    std::string word10 = "abcdefghi ";
    std::string longLine;
    for (int i = 0; i < 10; ++i) longLine += word10;  // 100 characters
    // With no blank to break at, these 85 characters are cut after 79, which leaves 6 for the next
    // line.
    std::string unbroken(85, 'x');
    std::string text = "short\n" + longLine + "\n" + unbroken;
    ASSERT_EQ(DosPutMessage(HFILE(fileno(f)), ULONG(text.size()), text.c_str()), NO_ERROR);
    std::fclose(f);
    std::ifstream in(out);
    std::stringstream s;
    s << in.rdbuf();
    // Eight words and their blanks fill 80 columns: the eighth blank is the break.
    EXPECT_EQ(s.str(), "short\n" + longLine.substr(0, 79) + "\n" + longLine.substr(80) + "\n" +
                           std::string(79, 'x') + "\n" + std::string(6, 'x'));
    // 9999 stands for a descriptor that is not open.
    EXPECT_EQ(DosPutMessage(HFILE(9999), 3, "abc"), ERROR_INVALID_HANDLE);
}

}  // namespace
