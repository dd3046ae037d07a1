/*
 * Checks the route from a platform path string to a host path, from parsing and wildcard matching
 * on plain text to resolution against drives mapped onto temporary folders. The later tests add
 * the current directory, system values, free space and the two sources of the drive map. Drive
 * settings come from TESSARO_ environment variables or the system profile, which belong to the
 * whole process, so tests that set such variables unset them at the end. Disk numbers count from A
 * as 1, which makes S number 19 and its bit in a drive map bit 18.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/kernel/drives.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/files.h"
#include "platform/kernel/path_parse.h"
#include "platform/kernel/tests/files_support.h"
#include "platform/profile/profile.h"

TEST(PathParse, AcceptsAndRefusesAsThePlatform) {
    struct Row {
        const char* text;
        APIRET rc;
        char drive;
        bool rooted;
        size_t parts;
    };
    // Both strings must outlive the table, which keeps only their c_str() pointers. The first is
    // too long as a whole. The second has 259 characters in all, with a single part of 256.
    const std::string longPath(300, 'a');
    const std::string longPart = "C:\\" + std::string(256, 'b');
    const Row rows[] = {
        {"C:\\DIR\\FILE.TXT", NO_ERROR, 'C', true, 2},
        {"c:file", NO_ERROR, 'C', false, 1},
        {"\\A\\.\\B\\", NO_ERROR, 0, true, 2},
        {"A/B\\C", NO_ERROR, 0, false, 3},
        {"..\\X", NO_ERROR, 0, false, 2},
        {"", ERROR_INVALID_NAME, 0, false, 0},
        {"C:\\A|B", ERROR_INVALID_NAME, 0, false, 0},
        {"C:\\A\"B", ERROR_INVALID_NAME, 0, false, 0},
        {"C:\\A:B", ERROR_INVALID_NAME, 0, false, 0},
        {"C:\\A\x01", ERROR_INVALID_NAME, 0, false, 0},
        {"C:\\*.TXT", ERROR_INVALID_NAME, 0, false, 0},
        {"\\\\server\\share", ERROR_INVALID_NAME, 0, false, 0},
        {"1:\\X", ERROR_INVALID_DRIVE, 0, false, 0},
        {longPath.c_str(), ERROR_FILENAME_EXCED_RANGE, 0, false, 0},
        {longPart.c_str(), ERROR_FILENAME_EXCED_RANGE, 0, false, 0},
    };
    for (const Row& row : rows) {
        ParsedPath p;
        EXPECT_EQ(ParsePath(row.text, p), row.rc) << row.text;
        // After a refusal only the status is checked; the contents of p are not part of the
        // contract here.
        if (row.rc != NO_ERROR) continue;
        EXPECT_EQ(p.drive, row.drive) << row.text;
        EXPECT_EQ(p.rooted, row.rooted) << row.text;
        EXPECT_EQ(p.parts.size(), row.parts) << row.text;
    }
    ParsedPath p;
    // With the third argument true, wildcards are accepted in the last part only; a folder part
    // holding one is still refused.
    EXPECT_EQ(ParsePath("C:\\DIR\\*.TXT", p, true), NO_ERROR);
    EXPECT_EQ(ParsePath("C:\\D*R\\X.TXT", p, true), ERROR_INVALID_NAME);
}

TEST(PathParse, Wildcards) {
    struct Row {
        const char* pattern;
        const char* name;
        bool match;
    };
    // A "?" takes one character but not a dot, and may take nothing at the end of the name or just
    // before a dot: A?.TXT matches A.TXT, yet A?C does not match AC. A ".*" tail also matches a
    // name without any dot, so FOO.* matches FOO.
    const Row rows[] = {
        {"*", "anything.at.all", true},
        {"*.*", "NODOT", true},
        {"*.*", "a.b", true},
        {"*.TXT", "readme.txt", true},
        {"*.TXT", "readme.txt2", false},
        {"A?C", "ABC", true},
        {"A?C", "AC", false},
        {"A?C", "A.C", false},
        {"AB?", "AB", true},
        {"A?.TXT", "A.TXT", true},
        {"FOO.*", "FOO", true},
        {"FOO.*", "FOOBAR", false},
        {"*.*", ".", true},
        {"*.*", "..", true},
        {"a*b*c", "aXXbYYc", true},
        {"a*b*c", "aXXbYY", false},
        {"???", "abcd", false},
        {"", "", true},
    };
    for (const Row& row : rows)
        EXPECT_EQ(MatchWildcard(row.pattern, row.name), row.match)
            << row.pattern << " " << row.name;
}

TEST(Resolve, CaseInsensitiveWithDeterministicChoice) {
    TempDrive s;
    s.write("Dir/Sub/File.Txt", "x");
    s.write("twins/abc", "lower");
    s.write("twins/ABC", "upper");
    struct Row {
        const char* path;
        APIRET rc;
        const char* host;  // relative to the drive root
    };
    // An exact spelling wins; otherwise the match ignores case, and Abc picks ABC over abc, the
    // first of the two in byte order. A missing last part keeps the caller's spelling so that a
    // new file can be created, but a missing folder, or a file used as one, gives
    // ERROR_PATH_NOT_FOUND. A ".." at the root stays there.
    const Row rows[] = {
        {"S:\\DIR\\SUB\\FILE.TXT", NO_ERROR, "Dir/Sub/File.Txt"},
        {"s:\\dir\\sub\\file.txt", NO_ERROR, "Dir/Sub/File.Txt"},
        {"S:/dIr/SuB/fIlE.tXt", NO_ERROR, "Dir/Sub/File.Txt"},
        {"S:\\DIR\\NEW.TXT", NO_ERROR, "Dir/NEW.TXT"},
        {"S:\\twins\\abc", NO_ERROR, "twins/abc"},
        {"S:\\twins\\ABC", NO_ERROR, "twins/ABC"},
        {"S:\\twins\\Abc", NO_ERROR, "twins/ABC"},
        {"S:\\..\\..\\Dir", NO_ERROR, "Dir"},
        {"S:\\DIR\\SUB\\..\\SUB\\FILE.TXT", NO_ERROR, "Dir/Sub/File.Txt"},
        {"S:\\MISSING\\FILE.TXT", ERROR_PATH_NOT_FOUND, nullptr},
        {"S:\\DIR\\SUB\\FILE.TXT\\X", ERROR_PATH_NOT_FOUND, nullptr},
        {"Q:\\X", ERROR_INVALID_DRIVE, nullptr},
    };
    for (const Row& row : rows) {
        std::string host;
        EXPECT_EQ(DrvResolve(row.path, host), row.rc) << row.path;
        if (row.host != nullptr) {
            EXPECT_EQ(host, s.host(row.host)) << row.path;
        }
    }
    EXPECT_EQ(DrvPlatformPath(s.host("Dir/Sub")), "S:\\Dir\\Sub");
    // A host path under no mapped drive gives an empty string rather than an error.
    EXPECT_EQ(DrvPlatformPath("/nowhere-mapped-here"), "");
}

TEST(Resolve, ProfileNamesInThePlatformsPathForm) {
    TempDrive s;
    s.mkdir("Config");
    ::setenv("TESSARO_USER_PROFILE", s.host("Config/user.ini").c_str(), 1);
    ::setenv("TESSARO_SYSTEM_PROFILE", "/nowhere-mapped/system.ini", 1);
    char user[64], sys[64];
    PRFPROFILE names{sizeof user, user, sizeof sys, sys};
    ASSERT_TRUE(PrfQueryProfile(0, &names));
    EXPECT_STREQ(user, "S:\\Config\\user.ini") << "on a mapped drive";
    EXPECT_EQ(names.cchUserName, 19u);
    EXPECT_STREQ(sys, "\\nowhere-mapped\\system.ini") << "on no drive: no letter";
    std::string host;
    // The form without a letter must lead back to the same host file, or a caller could not open
    // the profile it was told about.
    ASSERT_EQ(DrvHostOfName(sys, host), NO_ERROR);
    EXPECT_EQ(host, "/nowhere-mapped/system.ini");

    PRFPROFILE small{4, user, sizeof sys, sys};
    EXPECT_FALSE(PrfQueryProfile(0, &small));
    EXPECT_EQ(small.cchUserName, 19u) << "the size needed";
    ::unsetenv("TESSARO_USER_PROFILE");
    ::unsetenv("TESSARO_SYSTEM_PROFILE");
}

TEST(Resolve, MissingDriveFolderIsNotReady) {
    ::setenv("TESSARO_DRIVE_R", "/nonexistent/kftest", 1);
    std::string host;
    EXPECT_EQ(DrvResolve("R:\\X", host), ERROR_NOT_READY);
    FSALLOCATE fs;
    EXPECT_EQ(DosQueryFSInfo(18, FSIL_ALLOC, &fs, sizeof fs), ERROR_NOT_READY);
    ::unsetenv("TESSARO_DRIVE_R");
    // Removing the variable turns "not ready" into "invalid drive" at once, so the mapping is
    // looked up again and not remembered from the earlier call.
    EXPECT_EQ(DosQueryFSInfo(18, FSIL_ALLOC, &fs, sizeof fs), ERROR_INVALID_DRIVE);
}

TEST(CurrentDirectory, RelativePathsFollowIt) {
    TempDrive s;
    s.write("Work/Inner/f.txt", "1");
    ASSERT_EQ(DosSetDefaultDisk(19), NO_ERROR);
    ASSERT_EQ(DosSetCurrentDir("\\work\\inner"), NO_ERROR);
    ULONG drive = 0, map = 0;
    ASSERT_EQ(DosQueryCurrentDisk(&drive, &map), NO_ERROR);
    EXPECT_EQ(drive, 19u);
    EXPECT_NE(map & (1u << 18), 0u);
    BYTE buf[CCHMAXPATH];
    ULONG cb = sizeof buf;
    // Drive 0 means the current one. The result has the folder's stored spelling, not the lower
    // case used to set it, and neither drive letter nor leading backslash.
    ASSERT_EQ(DosQueryCurrentDir(0, buf, &cb), NO_ERROR);
    EXPECT_STREQ(reinterpret_cast<char*>(buf), "Work\\Inner");
    ULONG tiny = 3;
    EXPECT_EQ(DosQueryCurrentDir(19, buf, &tiny), ERROR_BUFFER_OVERFLOW);
    // On overflow the size becomes the one needed: ten characters of Work\Inner and the null.
    EXPECT_EQ(tiny, 11u);
    std::string host;
    ASSERT_EQ(DrvResolve("F.TXT", host), NO_ERROR);
    EXPECT_EQ(host, s.host("Work/Inner/f.txt"));
    ASSERT_EQ(DrvResolve("..\\x", host), NO_ERROR);
    EXPECT_EQ(host, s.host("Work/x"));
    // The host's working directory follows, so children start there.
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(std::string(cwd), s.host("Work/Inner"));
    // Neither refused call may move the current directory or disk; the full name queried below
    // still starts from S:\Work\Inner.
    EXPECT_EQ(DosSetCurrentDir("S:\\NOPE"), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(DosSetDefaultDisk(17), ERROR_INVALID_DRIVE);
    char full[CCHMAXPATH];
    ASSERT_EQ(DosQueryPathInfo("f.txt", FIL_QUERYFULLNAME, full, sizeof full), NO_ERROR);
    EXPECT_STREQ(full, "S:\\Work\\Inner\\f.txt");
    // Leaves the temporary folder before s goes out of scope, so the process does not stay in it.
    ASSERT_EQ(::chdir("/"), 0);
}

TEST(SystemValues, BootDrivePathLengthAndVersion) {
    ULONG v[5];
    // The range includes both ends, so five values arrive, the boot drive last; 3 stands for C.
    ASSERT_EQ(DosQuerySysInfo(QSV_MAX_PATH_LENGTH, QSV_BOOT_DRIVE, v, sizeof v), NO_ERROR);
    EXPECT_EQ(v[0], 260u);
    EXPECT_EQ(v[4], 3u);
    ULONG version[3];
    ASSERT_EQ(DosQuerySysInfo(QSV_VERSION_MAJOR, QSV_VERSION_REVISION, version, sizeof version),
              NO_ERROR);
    EXPECT_EQ(version[0], 20u) << "version 2.0";
    EXPECT_EQ(version[1], 0u);
    EXPECT_EQ(version[2], 0u);
    USHORT packed = 0;
    ASSERT_EQ(DosGetVersion(&packed), NO_ERROR);
    // The major number is in the high byte and the minor in the low one: 20 is 0x14, giving
    // 0x1400.
    EXPECT_EQ(packed, 0x1400);
    EXPECT_EQ(DosQuerySysInfo(5, 1, v, sizeof v), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosQuerySysInfo(1, 5, v, 8), ERROR_BUFFER_OVERFLOW);
}

TEST(FreeSpace, FromTheFileSystemOrInjected) {
    TempDrive s;
    FSALLOCATE fs{};
    ASSERT_EQ(DosQueryFSInfo(19, FSIL_ALLOC, &fs, sizeof fs), NO_ERROR);
    EXPECT_EQ(fs.cbSector, 512);
    EXPECT_GT(fs.cUnit, 0u);
    ::setenv("TESSARO_FREE_SPACE_S", "1048576", 1);
    ASSERT_EQ(DosQueryFSInfo(19, FSIL_ALLOC, &fs, sizeof fs), NO_ERROR);
    // Free bytes are units times sectors per unit times bytes per sector. Widening the first
    // factor keeps the product from overflowing a narrower type.
    EXPECT_EQ(static_cast<unsigned long long>(fs.cUnitAvail) * fs.cSectorUnit * fs.cbSector,
              1048576ull);
    ::unsetenv("TESSARO_FREE_SPACE_S");
    EXPECT_EQ(DosQueryFSInfo(19, 2, &fs, sizeof fs), ERROR_INVALID_LEVEL);
    EXPECT_EQ(DosQueryFSInfo(19, FSIL_ALLOC, &fs, 4), ERROR_BUFFER_OVERFLOW);
    EXPECT_EQ(DosQueryFSInfo(27, FSIL_ALLOC, &fs, sizeof fs), ERROR_INVALID_DRIVE);
}

TEST(DriveMap, SystemProfileAndEnvironmentOverride) {
    TempDrive fromEnv('T');
    TempDrive fromProfile('U');
    const std::string profile = fromEnv.host("system.ini");
    ::setenv("TESSARO_SYSTEM_PROFILE", profile.c_str(), 1);
    ::unsetenv("TESSARO_DRIVE_U");
    ASSERT_TRUE(
        PrfWriteProfileString(HINI_SYSTEMPROFILE, "Drives", "U", fromProfile.root().c_str()));
    // Points T at a folder that does not exist, so taking the profile's entry over the
    // environment's would show in the root returned below.
    ASSERT_TRUE(PrfWriteProfileString(HINI_SYSTEMPROFILE, "Drives", "T", "/nonexistent/kftest"));
    EXPECT_EQ(DrvHostRoot('u'), fromProfile.root());
    EXPECT_EQ(DrvHostRoot('T'), fromEnv.root());  // the environment wins
    std::string host;
    ASSERT_EQ(DrvResolve("U:\\x.txt", host), NO_ERROR);
    EXPECT_EQ(host, fromProfile.host("x.txt"));
    ::unsetenv("TESSARO_SYSTEM_PROFILE");
}
