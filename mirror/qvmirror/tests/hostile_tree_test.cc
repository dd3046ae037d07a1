// qvmirror on trees built to mislead it: links, special files, names that
// differ only in case, entries it may not read, sources that change while they
// are copied, and kills aimed at its steps.
#include <sys/socket.h>
#include <sys/un.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "mirror/common/tests/program_harness.h"

using namespace qvtest;

namespace {

constexpr long kDay = 24 * 3600;

class QvHostile : public Drives {
  protected:
    void SetUp() override {
        Drives::SetUp();
        outside = root / "outside";
        fs::create_directories(outside);
    }
    fs::path outside;  // belongs to neither drive
};

bool isLink(const fs::path& p) {
    return fs::is_symlink(fs::symlink_status(p));
}

// Kills the run with SIGKILL at the n-th call of one of the system calls.
std::string killAt(const std::string& calls, int n) {
    return "strace -f -o /dev/null -e trace=" + calls + " -e inject=" + calls +
           ":signal=SIGKILL:when=" + std::to_string(n);
}

void ageLink(const fs::path& p, long offsetSeconds) {
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = std::time(nullptr) + offsetSeconds;
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << p;
}

bool haveStrace() {
    return std::system("strace -V >/dev/null 2>&1") == 0;
}

}  // namespace

// A link in the target is an entry of its own: nothing is written, created
// or deleted through it.
TEST_F(QvHostile, LinksInTheTargetAreNeverFollowed) {
    spit(outside / "victim.txt", "outside");
    spit(outside / "dir" / "keep.txt", "outside");
    age(outside / "victim.txt", -30 * kDay);
    spit(src / "file.txt", "source");
    spit(src / "dir" / "new.txt", "new");
    fs::create_symlink(outside / "victim.txt", tgt / "file.txt");  // a replaced file
    fs::create_symlink(outside / "dir", tgt / "dir");              // a directory
    fs::create_symlink(outside / "victim.txt", tgt / "gone.txt");  // a vanished file

    Result r = mirror();
    ASSERT_EQ(r.code, 0) << r.err << r.out;
    EXPECT_EQ(slurp(outside / "victim.txt"), "outside");
    EXPECT_LT(mtime(outside / "victim.txt"), std::time(nullptr) - 29 * kDay);
    EXPECT_EQ(fs::directory_iterator(outside / "dir")->path().filename(), "keep.txt");
    EXPECT_FALSE(fs::exists(outside / "dir" / "new.txt"));
    EXPECT_FALSE(isLink(tgt / "file.txt"));
    EXPECT_EQ(slurp(tgt / "file.txt"), "source");
    EXPECT_FALSE(isLink(tgt / "dir"));
    EXPECT_EQ(slurp(tgt / "dir" / "new.txt"), "new");
    EXPECT_TRUE(isLink(tgt / "WASTEBIN" / "dir"));
    EXPECT_TRUE(isLink(tgt / "WASTEBIN" / "gone.txt"));

    // Ageing deletes the links themselves.
    profile("WASTEBINAGE 0\n");
    r = mirror();
    EXPECT_FALSE(isLink(tgt / "WASTEBIN" / "gone.txt"));
    EXPECT_EQ(slurp(outside / "victim.txt"), "outside");
    EXPECT_TRUE(fs::exists(outside / "dir" / "keep.txt"));
}

TEST_F(QvHostile, AWastebinThatIsALinkIsRefused) {
    spit(outside / "old.txt", "outside");
    age(outside / "old.txt", -30 * kDay);
    fs::create_symlink(outside, tgt / "WASTEBIN");
    spit(tgt / "gone.txt", "g");
    profile("WASTEBINAGE 0\n");

    const Result r = mirror();
    EXPECT_TRUE(fs::exists(outside / "old.txt"));
    EXPECT_FALSE(fs::exists(outside / "gone.txt"));
    EXPECT_EQ(r.err, "QV_0025E: Directory Creation failed. T:\\WASTEBIN  , RC=5\n");
    EXPECT_EQ(actions(r.out),
              "Moving T:\\gone.txt  to T:\\WASTEBIN\\gone.txt \n"
              "Move failed.  RC ==> 5\n");
    EXPECT_EQ(slurp(tgt / "gone.txt"), "g");
}

// Source links are mirrored as links with the same text and never followed:
// a loop, a link out of the source and a link to a device are three entries.
TEST_F(QvHostile, SourceLinksAreMirroredAsLinks) {
    spit(outside / "big.txt", "outside");
    fs::create_directories(src / "loop");
    fs::create_directory_symlink("..", src / "loop" / "up");
    fs::create_directory_symlink(outside, src / "out");
    fs::create_symlink("/dev/zero", src / "zero");

    Result r = mirror();
    ASSERT_EQ(r.code, 0) << r.err << r.out;
    for (const char* name : {"loop/up", "out", "zero"}) {
        EXPECT_TRUE(isLink(tgt / name)) << name;
        EXPECT_EQ(fs::read_symlink(tgt / name), fs::read_symlink(src / name)) << name;
    }
    const auto size = [](const fs::path& p) { return std::to_string(p.string().size()); };
    EXPECT_EQ(actions(r.out), "Creating T:\\out on target\nBytes Created: " + size(outside) +
                                  "\nCreating T:\\zero on target\nBytes Created: 9\n"
                                  "Creating T:\\loop\\up on target\nBytes Created: 2\n");

    r = mirror();
    EXPECT_EQ(actions(r.out), "");

    // A changed link is replaced as a link.
    fs::remove(src / "zero");
    fs::create_symlink("/dev/null", src / "zero");
    ageLink(src / "zero", 3600);
    r = mirror();
    EXPECT_EQ(actions(r.out), "Replacing T:\\zero on target\nBytes Replaced: 9\n");
    EXPECT_EQ(fs::read_symlink(tgt / "zero"), "/dev/null");
}

// FIFOs, sockets and devices are never opened: each gets a failure line, the
// run ends, and the target's entry of that name stays.
TEST_F(QvHostile, SpecialFilesFailOnTheirLines) {
    ASSERT_EQ(::mkfifo((src / "fifo").c_str(), 0644), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", (src / "sock").c_str());
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    spit(src / "plain.txt", "p");
    spit(tgt / "sock", "an older file of that name");

    const Result r = mirror();
    ::close(sock);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(actions(r.out),
              "Creating T:\\fifo on target\nCreate failed.  RC ==> 50\n"
              "Creating T:\\plain.txt on target\nBytes Created: 1\n"
              "Replacing T:\\sock on target\nReplace failed.  RC ==> 50\n");
    EXPECT_FALSE(fs::exists(fs::symlink_status(tgt / "fifo")));
    EXPECT_EQ(slurp(tgt / "sock"), "an older file of that name");
}

// Names that differ only in case are one platform name: the first is
// mirrored, the other fails, and neither copy ever holds the other's data.
TEST_F(QvHostile, NamesDifferingOnlyInCase) {
    spit(src / "CASE.TXT", "upper");
    spit(src / "case.txt", "lower");
    fs::create_directories(src / "Dir");
    fs::create_directories(src / "DIR");
    Result r = mirror();
    const std::string failures =
        "Creating T:\\case.txt on target\nCreate failed.  RC ==> 80\n"
        "Directory T:\\Dir\\ creation failed. RC=80\n";
    EXPECT_EQ(actions(r.out), "Creating T:\\CASE.TXT on target\nBytes Created: 5\n" + failures);
    EXPECT_TRUE(fs::is_directory(tgt / "DIR"));
    EXPECT_EQ(slurp(tgt / "CASE.TXT"), "upper");

    r = mirror();
    EXPECT_EQ(actions(r.out), failures);
    spit(src / "case.txt", "lower, changed");
    age(src / "case.txt", 3600);
    r = mirror();
    EXPECT_EQ(actions(r.out), failures);
    EXPECT_EQ(slurp(tgt / "CASE.TXT"), "upper");
    EXPECT_FALSE(fs::exists(tgt / "case.txt"));

    // A target copy of the other spelling is kept, never moved or rewritten.
    spit(tgt / "case.txt", "kept");
    r = mirror();
    EXPECT_EQ(actions(r.out),
              "Replacing T:\\case.txt on target\nReplace failed.  RC ==> 80\n"
              "Directory T:\\Dir\\ creation failed. RC=80\n");
    EXPECT_EQ(slurp(tgt / "case.txt"), "kept");
}

// Directories the platform's paths could not name stop nothing.
TEST_F(QvHostile, DeepAndOddlyNamedDirectoriesAreMirrored) {
    fs::path deep = src;
    for (int i = 0; i < 30; ++i) deep /= "directory" + std::to_string(i);
    spit(deep / "leaf.txt", "deep");
    spit(src / "z.txt", "after");
    spit(tgt / "odd|name" / "x.txt", "x");

    Result r = mirror();
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(slurp(tgt / fs::relative(deep, src) / "leaf.txt"), "deep");
    EXPECT_EQ(slurp(tgt / "z.txt"), "after");
    EXPECT_TRUE(fs::exists(tgt / "WASTEBIN" / "x.txt"));
    r = mirror();
    EXPECT_TRUE(hasLine(r.out, "Empty directory deleted T:\\odd|name")) << r.out;
    EXPECT_EQ(r.code, 0);
}

// A copy of a file that changes while it is read is never kept.
TEST_F(QvHostile, ASourceChangingDuringTheCopyFails) {
    spit(src / "busy.bin", std::string(64 << 20, 'a'));
    std::atomic<bool> done{false};
    std::atomic<unsigned> writes{0};
    std::thread writer([&] {
        const int fd = ::open((src / "busy.bin").c_str(), O_WRONLY);
        for (unsigned i = 0; !done; ++i) {
            const char c = char('b' + i % 20);
            [[maybe_unused]] ssize_t n = ::pwrite(fd, &c, 1, off_t(i % 4096) * 16384);
            ++writes;
        }
        ::close(fd);
    });
    while (writes == 0) std::this_thread::yield();
    // On a loaded machine the writer may get no time during a fast copy:
    // hold each copy call back a moment so that a write surely falls inside it.
    const Result r = mirror(haveStrace() ? "strace -f -o /dev/null -e trace=copy_file_range "
                                           "-e inject=copy_file_range:delay_exit=200000"
                                         : "");
    done = true;
    writer.join();
    EXPECT_EQ(actions(r.out), "Creating T:\\busy.bin on target\nCreate failed.  RC ==> 23\n");
    EXPECT_FALSE(fs::exists(tgt / "busy.bin"));
}

// As another user: entries it may not read or search are reported, their
// target copies stay, and the walk goes on to the end.
TEST_F(QvHostile, UnreadableEntriesAreReportedAndTheirCopiesKept) {
    const bool asRoot = ::geteuid() == 0;
    if (asRoot && std::system("setpriv --version >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "setpriv is needed to run as another user";
    }
    const std::string probe = "setpriv --reuid=65534 --regid=65534 --clear-groups '" +
                              std::string(TESSARO_BIN_DIR) + "/qvmirror' --version >/dev/null 2>&1";
    if (asRoot && std::system(probe.c_str()) != 0) {
        GTEST_SKIP() << "another user cannot run the build here (a private folder above it)";
    }
    spit(src / "a.txt", "a");
    spit(src / "locked" / "secret.txt", "s");
    spit(src / "listonly" / "hidden.txt", "h");
    spit(src / "z.txt", "z");
    spit(tgt / "locked" / "secret.txt", "old copy");
    spit(tgt / "listonly" / "hidden.txt", "old copy");
    fs::permissions(root, fs::perms::all);
    std::system(("chmod -R a+rwX '" + tgt.string() + "' '" + cwd.string() + "'").c_str());
    fs::permissions(src / "locked", fs::perms::none);
    fs::permissions(src / "listonly",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::string as = asRoot ? "setpriv --reuid=65534 --regid=65534 --clear-groups" : "";

    const Result r = mirror(as);
    fs::permissions(src / "locked", fs::perms::owner_all);
    fs::permissions(src / "listonly", fs::perms::owner_all);
    EXPECT_EQ(r.code, 23) << r.err << r.out;
    EXPECT_EQ(r.out,
              "Searching S:\\\n"
              "Searching T:\\\n"
              "Creating T:\\a.txt on target\nBytes Created: 1\n"
              "Creating T:\\z.txt on target\nBytes Created: 1\n"
              "Searching S:\\listonly\\\n"
              "Searching T:\\listonly\\\n"
              "Replacing T:\\listonly\\hidden.txt on target\nReplace failed.  RC ==> 5\n"
              "Searching S:\\locked\\\n"
              "QV_0023E:        RC=5 , api call error\n");
    EXPECT_EQ(slurp(tgt / "locked" / "secret.txt"), "old copy");
    EXPECT_EQ(slurp(tgt / "listonly" / "hidden.txt"), "old copy");
    EXPECT_FALSE(fs::exists(tgt / "WASTEBIN" / "secret.txt"));
}

// The source is only read: its permissions and attributes are as they were
// after a run and after a kill in the middle of a copy.
TEST_F(QvHostile, TheSourceIsLeftAsItWas) {
    if (!haveStrace()) GTEST_SKIP() << "strace is needed to aim the kill";
    spit(src / "odd.txt", "mode 0464");
    spit(src / "ro.txt", "mode 0444");
    setAttribByte(src / "ro.txt", 0x02 | 0x20);
    ::chmod((src / "odd.txt").c_str(), 0464);
    ::chmod((src / "ro.txt").c_str(), 0444);
    const auto modeOf = [](const fs::path& p) {
        struct stat st {};
        ::stat(p.c_str(), &st);
        return st.st_mode & 07777;
    };

    mirror(killAt("copy_file_range", 3));  // in the middle of ro.txt
    EXPECT_EQ(modeOf(src / "ro.txt"), 0444u);
    EXPECT_EQ(attribByte(src / "ro.txt"), 0x22);
    EXPECT_EQ(mirror().code, 0);
    EXPECT_EQ(modeOf(src / "odd.txt"), 0464u);
    EXPECT_EQ(modeOf(src / "ro.txt"), 0444u);
    EXPECT_EQ(modeOf(tgt / "odd.txt"), 0464u);
    EXPECT_EQ(attribByte(tgt / "ro.txt"), 0x22);
}

// Killed at the n-th date stamp of a move into the wastebin, the run leaves
// no moved file with its old date, so ageing never deletes the only copy.
TEST_F(QvHostile, KillsDuringMovesToTheWastebinLoseNothing) {
    if (!haveStrace()) GTEST_SKIP() << "strace is needed to aim the kill";
    constexpr int kFiles = 12;
    for (int i = 0; i < kFiles; ++i) {
        const fs::path p = tgt / ("old" + std::to_string(i) + ".txt");
        spit(p, "only copy");
        age(p, -30 * kDay);
    }
    fs::create_directories(tgt / "WASTEBIN");
    for (int n : {1, 2, 4, 7}) {
        const Result r = mirror(killAt("utimensat", n));
        EXPECT_NE(r.code, 0);
        for (const auto& e : fs::directory_iterator(tgt / "WASTEBIN")) {
            EXPECT_GT(mtime(e.path()), std::time(nullptr) - 3600)
                << e.path() << " after kill " << n;
        }
    }
    EXPECT_EQ(mirror().code, 0);
    EXPECT_EQ(mirror().code, 0);
    int kept = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(tgt / "WASTEBIN")) ++kept;
    EXPECT_EQ(kept, kFiles);
}

// A run killed between writing a replacement and renaming it leaves at most a
// hidden name, which the next run removes instead of moving it to the wastebin.
TEST_F(QvHostile, AKilledReplacementLeavesNothingVisible) {
    if (!haveStrace()) GTEST_SKIP() << "strace is needed to aim the kill";
    spit(src / "f.txt", "old");
    ASSERT_EQ(mirror().code, 0);
    spit(src / "f.txt", "new");
    age(src / "f.txt", 3600);

    mirror(killAt("renameat,renameat2", 1));
    EXPECT_EQ(slurp(tgt / "f.txt"), "old");
    const Result r = mirror();
    EXPECT_EQ(actions(r.out), "Replacing T:\\f.txt on target\nBytes Replaced: 3\n");
    EXPECT_EQ(slurp(tgt / "f.txt"), "new");
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(tgt)) {
        names.push_back(e.path().lexically_relative(tgt).string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"WASTEBIN", "f.txt"})) << r.out;
}
