/*
 * Checks opening, seeking, sharing, attributes and packed dates, both by the status codes returned
 * and by the state of the host files behind them. Each test builds its own TempDrive, acts on
 * drive-letter paths and then looks at the result through the platform calls or the host's own.
 * Sharing between processes needs a second process, so Holder starts the helper with two pipes:
 * one brings back the status of the helper's open, the other keeps that open alive until its write
 * end is closed. The remaining helpers shorten a plain open, a read to the end and a query by
 * path.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstring>

#include "platform/kernel/errors.h"
#include "platform/kernel/files.h"
#include "platform/kernel/process.h"
#include "platform/kernel/tests/files_support.h"

namespace {

// Opens the file if it is there and creates it if not, so a test using this default gets a failure
// only from the name, the access or the sharing.
constexpr ULONG kOpenAlways = OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_CREATE_IF_NEW;

APIRET openFile(const std::string& path, HFILE& f, ULONG mode, ULONG flag = kOpenAlways,
                ULONG* action = nullptr, ULONG attr = FILE_NORMAL) {
    ULONG a = 0;
    APIRET rc = DosOpen(path.c_str(), &f, &a, 0, attr, flag, mode, nullptr);
    // The action is passed on even when the open fails; it starts as 0, so the caller never reads
    // an unset value.
    if (action != nullptr) *action = a;
    return rc;
}

// A helper process that holds one open of a file until told to let go.
class Holder {
  public:
    // The helper gets the handle numbers as text and uses its inherited copies of replyW and holdR
    // under the same numbers. When the constructor returns, the helper has either answered or
    // ended, so the test can go on without a sleep.
    Holder(const std::string& path, ULONG access, ULONG share) {
        HFILE replyR, replyW, holdR, holdW;
        DosCreatePipe(&replyR, &replyW, 0);
        DosCreatePipe(&holdR, &holdW, 0);
        DosSetFHState(replyR, OPEN_FLAGS_NOINHERIT);
        // The helper must not inherit holdW. With its own copy of the write end open, its read on
        // the hold pipe would never see the end, and release() would wait forever.
        DosSetFHState(holdW, OPEN_FLAGS_NOINHERIT);
        pid_ = startChild({"open", path, std::to_string(access), std::to_string(share),
                           std::to_string(replyW), std::to_string(holdR)});
        // The parent gives up its copies of the helper's two ends. If replyW stayed open here,
        // readLine() would hang instead of ending when the helper dies before answering.
        DosClose(replyW);
        DosClose(holdR);
        hold_ = holdW;
        // Blocks until the helper has written its status line. A helper that could not be started
        // gives ~0u, which no test takes for success.
        rc_ = pid_ != 0 ? std::stoul("0" + readLine(replyR)) : ~0u;
        DosClose(replyR);
    }
    ~Holder() { release(); }
    APIRET rc() const { return rc_; }
    // Closing the write end ends the helper's read loop, and waiting for it to exit means its open
    // is gone on return. Clearing pid_ makes a second call do nothing, so the destructor can
    // follow an explicit release() or kill().
    void release() {
        if (pid_ == 0) return;
        DosClose(hold_);
        waitChild(pid_);
        pid_ = 0;
    }
    // Ends the helper with no chance to close its file, then lets release() collect it. It needs a
    // started helper, since a pid of 0 would address the caller's own process group; the tests
    // check rc() first.
    void kill() {
        ::kill(static_cast<pid_t>(pid_), SIGKILL);
        release();
    }

  private:
    PID pid_ = 0;
    HFILE hold_ = 0;
    APIRET rc_ = 0;
};

// Reads from the current position, not from the start. A successful read of 0 bytes marks the end
// of the file.
std::string readAll(HFILE f) {
    std::string s;
    char buf[4096];
    ULONG n;
    while (DosRead(f, buf, sizeof buf, &n) == NO_ERROR && n > 0) s.append(buf, n);
    return s;
}

// Uses EXPECT because a function that returns a value cannot use ASSERT. After a failed query the
// caller gets a zeroed structure and the test carries on.
FILESTATUS3 info(const std::string& path) {
    FILESTATUS3 st{};
    EXPECT_EQ(DosQueryPathInfo(path.c_str(), FIL_STANDARD, &st, sizeof st), NO_ERROR) << path;
    return st;
}

}  // namespace

TEST(Open, ActionsAndAccess) {
    TempDrive s;
    HFILE f;
    ULONG action;
    const ULONG rw = OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE;
    ASSERT_EQ(openFile(s.path("NEW.TXT"), f, rw, kOpenAlways, &action), NO_ERROR);
    EXPECT_EQ(action, FILE_CREATED);
    ULONG n;
    ASSERT_EQ(DosWrite(f, "hello world", 11, &n), NO_ERROR);
    EXPECT_EQ(n, 11u);
    ULONG pos;
    // Five back from the end of 11 bytes is position 6, just past "hello ", so the read that
    // follows yields "world".
    ASSERT_EQ(DosSetFilePtr(f, -5, FILE_END, &pos), NO_ERROR);
    EXPECT_EQ(pos, 6u);
    EXPECT_EQ(readAll(f), "world");
    // readAll() has left the position at 11, and 11 - 100 lies before the start of the file.
    EXPECT_EQ(DosSetFilePtr(f, -100, FILE_CURRENT, &pos), ERROR_NEGATIVE_SEEK);
    ASSERT_EQ(DosSetFileSize(f, 5), NO_ERROR);
    ASSERT_EQ(DosClose(f), NO_ERROR);
    EXPECT_EQ(s.read("NEW.TXT"), "hello");

    // The lower-case name must find the file created as NEW.TXT. On a host that tells case apart,
    // a plain open would have made a second file and reported FILE_CREATED.
    ASSERT_EQ(openFile(s.path("new.txt"), f, OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE,
                       kOpenAlways, &action),
              NO_ERROR);
    EXPECT_EQ(action, FILE_EXISTED);
    EXPECT_EQ(DosWrite(f, "x", 1, &n), ERROR_ACCESS_DENIED);
    DosClose(f);
    // Replacing empties the file at the open itself, with nothing written, as the empty content
    // after the close shows. The write-only handle also lets the test see a read refused.
    ASSERT_EQ(openFile(s.path("NEW.TXT"), f, OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE,
                       OPEN_ACTION_REPLACE_IF_EXISTS, &action),
              NO_ERROR);
    EXPECT_EQ(action, FILE_TRUNCATED);
    char c;
    EXPECT_EQ(DosRead(f, &c, 1, &n), ERROR_ACCESS_DENIED);
    DosClose(f);
    EXPECT_EQ(s.read("NEW.TXT"), "");

    // A file that exists but must not, and a file that is missing but must exist, give the same
    // code. A missing folder gives a different one, so a caller can tell the two apart.
    EXPECT_EQ(
        openFile(s.path("NEW.TXT"), f, rw, OPEN_ACTION_FAIL_IF_EXISTS | OPEN_ACTION_CREATE_IF_NEW),
        ERROR_OPEN_FAILED);
    EXPECT_EQ(openFile(s.path("NONE.TXT"), f, rw, OPEN_ACTION_OPEN_IF_EXISTS), ERROR_OPEN_FAILED);
    EXPECT_EQ(openFile(s.path("NODIR\\X.TXT"), f, rw), ERROR_PATH_NOT_FOUND);
    s.mkdir("ADIR");
    EXPECT_EQ(openFile(s.path("ADIR"), f, rw), ERROR_ACCESS_DENIED);

    // Read-only is refused for writing whoever runs the test (root too).
    s.write("ro.txt", "keep");
    ::chmod(s.host("ro.txt").c_str(), 0444);
    EXPECT_EQ(openFile(s.path("RO.TXT"), f, rw), ERROR_ACCESS_DENIED);
    // The refusal has to come before the file is emptied, which is why the content is read again
    // below.
    EXPECT_EQ(openFile(s.path("RO.TXT"), f, rw, OPEN_ACTION_REPLACE_IF_EXISTS),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(s.read("ro.txt"), "keep");
}

TEST(Open, BadInputGivesPlatformErrors) {
    TempDrive s;
    HFILE f;
    ULONG action, n;
    const ULONG rw = OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE;
    struct Row {
        std::string name;
        ULONG flag, mode;
        APIRET rc;
    };
    // A row departs from a good call in one respect: the name, the drive, the mode or the flags.
    // The rows named OK have a valid name, so their error can come only from the flags or the
    // mode. The row with 256 characters shows that the limit is already passed there, not just at
    // 300.
    const Row rows[] = {
        {s.path("A|B"), kOpenAlways, rw, ERROR_INVALID_NAME},
        {s.path("A*B"), kOpenAlways, rw, ERROR_INVALID_NAME},
        {s.path(std::string(300, 'x')), kOpenAlways, rw, ERROR_FILENAME_EXCED_RANGE},
        {s.path(std::string(256, 'x')), kOpenAlways, rw, ERROR_FILENAME_EXCED_RANGE},
        {"Q:\\X", kOpenAlways, rw, ERROR_INVALID_DRIVE},
        {s.path("OK"), kOpenAlways, OPEN_ACCESS_READWRITE,
         ERROR_INVALID_PARAMETER},  // no share mode
        {s.path("OK"), kOpenAlways, 3 | OPEN_SHARE_DENYNONE, ERROR_INVALID_PARAMETER},
        {s.path("OK"), 0, rw, ERROR_INVALID_PARAMETER},
        {s.path("OK"), 0x03, rw, ERROR_INVALID_PARAMETER},
    };
    for (const Row& row : rows)
        EXPECT_EQ(DosOpen(row.name.c_str(), &f, &action, 0, 0, row.flag, row.mode, nullptr), row.rc)
            << row.name;
    // A null name gets a status code like the other bad arguments; it must not crash the caller.
    EXPECT_EQ(DosOpen(nullptr, &f, &action, 0, 0, kOpenAlways, rw, nullptr),
              ERROR_INVALID_PARAMETER);
    char buf[4];
    const HFILE bad = 987654;
    EXPECT_EQ(DosRead(bad, buf, 4, &n), ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosWrite(bad, buf, 4, &n), ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosClose(bad), ERROR_INVALID_HANDLE);
    // As a signed number this handle is negative (-16), so it tests the other end of the range
    // from the large positive one.
    EXPECT_EQ(DosClose(0xFFFFFFF0u), ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosSetFilePtr(bad, 0, FILE_BEGIN, &n), ERROR_INVALID_HANDLE);
    // An unknown origin has its own code, distinct from the one for a bad handle just above.
    EXPECT_EQ(DosSetFilePtr(1, 0, 7, &n), ERROR_INVALID_FUNCTION);
    ULONG type;
    EXPECT_EQ(DosQueryHType(bad, &type, &n), ERROR_INVALID_HANDLE);
    FILESTATUS3 st;
    EXPECT_EQ(DosQueryFileInfo(bad, FIL_STANDARD, &st, sizeof st), ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosQueryPathInfo(s.path("NOFILE").c_str(), FIL_STANDARD, &st, sizeof st),
              ERROR_FILE_NOT_FOUND);
    // An empty relative name gives S:\, the drive's root, which exists. The errors here and on the
    // next call therefore come from the short buffer and the unknown level, not from the path.
    EXPECT_EQ(DosQueryPathInfo(s.path("").c_str(), FIL_STANDARD, &st, 4), ERROR_BUFFER_OVERFLOW);
    EXPECT_EQ(DosQueryPathInfo(s.path("").c_str(), 3, &st, sizeof st), ERROR_INVALID_LEVEL);
    EXPECT_EQ(DosDelete(s.path("NOFILE").c_str()), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(DosCopy(s.path("NOFILE").c_str(), s.path("X").c_str(), 0), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(DosMove(s.path("NOFILE").c_str(), s.path("X").c_str()), ERROR_FILE_NOT_FOUND);
}

TEST(Open, DevicesAndHandleTypes) {
    TempDrive s;
    HFILE f;
    ULONG action, type, attr, n;
    // NUL is opened by its bare name, with no drive letter, and must come back as a device and not
    // as a file in some folder.
    ASSERT_EQ(DosOpen("NUL", &f, &action, 0, 0, kOpenAlways,
                      OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE, nullptr),
              NO_ERROR);
    ASSERT_EQ(DosQueryHType(f, &type, &attr), NO_ERROR);
    EXPECT_EQ(type, HANDTYPE_DEVICE);
    EXPECT_EQ(attr, 0x8004u);
    EXPECT_EQ(DosWrite(f, "gone", 4, &n), NO_ERROR);
    DosClose(f);
    ASSERT_EQ(openFile(s.path("F"), f, OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE), NO_ERROR);
    ASSERT_EQ(DosQueryHType(f, &type, &attr), NO_ERROR);
    EXPECT_EQ(type, HANDTYPE_FILE);
    DosClose(f);
    HFILE r, w;
    ASSERT_EQ(DosCreatePipe(&r, &w, 16384), NO_ERROR);
    ASSERT_EQ(DosQueryHType(r, &type, &attr), NO_ERROR);
    EXPECT_EQ(type, HANDTYPE_PIPE);
    DosClose(r);
    // Writing to a pipe whose reader is gone is an error, not the end of the process.
    EXPECT_EQ(DosWrite(w, "x", 1, &n), ERROR_BROKEN_PIPE);
    DosClose(w);
}

TEST(Sharing, ModesConflictAcrossProcesses) {
    TempDrive s;
    s.write("shared.dat", "data");
    const std::string path = s.path("SHARED.DAT");
    const ULONG R = OPEN_ACCESS_READONLY, W = OPEN_ACCESS_WRITEONLY, RW = OPEN_ACCESS_READWRITE;
    const ULONG DN = OPEN_SHARE_DENYNONE, DR = OPEN_SHARE_DENYREAD, DW = OPEN_SHARE_DENYWRITE,
                DRW = OPEN_SHARE_DENYREADWRITE;
    struct Row {
        ULONG firstAccess, firstShare, secondAccess, secondShare;
        bool allowed;
    };
    // The second open is refused if it asks for an access the first denies, or if it denies an
    // access the first already has. So W with DN followed by R with DW fails, because the newcomer
    // would deny the writing already under way. W with DN followed by R with DR passes, as nobody
    // is reading but the newcomer itself.
    const Row rows[] = {
        {R, DN, R, DN, true},   {R, DN, W, DN, true},   {W, DN, W, DN, true},
        {RW, DN, RW, DN, true}, {R, DW, R, DW, true},   {R, DW, W, DN, false},
        {R, DW, RW, DN, false}, {W, DN, R, DW, false},  {R, DR, R, DN, false},
        {W, DR, R, DN, false},  {W, DR, W, DN, true},   {R, DN, W, DR, false},
        {R, DRW, R, DN, false}, {W, DRW, W, DN, false}, {R, DN, R, DRW, false},
        {W, DN, W, DW, false},  {W, DW, W, DN, false},  {W, DN, R, DR, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message()
                     << "first " << row.firstAccess << "/" << std::hex << row.firstShare
                     << " second " << row.secondAccess << "/" << row.secondShare);
        // A new helper makes the first open for this row, so the conflict is seen across two
        // processes. Its status must be NO_ERROR, or the second open would prove nothing.
        Holder holder(path, row.firstAccess, row.firstShare);
        ASSERT_EQ(holder.rc(), NO_ERROR);
        HFILE f;
        APIRET rc = openFile(path, f, row.secondAccess | row.secondShare);
        EXPECT_EQ(rc, row.allowed ? NO_ERROR : ERROR_SHARING_VIOLATION);
        if (rc == NO_ERROR) DosClose(f);
        // release() returns only after the helper has exited, so the same open can be tried again
        // at once and must now succeed whatever the row said.
        holder.release();
        // The holder's markers vanish with it.
        ASSERT_EQ(openFile(path, f, row.secondAccess | row.secondShare), NO_ERROR);
        DosClose(f);
    }
}

TEST(Sharing, WithinOneProcessDupAndDeath) {
    TempDrive s;
    const std::string path = s.path("ONE.DAT");
    // 0xFFFFFFFF asks DosDupHandle to choose a new handle number; another value would name the
    // handle to replace.
    HFILE a, b, dup = 0xFFFFFFFFu;
    // Sharing is judged per open and not per process, so this open shuts out a second one made by
    // the same process.
    ASSERT_EQ(openFile(path, a, OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYREADWRITE), NO_ERROR);
    EXPECT_EQ(openFile(path, b, OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE),
              ERROR_SHARING_VIOLATION);
    // A duplicate keeps the open alive after the original closes.
    ASSERT_EQ(DosDupHandle(a, &dup), NO_ERROR);
    DosClose(a);
    EXPECT_EQ(openFile(path, b, OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE),
              ERROR_SHARING_VIOLATION);
    // An open file cannot be deleted or moved away.
    EXPECT_EQ(DosDelete(path.c_str()), ERROR_SHARING_VIOLATION);
    EXPECT_EQ(DosMove(path.c_str(), s.path("TWO.DAT").c_str()), ERROR_SHARING_VIOLATION);
    DosClose(dup);
    ASSERT_EQ(openFile(path, b, OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE), NO_ERROR);
    DosClose(b);

    // A holder killed with SIGKILL leaves nothing locked.
    Holder holder(path, OPEN_ACCESS_READWRITE, OPEN_SHARE_DENYREADWRITE);
    ASSERT_EQ(holder.rc(), NO_ERROR);
    EXPECT_EQ(openFile(path, b, OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE),
              ERROR_SHARING_VIOLATION);
    // Copying has to read the source, so a holder that denies reading blocks the copy too.
    EXPECT_EQ(DosCopy(path.c_str(), s.path("COPY.DAT").c_str(), 0), ERROR_SHARING_VIOLATION);
    // kill() also waits for the helper, so the open on the next line does not race with a process
    // that is still dying.
    holder.kill();
    ASSERT_EQ(openFile(path, b, OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE), NO_ERROR);
    DosClose(b);
    EXPECT_EQ(DosDelete(path.c_str()), NO_ERROR);
}

TEST(Attributes, RoundTripThroughTheExtendedAttribute) {
    TempDrive s;
    s.write("a.txt", "a");
    s.mkdir("d");
    // The order matters: the last value is the one left on a.txt and on the folder, and the checks
    // after the loops rely on it.
    const ULONG values[] = {FILE_NORMAL,
                            FILE_READONLY,
                            FILE_HIDDEN,
                            FILE_SYSTEM,
                            FILE_ARCHIVED,
                            FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED,
                            FILE_HIDDEN | FILE_ARCHIVED};
    for (const char* name : {"A.TXT", "D"}) {
        // A folder reports FILE_DIRECTORY on top of the stored bits, although the value being set
        // does not include it.
        const ULONG dirBit = std::string(name) == "D" ? FILE_DIRECTORY : 0;
        for (ULONG value : values) {
            FILESTATUS3 st = info(s.path(name));
            st.attrFile = value;
            ASSERT_EQ(DosSetPathInfo(s.path(name).c_str(), FIL_STANDARD, &st, sizeof st, 0),
                      NO_ERROR);
            EXPECT_EQ(info(s.path(name)).attrFile, value | dirBit) << name << " " << value;
            struct stat hs;
            ::stat(s.host(std::string(name) == "D" ? "d" : "a.txt").c_str(), &hs);
            // FILE_READONLY is mirrored in the host file's owner write permission, so host
            // programs see it as well; the other bits leave that permission on.
            EXPECT_EQ((hs.st_mode & S_IWUSR) == 0, (value & FILE_READONLY) != 0);
        }
    }
    unsigned char byte = 0;
    ASSERT_EQ(::getxattr(s.host("a.txt").c_str(), "user.tessaro.attrib", &byte, 1), 1);
    EXPECT_EQ(byte, FILE_HIDDEN | FILE_ARCHIVED);
    // The folder was left hidden and archived, not read-only, so this refusal comes from its being
    // a folder. The file further down is refused for being read-only.
    EXPECT_EQ(DosDelete(s.path("D").c_str()), ERROR_ACCESS_DENIED);
    FILESTATUS3 st = info(s.path("A.TXT"));
    st.attrFile = FILE_READONLY;
    ASSERT_EQ(DosSetPathInfo(s.path("A.TXT").c_str(), FIL_STANDARD, &st, sizeof st, 0), NO_ERROR);
    EXPECT_EQ(DosDelete(s.path("A.TXT").c_str()), ERROR_ACCESS_DENIED);
}

TEST(Attributes, ArchiveSetOnCreateAndOnWrite) {
    TempDrive s;
    HFILE f;
    ULONG n;
    ASSERT_EQ(openFile(s.path("N.TXT"), f, OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE), NO_ERROR);
    DosClose(f);
    EXPECT_EQ(info(s.path("N.TXT")).attrFile, FILE_ARCHIVED);
    FILESTATUS3 st = info(s.path("N.TXT"));
    // Creating the file has already set the archive bit. It is cleared here so that the later
    // write can be seen to set it again.
    st.attrFile = FILE_NORMAL;
    ASSERT_EQ(DosSetPathInfo(s.path("N.TXT").c_str(), FIL_STANDARD, &st, sizeof st, 0), NO_ERROR);
    ASSERT_EQ(openFile(s.path("N.TXT"), f, OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE), NO_ERROR);
    EXPECT_EQ(info(s.path("N.TXT")).attrFile, FILE_NORMAL);  // opening alone changes nothing
    ASSERT_EQ(DosWrite(f, "x", 1, &n), NO_ERROR);
    DosClose(f);
    EXPECT_EQ(info(s.path("N.TXT")).attrFile, FILE_ARCHIVED);
}

TEST(Dates, PackedValuesRoundTrip) {
    TempDrive s;
    s.write("d.txt", "d");
    struct Row {
        USHORT year, month, day, hour, minute, second;
    };
    // Seconds are even because packed time counts in steps of two. The years run from 1980 to
    // 2107, as seven bits hold 0 to 127 years after 1980. The 2038 row, read as UTC, is one second
    // past what a signed 32-bit time can hold.
    const Row rows[] = {{1980, 1, 1, 0, 0, 0},      {2024, 2, 29, 13, 37, 58},
                        {1999, 12, 31, 23, 59, 58}, {2038, 1, 19, 3, 14, 8},
                        {2107, 12, 31, 23, 59, 58}, {2001, 7, 4, 12, 0, 2}};
    for (const Row& row : rows) {
        FILESTATUS3 st = info(s.path("D.TXT"));
        st.fdateLastWrite = FDATE{static_cast<USHORT>(row.day), static_cast<USHORT>(row.month),
                                  static_cast<USHORT>(row.year - 1980)};
        st.ftimeLastWrite = FTIME{static_cast<USHORT>(row.second / 2),
                                  static_cast<USHORT>(row.minute), static_cast<USHORT>(row.hour)};
        // For 2024-02-29 13:37:58 the date is 44 * 512 + 2 * 32 + 29 = 22621 and the time is 13 *
        // 2048 + 37 * 32 + 29 = 27837.
        const USHORT date = FDateValue(st.fdateLastWrite), time = FTimeValue(st.ftimeLastWrite);
        EXPECT_EQ(date, (row.year - 1980) * 512 + row.month * 32 + row.day);
        EXPECT_EQ(time, row.hour * 2048 + row.minute * 32 + row.second / 2);
        ASSERT_EQ(DosSetPathInfo(s.path("D.TXT").c_str(), FIL_STANDARD, &st, sizeof st, 0),
                  NO_ERROR);
        FILESTATUS3 back = info(s.path("D.TXT"));
        EXPECT_EQ(FDateValue(back.fdateLastWrite), date)
            << row.year << "-" << row.month << "-" << row.day;
        EXPECT_EQ(FTimeValue(back.ftimeLastWrite), time);
        // The same dates through an open handle.
        HFILE f;
        ASSERT_EQ(openFile(s.path("D.TXT"), f, OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE),
                  NO_ERROR);
        FILESTATUS3 byHandle{};
        ASSERT_EQ(DosQueryFileInfo(f, FIL_STANDARD, &byHandle, sizeof byHandle), NO_ERROR);
        EXPECT_EQ(FDateValue(byHandle.fdateLastWrite), date);
        EXPECT_EQ(byHandle.cbFile, 1u);
        DosClose(f);
    }
    FILESTATUS3 st = info(s.path("D.TXT"));
    // The fields are day, month and years since 1980, so this is 31 February 2000. The next
    // attempt uses month 13.
    st.fdateLastWrite = FDATE{31, 2, 20};
    EXPECT_EQ(DosSetPathInfo(s.path("D.TXT").c_str(), FIL_STANDARD, &st, sizeof st, 0),
              ERROR_INVALID_PARAMETER);
    st.fdateLastWrite = FDATE{1, 13, 20};
    EXPECT_EQ(DosSetPathInfo(s.path("D.TXT").c_str(), FIL_STANDARD, &st, sizeof st, 0),
              ERROR_INVALID_PARAMETER);
    // A zero date leaves the date alone.
    const USHORT before = FDateValue(info(s.path("D.TXT")).fdateLastWrite);
    // Clears every field, so the call also sets the attributes to FILE_NORMAL; only the date is
    // compared afterwards.
    st = FILESTATUS3{};
    ASSERT_EQ(DosSetPathInfo(s.path("D.TXT").c_str(), FIL_STANDARD, &st, sizeof st, 0), NO_ERROR);
    EXPECT_EQ(FDateValue(info(s.path("D.TXT")).fdateLastWrite), before);
}
