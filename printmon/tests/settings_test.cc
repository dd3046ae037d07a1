// The monitor's settings: start-up values, the profile keys, Save and Restore
// Defaults, the dialogs' rules and the page geometry.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/profile/profile.h"
#include "printmon/dialog_rules.h"
#include "printmon/geometry.h"
#include "printmon/settings.h"
#include "printmon/tables.h"
#include "printmon/tests/isolated.h"

namespace quill {
namespace {

class Settings : public Isolated {
  protected:
    // Reads a stored value as text straight from the user profile, without going through
    // LoadSettings. An absent key comes back as "(none)", so a test can tell a key that was never
    // written from one that holds a value. The 64-byte buffer limits this to short values.
    static std::string Key(const char* key) {
        char buf[64] = "";
        PrfQueryProfileString(HINI_USERPROFILE, "QUILLMON", key, "(none)", buf, sizeof buf);
        return buf;
    }
};

// Every field, as text, so that two settings compare field by field.
std::string Dump(const MonitorSettings& s) {
    // Starting the chain with a std::string makes each + a concatenation; two plain character
    // arrays could not be added.
    std::string out = std::string(s.FONTNAME) + "|" + s.BOLDNAME + "|" + s.STRING1 + "|" +
                      s.STRING2 + "|" + s.TABSTRIN + "|" + s.USERFONT;
    // The order here is the order of the numbers in the start-up test's expected text, so a new
    // field needs its number at the same place there. A field missing from this list goes
    // unnoticed in comparisons made through Dump.
    const SHORT values[] = {s.point_size,
                            s.fontnum,
                            s.top_margin,
                            s.bottom_margin,
                            s.left_margin,
                            s.right_margin,
                            s.top_margin_index,
                            s.bottom_margin_index,
                            s.left_margin_index,
                            s.right_margin_index,
                            s.height_index,
                            s.start_minimized,
                            s.TM,
                            s.BM,
                            s.LM,
                            s.RM,
                            s.DY,
                            s.rotate,
                            s.tccode,
                            s.trcode,
                            s.bccode,
                            s.brcode,
                            s.tlcode,
                            s.blcode,
                            s.foliocode,
                            s.noblankpage,
                            s.noheader,
                            s.flushjob,
                            s.nlschars,
                            s.bars,
                            s.alttypesize,
                            s.lead_index,
                            s.lead_size,
                            s.nframes,
                            s.numbering,
                            s.pageboxes,
                            s.addeof,
                            s.winx,
                            s.winy,
                            s.wincx,
                            s.wincy,
                            s.paper_height,
                            s.paper_width,
                            s.ELM,
                            s.ERM};
    for (SHORT v : values) out += " " + std::to_string(v);
    return out;
}

TEST_F(Settings, AProfileWithoutTheApplicationGivesTheStartUpValues) {
    MonitorSettings s;
    LoadSettings(s);
    // The six texts come first, parted by bars, then the numbers: point_size 10, fontnum 4, the
    // four margins 127 127 254 127, and so on to ELM 36 and ERM 540.
    EXPECT_EQ(Dump(s),
              "Helvetica|Courier-Bold|This is string S1|This could be a date or title|mmmmmmmm|"
              "Other Name Here 10 4 127 127 254 127 5 5 15 5 1 0 756 36 72 576 0 0 3 3 3 3 3 3 0 1 "
              "0 0 0 1 10 34 20 1 0 1 0 100 100 400 100 2794 2159 36 540");
    // The start-up geometry is what the default paper and margins compute.
    MonitorSettings computed = s;
    RecomputeGeometry(computed);
    // Lengths are in tenths of a millimetre and results in points: 2794 less the top margin of 127
    // is 2667, or 10.5 inches, which gives TM 756.
    EXPECT_EQ(Dump(computed), Dump(s));
}

TEST_F(Settings, SaveDefaultsWritesEveryKeyButTheWindowKeysAndLoadReadsThemBack) {
    MonitorSettings s;
    // Each value set here differs from its start-up value, so a key that is not written or not
    // read back makes the final dumps differ. The negative DY also checks that the sign survives
    // storage as text.
    SetText(s.STRING1, "Report (draft)");
    s.point_size = 12;
    s.DY = -612;
    s.addeof = 1;
    s.winx = 7;
    SaveDefaults(s);
    EXPECT_EQ(Key("STRING1"), "Report (draft)");
    EXPECT_EQ(Key("DY"), "-612");
    EXPECT_EQ(Key("addeof"), "1");
    EXPECT_EQ(Key("winx"), "(none)");
    // This has to come before the load: without a stored winx, t would keep the start-up 100 while
    // s holds 7.
    SaveWindowPosition(s);
    EXPECT_EQ(Key("winx"), "7");
    MonitorSettings t;
    LoadSettings(t);
    EXPECT_EQ(Dump(t), Dump(s));
}

TEST_F(Settings, RestoreDefaultsBringsBackStoredValuesAndKeepsTheRest) {
    MonitorSettings s;
    s.point_size = 14;
    s.start_minimized = 1;
    SaveDefaults(s);
    // A null value deletes the key, so the noheader that SaveDefaults has just written is gone
    // again.
    PrfWriteProfileString(HINI_USERPROFILE, "QUILLMON", "noheader", nullptr);  // never stored
    s.point_size = 20;
    s.noheader = 1;
    s.start_minimized = 0;
    s.height_index = 6;
    // A height of 1 fits no paper, so finding 2794 afterwards shows that the field was set anew
    // and not merely left alone.
    s.paper_height = 1;
    RestoreDefaults(s);
    EXPECT_EQ(s.point_size, 14);
    EXPECT_EQ(s.noheader, 1);         // the current value is every read's default
    EXPECT_EQ(s.start_minimized, 0);  // not read again
    EXPECT_EQ(s.height_index, 1);
    EXPECT_EQ(s.paper_height, 2794);  // the paper follows height_index
}

TEST_F(Settings, ValuesTheProgramCannotUseKeepTheirCurrentValue) {
    // Each entry is refused on its own and the load carries on with the other keys. Font number 52
    // and margin entry 31 are accepted in other tests, so 53 and 32 are the first values past
    // them.
    const std::pair<const char*, const char*> bad[] = {
        {"height_index", "99"}, {"lead_index", "-1"}, {"top_margin_index", "32"},
        {"nframes", "3"},       {"rotate", "45"},     {"point_size", "0"},
        {"tccode", "6"},        {"fontnum", "53"},
    };
    for (auto [key, value] : bad) PrfWriteProfileString(HINI_USERPROFILE, "QUILLMON", key, value);
    PrfWriteProfileString(HINI_USERPROFILE, "QUILLMON", "FONTNAME",
                          "A-font-name-far-longer-than-thirty-nine-characters");
    MonitorSettings s, expected;
    LoadSettings(s);
    // The expected settings are never loaded and so hold the start-up values. An overlong name is
    // cut instead of refused, and SetText has to cut it at the same 39 characters for the dumps to
    // match.
    SetText(expected.FONTNAME, "A-font-name-far-longer-than-thirty-nine-characters");
    EXPECT_EQ(std::strlen(s.FONTNAME), 39u);
    EXPECT_EQ(Dump(s), Dump(expected));
}

TEST_F(Settings, GeometryFollowsPaperMarginsAndOrientation) {
    struct Row {
        int paper;
        bool landscape;
        const char* expected;  // TM BM LM RM ELM ERM DY, then PTSHIGH PTSWIDE
    };
    // In landscape the paper sides swap roles: TM comes from the width, 2159 less 127 or 576
    // points, RM from the height, 756 points, and DY becomes minus the width, -612. Fractions are
    // dropped: a height of 2970 is 841.9 points and shows as 841. ELM and ERM lie 36 points below
    // LM and RM in each row.
    const Row rows[] = {
        {1, false, "756 36 72 576 36 540 0 792 612"},
        {1, true, "576 36 72 756 36 720 -612 792 612"},
        {6, false, "805 36 72 559 36 523 0 841 595"},
    };
    for (const Row& r : rows) {
        MonitorSettings s;
        MarginsChoice c = MarginsDialogOpening(s);
        c.paper = r.paper;
        c.landscape = r.landscape;
        MarginsDialogOk(s, c);
        std::string got;
        // A braced list in a range for needs a single element type, so PointsOf has to return
        // SHORT like the fields beside it.
        for (SHORT v : {s.TM, s.BM, s.LM, s.RM, s.ELM, s.ERM, s.DY, PointsOf(s.paper_height),
                        PointsOf(s.paper_width)})
            got += (got.empty() ? "" : " ") + std::to_string(v);
        EXPECT_EQ(got, r.expected) << kPaper[r.paper].text;
    }
}

TEST_F(Settings, TheA4PaperSizeHoldsAfterARestart) {
    MonitorSettings s;
    MarginsChoice c = MarginsDialogOpening(s);
    c.paper = 6;
    // An assertion that ends the test: if entry 6 were another paper, the sizes checked below
    // would mean nothing.
    ASSERT_STREQ(kPaper[6].text, "   A4    ");
    MarginsDialogOk(s, c);
    EXPECT_EQ(s.paper_height, 2970);
    EXPECT_EQ(s.paper_width, 2100);
    SaveDefaults(s);
    // A fresh object starts with the 2794 by 2159 paper, so 841 and 595 points can come only from
    // what was saved.
    MonitorSettings restarted;
    LoadSettings(restarted);
    EXPECT_EQ(PointsOf(restarted.paper_height), 841);
    EXPECT_EQ(PointsOf(restarted.paper_width), 595);
}

TEST_F(Settings, TheMarginsDialogTakesItsChoices) {
    MonitorSettings s;
    s.pageboxes = 0;
    // Opening the dialog already writes to s: pageboxes goes from 0 to 1 before any choice is
    // confirmed.
    MarginsChoice c = MarginsDialogOpening(s);
    EXPECT_EQ(s.pageboxes, 1);  // the outline box always opens checked
    EXPECT_EQ(c.top, 5);
    EXPECT_EQ(c.left, 15);
    c.top = 0;     // "  8 mm"
    c.right = 31;  // "3.0 in"
    c.frames = 4;
    c.folio = true;
    c.outline = false;
    MarginsDialogOk(s, c);
    EXPECT_EQ(s.top_margin, 80);
    EXPECT_EQ(s.right_margin, 762);
    EXPECT_EQ(s.nframes, 4);
    EXPECT_EQ(s.foliocode, 1);
    EXPECT_EQ(s.pageboxes, 0);
    EXPECT_EQ(s.TM, PointsBetween(2794, 80));
    // The right margin is measured back from the far edge: 2159 less 762 leaves 1397, or 5.5
    // inches, so RM is 396 points.
    EXPECT_EQ(s.RM, PointsBetween(2159, 762));
}

TEST_F(Settings, TheFontDialogSetsNamesFromTheTablesOrTheUserFont) {
    MonitorSettings s;
    FontChoice c = FontDialogOpening(s);
    EXPECT_EQ(c.sizeEntry, 62);  // "10" in the list from "72" down
    EXPECT_EQ(c.leadEntry, 34);
    EXPECT_EQ(c.family, 1);
    EXPECT_FALSE(c.italic || c.bold);
    EXPECT_EQ(c.userFont, "Other Name Here");
    c.family = 3;
    c.italic = c.bold = true;
    // Entry 0 is size 72 and each later entry is one less, so entry 60 gives 12.
    c.sizeEntry = 60;
    c.leadEntry = 54;
    FontDialogOk(s, c);
    // The number is four times the family, plus 1 for italic and 2 for bold: 3 * 4 + 1 + 2 = 15.
    // The start-up number 4 is therefore family 1 with neither style, as the opening choice
    // showed.
    EXPECT_EQ(s.fontnum, 15);
    EXPECT_STREQ(s.FONTNAME, "Times-BoldItalic");
    // The main font is already bold here, so its companion drops the weight to stay distinct from
    // it.
    EXPECT_STREQ(s.BOLDNAME, "Times-Italic");
    EXPECT_EQ(s.point_size, 12);
    EXPECT_EQ(s.lead_size, 0);
    c.family = kUserFamily;
    c.userFont = "";
    FontDialogOk(s, c);
    EXPECT_EQ(s.fontnum, 52);
    EXPECT_STREQ(s.FONTNAME, "");  // an empty entry field empties the main font
    EXPECT_STREQ(s.BOLDNAME, "Times-Italic");
    // FONTNAME itself has room for 39 characters, as the profile test shows; the lower limit of 31
    // belongs to the dialog.
    c.userFont = std::string(40, 'U');  // typed text is taken up to 31 characters
    FontDialogOk(s, c);
    EXPECT_EQ(std::string(s.FONTNAME), std::string(31, 'U'));
}

TEST_F(Settings, TheTablesHoldTheListEntries) {
    // The list changes its step twice: whole numbers from 24 down to 7 in entries 0 to 17, halves
    // from 6.0 to 3.5 in entries 18 to 23, then tenths from 3.0 to 0.1 up to entry 53, and a final
    // 0. LeadingValue gives ten times the number shown, so entry 34 is 3.0 less ten tenths, or 20.
    const std::pair<int, std::string> leading[] = {{0, " 24 "},  {17, "  7 "}, {18, "6.0 "},
                                                   {23, "3.5 "}, {24, "3.0 "}, {53, "0.1 "},
                                                   {54, " 0  "}};
    for (auto& [i, text] : leading) EXPECT_EQ(LeadingText(i), text) << i;
    EXPECT_EQ(LeadingValue(0), 240);
    EXPECT_EQ(LeadingValue(19), 55);
    EXPECT_EQ(LeadingValue(34), 20);
    EXPECT_EQ(LeadingValue(54), 0);
    EXPECT_STREQ(MainFontName(4), "Helvetica");
    EXPECT_STREQ(BoldFontName(4), "Helvetica-Bold");
    EXPECT_STREQ(MainFontName(22), "Helvetica-Light");  // family 5 "bold" stays Light
    EXPECT_STREQ(BoldFontName(22), "Helvetica");
    EXPECT_STREQ(MainFontName(51), "Palatino-BoldItalic");
    EXPECT_STREQ(MainFontName(52), "");
}

TEST_F(Settings, ThePaginationAndOptionsDialogsTakeTheirChoices) {
    MonitorSettings s;
    PaginationChoice p = PaginationDialogOpening(s);
    p.codes[0] = 2;  // T.L.: page number
    p.codes[5] = 4;  // B.R.: date
    p.s1 = std::string(35, 'x');
    p.sizeEntry = 64;
    PaginationDialogOk(s, p);
    EXPECT_EQ(s.tlcode, 2);
    EXPECT_EQ(s.brcode, 4);
    EXPECT_EQ(s.tccode, 3);
    EXPECT_EQ(s.alttypesize, 8);
    EXPECT_EQ(std::string(s.STRING1), std::string(31, 'x'));
    EXPECT_EQ(Key("tlcode"), "(none)");  // nothing written

    OptionsChoice o = OptionsDialogOpening(s, false);
    o.noHeader = true;
    o.addEof = true;
    o.dump = true;
    o.tabString = "mmmm";
    EXPECT_TRUE(OptionsDialogOk(s, o));
    EXPECT_EQ(Key("noheader"), "1");
    // The choice for blank pages was not touched, yet its key appears with the start-up value 1:
    // confirming writes this flag whether or not it changed.
    EXPECT_EQ(Key("noblankpage"), "1");
    EXPECT_EQ(Key("addeof"), "(none)");  // set, not written
    EXPECT_EQ(Key("TABSTRIN"), "(none)");
    EXPECT_EQ(s.addeof, 1);
    EXPECT_STREQ(s.TABSTRIN, "mmmm");
}

}  // namespace
}  // namespace quill
