/*
 * Checks how clock times become text and sounds, and where the national settings come from. The
 * ClockText and SoundAt tests feed hand-built DATETIME values straight in and touch no profile.
 * The NationalProfile tests run LoadNationalFormat against a user profile in a temporary directory
 * and fix LC_ALL to "C", so the machine's own profile and locale do not affect the results.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "clock/national.h"
#include "platform/profile/profile.h"

namespace horaview {
namespace {

DATETIME At(int year, int month, int day, int h, int m, int s, int weekday = 0) {
    DATETIME t{};
    t.year = USHORT(year);
    t.month = UCHAR(month);
    t.day = UCHAR(day);
    t.hours = UCHAR(h);
    t.minutes = UCHAR(m);
    t.seconds = UCHAR(s);
    t.weekday = UCHAR(weekday);
    return t;
}

TEST(ClockText, NationalFormats) {
    struct Row {
        // iTime 0 gives 12 hours with a suffix, where hour 0 reads 12 am; 1 gives 24 hours. iDate
        // orders month, day and year. The short year is the year less 1900, padded to two digits:
        // 1905 gives 05, 2026 gives 126. DF_CDATE ignores the 12-hour setting. Each text ends in a
        // space.
        int iTime, iDate, iLzero;
        bool seconds;
        DisplayForm form;
        DATETIME t;
        const char* text;
    } rows[] = {
        {0, 0, 0, false, DF_TIME, At(1992, 8, 11, 0, 5, 0), "12:05 am "},
        {0, 0, 0, false, DF_TIME, At(1992, 8, 11, 13, 0, 0), "1:00 pm "},
        {0, 0, 0, false, DF_TIME, At(1992, 8, 11, 12, 0, 0), "12:00 pm "},
        {0, 0, 1, false, DF_TIME, At(1992, 8, 11, 9, 7, 0), "09:07 am "},
        {1, 0, 0, false, DF_TIME, At(1992, 8, 11, 0, 5, 0), "0:05 "},
        {1, 0, 1, true, DF_TIME, At(1992, 8, 11, 23, 59, 9), "23:59:09 "},
        {1, 0, 0, false, DF_TIME_DATE, At(1992, 8, 11, 14, 30, 0), "14:30, 8/11/92 "},
        {1, 1, 0, false, DF_TIME_DATE, At(1992, 8, 11, 14, 30, 0), "14:30, 11/8/92 "},
        {1, 2, 0, false, DF_TIME_DATE, At(1992, 8, 11, 14, 30, 0), "14:30, 92/8/11 "},
        {1, 2, 1, false, DF_TIME_DATE, At(1992, 8, 1, 14, 30, 0), "14:30, 92/08/01 "},
        {1, 0, 0, false, DF_TIME_DATE, At(2026, 1, 5, 8, 0, 0), "8:00, 1/5/126 "},
        {1, 0, 0, false, DF_TIME_DATE, At(1905, 1, 5, 8, 0, 0), "8:00, 1/5/05 "},
        {0, 0, 0, true, DF_CDATE, At(1970, 1, 1, 0, 0, 0, 4), "Thu Jan 01 00:00:00 1970 "},
    };
    for (const Row& r : rows) {
        NationalFormat n;
        n.iTime = r.iTime;
        n.iDate = r.iDate;
        n.iLzero = r.iLzero;
        ClockSettings s;
        s.showSeconds = r.seconds;
        s.displayForm = r.form;
        EXPECT_EQ(ClockText(r.t, s, n), r.text);
    }
    NationalFormat dots;
    // The fields left alone keep their defaults, which the expected text shows as 12 hours and
    // month first.
    dots.sTime = '.';
    dots.sDate = '-';
    dots.s1159 = "vorm.";
    ClockSettings s;
    s.displayForm = DF_TIME_DATE;
    EXPECT_EQ(ClockText(At(1992, 8, 11, 7, 3, 0), s, dots), "7.03 vorm., 8-11-92 ");
}

TEST(ClockText, SoundsOnTheQuarters) {
    struct Row {
        int m, s;
        bool beep;
        unsigned quarter;
    } rows[] = {{0, 0, true, 4},   {15, 0, false, 1}, {30, 0, false, 2},
                {45, 0, false, 3}, {0, 1, false, 0},  {16, 0, false, 0}};
    for (const Row& r : rows) {
        // A quarter counts only at second 0: minute 45 gives 3, the full hour gives 4 and the
        // beep, 0:01 and minute 16 give nothing.
        RefreshSound sound = SoundAt(At(1992, 8, 11, 15, r.m, r.s), true);
        EXPECT_EQ(sound.hourBeep, r.beep) << r.m << ":" << r.s;
        EXPECT_EQ(sound.chimeQuarter, r.quarter) << r.m << ":" << r.s;
    }
    EXPECT_FALSE(SoundAt(At(1992, 8, 11, 15, 0, 0), false).hourBeep);
}

class NationalProfile : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the final name into this array, so it cannot be a pointer to a literal.
        char tmpl[] = "/tmp/horaview-national-XXXXXX";
        dir_ = mkdtemp(tmpl);
        setenv("TESSARO_USER_PROFILE", (dir_ / "user.ini").c_str(), 1);
    }
    void TearDown() override {
        unsetenv("LC_ALL");
        std::filesystem::remove_all(dir_);
    }
    std::filesystem::path dir_;
};

TEST_F(NationalProfile, ProfileWhenItHoldsTheDateSeparator) {
    const char* app = "VX_National";
    PrfWriteProfileString(HINI_USERPROFILE, app, "iTime", "1");
    PrfWriteProfileString(HINI_USERPROFILE, app, "s1159", "morning!");
    setenv("LC_ALL", "C", 1);
    // iTime and s1159 are already stored, yet the suffix stays "am": sDate alone decides whether
    // the profile counts.
    NationalFormat withoutDate = LoadNationalFormat();
    EXPECT_EQ(withoutDate.s1159, "am") << "without sDate the profile is not used";

    PrfWriteProfileString(HINI_USERPROFILE, app, "sDate", ".");
    PrfWriteProfileString(HINI_USERPROFILE, app, "iDate", "1");
    PrfWriteProfileString(HINI_USERPROFILE, app, "iLzero", "1");
    NationalFormat n = LoadNationalFormat();
    EXPECT_EQ(n.iTime, 1);
    EXPECT_EQ(n.iDate, 1);
    EXPECT_EQ(n.iLzero, 1);
    EXPECT_EQ(n.sDate, '.');
    // sTime and s2359 were not written, so their defaults fill in beside the stored values.
    EXPECT_EQ(n.sTime, ':');
    EXPECT_EQ(n.s1159, "mornin") << "at most 6 characters";
    EXPECT_EQ(n.s2359, "pm");
}

TEST_F(NationalProfile, CountryInformationOtherwise) {
    setenv("LC_ALL", "C", 1);
    NationalFormat n = LoadNationalFormat();
    EXPECT_EQ(n.iDate, 0);
    EXPECT_EQ(n.sDate, '/');
    EXPECT_EQ(n.sTime, ':');
    EXPECT_EQ(n.iLzero, 0);
    EXPECT_EQ(n.s1159, "am");
}

}  // namespace
}  // namespace horaview
