// The prolog generator, fragment for fragment, for the default settings and
// for the settings that change what it writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "printmon/job_date.h"
#include "printmon/prolog.h"
#include "printmon/settings.h"

namespace quill {
namespace {

// Gathers what WriteProlog writes, one element for each WriteLine call, and checks it piece by
// piece. One PostScript statement may span several fragments, such as a name, its value and "
// def", so HasRun looks for fragments that stand directly after one another, while Count finds how
// often one occurs. The tests change a MonitorSettings, generate the prolog and compare the
// fragments that depend on the change. The last test covers FormatDate, which makes a date text of
// the kind WriteProlog is given.
struct Collect : LineSink {
    void WriteLine(std::string_view text) override { lines.emplace_back(text); }
    std::vector<std::string> lines;
};

// The fixed date keeps the output the same on whatever day the test runs.
std::vector<std::string> Prolog(const MonitorSettings& s, std::string_view job = "-",
                                std::string_view date = "1/2/2026") {
    Collect c;
    WriteProlog(s, job, date, c);
    return c.lines;
}

// Whether the fragments stand in lines one after the other.
bool HasRun(const std::vector<std::string>& lines, const std::vector<std::string>& run) {
    // Elements must be equal to the last blank and stand without a gap; a fragment merely split in
    // another place makes the search fail.
    return std::search(lines.begin(), lines.end(), run.begin(), run.end()) != lines.end();
}

size_t Count(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

TEST(Prolog, TheDefaultSettingsGiveTheStandardParametersGeometryAndStrings) {
    // The job name comes in already escaped, as MonitorJob stores it, and must come out with the
    // same number of backslashes. STRING1, STRING2 and the date, on the other hand, are escaped by
    // the prolog writer.
    const std::vector<std::string> p = Prolog(MonitorSettings{}, "C:\\\\DIR\\\\A.TXT");
    ASSERT_GE(p.size(), 6u);
    EXPECT_EQ(p[0], "%!PS-Adobe-1.0");
    EXPECT_EQ(p[1], "%%Creator: Zeb Tessaro QUILLMON Monitor v2.14");
    EXPECT_EQ(p[2], "%%EndComments");
    EXPECT_EQ(p[3], "%%StartProlog");
    EXPECT_EQ(p[4][0], '%');
    EXPECT_EQ(p[5][0], '%');
    // LEADSIZE is in tenths of a point, so LINESIZE works out as 10 + 20 × 0.1 = 12 points.
    EXPECT_TRUE(
        HasRun(p, {"/PTSIZE ", "10", " def", "/BASESIZE ", "10", " def", "/ALTSIZE ", "10", " def",
                   "/LEADSIZE ", "20", " def", "/LINESIZE PTSIZE LEADSIZE 0.1 mul add def",
                   "/BUFSIZE 30800 def", "/buf BUFSIZE string def", "/NFRAMES ", "1", "  def"}));
    // Positions are in PostScript units of 1/72 inch: 612 by 792 is a sheet of 8.5 by 11 inches,
    // LM leaves one inch at the left and RM, at 576, half an inch at the right.
    EXPECT_TRUE(HasRun(
        p, {"/OLM ",     "72",  " def", "/LM ",          "72", " def", "/ORM ",     "576", " def",
            "/RM ",      "576", " def", "/ELM ",         "36", " def", "/ERM ",     "540", " def",
            "/TM ",      "746", " def", "/BM ",          "36", " def", "/PTSWIDE ", "612", " def",
            "/PTSHIGH ", "792", " def", "/ROTATED 0 def"}));
    EXPECT_TRUE(
        HasRun(p, {"/BLANK ( ) def", "/FORMFEED (\\f) def", "/SEMICOL (;) def", "/COMMA (,) def",
                   "/anytext false def", "/PSTAG (%!) def", "/FOLIOMODE false def"}));
    EXPECT_TRUE(
        HasRun(p, {"/STRING1 ", "(This is string S1) def ", "/STRING2 ",
                   "(This could be a date or title) def ", "/JOBNAME ", "(C:\\\\DIR\\\\A.TXT) def ",
                   "/DATE ", "(1/2/2026) def ", "/pagecounter 0 def"}));
    EXPECT_TRUE(HasRun(p, {"/endpage { altfont  ", " } def "}));  // every code 3
    // Has to be the last line, since the prolog's reading loop takes the job's text from the
    // current file, right behind it. A fragment written later would be read as text.
    EXPECT_EQ(p.back(), "printtext");
    EXPECT_TRUE(
        HasRun(p, {"%%EndProlog", "%%BeginSetup", " gsave bumppage topofpage ", "printtext"}));
}

TEST(Prolog, CodeVectorsAndFontsFollowTheCharacterSetOptions) {
    struct Row {
        SHORT nls, bars;
        size_t vectors;
        const char* code183;  // its entry in the last vector, or "" when none
    };
    // Each option adds a vector of its own. With both on there are two, and the line-drawing one
    // comes last, so code 183 ends up as a space and not as Agrave.
    const Row rows[] = {{0, 0, 0, ""},
                        {1, 0, 1, " 183 /Agrave"},
                        {0, 1, 1, " 183 /space"},
                        {1, 1, 2, " 183 /space"}};
    for (const Row& r : rows) {
        MonitorSettings s;
        s.nlschars = r.nls;
        s.bars = r.bars;
        const std::vector<std::string> p = Prolog(s);
        const std::string label = std::to_string(r.nls) + std::to_string(r.bars);
        EXPECT_EQ(Count(p, "/codevector ["), r.vectors) << label;
        EXPECT_EQ(Count(p, "/Modify"), r.vectors) << label;
        EXPECT_EQ(Count(p, " ] def"), r.vectors) << label;
        // With no vector the fonts are used under their own names, pshow is plain tshow and no
        // escape handling is written.
        if (r.vectors == 0) {
            EXPECT_TRUE(HasRun(
                p, {"/mainfont { ", "/Helvetica", " findfont PTSIZE scalefont setfont } bind def",
                    "/altfont {  ", "/Helvetica", " findfont ALTSIZE scalefont setfont } bind def",
                    "/boldfont { ", "/Courier-Bold",
                    " findfont PTSIZE scalefont setfont } bind def"}));
            EXPECT_EQ(Count(p, " /pshow { tshow } def "), 1u);
            EXPECT_EQ(Count(p, "/ESC <1b> def"), 0u);
            continue;
        }
        // base() of a reverse iterator points one element past the match, so last is the first
        // entry of the last vector, the one for 128, and last + 1 is the entry for 129.
        auto last = std::find(p.rbegin(), p.rend(), "/codevector [").base();
        EXPECT_EQ(*(last + 1), " 129 /udieresis") << label;  // the second entry
        // Searches from the last vector onward. When both options are on, an entry in the earlier
        // vector cannot satisfy the check.
        EXPECT_NE(std::find(last, p.end(), std::string(r.code183)), p.end()) << label;
        // Main and alternate type share one re-encoded font and differ only in size; bold has a
        // font of its own.
        EXPECT_TRUE(HasRun(
            p, {"/Helvetica", " /Modifiedfont codevector Modify", "/mainfont { /Modifiedfont ",
                " findfont PTSIZE scalefont setfont } bind def", "/altfont { /Modifiedfont ",
                " findfont ALTSIZE scalefont setfont } bind def", "/Courier-Bold",
                " /Modifiedbold codevector Modify", "/boldfont { /Modifiedbold ",
                " findfont PTSIZE scalefont setfont } bind def"}))
            << label;
        // 58 is the code of the colon: with a BASESIZE of 10, ESC and a colon set the type to 8.33
        // points and adjust the line height before the font is chosen again.
        EXPECT_TRUE(
            HasRun(p, {"/doesc {dup 0 get exch delete1 exch ", " { ",
                       " dup 58 eq {/PTSIZE BASESIZE 0.833 mul def adjline mainfont exit} if "}))
            << label;
        // 88 is the letter X. This escape deletes two bytes from the text, which is why "Yz"
        // vanishes after ESC X in render_test.cc.
        EXPECT_TRUE(HasRun(
            p, {" dup 88 eq {exch delete1 delete1 exch exit} if ", " exit } loop pop } def "}))
            << label;
        EXPECT_EQ(Count(p, " /pshow { tshow } def "), 0u) << label;
    }
}

TEST(Prolog, TheTwoVectorsDifferOnlyInTheLineDrawingCodes) {
    int differ = 0;
    for (const CodePoint& c : kCodeVector) {
        // Making one side a std::string has the characters compared, not two pointers.
        if (std::string(c.nls) != c.bars) {
            ++differ;
            EXPECT_TRUE(c.code >= 181 && c.code <= 218) << c.code;
        }
    }
    EXPECT_GT(differ, 0);
    EXPECT_EQ(kCodeVector[0].code, 128);
    // Entry 0 is code 128, yet entry 109 is code 250 and not 237: the table leaves codes out, so
    // an index cannot be worked out as code minus 128.
    EXPECT_EQ(kCodeVector[109].code, 250);
}

TEST(Prolog, MarginTextCodesPutTheirWordIntoThePositionsFragment) {
    // The codes choose the text: 0 is STRING1, 1 STRING2, 2 the page number, 3 nothing, 4 the date
    // and 5 the job name. The fragments come in the order top centre, right, left, then bottom
    // centre, right, left. Corner texts change sides when foliopage is true; the centred ones stay
    // where they are.
    MonitorSettings s;
    s.tccode = 2;
    s.trcode = 0;
    s.tlcode = 1;
    s.bccode = 4;
    s.brcode = 5;
    s.blcode = 3;
    EXPECT_TRUE(
        HasRun(Prolog(s), {"/endpage { altfont  ", " pagenum tcprint ",
                           " STRING1 foliopage {tlprint}{trprint} ifelse ",
                           " STRING2 foliopage {trprint}{tlprint} ifelse ", " DATE bcprint ",
                           " JOBNAME foliopage {blprint}{brprint} ifelse ", " } def "}));
    // Giving the last position a text adds its fragment behind the others, and the one before it
    // stays as it was.
    s.blcode = 0;
    EXPECT_TRUE(HasRun(Prolog(s), {" JOBNAME foliopage {blprint}{brprint} ifelse ",
                                   " STRING1 foliopage {brprint}{blprint} ifelse ", " } def "}));
}

TEST(Prolog, PaperOrientationFramesAndFlagsChangeTheirFragments) {
    MonitorSettings s;
    s.rotate = 90;
    s.TM = 576;
    s.RM = 756;
    s.ERM = 720;
    // Rotating by 90 degrees turns the y axis to the left, off the sheet. Moving the origin by
    // -612, the width of the sheet, brings the drawing back onto it.
    s.DY = -612;
    s.nframes = 4;
    s.foliocode = 1;
    s.noblankpage = 0;
    s.pageboxes = 0;
    s.point_size = 12;
    const std::vector<std::string> p = Prolog(s);
    EXPECT_TRUE(HasRun(p, {"/NFRAMES ", "4", "  def"}));
    // The top margin of 576 less the 12-point type size, so that the first line's baseline lies
    // below the margin by the height of the type.
    EXPECT_TRUE(HasRun(p, {"/TM ", "564", " def"}));
    EXPECT_TRUE(HasRun(p, {"/PTSHIGH ", "792", " def", "/ROTATED 90 def"}));
    EXPECT_EQ(Count(p, "/FOLIOMODE true def"), 1u);
    // With blank pages allowed, anytext is set to true after each showpage, so even an empty page
    // counts as having text. The default below resets it to false.
    EXPECT_TRUE(HasRun(p, {"/prntpage { pagecounter NFRAMES mod 0 eq {  showpage ",
                           " /anytext true def ", " } if  } def "}));
    // Switching the boxes off does not remove the procedure; its grey level becomes 1, which is
    // white, where the default has .9, a light grey.
    EXPECT_TRUE(HasRun(p, {" /drawbox { gsave newpath 4 setlinewidth ", " 1 setgray"}));
    EXPECT_TRUE(HasRun(p, {"/topofpage ", " { newframe ", "90", "  rotate 0 ", "-612",
                           " translate ", " mainfont LM TM moveto } def "}));
    const std::vector<std::string> d = Prolog(MonitorSettings{});
    EXPECT_TRUE(HasRun(d, {" /anytext false def ", " } if  } def "}));
    EXPECT_TRUE(HasRun(d, {" /drawbox { gsave newpath 4 setlinewidth ", " .9 setgray"}));
    EXPECT_TRUE(HasRun(d, {" { newframe ", "0", "  rotate 0 ", "0", " translate "}));
}

TEST(Prolog, LineNumberingAddsItsProceduresAndCounting) {
    MonitorSettings s;
    const std::vector<std::string> off = Prolog(s);
    s.numbering = 1;
    const std::vector<std::string> on = Prolog(s);
    for (const char* line : {"/linenum {thisline 6 string cvs} def", "/thisline thisline 1 add def",
                             "/thisline oldline def",
                             "   dup length 0 ne { /anytext true def maybenum} if dup BLANK search",
                             " {/oldline thisline def showlinenum mainfont } if }  def"}) {
        EXPECT_EQ(Count(on, line), 1u) << line;
        EXPECT_EQ(Count(off, line), 0u) << line;
    }
    // Without numbering the same line exists in a plain form. The maybenum form replaces it and so
    // adds nothing to the difference of eight checked at the end.
    EXPECT_EQ(Count(off, "   dup length 0 ne { /anytext true def } if dup BLANK search"), 1u);
    // A line is counted as soon as it has been read, before the search for the PostScript tag.
    EXPECT_TRUE(HasRun(
        on, {"  currentfile buf readline  ", "/thisline thisline 1 add def", "  { PSTAG search "}));
    EXPECT_TRUE(HasRun(on, {" } loop ", "/thisline oldline def", "  FORMFEED search "}));
    EXPECT_EQ(on.size(), off.size() + 8);
}

TEST(Prolog, TextsCannotLeaveTheirStringsAndFontNamesStayOneName) {
    MonitorSettings s;
    SetText(s.STRING1, "a) show (b\\");
    SetText(s.STRING2, "tab\there");
    SetText(s.TABSTRIN, "(x)");
    // Unfiltered, the brace would close the mainfont procedure early and the rest would run as
    // code. Blanks, braces and parentheses are dropped, while letters and the hyphen stay, which
    // leaves one name.
    SetText(s.FONTNAME, "Times-Roman} def (x) print {");
    // With both options off the font name stands directly in the mainfont fragment, where the last
    // check looks for it.
    s.nlschars = s.bars = 0;
    const std::vector<std::string> p = Prolog(s, "-", "1(2)3");
    // Parentheses and backslashes get a backslash in front, and the tab becomes its octal code
    // \011.
    EXPECT_TRUE(
        HasRun(p, {"/STRING1 ", "(a\\) show \\(b\\\\) def ", "/STRING2 ", "(tab\\011here) def "}));
    EXPECT_TRUE(HasRun(p, {"/DATE ", "(1\\(2\\)3) def "}));
    EXPECT_TRUE(HasRun(p, {"/TABSTRING ", "(\\(x\\)) def "}));
    EXPECT_TRUE(HasRun(p, {"/mainfont { ", "/Times-Romandefxprint"}));
}

TEST(JobDate, TheCountrysOrderAndSeparator) {
    // The arguments are month, day and year whatever the order of the output. Order 0 gives month
    // first, 1 day first, 2 year first, and 3, which is none of these, gives "no date". Numbers
    // are not padded with zeros.
    EXPECT_EQ(FormatDate(0, "/", 1, 2, 2026), "1/2/2026");
    EXPECT_EQ(FormatDate(1, ".", 12, 31, 1999), "31.12.1999");
    EXPECT_EQ(FormatDate(2, "-", 3, 4, 2001), "2001-3-4");
    EXPECT_EQ(FormatDate(3, "/", 3, 4, 2001), "no date");
}

}  // namespace
}  // namespace quill
