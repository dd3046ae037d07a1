// Country information and the date from the locale. Besides C and C.UTF-8, a
// few locales are compiled with localedef into a private LOCPATH.
#include "platform/kernel/country.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/kernel/errors.h"

namespace fs = std::filesystem;

// glibc's newlocale keeps the LOCPATH search list it splits; the leak checker
// of the sanitizer build is told so. Without glibc's debug symbols the frame
// carries the exported alias argz_add_sep, so the pattern matches both names.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:argz_add_sep\n";
}

namespace {

COUNTRYINFO query(const char* locale) {
    // LC_ALL overrides LANG and the other LC_ variables. It stays set after the return, so later
    // calls in the same test still see this locale.
    setenv("LC_ALL", locale, 1);
    COUNTRYINFO ci{};
    // Starts at 0 so that the check below proves the call stored the length.
    ULONG length = 0;
    EXPECT_EQ(DosQueryCtryInfo(sizeof ci, nullptr, &ci, &length), NO_ERROR) << locale;
    EXPECT_EQ(length, sizeof ci);
    return ci;
}

struct Expected {
    const char* locale;
    ULONG country, dateFmt;
    const char *date, *time;
    UCHAR timeFmt;
    const char *decimal, *thousands, *currency;
    UCHAR currencyFmt, decimals;
};

void check(const Expected& e) {
    COUNTRYINFO ci = query(e.locale);
    EXPECT_EQ(ci.country, e.country) << e.locale;
    // query passes no COUNTRYCODE, and 437 is expected for each locale in that case.
    EXPECT_EQ(ci.codepage, 437u) << e.locale;
    EXPECT_EQ(ci.fsDateFmt, e.dateFmt) << e.locale;
    EXPECT_STREQ(ci.szDateSeparator, e.date) << e.locale;
    EXPECT_STREQ(ci.szTimeSeparator, e.time) << e.locale;
    EXPECT_EQ(ci.fsTimeFmt, e.timeFmt) << e.locale;
    EXPECT_STREQ(ci.szDecimal, e.decimal) << e.locale;
    EXPECT_STREQ(ci.szThousandsSeparator, e.thousands) << e.locale;
    EXPECT_STREQ(ci.szCurrency, e.currency) << e.locale;
    EXPECT_EQ(ci.fsCurrencyFmt, e.currencyFmt) << e.locale;
    EXPECT_EQ(ci.cDecimalPlace, e.decimals) << e.locale;
}

TEST(Country, InstalledLocales) {
    const Expected rows[] = {
        {"C", 1, 0, "/", ":", 1, ".", ",", "$", 0, 2},
        {"C.UTF-8", 1, 0, "/", ":", 1, ".", ",", "$", 0, 2},
        {"no_SUCH.locale", 1, 0, "/", ":", 1, ".", ",", "$", 0, 2},  // falls back to C
    };
    for (const Expected& e : rows) check(e);
}

TEST(Country, CompiledLocales) {
    // mkdtemp writes the final name over the X's, so this must be a writable array.
    char pattern[] = "/tmp/locales-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    fs::path dir = pattern;
    struct Source {
        const char* input;
        const char* name;
    } sources[] = {{"en_US", "en_US.UTF-8"}, {"de_DE", "de_DE.UTF-8"}, {"sv_SE", "sv_SE.UTF-8"}};
    for (const Source& s : sources) {
        // The slash in the output path makes localedef write a directory there instead of adding
        // to the system's locale archive.
        std::string cmd = std::string("localedef -i ") + s.input + " -f UTF-8 " +
                          (dir / s.name).string() + " >/dev/null 2>&1";
        if (std::system(cmd.c_str()) != 0 || !fs::exists(dir / s.name)) {
            // GTEST_SKIP returns from the test, so the directory has to go first.
            fs::remove_all(dir);
            GTEST_SKIP() << "localedef cannot build " << s.name << " (package locales missing?)";
        }
    }
    // Must come before the first query, because glibc looks here when it loads a locale by name.
    setenv("LOCPATH", dir.c_str(), 1);
    // The euro sign has no byte in code page 437; the German row expects the letters EUR.
    const Expected rows[] = {
        {"en_US.UTF-8", 1, 0, "/", ":", 0, ".", ",", "$", 0, 2},
        {"de_DE.UTF-8", 49, 1, ".", ":", 1, ",", ".", "EUR", 3, 2},
        {"sv_SE.UTF-8", 46, 2, "-", ":", 1, ",", " ", "kr", 3, 2},
    };
    for (const Expected& e : rows) check(e);
    // This also leaves LC_ALL at de_DE, which the calls below rely on for country 49.
    EXPECT_STREQ(query("de_DE.UTF-8").szDataSeparator, ";");

    // Country 33 does not match the locale's 49, so the call must refuse it.
    COUNTRYCODE other{33, 0};
    COUNTRYINFO ci{};
    ULONG length = 99;
    EXPECT_EQ(DosQueryCtryInfo(sizeof ci, &other, &ci, &length), ERROR_NLS_NO_CTRY_CODE);
    COUNTRYCODE own{49, 850};
    // A short buffer is no error: 8 bytes hold just the country and code page, and length reports
    // what was filled. The 850 asked for replaces the usual 437.
    EXPECT_EQ(DosQueryCtryInfo(8, &own, &ci, &length), NO_ERROR);
    EXPECT_EQ(length, 8u);
    EXPECT_EQ(ci.country, 49u);
    EXPECT_EQ(ci.codepage, 850u);
    unsetenv("LOCPATH");
    fs::remove_all(dir);
}

// Each call has one required pointer null; a null COUNTRYCODE is allowed, as query shows.
TEST(Country, BadArguments) {
    COUNTRYINFO ci{};
    ULONG length;
    EXPECT_EQ(DosQueryCtryInfo(sizeof ci, nullptr, nullptr, &length), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosQueryCtryInfo(sizeof ci, nullptr, &ci, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosGetDateTime(nullptr), ERROR_INVALID_PARAMETER);
}

TEST(DateTime, MatchesTheClockInTheLocalZone) {
    // A POSIX rule needs no zone files. Its sign counts westward, so CET-1 is one hour east of
    // UTC; summer time runs from the last Sunday of March to the last Sunday of October.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
    DATETIME dt{};
    // The precise clock, as the call reads it: time() may lag it by a tick.
    auto now = [] {
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        return ts.tv_sec;
    };
    // The two readings bracket the call, so the test holds even if a second ends in between.
    time_t before = now();
    ASSERT_EQ(DosGetDateTime(&dt), NO_ERROR);
    time_t after = now();
    struct tm t {};
    // struct tm counts years from 1900 and months from 0: March 2024 becomes 124 and 2.
    t.tm_year = dt.year - 1900;
    t.tm_mon = dt.month - 1;
    t.tm_mday = dt.day;
    t.tm_hour = dt.hours;
    t.tm_min = dt.minutes;
    t.tm_sec = dt.seconds;
    // -1 lets mktime work out from TZ whether summer time applies; a fixed 0 would be an hour off
    // in summer.
    t.tm_isdst = -1;
    time_t got = mktime(&t);
    EXPECT_GE(got, before);
    EXPECT_LE(got, after);
    // mktime filled in tm_wday from the date, so this check must follow it.
    EXPECT_EQ(dt.weekday, t.tm_wday);
    // Minutes west of UTC, hence negative here: -60 in winter, -120 in summer.
    EXPECT_TRUE(dt.timezone == -60 || dt.timezone == -120) << dt.timezone;
    EXPECT_LT(dt.hundredths, 100);
}

}  // namespace
