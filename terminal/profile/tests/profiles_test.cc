/*
 * Tests saving, loading, listing and resetting terminal profiles against real profile files. The
 * fixture points the user and system profiles into a new temporary directory for each test and
 * removes it afterwards, so no test sees another's entries or the user's own.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/profile/profile.h"
#include "terminal/profile/profiles.h"

using namespace twy;

namespace {

class Profiles : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so the template must be a writable array.
        char tmpl[] = "/tmp/twyprofile-XXXXXX";
        dir_ = ::mkdtemp(tmpl);
        ::setenv("TESSARO_USER_PROFILE", (dir_ + "/user.ini").c_str(), 1);
        ::setenv("TESSARO_SYSTEM_PROFILE", (dir_ + "/system.ini").c_str(), 1);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    // A missing key gives 0, because size starts at 0; the tests use this to see that a key is
    // gone.
    static ULONG storedSize(const char* key) {
        ULONG size = 0;
        PrfQueryProfileSize(HINI_USERPROFILE, kProfileApp, key, &size);
        return size;
    }
    std::string dir_;
};

TEST_F(Profiles, SaveLoadAndStoredLengths) {
    ProfileRecord r = ProfileRecord::Default();
    r.setName("host1");
    r.setWord(PRO_TRANSIENT, 1);
    r.setWord(PRO_TYPE, TYPE_VT100);
    r.setScript({"logon", "", "never"});
    ASSERT_TRUE(SaveProfile(r));
    // The name set as "host1" is found under "HOST1". The 6 bytes are "logon" and its terminating
    // zero.
    EXPECT_EQ(storedSize("HOST1"), 48u + 6);  // ends at the first empty string
    // SaveProfile() clears the transient word in the record passed to it, not just in the stored
    // copy.
    EXPECT_EQ(r.word(PRO_TRANSIENT), 0);

    ProfileRecord loaded = ProfileRecord::Default();
    ASSERT_TRUE(LoadProfile("HOST1", loaded));
    EXPECT_EQ(loaded.word(PRO_TYPE), TYPE_VT100);
    EXPECT_EQ(loaded.script(), std::vector<std::string>{"logon"});

    // A missing profile leaves the record as it was.
    ProfileRecord before = loaded;
    EXPECT_FALSE(LoadProfile("NOSUCH", loaded));
    EXPECT_EQ(loaded, before);

    ProfileRecord plain = ProfileRecord::Default();
    ASSERT_TRUE(SaveProfile(plain));
    // Without script strings the stored record is 48 bytes long.
    EXPECT_EQ(storedSize("DEFAULT"), 48u);
}

// Both entries must carry the changed speed, while the record in memory ends up named "DEFAULT".
TEST_F(Profiles, SaveAsDefaultRenamesTheRecord) {
    ProfileRecord r = ProfileRecord::Default();
    r.setName("MINE");
    r.setWord(PRO_SPEED, 134);
    ASSERT_TRUE(SaveProfileAsDefault(r));
    EXPECT_EQ(r.name(), "DEFAULT");
    ProfileRecord a, b;
    ASSERT_TRUE(LoadProfile("MINE", a));
    ASSERT_TRUE(LoadProfile("DEFAULT", b));
    EXPECT_EQ(a.word(PRO_SPEED), 134);
    EXPECT_EQ(b.word(PRO_SPEED), 134);
    EXPECT_EQ(b.name(), "DEFAULT");
}

TEST_F(Profiles, ListHidesWindowKeysAndInitialiseForgetsThem) {
    ProfileRecord r = ProfileRecord::Default();
    // Saved out of order, so that the list shows the sorting.
    for (const char* n : {"ZED", "ALPHA", "MID"}) {
        r.setName(n);
        SaveProfile(r);
    }
    // A window setting shares the application with the profiles. ListProfiles() must hide it, and
    // InitializeProfiles() must delete it along with them.
    PrfWriteProfileString(HINI_USERPROFILE, kProfileApp, "_TWYFONT", "x");
    EXPECT_EQ(ListProfiles(), (std::vector<std::string>{"ALPHA", "MID", "ZED"}));
    ASSERT_TRUE(DeleteProfile("MID"));
    EXPECT_EQ(ListProfiles(), (std::vector<std::string>{"ALPHA", "ZED"}));

    ASSERT_TRUE(InitializeProfiles());
    EXPECT_EQ(ListProfiles(), std::vector<std::string>{"DEFAULT"});
    EXPECT_EQ(storedSize("_TWYFONT"), 0u);
    ProfileRecord d;
    ASSERT_TRUE(LoadProfile("DEFAULT", d));
    EXPECT_EQ(d, ProfileRecord::Default());

    // Gives the record a name other than the built-in one, so that the reset has something to
    // undo.
    r.setName("X");
    ResetProfile(r);
    EXPECT_EQ(r, ProfileRecord::Default());
}

}  // namespace
