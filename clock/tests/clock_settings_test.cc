/*
 * Covers the settings from three sides: the binary record, its storage in the user profile, and
 * the command line applied on top. Records are compared through EncodeRecord, so one comparison
 * spans the encoded fields. The ClockProfile tests point the profile at a temporary directory
 * through the environment and record tones, since a failed save is announced by a beep.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "clock/clock_settings.h"
#include "clock/command_line.h"
#include "platform/kernel/tones.h"
#include "platform/profile/profile.h"

namespace horaview {
namespace {

// Nine 16-bit fields, low byte first, make the 18 bytes. The values are chosen so that byte order
// and sign show up.
TEST(ClockRecord, EighteenLittleEndianWords) {
    ClockSettings s;
    s.showStartupMessage = 0;
    s.x = 300;
    s.y = -2;
    s.showSeconds = 1;
    s.moveToTop = 1;
    s.chime = 1;
    s.displayForm = DF_TIME_DATE;
    s.updateInterval = 65000;
    s.positionSet = 1;
    auto bytes = EncodeRecord(s);
    // 300 is 0x012C and becomes 2C 01, -2 becomes FE FF, the form 263 is 0x0107 and becomes 07 01,
    // and 65000 is 0xFDE8 and becomes E8 FD. This order is the stored format, so moving a field
    // would misread records already saved.
    const std::uint8_t expected[kRecordSize] = {0, 0, 0x2C, 1, 0xFE, 0xFF, 1,    0, 1,
                                                0, 1, 0,    7, 1,    0xE8, 0xFD, 1, 0};
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), expected));
    auto back = DecodeRecord(bytes, DefaultSettings(2));
    ASSERT_TRUE(back);
    // Encoding the decoded record again checks the fields without naming them one by one.
    EXPECT_EQ(EncodeRecord(*back), bytes);
}

TEST(ClockRecord, WrongSizesAndBadValues) {
    ClockSettings defaults = DefaultSettings(2);
    auto record = EncodeRecord(defaults);
    std::vector<std::uint8_t> bytes(record.begin(), record.end());
    // One byte too many makes 19, and the resize below leaves one too few; either way the record
    // is refused as a whole.
    bytes.push_back(0);
    EXPECT_FALSE(DecodeRecord(bytes, defaults));
    bytes.resize(17);
    EXPECT_FALSE(DecodeRecord(bytes, defaults));

    ClockSettings odd = defaults;
    // 300 lies outside the three form values, 262 to 264.
    odd.displayForm = 300;
    odd.updateInterval = 0;
    auto decoded = DecodeRecord(EncodeRecord(odd), defaults);
    // Bad values inside a record of the right size are replaced one by one; the record itself is
    // still accepted.
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->displayForm, DF_TIME) << "an unknown form leaves time only";
    EXPECT_EQ(decoded->updateInterval, 60000) << "an interval of 0 would spin the clock";
}

TEST(ClockRecord, DefaultsFollowThePlatformVersion) {
    // Major version 1 turns on move to top and focus return; version 2 leaves both off.
    EXPECT_EQ(DefaultSettings(1).moveToTop, 1);
    EXPECT_TRUE(DefaultRunOptions(1).focusReturn);
    ClockSettings s = DefaultSettings(2);
    EXPECT_EQ(s.moveToTop, 0);
    EXPECT_FALSE(DefaultRunOptions(2).focusReturn);
    EXPECT_EQ(s.showStartupMessage, 1);
    EXPECT_EQ(s.displayForm, DF_TIME);
    EXPECT_EQ(s.updateInterval, 60000);
    EXPECT_EQ(s.positionSet, 0);
}

// Gives each test its own empty profile, so neither the user's settings nor another test's record
// can leak in.
class ClockProfile : public ::testing::Test {
  protected:
    void SetUp() override {
        // A writable array, because mkdtemp replaces the X characters in place.
        char tmpl[] = "/tmp/horaview-settings-XXXXXX";
        dir_ = mkdtemp(tmpl);
        setenv("TESSARO_USER_PROFILE", (dir_ / "user.ini").c_str(), 1);
        ToneRecordingStart();
        ToneRecordingTake();
    }
    void TearDown() override {
        ToneRecordingStop();
        std::filesystem::remove_all(dir_);
    }
    std::filesystem::path dir_;
};

TEST_F(ClockProfile, SavedRecordIsReadBack) {
    ClockSettings defaults = DefaultSettings(2);
    // No record exists yet, so loading returns the defaults handed in.
    EXPECT_EQ(EncodeRecord(LoadSettings(defaults)), EncodeRecord(defaults));
    ClockSettings s = defaults;
    s.x = 17;
    s.positionSet = 1;
    ASSERT_TRUE(SaveSettings(s));
    EXPECT_EQ(EncodeRecord(LoadSettings(defaults)), EncodeRecord(s));
    ULONG size = 0;
    ASSERT_TRUE(PrfQueryProfileSize(HINI_USERPROFILE, "HORAVIEW", "Profile", &size));
    EXPECT_EQ(size, kRecordSize);

    // Twenty bytes instead of eighteen: the stored data is passed over and the defaults come back,
    // although a valid record was there before.
    const std::uint8_t longer[20] = {};
    PrfWriteProfileData(HINI_USERPROFILE, "HORAVIEW", "Profile", longer, sizeof longer);
    EXPECT_EQ(EncodeRecord(LoadSettings(defaults)), EncodeRecord(defaults));
    // Neither successful saves nor an unusable record make a sound.
    EXPECT_TRUE(ToneRecordingTake().empty());
}

TEST_F(ClockProfile, FailedWriteBeeps) {
    // A plain file stands where the profile's directory would have to be, so the write cannot
    // succeed.
    std::ofstream(dir_ / "file") << "x";
    setenv("TESSARO_USER_PROFILE", (dir_ / "file" / "user.ini").c_str(), 1);
    EXPECT_FALSE(SaveSettings(DefaultSettings(2)));
    auto tones = ToneRecordingTake();
    ASSERT_EQ(tones.size(), 1u);
    EXPECT_EQ(tones[0].frequency, 400u);
    EXPECT_EQ(tones[0].duration, 1000u);
}

TEST(ClockCommandLine, OptionsApplyOverTheRecord) {
    // Mixed case shows that options match regardless of case, and -20 shows that a leading minus
    // is taken as a coordinate.
    const char* argv[] = {"horaview",    "/CHIME", "?",   "/hourbeep", "/Seconds", "/date",
                          "/sec_update", "1",      "/xy", "10",        "-20",      "/top"};
    ClockSettings s = DefaultSettings(2);
    RunOptions run = DefaultRunOptions(2);
    auto result = ApplyCommandLine(std::size(argv), argv, s, run);
    EXPECT_TRUE(result.errors.empty());
    // Of the options given here, /top is the one that prints a line.
    EXPECT_EQ(result.output, "/top specified. Jump front is ON.\n");
    EXPECT_EQ(s.chime, 1);
    EXPECT_EQ(s.showSeconds, 1);
    EXPECT_EQ(s.displayForm, DF_TIME_DATE);
    EXPECT_EQ(s.updateInterval, 1000);
    EXPECT_EQ(s.moveToTop, 1);
    EXPECT_TRUE(run.openSetup);
    EXPECT_TRUE(run.hourBeep);
    ASSERT_TRUE(run.position);
    EXPECT_EQ(run.position->x, 10);
    EXPECT_EQ(run.position->y, -20);
}

TEST(ClockCommandLine, BadValuesChangeNothing) {
    struct Row {
        std::vector<const char*> args;
        std::size_t errors;
    } rows[] = {
        // A bad value is reported once, with the option.
        {{"/sec_update", "0"}, 1},   {{"/sec_update", "66"}, 1},
        {{"/sec_update"}, 1},        {{"/sec_update", "5s"}, 1},
        {{"/xy", "10"}, 1},          {{"/xy", "a", "b"}, 1},
        {{"/xy", "1", "/bogus"}, 2}, {{"/bogus"}, 1},
        {{"/cdate", "/date"}, 0},
    };
    // Every row starts from fresh defaults, so a change made by one cannot hide in the next. In
    // the row with "/xy", "1", "/bogus" the second word is reported in its own right besides the
    // incomplete position, hence two errors.
    for (const Row& r : rows) {
        std::vector<const char*> argv = {"horaview"};
        argv.insert(argv.end(), r.args.begin(), r.args.end());
        ClockSettings s = DefaultSettings(2);
        RunOptions run = DefaultRunOptions(2);
        auto result = ApplyCommandLine(int(argv.size()), argv.data(), s, run);
        EXPECT_EQ(result.errors.size(), r.errors) << r.args[0];
        // 60000 is the default, so a refused interval must leave it as it was.
        EXPECT_EQ(s.updateInterval, 60000) << r.args[0];
        EXPECT_FALSE(run.position) << r.args[0];
    }
}

}  // namespace
}  // namespace horaview
