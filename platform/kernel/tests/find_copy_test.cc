/*
 * Checks searching, copying, moving, deleting and folder calls, with attention to what is left on
 * disk after a failure. Searches go through findAll(), which fetches block after block and has
 * entries() unpack each one, so a search test also checks how entries are chained and how the
 * search ends. The copy tests compare the target and the folder listing after a refusal, a killed
 * copier and a full disk: the old target must be whole and no partial file may remain.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "platform/kernel/errors.h"
#include "platform/kernel/files.h"
#include "platform/kernel/process.h"
#include "platform/kernel/tests/files_support.h"

namespace {

// Holds copies of the fields, so a result outlives the buffer, which the next DosFindNext call
// overwrites.
struct Found {
    std::string name;
    ULONG attr;
    ULONG size;
};

// Walks the chained entries of one find block.
std::vector<Found> entries(const void* buffer, ULONG count) {
    std::vector<Found> out;
    const char* p = static_cast<const char*>(buffer);
    for (ULONG i = 0; i < count; ++i) {
        FILEFINDBUF3 e;
        // Copies only the fixed part ahead of the name. Entries are packed by their real name
        // length, so copying a whole FILEFINDBUF3 could read past the end of the last one.
        std::memcpy(&e, p, offsetof(FILEFINDBUF3, achName));
        out.push_back(
            {std::string(p + offsetof(FILEFINDBUF3, achName), e.cchName), e.attrFile, e.cbFile});
        // The offset leads to the next entry and must be a multiple of 4; on the last entry it is
        // 0. The walk stops by count, and the offset is checked against it.
        if (i + 1 < count) {
            EXPECT_NE(e.oNextEntryOffset, 0u);
            EXPECT_EQ(e.oNextEntryOffset % 4, 0u);
        } else {
            EXPECT_EQ(e.oNextEntryOffset, 0u);
        }
        p += e.oNextEntryOffset;
    }
    return out;
}

// All names a search yields, fetched `block` entries at a time.
std::vector<std::string> findAll(const std::string& fileSpec, ULONG attr, ULONG block = 64,
                                 APIRET* first = nullptr) {
    std::vector<std::string> names;
    // There is room for `block` entries of full size, so the count limits a call and not the
    // buffer.
    std::vector<char> buf(block * sizeof(FILEFINDBUF3));
    HDIR dir = HDIR_CREATE;
    ULONG count = block;
    APIRET rc = DosFindFirst(fileSpec.c_str(), &dir, attr, buf.data(),
                             static_cast<ULONG>(buf.size()), &count, FIL_STANDARD);
    // A caller that passes `first` accepts that the search may fail to start. The closing checks
    // below are then skipped, because there is no open search to finish.
    if (first != nullptr) *first = rc;
    while (rc == NO_ERROR) {
        EXPECT_LE(count, block);
        for (const Found& f : entries(buf.data(), count)) names.push_back(f.name);
        // The call replaces count with the number it returned, so it has to be set back to the
        // wanted number before each fetch.
        count = block;
        rc = DosFindNext(dir, buf.data(), static_cast<ULONG>(buf.size()), &count);
    }
    if (first == nullptr || *first == NO_ERROR) {
        EXPECT_EQ(rc, ERROR_NO_MORE_FILES);
        EXPECT_EQ(DosFindClose(dir), NO_ERROR);
    }
    return names;
}

void setAttr(const std::string& path, ULONG attr) {
    // The current values are read first, so the dates go back as they were and only the attributes
    // change.
    FILESTATUS3 st{};
    ASSERT_EQ(DosQueryPathInfo(path.c_str(), FIL_STANDARD, &st, sizeof st), NO_ERROR);
    st.attrFile = attr;
    ASSERT_EQ(DosSetPathInfo(path.c_str(), FIL_STANDARD, &st, sizeof st, 0), NO_ERROR);
}

using Names = std::vector<std::string>;

}  // namespace

TEST(Find, PatternsAttributesAndBlocks) {
    TempDrive s;
    s.write("a.txt", "a");
    s.write("B.TXT", "bb");
    s.write("c", "ccc");
    s.write("h.txt", "h");
    s.write("s.txt", "s");
    s.write("Sub/inner.txt", "i");
    setAttr(s.path("h.txt"), FILE_HIDDEN);
    setAttr(s.path("s.txt"), FILE_SYSTEM | FILE_READONLY);
    const ULONG all = FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY | FILE_READONLY | FILE_ARCHIVED;
    struct Row {
        std::string fileSpec;
        ULONG attr;
        Names expected;
    };
    // Hidden, system and folder entries appear only when their bit is asked for; the MUST_HAVE
    // bits narrow the list to entries that have the attribute. With FILE_HIDDEN alone, h.txt joins
    // the list but s.txt does not, as it is a system file. Order counts in the comparison: names
    // sort without regard to case, so B.TXT comes between a.txt and c. The pattern *.* also
    // matches c, which has no dot.
    const Row rows[] = {
        {s.path("*"), FILE_NORMAL, {"a.txt", "B.TXT", "c"}},
        {s.path("*.*"), FILE_NORMAL, {"a.txt", "B.TXT", "c"}},
        {s.path("*.TXT"), FILE_NORMAL, {"a.txt", "B.TXT"}},
        {s.path("*"), FILE_HIDDEN, {"a.txt", "B.TXT", "c", "h.txt"}},
        {s.path("*"),
         all,
         {"a.txt", "B.TXT", "c", "h.txt", "s.txt", "Sub"}},  // no "." at a drive root
        {s.path("*"), FILE_DIRECTORY | MUST_HAVE_DIRECTORY, {"Sub"}},
        {s.path("*"), all | MUST_HAVE_READONLY, {"s.txt"}},
        {s.path("sub\\*.*"), FILE_DIRECTORY, {".", "..", "inner.txt"}},
        {s.path("sub\\*.*"), FILE_NORMAL, {"inner.txt"}},
        {s.path("A.TXT"), FILE_NORMAL, {"a.txt"}},
        {s.path("?.TXT"), all, {"a.txt", "B.TXT", "h.txt", "s.txt"}},
        {s.host("*.txt"), FILE_NORMAL, {"a.txt", "B.TXT"}},  // host folders list too
        {s.host("a.txt"), FILE_NORMAL, {"a.txt"}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(findAll(row.fileSpec, row.attr), row.expected) << row.fileSpec << " " << row.attr;
        // One entry per call sends the search through DosFindNext after each name, and the
        // position kept between calls must give the same list.
        EXPECT_EQ(findAll(row.fileSpec, row.attr, 1), row.expected)
            << row.fileSpec << " one at a time";
    }

    // Sizes and attributes come with the entries; several per call, chained.
    std::vector<char> buf(4096);
    HDIR dir = HDIR_SYSTEM;
    ULONG count = 2;
    ASSERT_EQ(DosFindFirst(s.path("*").c_str(), &dir, all, buf.data(), 4096, &count, FIL_STANDARD),
              NO_ERROR);
    ASSERT_EQ(count, 2u);
    std::vector<Found> two = entries(buf.data(), count);
    EXPECT_EQ(two[1].name, "B.TXT");
    EXPECT_EQ(two[1].size, 2u);
    count = 10;
    ASSERT_EQ(DosFindNext(dir, buf.data(), 4096, &count), NO_ERROR);
    // Six entries match and two are already taken, so asking for ten gives the remaining four: c,
    // h.txt, s.txt and Sub. That is why index 2 is the system file and index 3 the folder.
    std::vector<Found> rest = entries(buf.data(), count);
    ASSERT_EQ(rest.size(), 4u);
    EXPECT_EQ(rest[2].attr, FILE_SYSTEM | FILE_READONLY);
    EXPECT_EQ(rest[3].attr & FILE_DIRECTORY, FILE_DIRECTORY);
    count = 10;
    EXPECT_EQ(DosFindNext(dir, buf.data(), 4096, &count), ERROR_NO_MORE_FILES);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(DosFindClose(dir), NO_ERROR);

    // A buffer too small for even one entry.
    dir = HDIR_CREATE;
    count = 1;
    EXPECT_EQ(DosFindFirst(s.path("*").c_str(), &dir, 0, buf.data(), 20, &count, FIL_STANDARD),
              ERROR_BUFFER_OVERFLOW);

    APIRET rc;
    // A pattern that matches nothing and a folder that does not exist fail with different codes,
    // both from DosFindFirst.
    findAll(s.path("*.NONE"), all, 64, &rc);
    EXPECT_EQ(rc, ERROR_NO_MORE_FILES);
    findAll(s.path("NODIR\\*"), all, 64, &rc);
    EXPECT_EQ(rc, ERROR_PATH_NOT_FOUND);
    count = 1;
    EXPECT_EQ(DosFindNext(12345, buf.data(), 4096, &count), ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosFindClose(12345), ERROR_INVALID_HANDLE);
    dir = HDIR_CREATE;
    EXPECT_EQ(DosFindFirst(s.path("*").c_str(), &dir, 0, buf.data(), 4096, &count, 2),
              ERROR_INVALID_LEVEL);
}

TEST(Copy, ReplacesWithContentsDatesAndAttributes) {
    TempDrive s;
    s.write("src.dat", "new contents");
    s.write("dst.dat", "old");
    FILESTATUS3 st{};
    ASSERT_EQ(DosQueryPathInfo(s.path("SRC.DAT").c_str(), FIL_STANDARD, &st, sizeof st), NO_ERROR);
    // Day 3, month 4, year 1980 + 15 is 3 April 1995, and the time is 08:20:20 because 10 counts
    // two-second steps. A date far from the present shows that the copy takes the source's date
    // and not the time of copying.
    st.fdateLastWrite = FDATE{3, 4, 15};
    st.ftimeLastWrite = FTIME{10, 20, 8};
    st.attrFile = FILE_HIDDEN | FILE_READONLY;
    ASSERT_EQ(DosSetPathInfo(s.path("SRC.DAT").c_str(), FIL_STANDARD, &st, sizeof st, 0), NO_ERROR);

    // Without DCPY_EXISTING an existing target is refused, and the read after it shows that the
    // target was not touched.
    EXPECT_EQ(DosCopy(s.path("SRC.DAT").c_str(), s.path("DST.DAT").c_str(), 0),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(s.read("dst.dat"), "old");
    ASSERT_EQ(DosCopy(s.path("src.dat").c_str(), s.path("dst.DAT").c_str(), DCPY_EXISTING),
              NO_ERROR);
    EXPECT_EQ(s.read("dst.dat"), "new contents");
    FILESTATUS3 copied{};
    ASSERT_EQ(DosQueryPathInfo(s.path("DST.DAT").c_str(), FIL_STANDARD, &copied, sizeof copied),
              NO_ERROR);
    EXPECT_EQ(FDateValue(copied.fdateLastWrite), FDateValue(st.fdateLastWrite));
    EXPECT_EQ(FTimeValue(copied.ftimeLastWrite), FTimeValue(st.ftimeLastWrite));
    // The read-only bit came over with the copy, which sets up the refusal that follows.
    EXPECT_EQ(copied.attrFile, FILE_HIDDEN | FILE_READONLY);
    // The target is now read-only: replacing it is refused.
    EXPECT_EQ(DosCopy(s.path("SRC.DAT").c_str(), s.path("DST.DAT").c_str(), DCPY_EXISTING),
              ERROR_ACCESS_DENIED);
    // Into a directory, under the source's name; appending.
    s.mkdir("into");
    ASSERT_EQ(DosCopy(s.path("SRC.DAT").c_str(), s.path("INTO").c_str(), 0), NO_ERROR);
    EXPECT_EQ(s.read("into/src.dat"), "new contents");
    s.write("log.txt", "one;");
    s.write("more.txt", "two;");
    ASSERT_EQ(DosCopy(s.path("MORE.TXT").c_str(), s.path("LOG.TXT").c_str(), DCPY_APPEND),
              NO_ERROR);
    EXPECT_EQ(s.read("log.txt"), "one;two;");
    // The exact list also shows that no working file was left behind by the copies, the refused
    // ones included.
    EXPECT_EQ(s.names(), (Names{"dst.dat", "into", "log.txt", "more.txt", "src.dat"}));
}

TEST(Copy, KilledCopierLeavesOldTargetWhole) {
    TempDrive s;
    const std::string old(100000, 'O');
    s.write("target.dat", old);
    ASSERT_EQ(::mkfifo(s.host("source.fifo").c_str(), 0600), 0);
    // The helper has to be started before the fifo is opened for writing, as that open blocks
    // until a reader has opened the other end.
    PID pid = startChild({"copy", s.path("SOURCE.FIFO"), s.path("TARGET.DAT")});
    ASSERT_NE(pid, 0u);
    // The copier opens the fifo for reading; feed it more than a pipe holds,
    // so it has written part of the new file when the write returns.
    int fifo = ::open(s.host("source.fifo").c_str(), O_WRONLY);
    ASSERT_GE(fifo, 0);
    const std::string chunk(1 << 20, 'N');
    // A write to a pipe returns once the last byte is in it. With 1 MiB written and a default
    // Linux pipe holding 64 KiB, the copier has read at least 983040 bytes by then.
    ASSERT_EQ(::write(fifo, chunk.data(), chunk.size()), static_cast<ssize_t>(chunk.size()));
    ::kill(static_cast<pid_t>(pid), SIGKILL);
    // Waits for the copier to be gone before looking at the folder, and its end by a kill proves
    // that it did not finish first.
    RESULTCODES rc = waitChild(pid);
    EXPECT_EQ(rc.codeTerminate, TC_KILLPROCESS);
    ::close(fifo);
    EXPECT_EQ(s.read("target.dat"), old);
    // This lists the host folder, where nothing is filtered out. The search below repeats the
    // check through the platform, with hidden and system files asked for.
    EXPECT_EQ(s.names(), (Names{"source.fifo", "target.dat"}));
    EXPECT_EQ(findAll(s.path("*"), FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY),
              (Names{"source.fifo", "target.dat"}));
}

TEST(Copy, DiskFullReportedAndOldTargetKept) {
    TempDrive s;
    s.mkdir("small");
    if (::mount("tmpfs", s.host("small").c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
    // Declared after the TempDrive, so it is destroyed first: the small file system is detached
    // before the folder is removed, also when an ASSERT leaves the test early.
    struct Unmount {
        std::string dir;
        ~Unmount() { ::umount2(dir.c_str(), MNT_DETACH); }
    } unmount{s.host("small")};
    const std::string old(8000, 'O');
    s.write("small/target.dat", old);
    // 1 MiB cannot fit on the 64 KiB file system, so the copy must fail part way, after it has
    // begun to write.
    s.write("big.dat", std::string(1 << 20, 'B'));
    EXPECT_EQ(
        DosCopy(s.path("BIG.DAT").c_str(), s.path("SMALL\\TARGET.DAT").c_str(), DCPY_EXISTING),
        ERROR_DISK_FULL);
    EXPECT_EQ(s.read("small/target.dat"), old);
    EXPECT_EQ(s.names("small"), (Names{"target.dat"}));
    // A plain write that runs out of room is short and says so by its count.
    HFILE f;
    ULONG action, n = 0;
    ASSERT_EQ(DosOpen(s.path("SMALL\\FILL.DAT").c_str(), &f, &action, 0, 0,
                      OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_REPLACE_IF_EXISTS,
                      OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE, nullptr),
              NO_ERROR);
    const std::string big(1 << 20, 'F');
    EXPECT_EQ(DosWrite(f, big.data(), static_cast<ULONG>(big.size()), &n), NO_ERROR);
    // The status is NO_ERROR although only part was written, so a caller has to compare the count
    // to notice a full disk.
    EXPECT_LT(n, big.size());
    DosClose(f);
}

TEST(MoveDeleteDirs, PlatformRules) {
    TempDrive s;
    s.write("a.txt", "a");
    s.write("bin/a.txt", "old");
    s.mkdir("empty");
    s.write("full/x", "x");
    // A move has no option to replace, so an existing target is refused and a.txt stays where it
    // is for the next move.
    EXPECT_EQ(DosMove(s.path("A.TXT").c_str(), s.path("BIN\\A.TXT").c_str()), ERROR_ACCESS_DENIED);
    ASSERT_EQ(DosMove(s.path("A.TXT").c_str(), s.path("BIN\\B.TXT").c_str()), NO_ERROR);
    EXPECT_EQ(s.read("bin/B.TXT"), "a");
    // Old and new name match without regard to case, so the target seems to exist already. The
    // move must see that it is the same file and change only the spelling.
    ASSERT_EQ(DosMove(s.path("BIN\\B.TXT").c_str(), s.path("BIN\\b.txt").c_str()),
              NO_ERROR);  // case only
    EXPECT_EQ(s.names("bin"), (Names{"a.txt", "b.txt"}));
    EXPECT_EQ(DosMove(s.path("BIN\\b.txt").c_str(), s.path("NODIR\\b.txt").c_str()),
              ERROR_PATH_NOT_FOUND);

    EXPECT_EQ(DosCreateDir(s.path("EMPTY").c_str(), nullptr), ERROR_ACCESS_DENIED);
    EXPECT_EQ(DosCreateDir(s.path("NO\\DEEPER").c_str(), nullptr), ERROR_PATH_NOT_FOUND);
    ASSERT_EQ(DosCreateDir(s.path("NEWDIR").c_str(), nullptr), NO_ERROR);
    // A folder with something in it is refused as access denied, while a file given as a folder
    // counts as a path that is not there.
    EXPECT_EQ(DosDeleteDir(s.path("FULL").c_str()), ERROR_ACCESS_DENIED);
    EXPECT_EQ(DosDeleteDir(s.path("BIN\\A.TXT").c_str()), ERROR_PATH_NOT_FOUND);
    ASSERT_EQ(DosDeleteDir(s.path("empty").c_str()), NO_ERROR);
    ASSERT_EQ(DosDeleteDir(s.path("NEWDIR").c_str()), NO_ERROR);
    ASSERT_EQ(DosDelete(s.path("BIN\\A.TXT").c_str()), NO_ERROR);
    // What remains accounts for the steps above: a.txt moved into bin, and the two empty folders
    // are gone.
    EXPECT_EQ(s.names(), (Names{"bin", "full"}));
}
