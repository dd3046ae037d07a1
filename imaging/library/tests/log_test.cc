// The shared log through the library: layout on disk, the final 0x1A, and
// writers in several processes.
#include <string>

#include "imaging/library/tests/library_env.h"

namespace {

using namespace imaging_test;

// Fixture whose instance starts with the profile already naming a log file. The tests rewrite that
// entry after Start and expect later calls to follow it, so the value at start does not settle the
// file.
class Log : public Library {
  protected:
    void SetUp() override {
        Library::SetUp();
        PrfWriteProfileString(HINI_USERPROFILE, "Paxelware", "Log file",
                              Environment::path("PAXEL.LOG").c_str());
        instance_ = Start();
        ASSERT_NE(instance_, nullptr);
    }
    HIAB instance_ = nullptr;
};

TEST_F(Log, EntriesOnDisk) {
    char path[256];
    ASSERT_TRUE(PxlQueryLogFile(instance_, path, sizeof path));
    EXPECT_EQ(std::string(path), Environment::path("PAXEL.LOG"));
    HLOG log = PxlOpenLog(instance_, "TWELVECHARSX");
    ASSERT_NE(log, nullptr);
    EXPECT_STREQ(log->name, "TWELVECH") << "cut to 8";
    EXPECT_TRUE(PxlWriteLog(log, "first", 5, 0, 0));
    EXPECT_TRUE(PxlWriteLog(log, "second", 6, 0, 0));
    const BYTE dump[] = {0x01, 0xAB, 0xFF};
    EXPECT_TRUE(PxlWriteLog(log, dump, 3, 0, PXLLOG_HEX));
    EXPECT_TRUE(PxlWriteLog(log, dump, 0, 0, PXLLOG_HEX));
    EXPECT_TRUE(PxlCloseLog(log));
    const std::string prefix = std::string(20, ' ') + "TWELVECH  ";
    // Each entry is 20 blanks (the place of a time stamp), the name padded to 10, then the text,
    // so the prefix is 30 characters. A hex dump puts a blank after every byte, the last included,
    // and the dump of length 0 adds no line at all.
    EXPECT_EQ(env_.read("PAXEL.LOG"),
              prefix + "first\r\n" + prefix + "second\r\n" + prefix + "01 AB FF \r\n\x1A")
        << "one mark at the end";

    log = PxlOpenLog(instance_, "TIME");
    EXPECT_TRUE(PxlWriteLog(log, "stamped", 7, 0, PXLLOG_TIMESTAMP));
    EXPECT_TRUE(PxlCloseLog(log));
    std::string text = env_.read("PAXEL.LOG");
    // The text ends in CR, LF, 0x1A, so the last CR is at size - 3. Searching back from size - 4
    // skips it and finds the line end of the entry before; + 2 steps over that one.
    std::string last = text.substr(text.rfind("\r\n", text.size() - 4) + 2);
    // Prefix 30, "stamped" 7, then CR, LF and the mark. This has to stop the test on failure
    // because the lines below index into the string.
    ASSERT_EQ(last.size(), 30u + 7 + 3);
    EXPECT_EQ(last[2], '/');
    EXPECT_EQ(last[5], '/');
    EXPECT_EQ(last[11], ':');
    EXPECT_EQ(last.substr(17, 3), "   ");
    EXPECT_EQ(last.substr(20, 10), "TIME      ");
    EXPECT_EQ(last.substr(30), "stamped\r\n\x1A");
}

TEST_F(Log, NoLogFileConfigured) {
    // A null value deletes the entry. The three cases are an absent entry, an empty one and a path
    // in a folder that does not exist.
    PrfWriteProfileData(HINI_USERPROFILE, "Paxelware", "Log file", nullptr, 0);
    char path[256];
    EXPECT_FALSE(PxlQueryLogFile(instance_, path, sizeof path));
    EXPECT_EQ(PxlOpenLog(instance_, "X"), nullptr);
    PrfWriteProfileString(HINI_USERPROFILE, "Paxelware", "Log file", "");
    EXPECT_EQ(PxlOpenLog(instance_, "X"), nullptr);
    PrfWriteProfileString(HINI_USERPROFILE, "Paxelware", "Log file", "S:\\NODIR\\PAXEL.LOG");
    EXPECT_EQ(PxlOpenLog(instance_, "X"), nullptr) << "a file that cannot be opened";
}

TEST_F(Log, AFileWithoutTheMarkLosesNothing) {
    env_.write("PAXEL.LOG", "edited by hand");
    HLOG log = PxlOpenLog(instance_, "S");
    EXPECT_TRUE(PxlWriteLog(log, "x", 1, 0, 0));
    EXPECT_TRUE(PxlCloseLog(log));
    // The last byte is overwritten only if it is the mark. Here it is the "d" of "hand", so the
    // entry follows it directly, without a line break.
    EXPECT_EQ(env_.read("PAXEL.LOG"),
              "edited by hand" + std::string(20, ' ') + "S         x\r\n\x1A");
}

// Processes writing at the same time: every entry arrives whole, one mark.
TEST_F(Log, WritersInSeveralProcessesLoseNoEntry) {
    const std::string helper = std::string(TESSARO_BIN_DIR) + "/pxl_log_writer";
    Child a({helper, "A", "200"});
    Child b({helper, "B", "200"});
    HLOG log = PxlOpenLog(instance_, "MAIN");
    for (int i = 0; i < 200; ++i) PxlWriteLog(log, "main entry", 10, 0, 0);
    PxlCloseLog(log);
    // A writer prints this only after closing its log, so both lines must arrive before the file
    // is read.
    EXPECT_EQ(a.Line(), "done");
    EXPECT_EQ(b.Line(), "done");
    std::vector<std::string> lines;
    ASSERT_TRUE(TextLines(env_.read("PAXEL.LOG"), &lines)) << "one mark, at the end";
    EXPECT_EQ(lines.size(), 600u);
    // Prefix 30 plus 10, the length of both "main entry" and "entry of A". A torn or merged entry
    // would give another length.
    for (const std::string& line : lines) EXPECT_EQ(line.size(), 40u) << line;
}

}  // namespace
