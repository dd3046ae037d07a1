// The monitor's record loop: job detection and its edge cases, the
// first-record rewrites, the leading-sequence rule, titles, the trailer, the
// capture modes (real files) and the exit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/kernel/errors.h"
#include "platform/kernel/printer_ports.h"
#include "printmon/monitor_job.h"
#include "printmon/tests/isolated.h"

namespace quill {
namespace {

// Builds records by hand, feeds them to a MonitorJob and checks what it sends on. A record is a
// byte string with a four-byte header: flags, title mark and two more bytes, then the data.
// Recorder takes the place of the port: it keeps a copy of each record written, hands out the
// settings a test put into it and notes capture failures. Feed may be called repeatedly on one
// job, which keeps its state between calls, so the order of open, title, data and close records
// matters. Capture files go to the test's own folder.
std::string Rec(BYTE flags, std::string_view data, BYTE title = 0) {
    std::string r{static_cast<char>(flags), static_cast<char>(title), 0x22, 0x11};
    return r + std::string(data);
}
const std::string kOpen = Rec(MONFLAG_OPEN, "");
const std::string kClose = Rec(MONFLAG_CLOSE, "");
// The 1 in the second header byte sets a title apart from data. Its payload is two zero bytes, the
// text and a closing NUL.
std::string Title(std::string_view t) {
    return Rec(0, std::string(2, '\0') + std::string(t) + '\0', 1);
}
std::string Data(std::string_view d) {
    return Rec(0, d);
}

// Copies what it is given, because the bytes belong to the caller's buffer and a test looks at
// them only after the job has gone on.
class Recorder : public MonitorOutput {
  public:
    APIRET WriteRecord(const BYTE* r, USHORT n) override {
        records.emplace_back(reinterpret_cast<const char*>(r), n);
        return NO_ERROR;
    }
    MonitorSettings Settings() override { return settings; }
    void CaptureFailed(const char* call, APIRET status) override {
        // Name, status and semicolon are joined with nothing between them, so a blank after the
        // name comes from the name passed in.
        failures += std::string(call) + std::to_string(status) + ";";
    }
    /// The data of every record written, concatenated.
    std::string Stream() const {
        std::string s;
        // Skips the header. An open or close record of just four bytes adds nothing; a shorter one
        // would make substr throw.
        for (const std::string& r : records) s += r.substr(4);
        return s;
    }
    MonitorSettings settings;
    std::vector<std::string> records;
    std::string failures;
};

class MonitorJobTest : public Isolated {
  protected:
    // Hides the static Read of the base class, which wants a full path; here the name is relative
    // to the test's folder.
    std::string Read(const std::string& name) const { return Isolated::Read(dir_ + "/" + name); }
    // Feeds records; returns the last status.
    static APIRET Feed(MonitorJob& job, const std::vector<std::string>& records) {
        APIRET rc = 0;
        // Takes each record by value since Handle wants a writable buffer. The caller's vector
        // stays as it was and can serve as the expected output.
        for (std::string r : records)
            rc = job.Handle(reinterpret_cast<BYTE*>(r.data()), static_cast<USHORT>(r.size()));
        return rc;
    }
    Recorder out_;
};

// Compares the whole payload with the prolog's first line, so a job's own data such as
// "%!PS-Adobe\r\n" is not counted as a prolog.
bool IsProlog(const std::string& record) {
    return record.substr(4) == "%!PS-Adobe-1.0\r\n";
}

TEST_F(MonitorJobTest, PostScriptJobsPassThroughByteForByte) {
    MonitorJob job(out_, false, "");
    // The length 14 is explicit because the data holds a NUL in the middle; it takes in the
    // literal's closing NUL as well.
    const std::vector<std::string> in = {kOpen, Title("x"), Data("%!PS\r\n/a 1 def\r\n"),
                                         Data(std::string("\x04 binary \x1b%\x00\xff", 14)),
                                         kClose};
    Feed(job, in);
    const std::vector<std::string> expected = {in[0], in[2], in[3], in[4]};  // the title stays
    EXPECT_EQ(out_.records, expected);
}

TEST_F(MonitorJobTest, TheFirstDataRecordDecidesTheJob) {
    struct Row {
        const char* name;
        std::vector<std::string> data;
        bool text;
    };
    // A %! in the last two bytes is missed: in the six bytes "abcd%!" it stands at offset 4 and
    // the job is text, in "abc%!x" at offset 3 it is found. A record with one data byte (five with
    // the header) is passed over and the next one decides. The two are not joined, so "%" followed
    // by "!x" is text.
    const Row rows[] = {
        {"plain text", {"Hello\r\n"}, true},
        {"%! in the middle", {"xx%!yy\r\n"}, false},
        {"%! two bytes before the end", {"abcd%!"}, true},
        {"%! three bytes before the end", {"abc%!x"}, false},
        {"statusdict", {"statusdict begin"}, false},
        {"a one-byte record does not decide", {"a", "%!PS-Adobe\r\n"}, false},
        {"a two-byte record decides", {"ab", "%!PS-Adobe\r\n"}, true},
        {"a 5-byte record does not decide", {"%", "!x\r\nmore"}, true},
        {"only the first record is scanned", {"text\r\n", "%!PS\r\n"}, true},
    };
    for (const Row& r : rows) {
        // Each row has its own recorder and job, so no earlier decision carries over.
        Recorder out;
        MonitorJob job(out, false, "");
        std::vector<std::string> in = {kOpen};
        for (const std::string& d : r.data) in.push_back(Data(d));
        in.push_back(kClose);
        Feed(job, in);
        size_t prologs = 0;
        for (const std::string& rec : out.records) prologs += IsProlog(rec);
        EXPECT_EQ(prologs, r.text ? 1u : 0u) << r.name;
        // The record before the close is the trailer in a text job and the job's last data in a
        // PostScript job.
        EXPECT_EQ(out.records[out.records.size() - 2] == Rec(0, "\r\n\x04"), r.text)
            << r.name;  // a text job's trailer
    }
}

TEST_F(MonitorJobTest, ATextJobGetsThePrologBeforeItsFirstDataAndTheTrailerBeforeItsClose) {
    MonitorJob job(out_, false, "");
    Feed(job,
         {kOpen, Title("C:\\DIR\\A.TXT"), Data("one\r\n\x04two\r\n"), Data("three\r\n"), kClose});
    // Guards the indexing and subtraction below, and shows that the prolog really came out, since
    // only five records went in.
    ASSERT_GT(out_.records.size(), 100u);
    EXPECT_EQ(out_.records[0], kOpen);
    EXPECT_TRUE(IsProlog(out_.records[1]));
    const std::string stream = out_.Stream();
    // The line end is doubled before \x04 because the trailer brings its own \r\n after the one
    // that ends "three".
    const std::string tail = "printtext\r\none\r\n two\r\nthree\r\n\r\n\x04";
    EXPECT_EQ(stream.substr(stream.size() - tail.size()), tail);  // EOF byte made a blank
    // Name and value are separate prolog fragments, each ended by \r\n, hence the line break
    // between them. PostScript reads it as white space.
    EXPECT_NE(stream.find("/JOBNAME \r\n(C:\\\\DIR\\\\A.TXT) def \r\n"), std::string::npos);
    // Leaves out the open and close records. All between them, generated or passed on, must have
    // no flags and the same last two header bytes, 0x22 and 0x11, as the records fed in.
    for (size_t i = 1; i + 1 < out_.records.size(); ++i) {
        EXPECT_LE(out_.records[i].size(), kRecordMax) << i;
        EXPECT_EQ(out_.records[i].substr(0, 4), std::string("\0\0\x22\x11", 4)) << i;
    }
    EXPECT_EQ(out_.records.back(), kClose);
    EXPECT_EQ(out_.records[out_.records.size() - 2], Rec(0, "\r\n\x04"));
}

TEST_F(MonitorJobTest, AnEscapePercentRecordGoesFirstAsACommentThenTheProlog) {
    MonitorJob job(out_, false, "");
    Feed(job, {kOpen, Data("\x1b%-12345X@PJL ENTER\r\nHello\r\n"), kClose});
    ASSERT_GT(out_.records.size(), 3u);
    // Only the ESC byte changes, to a percent sign, so the record keeps its length and its first
    // line becomes a PostScript comment.
    EXPECT_EQ(out_.records[1], Data("%%-12345X@PJL ENTER\r\nHello\r\n"));
    EXPECT_TRUE(IsProlog(out_.records[2]));
}

TEST_F(MonitorJobTest, TitlesAreStoredForAPostScriptStringAndResetAtTheJobsEnd) {
    MonitorJob job(out_, false, "");
    Feed(job, {kOpen, Title("C:\\A\\B")});
    EXPECT_EQ(job.JobName(), "C:\\\\A\\\\B");  // two backslashes stored as four
    Feed(job, {Title("bad) show (title")});
    EXPECT_EQ(job.JobName(), "bad\\) show \\(title");
    // Escaping would double these to 6000 characters, more than the name may hold.
    Feed(job, {Title(std::string(3000, '\\'))});
    EXPECT_EQ(job.JobName(), std::string(kJobNameChars, '\\'));  // cut, never mid-escape
    Feed(job, {kClose});
    // A lone hyphen is the name of a job without a title, so the next job does not inherit this
    // one's.
    EXPECT_EQ(job.JobName(), "-");
}

TEST_F(MonitorJobTest, TheLeadingSequenceRuleShortensRecordsThatBeginWithEscBracketK) {
    struct Row {
        std::string data, kept;
    };
    // Everything goes up to the first carriage return and one byte beyond it: in the first row the
    // X goes too and "rest" is left. If the return is the last byte, the data becomes empty; with
    // no return at all, a single blank remains.
    const Row rows[] = {
        {"\x1b[K junk\rXrest", "rest"},
        {"\x1b[K no line end", " "},
        {"\x1b[Kabc\r", ""},
        {"\x1b[K", " "},
        {"\x1b[L\rX stays", "\x1b[L\rX stays"},
    };
    for (const Row& r : rows) {
        Recorder out;
        MonitorJob job(out, false, "");
        // With no open record before it, the data brings no prolog with it, so one record in gives
        // one record out.
        Feed(job, {Data(r.data)});
        ASSERT_EQ(out.records.size(), 1u);
        EXPECT_EQ(out.records[0], Data(r.kept)) << r.data;
    }
}

TEST_F(MonitorJobTest, PlainDumpCopiesEverythingSentAcrossJobs) {
    MonitorJob job(out_, false, "", dir_ + "/QUILLMON.DMP");
    job.SwitchDumpOn();
    Feed(job, {kOpen, Data("first\r\n"), kClose, kOpen, Data("%!PS second\r\n"), kClose});
    EXPECT_EQ(Read("QUILLMON.DMP"), out_.Stream());
    // The second job follows the first one's trailer directly, so the file is not started anew
    // between jobs.
    EXPECT_NE(Read("QUILLMON.DMP").find("first\r\n\r\n\x04%!PS second"), std::string::npos);
}

TEST_F(MonitorJobTest, WithNoHeaderTextPassesRawAndTheDumpHoldsTheLastJob) {
    // The capture runs without SwitchDumpOn here; the setting is enough. Unlike the plain dump,
    // the file starts anew with each job.
    out_.settings.noheader = 1;
    MonitorJob job(out_, false, "", dir_ + "/QUILLMON.DMP");
    Feed(job, {kOpen, Data("first job\r\n"), kClose, kOpen, Title("t"), Data("\x1b[Kx\rYlast"),
               Data(" job\r\n"), kClose});
    EXPECT_EQ(out_.Stream(), "first job\r\nlast job\r\n");  // no prolog, no trailer
    EXPECT_EQ(Read("QUILLMON.DMP"), "last job\r\n");
}

TEST_F(MonitorJobTest, InFileModeThePrinterGetsNothingAndTheFileTheLastConvertedJob) {
    MonitorJob job(out_, true, dir_ + "/out.ps");
    Feed(job, {kOpen, Data("first\r\n"), kClose, kOpen, Data("second\r\n"), kClose});
    EXPECT_TRUE(out_.records.empty());
    const std::string file = Read("out.ps");
    // rfind with position 0 can match only at the start, so this asks whether the file begins with
    // the prolog.
    EXPECT_EQ(file.rfind("%!PS-Adobe-1.0\r\n", 0), 0u);
    const std::string tail = "printtext\r\nsecond\r\n\r\n\x04";
    ASSERT_GE(file.size(), tail.size());
    EXPECT_EQ(file.substr(file.size() - tail.size()), tail);
    EXPECT_EQ(file.find("first"), std::string::npos);
}

TEST_F(MonitorJobTest, ACaptureFileThatCannotOpenIsReportedAndTheRecordPassesOn) {
    MonitorJob job(out_, false, "", dir_ + "/no/such/dir/QUILLMON.DMP");
    job.SwitchDumpOn();
    Feed(job, {Data("%!x\r\n")});
    // Compares the name of the failed call only; the status number after it is left open.
    EXPECT_EQ(out_.failures.substr(0, 8), "DosOpen ");
    EXPECT_EQ(out_.records, std::vector<std::string>{Data("%!x\r\n")});
}

TEST_F(MonitorJobTest, PostScriptJobsGetAnEndOfFileOnlyWithAddEof) {
    out_.settings.addeof = 1;
    MonitorJob job(out_, false, "");
    Feed(job, {kOpen, Data("%!PS\r\n"), kClose});
    ASSERT_EQ(out_.records.size(), 4u);
    // The length keeps the leading NULs, which would otherwise end the string at once: four header
    // bytes and the three of the trailer.
    EXPECT_EQ(out_.records[2], std::string("\0\0\x22\x11\r\n\x04", 7));
}

TEST_F(MonitorJobTest, AfterAnExitRequestTheNextCloseRecordStopsTheLoop) {
    MonitorJob job(out_, false, "");
    EXPECT_EQ(Feed(job, {kOpen, Data("%!x\r\n")}), NO_ERROR);
    job.RequestExit();
    // Data after the request is still handled normally, so a job under way is not cut off.
    EXPECT_EQ(Feed(job, {Data("more")}), NO_ERROR);
    EXPECT_EQ(Feed(job, {kClose}), kStopAfterRecord);
    EXPECT_EQ(out_.records.back(), kClose);  // passed on first
}

TEST_F(MonitorJobTest, GeneratedRecordsNeverOpenOrCloseAJob) {
    MonitorJob job(out_, false, "");
    // The long title tests the size limit of the fragment that holds it. The open flag sits on a
    // record that also carries data: had the generated records copied its flags byte, each would
    // open a job again.
    Feed(job, {kOpen, Title(std::string(3200, 'T')),
               Rec(MONFLAG_OPEN | 0x40, "text that opens a job in its first record\r\n"), kClose});
    size_t generated = 0;
    for (const std::string& r : out_.records) {
        // Sets aside the records that were fed in, so that only those the job made itself are
        // checked and counted.
        if (r == kOpen || r == kClose || r.find("text that opens") != std::string::npos) continue;
        ++generated;
        EXPECT_EQ(static_cast<BYTE>(r[0]) & (MONFLAG_OPEN | MONFLAG_CLOSE), 0) << r.substr(4, 40);
        EXPECT_LE(r.size(), kRecordMax);
    }
    EXPECT_GT(generated, 100u);
}

}  // namespace
}  // namespace quill
