// Whole runs of the built qvstat and qvmirror: the shared front end's stops and
// exit codes, the profile search, and qvstat behind qvmirror.
#include "mirror/common/tests/program_harness.h"

using namespace qvtest;

namespace {

// Runs the two programs as processes against the drives of the Drives fixture and compares exit
// codes and exact output. The first test covers starts that must stop, the second a profile with
// bad lines that must not stop the run, and the third passes the output of qvmirror to qvstat as
// its input.
class QvFrontEnd : public Drives {};

}  // namespace

TEST_F(QvFrontEnd, StopsWithMessageAndExitCode) {
    struct Row {
        const char* args;
        const char* extra;
        int code;
        const char* err;
    };
    // err is the whole expected error output; nullptr leaves it unchecked and compares the exit
    // code alone. The "/V S: T:" row shows that the first argument is taken as a drive even if it
    // looks like a switch.
    const Row rows[] = {
        {"", "", 5, "QV_0005E: Usage:  qv sourcedrive: targetdrive: [@filename.pro]\n"},
        {"S:", "", 5, "QV_0005E: Usage:  qv sourcedrive: targetdrive: [@filename.pro]\n"},
        {"/V S: T:", "", 2, "QV_0002E: Abort:  Invalid drive name /V\n"},
        {"S T:", "", 2, "QV_0002E: Abort:  Invalid drive name S\n"},
        {"S: T: qv.pro", "", 4,
         "QV_0004E: Abort:  Invalid profile name: qv.pro  Expecting @qv.pro.\n"},
        {"S: T: @qv.txt", "", 4,
         "QV_0004E: Abort:  Invalid profile name: @qv.txt  Expecting @qv.pro.\n"},
        {"S: T: @none.pro", "", 21,
         "QV_0021E: Abort: Cannot find DPATH environment variable. RC=203\n"},
        {"S: T: @none.pro", "DPATH=/nonexistent", 22,
         "QV_0022E: Abort: Cannot open profile: none.pro\n"},
        {"S: Q:", "", 7, "QV_0007E: Abort:  Drive Q: not attached.  RC=15\n"},
        {"S: T: /X", "TESSARO_DRIVE_S=/nonexistent", 7, nullptr},
    };
    // Both programs must answer the same arguments alike, so they share one table.
    for (const char* program : {"qvmirror", "qvstat"}) {
        for (const auto& row : rows) {
            const Result r = run(program, row.args, row.extra);
            EXPECT_EQ(r.code, row.code) << program << " " << row.args;
            if (row.err) {
                EXPECT_EQ(r.err, row.err) << program << " " << row.args;
            }
        }
    }
    // The unknown switch is reported and ignored before the drive check stops the run.
    const Result r = run("qvstat", "S: T: /X", "TESSARO_DRIVE_S=/nonexistent");
    // The message is 63 characters long with its newline. The drive error after it is left out of
    // the comparison.
    EXPECT_EQ(r.err.substr(0, 63),
              "QV_0008E: Ignored: Invalid option /X specified on command line\n");
}

TEST_F(QvFrontEnd, ProfileAlongDpathAndItsErrorsWithLineNumbers) {
    // Takes QV.PRO out of the working directory; MY.PRO lies in cfg, so it has to be found through
    // DPATH.
    fs::remove(cwd / "QV.PRO");
    spit(root / "cfg" / "MY.PRO",
         "* settings\n"
         "WASTEBIN Trash\n"
         "stray\n"
         "WASTEBINAGE\n"
         "  soon\n"
         "SOURCEDRIVE 7\n");
    const Result r = run("qvmirror", "s: t: @MY.PRO", "DPATH=" + (root / "cfg").string());
    // The run succeeds although one message says "Abort:".
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err,
              "QV_0006E: Ignored:Syntax Error on line 3 in the profile.\n"
              "QV_0003E: Abort:  Invalid WASTEBINAGE: soon.\n"
              "QV_0009E: Ignored: Invalid drive name 7 on line 6\n");
    EXPECT_TRUE(fs::is_directory(tgt / "Trash"));
}

TEST_F(QvFrontEnd, StatisticsBehindTheMirror) {
    spit(src / "a.txt", "12345");
    spit(src / "D" / "b.txt", "123");
    spit(tgt / "old.txt", "1234567");
    const Result m = run("qvmirror", "S: T:");
    ASSERT_EQ(m.code, 0);
    const Result s = run("qvstat", "S: T:", "", m.out);
    EXPECT_EQ(s.code, 0) << s.err;
    // Two directories on each side are the root and D. The created bytes are 5 + 3 = 8, and
    // old.txt, which the source lacks, gives the 7 moved.
    EXPECT_EQ(s.out,
              "Moving T:\\old.txt  to T:\\WASTEBIN\\old.txt \n"
              "Creating T:\\a.txt on target\n"
              "Creating T:\\D\\b.txt on target\n"
              "\n"
              "Backup Statistics :\n"
              "  Source Subdirectories Processed...........2\n"
              "  Target Subdirectories Processed...........2\n"
              "  Files Created on Backup...................2\n"
              "       Bytes................................8\n"
              "  Files Moved to Wastebin...................1\n"
              "       Bytes................................7\n"
              "\n");
    const Result quiet = run("qvstat", "S: T: /Q", "", m.out);
    // The 21 characters are the heading with its newlines; finding them at the start proves that
    // no action line came before.
    EXPECT_EQ(quiet.out.substr(0, 21), "\nBackup Statistics :\n");
    const Result verbose = run("qvstat", "S: T: -v", "", m.out);
    EXPECT_TRUE(hasLine(verbose.out, "Searching T:\\D\\"));
    EXPECT_TRUE(hasLine(verbose.out, "Bytes Moved: 7"));
    // The first run has brought the target into line, so a second one reports no action and qvstat
    // prints the message.
    const Result identical = run("qvstat", "S: T:", "", run("qvmirror", "S: T:").out);
    EXPECT_TRUE(hasLine(identical.out, "  *** Drives were identical! ***"));
}
