/*
 * Translates between host file metadata and the platform's attributes and packed dates. Reading
 * combines two sources: permission bits and file type come from a stat the caller has already
 * made, the remaining bits from a one-byte extended attribute. Setting goes the other way,
 * changing the extended attribute first and the mode last. Dates pass through local time with a
 * step of two seconds. The only shared state is a flag that remembers when the directory-relative
 * attribute call cannot be used.
 */
#include "platform/kernel/attributes.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/kernel/errors.h"
#include "platform/kernel/host_errors.h"
#include "platform/kernel/resolve.h"

namespace {

bool unsupported(int err) {
    return err == ENOTSUP || err == EOPNOTSUPP;
}

// n is the result of the read. Absent, unsupported, or longer than the one-byte buffer all give
// something other than 1 and count as no attributes.
ULONG fromByte(ssize_t n, unsigned char byte) {
    return n == 1 ? (byte & kStoredAttributes) : 0;
}

// Only the owner's write bit decides: mode 0464 is read-only although the group may write.
ULONG baseAttributes(const struct stat& st) {
    ULONG a = 0;
    if ((st.st_mode & S_IWUSR) == 0) a |= FILE_READONLY;
    if (S_ISDIR(st.st_mode)) a |= FILE_DIRECTORY;
    return a;
}

// Reading the byte relative to a directory spares the lookup of the whole
// path, on kernels that have getxattrat (6.13 and later); kNoXattrAt elsewhere.
#if !defined(SYS_getxattrat) && (defined(__x86_64__) || defined(__aarch64__))
#define SYS_getxattrat 464
#endif

// Differs from -1, which is an ordinary failure such as a missing attribute and needs no second
// try.
constexpr ssize_t kNoXattrAt = -2;
// Relaxed order is enough, as the flag guards no other data; a thread that sees it late makes one
// more failing call.
std::atomic<bool> gNoXattrAt{false};

ssize_t getXattrAt(int dirFd, const char* name, unsigned char* byte) {
#ifdef SYS_getxattrat
    if (!gNoXattrAt.load(std::memory_order_relaxed)) {
        // Laid out as the kernel expects its argument block: an address in 64 bits, then size and
        // flags, 16 bytes in all.
        struct {
            std::uint64_t value;
            std::uint32_t size;
            std::uint32_t flags;
        } args{reinterpret_cast<std::uintptr_t>(byte), 1, 0};
        long n = ::syscall(SYS_getxattrat, dirFd, name, 0, kAttribXattr, &args, sizeof args);
        // ENOSYS means the kernel lacks the call, EPERM that it may be barred, as by a system call
        // filter. Both switch it off for the rest of the process; other errors are the answer for
        // this file.
        if (n >= 0 || (errno != ENOSYS && errno != EPERM)) return n;
        gNoXattrAt.store(true, std::memory_order_relaxed);
    }
#else
    (void)dirFd, (void)name, (void)byte;
#endif
    return kNoXattrAt;
}

}  // namespace

ULONG AttributesOf(const std::string& host, const struct stat& st) {
    unsigned char byte = 0;
    ssize_t n = ::getxattr(host.c_str(), kAttribXattr, &byte, 1);
    return baseAttributes(st) | fromByte(n, byte);
}

ULONG AttributesOfFd(int fd, const struct stat& st) {
    unsigned char byte = 0;
    ssize_t n = ::fgetxattr(fd, kAttribXattr, &byte, 1);
    return baseAttributes(st) | fromByte(n, byte);
}

// dir must name the directory open as dirFd, since the fallback joins it with name. The path is
// built only then.
ULONG AttributesAt(int dirFd, const std::string& dir, const std::string& name,
                   const struct stat& st) {
    unsigned char byte = 0;
    ssize_t n = getXattrAt(dirFd, name.c_str(), &byte);
    if (n == kNoXattrAt) n = ::getxattr(JoinHost(dir, name).c_str(), kAttribXattr, &byte, 1);
    return baseAttributes(st) | fromByte(n, byte);
}

APIRET SetAttributes(const std::string& host, ULONG attributes) {
    struct stat st;
    if (::stat(host.c_str(), &st) != 0) return ApiFromErrno(errno);
    const char* path = host.c_str();
    unsigned char byte = static_cast<unsigned char>(attributes & kStoredAttributes);
    unsigned char old = 0;
    ssize_t n = ::getxattr(path, kAttribXattr, &old, 1);
    // A missing attribute equals a zero byte, so clearing what was never set writes nothing.
    bool xattrChange = n == 1 ? old != byte : byte != 0;
    APIRET rc = NO_ERROR;
    if (xattrChange) {
        // Writing an extended attribute needs write permission on the file.
        bool lent =
            (st.st_mode & S_IWUSR) == 0 && ::chmod(path, (st.st_mode | S_IWUSR) & 07777) == 0;
        // Zero is stored by removing the attribute, which keeps "absent" the one form of "none
        // set".
        int r = byte != 0 ? ::setxattr(path, kAttribXattr, &byte, 1, 0)
                          : ::removexattr(path, kAttribXattr);
        // Saved before the chmod below, which may overwrite errno.
        int err = r == 0 ? 0 : errno;
        // The lent permission is taken back before any error return, so a failure leaves the mode
        // as it was.
        if (lent) ::chmod(path, st.st_mode & 07777);
        if (err == ENODATA) err = 0;
        if (err != 0) {
            if (!unsupported(err)) return ApiFromErrno(err);
            // Not returned at once: the read-only part is still applied below, and rc reports the
            // rest at the end.
            if ((byte & (FILE_HIDDEN | FILE_SYSTEM)) != 0) rc = ERROR_NOT_SUPPORTED;
        }
    }
    mode_t mode = st.st_mode & 07777;
    // Setting read-only clears all three write bits, clearing it gives back only the owner's: 0664
    // becomes 0444 and then 0644.
    mode_t wanted = (attributes & FILE_READONLY) ? (mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH))
                                                 : (mode | S_IWUSR);
    if (wanted != mode && ::chmod(path, wanted) != 0) return ApiFromErrno(errno);
    return rc;
}

// Does not write when the bit is already there. Otherwise the other stored bits are read first and
// kept, because the byte is replaced as a whole.
void MarkArchived(int fd) {
    unsigned char byte = 0;
    ssize_t n = ::fgetxattr(fd, kAttribXattr, &byte, 1);
    if (n == 1 && (byte & FILE_ARCHIVED)) return;
    if (n != 1) byte = 0;
    byte = static_cast<unsigned char>((byte & kStoredAttributes) | FILE_ARCHIVED);
    ::fsetxattr(fd, kAttribXattr, &byte, 1, 0);  // best effort: some file systems keep none
}

void PackTime(std::time_t t, FDATE& date, FTIME& time) {
    std::tm tm{};
    // tm_year counts from 1900, so 80 is 1980, the earliest year the packed form holds. Earlier or
    // unconvertible times become midnight on 1 January 1980.
    if (::localtime_r(&t, &tm) == nullptr || tm.tm_year < 80) {
        date = FDATE{1, 1, 0};
        time = FTIME{0, 0, 0};
        return;
    }
    // The packed year ends at 127, which is 2107; later times become 31 December 2107, 23:59:58.
    if (tm.tm_year > 80 + 127) {
        date = FDATE{31, 12, 127};
        time = FTIME{29, 59, 23};
        return;
    }
    date.day = static_cast<USHORT>(tm.tm_mday);
    date.month = static_cast<USHORT>(tm.tm_mon + 1);
    date.year = static_cast<USHORT>(tm.tm_year - 80);
    // A leap second of 60 would give 30, one more than the highest step.
    time.twosecs = static_cast<USHORT>(tm.tm_sec / 2 > 29 ? 29 : tm.tm_sec / 2);
    time.minutes = static_cast<USHORT>(tm.tm_min);
    time.hours = static_cast<USHORT>(tm.tm_hour);
}

bool UnpackTime(FDATE date, FTIME time, std::time_t& t) {
    if (date.month < 1 || date.month > 12 || date.day < 1) return false;
    if (time.hours > 23 || time.minutes > 59 || time.twosecs > 29) return false;
    std::tm tm{};
    tm.tm_year = date.year + 80;
    tm.tm_mon = date.month - 1;
    tm.tm_mday = date.day;
    tm.tm_hour = time.hours;
    tm.tm_min = time.minutes;
    tm.tm_sec = time.twosecs * 2;
    // Lets mktime find out whether daylight saving time applies on that date.
    tm.tm_isdst = -1;
    t = ::mktime(&tm);
    // mktime moves 31 February to March: refuse such dates.
    return t != static_cast<std::time_t>(-1) && tm.tm_mday == date.day &&
           tm.tm_mon == date.month - 1;
}

void FillStatus(const struct stat& st, ULONG attributes, FILESTATUS3& status) {
    status = FILESTATUS3{};
    PackTime(st.st_mtime, status.fdateLastWrite, status.ftimeLastWrite);
    PackTime(st.st_atime, status.fdateLastAccess, status.ftimeLastAccess);
    // The host keeps no creation time that can be set; the last write stands in.
    status.fdateCreation = status.fdateLastWrite;
    status.ftimeCreation = status.ftimeLastWrite;
    // The status fields have 32 bits: a file of 5 GiB reports 4294967295 bytes. Directories keep
    // the zeros set above.
    auto clamp = [](unsigned long long v) {
        return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<ULONG>(v);
    };
    if (!S_ISDIR(st.st_mode)) {
        status.cbFile = clamp(static_cast<unsigned long long>(st.st_size));
        status.cbFileAlloc = clamp(static_cast<unsigned long long>(st.st_blocks) * 512);
    }
    status.attrFile = attributes;
}

APIRET ApplyDates(int dirFd, const std::string& host, int fd, const FILESTATUS3& status) {
    timespec ts[2];
    // ts[0] is the access time, ts[1] the write time; UTIME_OMIT leaves a time alone. Both dates
    // are checked before the file is touched, so a bad one changes neither.
    ts[0].tv_nsec = UTIME_OMIT;
    ts[1].tv_nsec = UTIME_OMIT;
    std::time_t t;
    if (FDateValue(status.fdateLastAccess) != 0) {
        if (!UnpackTime(status.fdateLastAccess, status.ftimeLastAccess, t))
            return ERROR_INVALID_PARAMETER;
        ts[0].tv_sec = t;
        ts[0].tv_nsec = 0;
    }
    if (FDateValue(status.fdateLastWrite) != 0) {
        if (!UnpackTime(status.fdateLastWrite, status.ftimeLastWrite, t))
            return ERROR_INVALID_PARAMETER;
        ts[1].tv_sec = t;
        ts[1].tv_nsec = 0;
    }
    if (ts[0].tv_nsec == UTIME_OMIT && ts[1].tv_nsec == UTIME_OMIT) return NO_ERROR;
    // An open descriptor takes precedence; otherwise host is looked up relative to dirFd,
    // following links.
    int r = fd >= 0 ? ::futimens(fd, ts) : ::utimensat(dirFd, host.c_str(), ts, 0);
    return r == 0 ? NO_ERROR : ApiFromErrno(errno);
}
