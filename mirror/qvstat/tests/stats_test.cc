/*
 * Checks the counting, the echo and the closing block of QvStatistics on text held in memory,
 * without starting a program. run feeds the text line by line to a new object with source letter S
 * and returns the echo followed by the block, so one string shows both.
 */
#include "mirror/qvstat/stats.h"

#include <gtest/gtest.h>

namespace {

// Lines are passed without their newline. Text after the last newline still counts as a line,
// while a closing newline adds no empty one.
std::string run(std::string_view input, bool verbose, bool quiet) {
    QvStatistics stats('S', verbose, quiet);
    std::string out;
    while (!input.empty()) {
        const size_t end = input.find('\n');
        stats.line(input.substr(0, end), out);
        if (end == std::string_view::npos) break;
        input.remove_prefix(end + 1);
    }
    stats.report(out);
    return out;
}

// One sample for several rules: a creation that fails, a source letter in lower case, two sizes
// whose sum needs more than 32 bits, a line starting with a drive path and one that matches
// nothing.
constexpr std::string_view kRun =
    "Searching S:\\\n"
    "Searching T:\\\n"
    "Creating T:\\A.TXT on target\n"
    "Bytes Created: 100\n"
    "Creating T:\\B.TXT on target\n"
    "Create failed.  RC ==> 112\n"
    "Replacing T:\\C.TXT on target\n"
    "Bytes Replaced: 30\n"
    "Moving T:\\D.TXT  to T:\\WASTEBIN\\D.TXT \n"
    "Bytes Moved: 7\n"
    "Deleting T:\\WASTEBIN\\OLD from wastebin\n"
    "Bytes Deleted: 4000000000\n"
    "Deleting T:\\WASTEBIN\\OLD2 from wastebin\n"
    "Bytes Deleted: 4000000000\n"
    "Empty directory deleted T:\\GONE\n"
    "Searching s:\\lower\n"
    "Target Disk Full.\n"
    "C:\\DATA passed over\n"
    "something else\n";

}  // namespace

TEST(QvStatistics, CountsAndEchoes) {
    // Two creations less one failure leave 1 and one error. "Searching s:" joins T: to make 2
    // target directories, and twice 4000000000 gives 8000000000. The Searching and Bytes lines are
    // counted but not echoed without /V.
    const std::string expected =
        "Creating T:\\A.TXT on target\n"
        "Creating T:\\B.TXT on target\n"
        "Create failed.  RC ==> 112\n"
        "Replacing T:\\C.TXT on target\n"
        "Moving T:\\D.TXT  to T:\\WASTEBIN\\D.TXT \n"
        "Deleting T:\\WASTEBIN\\OLD from wastebin\n"
        "Deleting T:\\WASTEBIN\\OLD2 from wastebin\n"
        "Empty directory deleted T:\\GONE\n"
        "\n"
        "Target Disk Full.\n"
        "\n"
        "Backup Statistics :\n"
        "  Source Subdirectories Processed...........1\n"
        "  Target Subdirectories Processed...........2\n"
        "  Files Created on Backup...................1\n"
        "       Bytes................................100\n"
        "  Files Replaced on Backup..................1\n"
        "       Bytes................................30\n"
        "  Files Moved to Wastebin...................1\n"
        "       Bytes................................7\n"
        "  Files Erased from Backup and Wastebin.....2\n"
        "       Bytes................................8000000000\n"
        "  Source Directories that might be Deleted..1\n"
        "  Number of Errors Reported.................1\n"
        "\n";
    EXPECT_EQ(run(kRun, false, false), expected);
}

TEST(QvStatistics, QuietAndVerbose) {
    const std::string quiet = run(kRun, false, true);
    // The 22 characters are two newlines, the 19 of the heading and its own newline, so no echoed
    // line can stand before them.
    EXPECT_EQ(quiet.substr(0, 22),
              "\n\nBackup Statistics :\n");  // "Target" still adds its empty line

    const std::string verbose = run(kRun, true, false);
    EXPECT_NE(verbose.find("Searching S:\\\n"), std::string::npos);
    EXPECT_NE(verbose.find("Bytes Created: 100\n"), std::string::npos);
    // A line no rule knows is still echoed with /V, but the drive path line below stays out.
    EXPECT_NE(verbose.find("something else\n"), std::string::npos);
    EXPECT_EQ(verbose.find("passed over"), std::string::npos);
}

TEST(QvStatistics, IdenticalDrives) {
    const std::string expected =
        "\nBackup Statistics :\n"
        "  Source Subdirectories Processed...........0\n"
        "  Target Subdirectories Processed...........0\n"
        "\n  *** Drives were identical! ***\n\n";
    // Empty input never reaches line, so the block shows the counters at their initial zeros.
    EXPECT_EQ(run("", false, false), expected);
    // A creation that failed leaves no created files but one error.
    const std::string failed = run("Creating T:\\X on target\nCreate failed.  RC ==> 5\n", 0, 1);
    EXPECT_EQ(failed.find("Files Created"), std::string::npos);
    EXPECT_NE(failed.find("  Number of Errors Reported.................1\n"), std::string::npos);
}
