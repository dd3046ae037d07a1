// Whole runs of the built qvmirror on real folders.
#include "mirror/common/tests/program_harness.h"

using namespace qvtest;

namespace {

// Runs the built program against a source tree and a target tree, seen by it as drives S: and T:,
// and checks exit code, report text, error text and what is left on disk. A case lays out both
// trees, may write a profile of rules, then starts the mirror. Several cases run it again on the
// same trees, so later expectations depend on what earlier runs left on the target. Full reports
// are compared where the order of the walk matters; elsewhere actions() reduces the report to the
// lines about changes, without the "Searching" ones.
constexpr long kDay = 24 * 3600;

class QvMirror : public Drives {};

}  // namespace

TEST_F(QvMirror, FirstRunCopiesTreeAndRerunFindsNothingToDo) {
    spit(src / "a.txt", "alpha");
    spit(src / "Sub" / "b.dat", "bravo!");
    spit(src / "Sub" / "Deep" / "c", "");
    spit(src / "empty" / ".keep", "k");
    age(src / "a.txt", -3 * kDay + 1);  // an odd second: packed dates are 2-second steps

    Result r = mirror();
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The order is fixed: a directory's own files come before its subdirectories, and those follow
    // in case-insensitive name order, so "empty" precedes "Sub" and "Deep" comes directly after
    // its parent. New target directories get no line of their own.
    EXPECT_EQ(r.out,
              "Searching S:\\\n"
              "Searching T:\\\n"
              "Creating T:\\a.txt on target\n"
              "Bytes Created: 5\n"
              "Searching S:\\empty\\\n"
              "Searching T:\\empty\\\n"
              "Creating T:\\empty\\.keep on target\n"
              "Bytes Created: 1\n"
              "Searching S:\\Sub\\\n"
              "Searching T:\\Sub\\\n"
              "Creating T:\\Sub\\b.dat on target\n"
              "Bytes Created: 6\n"
              "Searching S:\\Sub\\Deep\\\n"
              "Searching T:\\Sub\\Deep\\\n"
              "Creating T:\\Sub\\Deep\\c on target\n"
              "Bytes Created: 0\n");
    EXPECT_EQ(slurp(tgt / "Sub" / "b.dat"), "bravo!");
    EXPECT_TRUE(fs::is_directory(tgt / "WASTEBIN"));
    // Halving puts both times on the 2-second grid: 1000 and 1001 both give 500, so losing the odd
    // second in the copy does not count as a difference.
    EXPECT_EQ(mtime(tgt / "a.txt") / 2, mtime(src / "a.txt") / 2);

    // Nothing has changed since the first run, so a report of any action here would mean that a
    // copy's stored date does not match its source.
    r = mirror();
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(actions(r.out), "");
}

TEST_F(QvMirror, ReplacesOnAnyDateDifferenceButNotOnSizeAlone) {
    spit(src / "newer.txt", "source");
    spit(src / "older.txt", "source");
    spit(src / "same.txt", "source");
    ASSERT_EQ(mirror().code, 0);
    spit(tgt / "newer.txt", "target changed");
    // The target is made newer than the source, yet it must still be replaced: the walk tests
    // dates for inequality, not for which is later.
    age(tgt / "newer.txt", 3600);
    spit(tgt / "older.txt", "target old");
    age(tgt / "older.txt", -10 * kDay);
    // Writing the file would change its date, so the stamp is saved first and put back afterwards.
    // That leaves size and content as the only differences.
    const auto stamp = fs::last_write_time(tgt / "same.txt");
    spit(tgt / "same.txt", "same date, other size");
    fs::last_write_time(tgt / "same.txt", stamp);

    const Result r = mirror();
    ASSERT_EQ(r.code, 0) << r.err;
    // Both counts are the 6 bytes of "source", the size of the new content and not of the file it
    // replaces.
    EXPECT_EQ(actions(r.out),
              "Replacing T:\\newer.txt on target\nBytes Replaced: 6\n"
              "Replacing T:\\older.txt on target\nBytes Replaced: 6\n");
    EXPECT_EQ(slurp(tgt / "newer.txt"), "source");
    EXPECT_EQ(slurp(tgt / "older.txt"), "source");
    EXPECT_EQ(slurp(tgt / "same.txt"), "same date, other size");
}

TEST_F(QvMirror, RemovedFilesGoToTheFlatWastebinAndAgeOut) {
    spit(src / "one" / "x.txt", "first");
    spit(src / "two" / "x.txt", "second");
    spit(src / "keep.txt", "k");
    ASSERT_EQ(mirror().code, 0);
    // The parent directories stay in the source, so both are visited as ordinary pairs, "one"
    // before "two". That order decides which x.txt survives in the wastebin.
    fs::remove(src / "one" / "x.txt");
    fs::remove(src / "two" / "x.txt");

    Result r = mirror();
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(actions(r.out),
              "Moving T:\\one\\x.txt  to T:\\WASTEBIN\\x.txt \nBytes Moved: 5\n"
              "Moving T:\\two\\x.txt  to T:\\WASTEBIN\\x.txt \nBytes Moved: 6\n");
    // The later file of that name replaces the earlier; its age starts now.
    EXPECT_EQ(slurp(tgt / "WASTEBIN" / "x.txt"), "second");
    EXPECT_LE(std::abs(long(mtime(tgt / "WASTEBIN" / "x.txt") - std::time(nullptr))), 60);

    // Age 7: a file back-dated 8 days goes, one of 6 days stays.
    spit(tgt / "WASTEBIN" / "old.txt", "12345");
    age(tgt / "WASTEBIN" / "old.txt", -8 * kDay);
    age(tgt / "WASTEBIN" / "x.txt", -6 * kDay);
    r = mirror();
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(actions(r.out), "Deleting T:\\WASTEBIN\\old.txt from wastebin\nBytes Deleted: 5\n");
    EXPECT_TRUE(fs::exists(tgt / "WASTEBIN" / "x.txt"));

    // Age 0 empties the wastebin at every run, read-only files too.
    fs::permissions(tgt / "WASTEBIN" / "x.txt", fs::perms::owner_write, fs::perm_options::remove);
    profile("WASTEBINAGE 0\n");
    r = mirror();
    // The 6 bytes are those of "second", the x.txt that the previous run kept.
    EXPECT_EQ(actions(r.out), "Deleting T:\\WASTEBIN\\x.txt from wastebin\nBytes Deleted: 6\n");
    EXPECT_TRUE(fs::is_empty(tgt / "WASTEBIN"));
}

TEST_F(QvMirror, TargetOnlyDirectoryIsEmptiedThenRemovedNextRun) {
    spit(tgt / "Old" / "f.txt", "f");
    // Bare goes in the first run because its listing is already empty. Old is listed with f.txt in
    // it, and the walk judges emptiness by that listing, taken before the move, so its removal
    // waits for the next run.
    fs::create_directories(tgt / "Bare");
    Result r = mirror();
    ASSERT_EQ(r.code, 0) << r.err;
    // Only the target side is listed for a directory the source lacks.
    EXPECT_EQ(r.out,
              "Searching S:\\\n"
              "Searching T:\\\n"
              "Searching T:\\Bare\\\n"
              "Empty directory deleted T:\\Bare\n"
              "Searching T:\\Old\\\n"
              "Moving T:\\Old\\f.txt  to T:\\WASTEBIN\\f.txt \n"
              "Bytes Moved: 1\n");
    EXPECT_TRUE(fs::exists(tgt / "Old"));
    r = mirror();
    EXPECT_EQ(actions(r.out), "Empty directory deleted T:\\Old\n");
    EXPECT_FALSE(fs::exists(tgt / "Old"));
}

TEST_F(QvMirror, ListRules) {
    profile(
        "SKIPFILE *.TMP *.BAK\n"
        "INCLUDEFILE keep.tmp\n"
        "PROTECTFILE *.lck\n"
        "SKIPDIR \\Skipped\n"
        "INCLUDEDIR \\All\n"
        "PROTECTDIR \\Private\n");
    // Source side.
    spit(src / "plain.txt", "p");
    spit(src / "junk.tmp", "j");
    spit(src / "keep.tmp", "k");
    spit(src / "new.lck", "l");
    spit(src / "Skipped" / "new.txt", "n");
    spit(src / "Skipped" / "keep.tmp", "k");
    // The two sides differ by a day, so only the skip rule keeps this file from being replaced.
    // Its content is checked separately below, since existence alone would not show a replacement.
    spit(src / "Skipped" / "changed.txt", "source");
    spit(src / "Skipped" / "Inner" / "deep.txt", "d");
    spit(src / "All" / "junk.tmp", "j");
    spit(src / "All" / "new.lck", "l");
    spit(src / "Private" / "secret.txt", "s");
    // Target side.
    spit(tgt / "held.lck", "held");
    spit(tgt / "Skipped" / "changed.txt", "target");
    age(tgt / "Skipped" / "changed.txt", -kDay);
    spit(tgt / "Skipped" / "gone.txt", "g");
    spit(tgt / "Private" / "mine.txt", "m");
    // All has no held.lck in the source. INCLUDEDIR lifts PROTECTFILE for files to be created, but
    // a protected target file is still not moved.
    spit(tgt / "All" / "held.lck", "held");

    const Result r = mirror();
    ASSERT_EQ(r.code, 0) << r.err;
    struct Row {
        fs::path path;
        bool exists;
    };
    const Row rows[] = {
        {"plain.txt", true},
        {"junk.tmp", false},                // SKIPFILE
        {"keep.tmp", true},                 // INCLUDEFILE beats SKIPFILE
        {"new.lck", false},                 // PROTECTFILE is not created
        {"held.lck", true},                 // nor moved
        {"Skipped/new.txt", false},         // skipped directory: nothing new ...
        {"Skipped/keep.tmp", true},         // ... except INCLUDEFILE matches
        {"Skipped/gone.txt", false},        // but vanished files still go
        {"Skipped/Inner/deep.txt", false},  // the skip reaches below
        {"All/junk.tmp", true},             // INCLUDEDIR copies everything
        {"All/new.lck", true},
        {"All/held.lck", true},
        {"Private/secret.txt", false},  // PROTECTDIR is left alone
        {"Private/mine.txt", true},
        {"WASTEBIN/gone.txt", true},
    };
    for (const auto& row : rows) EXPECT_EQ(fs::exists(tgt / row.path), row.exists) << row.path;
    EXPECT_EQ(slurp(tgt / "Skipped" / "changed.txt"), "target");
    EXPECT_EQ(slurp(tgt / "held.lck"), "held");
    // A protected directory is left before its "Searching" lines are printed, so its name must not
    // appear in the report at all.
    EXPECT_EQ(r.out.find("Private"), std::string::npos);
}

TEST_F(QvMirror, RestrictDirLimitsTheWalk) {
    profile("RESTRICTDIR \\Docs \\Missing\n");
    spit(src / "Docs" / "d.txt", "d");
    spit(src / "Other" / "o.txt", "o");
    // The walk starts at the listed directories and never visits the root, so this target-only
    // file is not moved to the wastebin.
    spit(tgt / "stray.txt", "s");
    const Result r = mirror();
    ASSERT_EQ(r.code, 0);
    EXPECT_TRUE(fs::exists(tgt / "Docs" / "d.txt"));
    EXPECT_FALSE(fs::exists(tgt / "Other"));
    EXPECT_TRUE(fs::exists(tgt / "stray.txt"));
    // A listed directory that is missing produces this message, but the others are still mirrored
    // and the exit code stays 0.
    EXPECT_EQ(r.err, "QV_0010E: Ignored: Directory S:\\Missing does not exist.\n");
}

TEST_F(QvMirror, AttributesSurviveAndReadOnlyTargetsAreReplaced) {
    spit(src / "ro.txt", "read only");
    spit(src / "hidden.sys", "hidden system");
    setAttribByte(src / "hidden.sys", 0x02 | 0x04 | 0x20);
    fs::permissions(src / "ro.txt", fs::perms::owner_write, fs::perm_options::remove);
    ASSERT_EQ(mirror().code, 0);
    EXPECT_TRUE(readOnly(tgt / "ro.txt"));
    // The mask checks only bits 0x02 and 0x04 on the copy, while the source below must keep its
    // whole byte, 0x02 + 0x04 + 0x20 = 0x26.
    EXPECT_EQ(attribByte(tgt / "hidden.sys") & 0x06, 0x06);
    // The source is left as it was.
    EXPECT_TRUE(readOnly(src / "ro.txt"));
    EXPECT_EQ(attribByte(src / "hidden.sys"), 0x26);

    // Write permission is returned just long enough to change the content and date, then removed
    // again, so the second run meets a read-only file on both sides.
    fs::permissions(src / "ro.txt", fs::perms::owner_write, fs::perm_options::add);
    spit(src / "ro.txt", "changed");
    // The new date is what triggers the replacement; different content alone would be passed over.
    age(src / "ro.txt", 3600);
    fs::permissions(src / "ro.txt", fs::perms::owner_write, fs::perm_options::remove);
    const Result r = mirror();
    EXPECT_EQ(actions(r.out), "Replacing T:\\ro.txt on target\nBytes Replaced: 7\n");
    EXPECT_EQ(slurp(tgt / "ro.txt"), "changed");
    EXPECT_TRUE(readOnly(tgt / "ro.txt"));
}

TEST_F(QvMirror, DiskFullIsReportedAndTheSourceKeepsItsAttributes) {
    spit(src / "small.txt", "12");
    spit(src / "big.bin", std::string(5000, 'x'));
    fs::permissions(src / "big.bin", fs::perms::owner_write, fs::perm_options::remove);
    // With 4096 bytes free, the 5000-byte file cannot fit but the 2-byte one can. The failure must
    // not stop the files after it.
    const Result r = mirror("TESSARO_FREE_SPACE_T=4096");
    // A failed copy shows in the report only; the walk reserves its failure code for directories
    // that it cannot open or list.
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(actions(r.out),
              "Creating T:\\big.bin on target\nCreate failed.  RC ==> 112\n"
              "Creating T:\\small.txt on target\nBytes Created: 2\n");
    EXPECT_EQ(r.err, "QV_0024E: Target Disk Full.\n");
    EXPECT_FALSE(fs::exists(tgt / "big.bin"));
    EXPECT_TRUE(readOnly(src / "big.bin"));
}

TEST_F(QvMirror, SourceFileReplacingATargetDirectoryReportsAndConverges) {
    spit(src / "clash", "file now\n");
    spit(tgt / "clash" / "inner.txt", "i");
    Result r = mirror();
    // Run 1 empties the directory, run 2 removes it, run 3 creates the file.
    EXPECT_EQ(actions(r.out),
              "Creating T:\\clash on target\nCreate failed.  RC ==> 5\n"
              "Moving T:\\clash\\inner.txt  to T:\\WASTEBIN\\inner.txt \nBytes Moved: 1\n");
    r = mirror();
    // Only one line is looked for because this run also reports a failed create: the file is tried
    // while the directory still stands, and the directory is removed later in the walk.
    EXPECT_TRUE(hasLine(r.out, "Empty directory deleted T:\\clash")) << r.out;
    r = mirror();
    EXPECT_TRUE(hasLine(r.out, "Bytes Created: 9")) << r.out;
    EXPECT_EQ(slurp(tgt / "clash"), "file now\n");
}

TEST_F(QvMirror, NestedDrivesNeverMirrorIntoThemselves) {
    spit(src / "a.txt", "a");
    fs::create_directories(src / "backup");
    // The target is a folder within the source tree, so a walk that entered it would copy the
    // mirror into itself as backup\backup.
    const Result r =
        run("qvmirror", "S: T:", "TESSARO_DRIVE_T='" + (src / "backup").string() + "'");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(fs::exists(src / "backup" / "a.txt"));
    EXPECT_FALSE(fs::exists(src / "backup" / "backup"));

    // The source inside the target: its files are not moved to the wastebin.
    const Result back = run("qvmirror", "S: T:",
                            "TESSARO_DRIVE_S='" + (src / "backup").string() +
                                "' TESSARO_DRIVE_T='" + src.string() + "'");
    // With the drives swapped, "backup" looks like a directory that the source lacks, which would
    // normally be emptied into the wastebin. Here it is the source itself, so no move may be
    // reported.
    ASSERT_EQ(back.code, 0) << back.err;
    EXPECT_TRUE(fs::exists(src / "backup" / "a.txt"));
    EXPECT_EQ(back.out.find("Moving"), std::string::npos) << back.out;
}
