// Whole jobs rendered by Ghostscript: page counts for the layout's edge cases,
// the text that comes out (wrapping, escapes, code pages), an error-free
// render for every combination of the settings that change the prolog, and
// the quillps program.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/kernel/errors.h"
#include "platform/kernel/printer_ports.h"
#include "platform/profile/profile.h"
#include "printmon/monitor_job.h"
#include "printmon/tests/isolated.h"

// Sends text through a real MonitorJob and lets Ghostscript run the PostScript that comes out.
// Convert cuts the text into records and joins the payloads the job writes; Render saves that
// stream in the test's folder, then counts the sheets or reads back the text drawn. RunProgram
// starts the programs, gs and quillps, collects their output and ends them at a time limit. They
// inherit this process's environment, so quillps finds the profiles that Isolated set up. Most
// tests compare sheet counts or look for words, which keeps them independent of exact positions.
extern char** environ;

namespace quill {
namespace {

using namespace std::chrono_literals;

class Collect : public MonitorOutput {
  public:
    explicit Collect(const MonitorSettings& s) : settings(s) {}
    APIRET WriteRecord(const BYTE* r, USHORT n) override {
        // Drops the four header bytes and keeps the data. A record must have at least those four,
        // or the unsigned subtraction would wrap to a huge length.
        stream.append(reinterpret_cast<const char*>(r) + 4, n - 4u);
        return NO_ERROR;
    }
    MonitorSettings Settings() override { return settings; }
    void CaptureFailed(const char*, APIRET) override {}
    MonitorSettings settings;
    std::string stream;
};

// The job the monitor sends for text: records as a port delivers them.
std::string Convert(const MonitorSettings& s, const std::string& text) {
    Collect out(s);
    MonitorJob job(out, false, "");
    // Takes the record by value because Handle wants a buffer it may write to.
    auto handle = [&](std::string r) {
        job.Handle(reinterpret_cast<BYTE*>(r.data()), static_cast<USHORT>(r.size()));
    };
    // A first byte of 1 opens the job and the 2 at the end closes it. The lengths are given since
    // the records are full of NULs.
    handle(std::string("\x01\0\0\0", 4));
    handle(std::string("\0\x01\0\0\0\0job\0", 10));
    // Sends at most 3246 data bytes per record. Text that ends exactly on that boundary adds no
    // empty record, and empty text sends no data at all.
    for (size_t at = 0; at < text.size(); at += 3246)
        handle(std::string(4, '\0') + text.substr(at, 3246));
    handle(std::string("\x02\0\0\0", 4));
    return out.stream;
}

struct Outcome {
    // Stays -1 if the program could not be started, and is set to it if a signal ended the
    // program.
    int status = -1;
    std::string out;  // standard output and error
};

// Runs a program with a time limit, its output collected.
Outcome RunProgram(std::vector<std::string> args, const std::string& input = "",
                   std::chrono::seconds limit = 60s) {
    int out[2], in[2];
    // Close-on-exec leaves the child only the copies made by dup2 below. If it also held the
    // writing end of its own input, it would never see the end of that input.
    EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(in, O_CLOEXEC), 0);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_adddup2(&fa, out[1], 2);
    std::vector<char*> argv;
    // The pointers lead into the strings of args, which must not change until the program has been
    // started.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    Outcome r;
    if (posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) return r;
    posix_spawn_file_actions_destroy(&fa);
    // The parent gives up its copies of the child's ends. With out[1] still open here, the reading
    // loop would never see the end of the output.
    close(out[1]);
    close(in[0]);
    size_t written = 0;
    // A blocking write could hang for good: the child may be stuck writing output that nobody
    // reads while the parent waits for it to take more input.
    fcntl(in[1], F_SETFL, O_NONBLOCK);
    // With nothing to send, the child gets the end of its input straight away.
    if (input.empty()) close(in[1]);
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // poll skips an entry whose descriptor is -1, so once the input is through only the output
        // is waited for.
        pollfd p[2] = {{out[0], POLLIN, 0}, {written < input.size() ? in[1] : -1, POLLOUT, 0}};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        // The time left is worked out anew in each round, so the limit holds for the whole run and
        // not for each wait.
        if (left.count() <= 0 || poll(p, 2, static_cast<int>(left.count())) <= 0) {
            kill(pid, SIGKILL);
            r.out += "(time limit)";
            break;
        }
        if (p[1].revents) {
            ssize_t n = write(in[1], input.data() + written, input.size() - written);
            if (n > 0) written += static_cast<size_t>(n);
            // Ends the input when all of it is written, or when writing fails, for instance
            // because the child has closed its end. Setting written to the full size also keeps
            // the closed descriptor out of the next poll.
            if (n < 0 || written == input.size()) {
                close(in[1]);
                written = input.size();
            }
        }
        if (p[0].revents) {
            char buf[65536];
            ssize_t n = read(out[0], buf, sizeof buf);
            // Zero means that the last holder of the writing end has closed it, normally because
            // the program has ended.
            if (n <= 0) break;
            r.out.append(buf, static_cast<size_t>(n));
        }
    }
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

class Render : public Isolated {
  protected:
    std::string Save(const std::string& job, const std::string& name = "job.ps") {
        const std::string path = dir_ + "/" + name;
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before a program opens it. A repeated name overwrites the earlier job.
        std::ofstream(path, std::ios::binary) << job;
        return path;
    }
    /// Ghostscript's run of the files: sheets counted, any error in the output.
    int Sheets(const std::vector<std::string>& files, std::string* log = nullptr) {
        // The bbox device draws nothing and reports the bounds of each page on standard error,
        // which RunProgram collects together with standard output.
        std::vector<std::string> args = {"gs",      "-q",      "-dNOPAUSE",
                                         "-dBATCH", "-dSAFER", "-sDEVICE=bbox"};
        args.insert(args.end(), files.begin(), files.end());
        Outcome r = RunProgram(args);
        if (log) *log = r.out;
        EXPECT_EQ(r.status, 0) << r.out.substr(0, 2000);
        EXPECT_EQ(r.out.find("Error"), std::string::npos) << r.out.substr(0, 2000);
        int n = 0;
        // Counts one match for each page. The device also writes a %%HiResBoundingBox: line, which
        // this search text does not match.
        for (size_t at = 0; (at = r.out.find("%%BoundingBox:", at)) != std::string::npos; ++at) ++n;
        return n;
    }
    int Sheets(const MonitorSettings& s, const std::string& text) {
        return Sheets({Save(Convert(s, text))});
    }
    /// The text Ghostscript draws, line by line, blanks squeezed.
    std::string Text(const std::string& job) {
        Outcome r = RunProgram({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=txtwrite",
                                "-sOutputFile=-", Save(job)});
        EXPECT_EQ(r.status, 0) << r.out.substr(0, 2000);
        std::string squeezed;
        // Keeps a blank only if something other than a blank or line end precedes it, so indents
        // vanish and runs shrink to one.
        for (char c : r.out)
            if (c != ' ' ||
                (!squeezed.empty() && squeezed.back() != ' ' && squeezed.back() != '\n'))
                squeezed.push_back(c);
        return squeezed;
    }
};

// Text that fills the first record exactly, so that what follows is not
// examined by the job detection.
std::string Filler() {
    // 270 lines of 12 characters and a last one of 6 make 3246, the data size of one record in
    // Convert.
    std::string f;
    for (int i = 0; i < 270; ++i) f += "filler line\n";
    return f + "fill.\n";
}

std::string Pages(int n) {
    std::string text;
    // The form feed stands before each page but the first, so the text does not end with a page
    // break.
    for (int i = 1; i <= n; ++i) text += (i > 1 ? "\f" : "") + ("page " + std::to_string(i)) + "\n";
    return text;
}

TEST_F(Render, PageCountsFollowFramesFormFeedsAndBlankPageSuppression) {
    MonitorSettings s;
    EXPECT_EQ(Sheets(s, Pages(10)), 10);
    s.nframes = 2;
    EXPECT_EQ(Sheets(s, Pages(10)), 5);
    s.nframes = 4;
    EXPECT_EQ(Sheets(s, Pages(10)), 3);  // the last with two frames
    s.nframes = 1;
    const std::string lone = "A\n\f\n\f\n\f\nB\n";
    // The three form feeds have no text between them, so the pages they would end stay blank and
    // are left out.
    EXPECT_EQ(Sheets(s, lone), 2);  // one page break
    s.noblankpage = 0;
    EXPECT_EQ(Sheets(s, lone), 4);  // each form feed ends a sheet, B has the fourth
}

TEST_F(Render, OnlyTheFirstFormFeedOfALineBreaksThePage) {
    MonitorSettings s;
    // Three words but two sheets: the second form feed on the line starts no new page.
    EXPECT_EQ(Sheets(s, "one\ftwo\fthree\n"), 2);
}

TEST_F(Render, LongLinesWrapAndFillPages) {
    MonitorSettings s;
    std::string line;
    for (int i = 0; i < 100; ++i) line += "word" + std::to_string(i) + (i % 7 == 6 ? ", " : " ");
    const std::string text = Text(Convert(s, line + "\n"));  // (the text device is slow)
    EXPECT_NE(text.find("word0 word1"), std::string::npos);
    EXPECT_NE(text.find("word99"), std::string::npos);
    EXPECT_GE(std::count(text.begin(), text.end(), '\n'), 7);
    std::string many;
    // A line fills at least about seven rows, so 200 of them make some 1400. With 12 points a row
    // and 710 points from TM 746 down to BM 36, a page takes about 59, which comes to more than 20
    // sheets.
    for (int i = 0; i < 200; ++i) many += line + "\n";
    EXPECT_GT(Sheets(s, many), 20);
}

TEST_F(Render, APostScriptTagEndsTheTextAndTheRestRunsAsPostScript) {
    MonitorSettings s;
    static_assert(sizeof "filler line\n" == 13);
    ASSERT_EQ(Filler().size(), 3246u);
    // The filler takes up the whole first record, so the job has already been taken for text when
    // the %! comes. The prolog's own search for the tag then finds it while printing.
    const std::string job = Convert(
        s, Filler() +
               "before\nhidden %!PS line\n/Helvetica findfont 20 scalefont setfont 100 100 moveto "
               "(drawn by PostScript) show showpage\n");
    // The one sheet more is the showpage in the PostScript after the tag; the line that holds the
    // tag adds nothing.
    EXPECT_EQ(Sheets({Save(job)}), Sheets(s, Filler() + "before\n") + 1);
    const std::string text = Text(job);
    EXPECT_NE(text.find("before"), std::string::npos);
    EXPECT_EQ(text.find("hidden"), std::string::npos);
    EXPECT_NE(text.find("drawn by PostScript"), std::string::npos);
}

TEST_F(Render, PrinterEscapesAndControlBytesAreConsumed) {
    MonitorSettings s;  // bars on: the escape procedures are in the prolog
    // An array and not a pointer, so that sizeof counts past the zero bytes inside. The literals
    // are split after \x1b where an E or F follows, since a hex escape takes in every hex digit
    // that comes after it.
    const char raw[] =
        "plain \x1b"
        "Ebold\x1b"
        "F normal\n"
        "size \x0fsmall\x12 and \x0elarge\x14 back\n"
        "counted \x1b"
        "K\x03\x00xyzafter\n"
        "tab\tstop \x1b(s1Ppitch \x1b&d@under \x1bXYz\n"
        "cut \x1b%rest of the segment\tnext\n"
        "page:\x1b[c\x02\x00"
        "QQdone\n";
    // Not in the first record: an ESC "%" there is taken for a printer-language header.
    const std::string text = Text(Convert(s, Filler() + std::string(raw, sizeof raw - 1)));
    for (const char* shown : {"plain bold normal", "size small and large back", "counted after",
                              "pitch", "under", "cut", "page:done"})
        EXPECT_NE(text.find(shown), std::string::npos) << shown << "\n" << text;
    // ESC K and ESC [ c are followed by a two-byte count, low byte first, and take that many bytes
    // with them: 3 for "xyz", 2 for "QQ". ESC % drops the rest of its line, past the tab.
    for (const char* dropped : {"xyz", "rest of", "next", "s1P", "Yz", "QQ"})
        EXPECT_EQ(text.find(dropped), std::string::npos) << dropped << "\n" << text;
}

TEST_F(Render, CodePageCharactersAreReEncoded) {
    MonitorSettings s;
    s.nlschars = 1;
    s.bars = 0;
    // The 5 is written as \x35 because a plain digit would become part of the \x9c escape before
    // it.
    const std::string nls = Text(Convert(s, "caf\x82 \x9c\x35 \xe1\n"));
    EXPECT_NE(nls.find("café £5 ß"), std::string::npos) << nls;
    s.nlschars = 0;
    s.bars = 1;
    // 0xC4 is 196, within the line-drawing range of 181 to 218, and prints as an em dash.
    const std::string bars = Text(Convert(s, "a\xc4\xc4z \xb3|\n"));
    EXPECT_NE(bars.find("a——z"), std::string::npos) << bars;
}

TEST_F(Render, EverySettingThatChangesThePrologRendersWithoutError) {
    std::vector<std::string> files;
    int combination = 0;
    // 64 patterns of six switches, three frame counts and two orientations make 384 jobs, each in
    // a file of its own.
    for (int bits = 0; bits < 64; ++bits)
        for (SHORT frames : {1, 2, 4})
            for (SHORT rotate : {0, 90}) {
                MonitorSettings s;
                s.nlschars = bits & 1;
                s.bars = (bits >> 1) & 1;
                s.numbering = (bits >> 2) & 1;
                s.noblankpage = (bits >> 3) & 1;
                s.pageboxes = (bits >> 4) & 1;
                s.foliocode = (bits >> 5) & 1;
                s.nframes = frames;
                s.rotate = rotate;
                if (rotate == 90) {
                    // Landscape needs its margins and offset set along with the angle: on a page
                    // 792 wide and 612 high, 756 and 576 each leave 36 points.
                    s.TM = 576, s.RM = 756, s.ERM = 720, s.DY = -612;
                }
                SHORT* codes[6] = {&s.tlcode, &s.tccode, &s.trcode,
                                   &s.blcode, &s.bccode, &s.brcode};
                // Spreads the six codes over the six positions, so each job uses all of them at
                // once, and moves them on by one place with each combination.
                for (int i = 0; i < 6; ++i) *codes[i] = static_cast<SHORT>((combination + i) % 6);
                const std::string text = "line one\twith a tab\n" + Pages(3) +
                                         std::string(2, '\f') +
                                         "\xc4\x82\x1b"
                                         "Ebold\n";
                // The counter goes up only here, after the codes have been derived from it, so the
                // number in a file's name matches its index in files.
                files.push_back(
                    Save(Convert(s, text), "c" + std::to_string(combination++) + ".ps"));
            }
    std::string log;
    const int sheets = Sheets(files, &log);
    // Each job has text and must give at least one sheet; the exact number depends on the frames
    // and the blank-page switch.
    EXPECT_GE(sheets, combination);
    // The common run does not tell which file went wrong, so after a failure each is run alone
    // until the first bad one is found.
    if (HasFailure()) {  // name the first combination that fails
        for (size_t i = 0; i < files.size(); ++i) {
            Outcome r = RunProgram(
                {"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=bbox", files[i]});
            if (r.status != 0 || r.out.find("Error") != std::string::npos) {
                ADD_FAILURE() << "combination " << i << ": " << r.out.substr(0, 500);
                break;
            }
        }
    }
}

TEST_F(Render, OtherFontsPaperAndMarginTextsRenderWithoutError) {
    // Ghostscript puts another font in place of a name it does not know, so the made-up one still
    // has to give a page.
    for (const char* font : {"Courier", "Times-BoldItalic", "Palatino-Roman", "ZapfDingbats",
                             "Symbol", "", "No-Such-Font"}) {
        MonitorSettings s;
        SetText(s.FONTNAME, font);
        // The lone parentheses would end or prolong the PostScript string if they were not
        // escaped; code 0 below makes sure the text is really printed.
        SetText(s.STRING1, "unbalanced ) paren ( and \\ backslash");
        s.tccode = 0;
        s.bccode = 2;
        s.brcode = 4;
        s.tlcode = 5;
        EXPECT_EQ(Sheets(s, "text in " + std::string(font) + "\n"), 1) << font;
    }
}

TEST_F(Render, QuillpsFiltersTextAndPassesPostScript) {
    const std::string quillps = std::string(TESSARO_BIN_DIR) + "/quillps";
    // quillps is a separate process and takes its settings from the profile: two frames to a sheet
    // turn four pages into two sheets.
    PrfWriteProfileString(HINI_USERPROFILE, "QUILLMON", "nframes", "2");
    // Code 5 prints the job name at the top centre, which the search for the drawn title further
    // down relies on.
    PrfWriteProfileString(HINI_USERPROFILE, "QUILLMON", "tccode", "5");
    Outcome r = RunProgram({quillps}, Pages(4));
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(Sheets({Save(r.out)}), 2);
    // The CUPS convention: job, user, title, copies, options, file.
    std::ofstream(dir_ + "/in.txt") << "from a file\n";
    // The title is the third argument. It is escaped in the PostScript and reads as given once
    // drawn.
    r = RunProgram({quillps, "42", "user", "My (odd) title\\x", "1", "", dir_ + "/in.txt"});
    ASSERT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("(My \\(odd\\) title\\\\x) def "), std::string::npos);
    EXPECT_NE(Text(r.out).find("My (odd) title\\x"), std::string::npos);
    const std::string ps = "%!PS-Adobe-3.0\n%%Pages: 1\nshowpage\n";
    r = RunProgram({quillps}, ps);
    EXPECT_EQ(r.status, 0);
    // PostScript comes back byte for byte, even though the profile still asks for two frames.
    EXPECT_EQ(r.out, ps);
    r = RunProgram({quillps, "1", "u", "t", "1", "", dir_ + "/missing.txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("ERROR: quillps: cannot open"), std::string::npos);
    // Two arguments fit neither form, the filter without arguments or the call with six, and the
    // program ends with status 1.
    r = RunProgram({quillps, "only", "two"});
    EXPECT_EQ(r.status, 1);
}

}  // namespace
}  // namespace quill
