/*
 * Runs the settings code against real profile files in a temporary directory. The cases cover
 * missing keys, a write followed by a read, model numbers that must be refused, and which profile
 * wins for the logo time.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "colour/chromax/settings.h"
#include "platform/profile/profile.h"

namespace chromax {
namespace {

// Each test starts with two profiles that do not exist yet, so values cannot leak from one test to
// the next.
class ChromaxSettings : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/chromax-settings-XXXXXX";
        dir_ = mkdtemp(tmpl);
        setenv("TESSARO_USER_PROFILE", (dir_ / "user.ini").c_str(), 1);
        setenv("TESSARO_SYSTEM_PROFILE", (dir_ / "system.ini").c_str(), 1);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path dir_;
};

TEST_F(ChromaxSettings, DefaultsStoreAndReadBack) {
    Settings s = LoadSettings();
    EXPECT_EQ(s.model, colour::CM_RGB);
    EXPECT_EQ(s.x, 0);
    EXPECT_EQ(s.y, 0);
    // Neither profile has the key, so the default passed to the query comes back.
    EXPECT_EQ(LogoDisplayTime(), -1);

    // The negative Y shows that a sign survives the way through text.
    ASSERT_TRUE(SavePosition(120, -4));
    ASSERT_TRUE(SaveModel(colour::CM_HLS_DEGREES));
    s = LoadSettings();
    EXPECT_EQ(s.model, colour::CM_HLS_DEGREES);
    EXPECT_EQ(s.x, 120);
    EXPECT_EQ(s.y, -4);

    // Decimal text without its NUL, as the program always wrote it.
    char value[16] = {};
    // Holds the buffer's capacity going in and the stored length coming out. The string below is
    // built from that length because the value has no NUL.
    ULONG size = sizeof value;
    ASSERT_TRUE(PrfQueryProfileData(HINI_USERPROFILE, "ChromaxProgram", "CHROMAX_ColorModel", value,
                                    &size));
    EXPECT_EQ(std::string(value, size), "545");
}

TEST_F(ChromaxSettings, UnknownModelKeepsTheDefault) {
    // 512 lies within the range of the model ids but is not one of them; -530 is stopped by the
    // sign check.
    PrfWriteProfileString(HINI_USERPROFILE, "ChromaxProgram", "CHROMAX_ColorModel", "512");
    EXPECT_EQ(LoadSettings().model, colour::CM_RGB);
    PrfWriteProfileString(HINI_USERPROFILE, "ChromaxProgram", "CHROMAX_ColorModel", "-530");
    EXPECT_EQ(LoadSettings().model, colour::CM_RGB);
}

TEST_F(ChromaxSettings, LogoTimeFromEitherProfile) {
    PrfWriteProfileString(HINI_SYSTEMPROFILE, "VX_ControlPanel", "LogoDisplayTime", "2000");
    // The user profile still lacks the key here, so the system value shows through. Once both have
    // it, the user's 0 wins.
    EXPECT_EQ(LogoDisplayTime(), 2000);
    PrfWriteProfileString(HINI_USERPROFILE, "VX_ControlPanel", "LogoDisplayTime", "0");
    EXPECT_EQ(LogoDisplayTime(), 0);
}

}  // namespace
}  // namespace chromax
