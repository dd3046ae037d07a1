/*
 * Checks the command line parser through parseArgs, which returns the stop code, the options and
 * the notes of one call together. One test covers lines that stop the run, the other covers lines
 * that are accepted.
 */
#include "mirror/common/cmdline.h"

#include <gtest/gtest.h>

namespace {

struct Parsed {
    int stop;
    QvOptions options;
    std::vector<QvNote> notes;
};

Parsed parseArgs(std::vector<const char*> args) {
    // The parser gets a full argv, so the program name has to come first.
    args.insert(args.begin(), "qvmirror");
    Parsed r;
    r.stop = QvParseCommandLine(int(args.size()), args.data(), r.options, r.notes);
    return r;
}

}  // namespace

TEST(QvCommandLine, Stops) {
    struct Row {
        std::vector<const char*> args;
        int stop;
        QvNote last;
    };
    // Position matters: "/V" ahead of the drives is read as the source drive and refused with code
    // 2, while "S:" followed by "/V" lacks a target and gives 5.
    const Row rows[] = {
        {{}, 5, {5, {}}},
        {{"S:"}, 5, {5, {}}},
        {{"S:", "T:", "@A.PRO", "X"}, 5, {5, {}}},
        {{"S:", "/V"}, 5, {5, {}}},
        {{"/V", "S:", "T:"}, 2, {2, {"/V"}}},
        {{"SS", "T:"}, 2, {2, {"SS"}}},
        {{"S:", "T"}, 2, {2, {"T"}}},
        {{"1:", "T:"}, 2, {2, {"1:"}}},
        {{"S:", "T:", "QV.PRO"}, 4, {4, {"QV.PRO"}}},
        {{"S:", "T:", "@QV.TXT"}, 4, {4, {"@QV.TXT"}}},
        {{"S:", "T:", "@QV.PROF"}, 4, {4, {"@QV.PROF"}}},
    };
    for (const auto& row : rows) {
        const Parsed r = parseArgs(row.args);
        EXPECT_EQ(r.stop, row.stop) << (row.args.empty() ? "" : row.args[0]);
        // Calling back() on an empty vector is undefined, so this must end the test rather than
        // continue.
        ASSERT_FALSE(r.notes.empty());
        EXPECT_EQ(r.notes.back(), row.last);
    }
}

TEST(QvCommandLine, DrivesProfileAndSwitches) {
    const Parsed r = parseArgs({"s:", "t:", "@my.pro", "/v", "-Q", "/X"});
    EXPECT_EQ(r.stop, 0);
    EXPECT_EQ(r.options.sourceDrive, "S:");
    EXPECT_EQ(r.options.targetDrive, "T:");
    EXPECT_EQ(r.options.profileName, "my.pro");
    EXPECT_TRUE(r.options.verbose);
    EXPECT_TRUE(r.options.quiet);
    // An unknown switch leaves a note but does not stop the run.
    ASSERT_EQ(r.notes.size(), 1u);
    EXPECT_EQ(r.notes[0], (QvNote{8, {"/X"}}));

    const Parsed plain = parseArgs({"S:", "T:"});
    EXPECT_EQ(plain.stop, 0);
    EXPECT_TRUE(plain.options.profileName.empty());
    EXPECT_FALSE(plain.options.verbose || plain.options.quiet);
}
