// The new entry is an unnamed file in the target directory (O_TMPFILE; where
// the file system lacks it, a hidden ".tessaro-copy-PID-N" name that later
// runs delete once its process has ended). The source is opened without
// following a link, marked as read and, where no other program writes it,
// as denying writes; its state before and after the copy must agree, so a
// file that changed meanwhile is never kept as a mix of old and new data.
#include "mirror/qvmirror/copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "mirror/common/messages.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/files.h"
#include "platform/kernel/hostfile.h"

namespace {

// Only the read/write loop of pump uses the buffer. QvPrepareCopy makes sure it exists before any
// copying, so pump does not test for null.
constexpr std::size_t kBufferSize = 10240;
std::unique_ptr<char[]> gBuffer;
std::atomic<unsigned> gTempCounter{0};

// The process id keeps two runs apart and the counter keeps the names within one run apart, e.g.
// "812-0", then "812-1" after the prefix. staleCopy in listing.cc reads the id back up to the "-",
// so both must keep the same form.
std::string hiddenName() {
    return std::string(kCopyTempPrefix) + std::to_string(::getpid()) + "-" +
           std::to_string(gTempCounter.fetch_add(1));
}

struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// Tries the in-kernel copy first and falls back to read and write. Null offsets make
// copy_file_range advance both descriptors' own positions, so the second loop carries on where the
// first one stopped.
APIRET pump(int from, int to) {
    for (;;) {
        const ssize_t n = ::copy_file_range(from, nullptr, to, nullptr, 1 << 30, 0);
        if (n > 0) continue;
        if (n == 0) return NO_ERROR;
        if (errno == EINTR) continue;
        if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG) return ERROR_DISK_FULL;
        if (errno == EIO) return ERROR_READ_FAULT;
        break;  // EXDEV, EINVAL, ENOSYS: by hand
    }
    for (;;) {
        const ssize_t n = ::read(from, gBuffer.get(), kBufferSize);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno == EIO ? ERROR_READ_FAULT : QvStatusOf(errno);
        if (n == 0) return NO_ERROR;
        // A write may take less than asked: if 4096 of 10240 bytes go out, the next turn writes
        // the remaining 6144 from offset 4096.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(to, gBuffer.get() + done, std::size_t(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return w == 0 || errno == ENOSPC ? ERROR_DISK_FULL : QvStatusOf(errno);
            done += w;
        }
    }
}

// The user extended attributes (the hidden, system and archive byte among them).
APIRET copyXattrs(int from, int to) {
    std::vector<char> names(4096);
    ssize_t len = ::flistxattr(from, names.data(), names.size());
    // The names did not fit into 4096 bytes, so ask for the length needed and read them again.
    if (len < 0 && errno == ERANGE) {
        len = ::flistxattr(from, nullptr, 0);
        if (len > 0) {
            names.resize(std::size_t(len));
            len = ::flistxattr(from, names.data(), names.size());
        }
    }
    std::vector<char> value;
    // The names lie back to back, each ended by a NUL: for "user.a" and "user.b" i goes 0, 7, 14.
    for (ssize_t i = 0; i < len;) {
        const char* name = names.data() + i;
        i += ssize_t(std::strlen(name)) + 1;
        if (std::strncmp(name, "user.", 5) != 0) continue;
        ssize_t vlen = ::fgetxattr(from, name, nullptr, 0);
        if (vlen < 0) continue;
        // The extra byte keeps the buffer from being empty: with size 0 fgetxattr would report a
        // length instead of reading the value.
        value.resize(std::size_t(vlen) + 1);
        vlen = ::fgetxattr(from, name, value.data(), value.size());
        if (vlen < 0) continue;
        if (::fsetxattr(to, name, value.data(), std::size_t(vlen), 0) != 0) {
            // A target without user attributes still gets the file, unless that would drop a
            // hidden or system bit; an archive bit alone is given up.
            if (errno != ENOTSUP) return QvStatusOf(errno);
            if (std::strcmp(name, "user.tessaro.attrib") == 0 && vlen == 1 &&
                (value[0] & (FILE_HIDDEN | FILE_SYSTEM)) != 0) {
                return ERROR_NOT_SUPPORTED;
            }
        }
    }
    return NO_ERROR;
}

// The change time is compared too, because a program can set the modification time back but not
// this one. A chmod of the source during the copy therefore also counts as a change.
bool sameState(const struct stat& a, const struct stat& b) {
    return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec && a.st_ctim.tv_sec == b.st_ctim.tv_sec &&
           a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// Drives are numbered from A = 1, so T gives 20. When the free space cannot be queried the copy
// goes ahead, and a full disk then shows up as a write error in pump.
APIRET roomFor(std::uint64_t size, char targetDrive) {
    FSALLOCATE space{};
    if (DosQueryFSInfo(ULONG(targetDrive - 'A' + 1), FSIL_ALLOC, &space, sizeof space) !=
        NO_ERROR) {
        return NO_ERROR;
    }
    // Widened before multiplying: 2,000,000 units of 8 sectors of 512 bytes are 8,192,000,000
    // bytes, more than 32 bits hold.
    const std::uint64_t avail =
        std::uint64_t(space.cUnitAvail) * space.cSectorUnit * space.cbSector;
    if (avail >= size) return NO_ERROR;
    QvPutMessage(2, 24);
    return ERROR_DISK_FULL;
}

// Reads the link's text between two looks at its state, since a link has no open descriptor here
// that would pin it down.
APIRET prepareLink(const QvDir& src, const QvEntry& from, const QvDirRef& tgt, QvCopy& copy) {
    struct stat before, after;
    if (::fstatat(src.fd, from.name.c_str(), &before, AT_SYMLINK_NOFOLLOW) != 0) {
        return QvStatusOf(errno);
    }
    if (!S_ISLNK(before.st_mode)) return ERROR_CRC;  // changed since it was listed
    // One byte more than the expected length, so a longer text is noticed: with 9 expected, a
    // 12-character text fills all 10 bytes and n differs from st_size.
    std::string text(std::size_t(before.st_size) + 1, '\0');
    const ssize_t n = ::readlinkat(src.fd, from.name.c_str(), text.data(), text.size());
    if (n < 0) return QvStatusOf(errno);
    if (::fstatat(src.fd, from.name.c_str(), &after, AT_SYMLINK_NOFOLLOW) != 0 ||
        !sameState(before, after) || n != before.st_size) {
        return ERROR_CRC;
    }
    text.resize(std::size_t(n));
    copy.dir = tgt;
    copy.hidden = hiddenName();
    if (::symlinkat(text.c_str(), tgt->fd, copy.hidden.c_str()) != 0) {
        const int err = errno;
        // An empty name tells ~QvCopy that there is nothing to remove; otherwise it could delete
        // an entry this copy did not create.
        copy.hidden.clear();
        return QvStatusOf(err);
    }
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ::utimensat(tgt->fd, copy.hidden.c_str(), times, AT_SYMLINK_NOFOLLOW);
    copy.size = std::uint64_t(n);
    return NO_ERROR;
}

// Sets copy.fd, and copy.hidden as well when the file needed a name. Mode 0600 keeps others from
// opening the unfinished data; QvPrepareCopy sets the real mode at the end.
APIRET makeTemp(const QvDirRef& tgt, QvCopy& copy) {
    copy.dir = tgt;
    copy.fd = ::openat(tgt->fd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (copy.fd >= 0) return NO_ERROR;
    // These errors mean that unnamed files are not supported here; any other one, such as a
    // missing permission, would stop a named file too.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return QvStatusOf(errno);
    for (int attempt = 0; attempt < 100; ++attempt) {
        copy.hidden = hiddenName();
        copy.fd =
            ::openat(tgt->fd, copy.hidden.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
        if (copy.fd >= 0) return NO_ERROR;
        // Only a taken name is worth another try, and hiddenName gives a new one each time.
        if (errno != EEXIST) break;
    }
    const int err = errno;
    copy.hidden.clear();
    return QvStatusOf(err);
}

}  // namespace

// An unnamed file vanishes with its last descriptor. A named one must be unlinked, which happens
// after a failed prepare or placement because hidden is still set then.
QvCopy::~QvCopy() {
    if (fd >= 0) ::close(fd);
    if (!hidden.empty() && dir) ::unlinkat(dir->fd, hidden.c_str(), 0);
}

bool QvAllocateCopyBuffer() {
    gBuffer.reset(new (std::nothrow) char[kBufferSize]);
    return gBuffer != nullptr;
}

APIRET QvPrepareCopy(const QvDir& src, const QvEntry& from, const QvDirRef& tgt, char targetDrive,
                     QvCopy& copy) {
    if (!gBuffer && !QvAllocateCopyBuffer()) return ERROR_NOT_ENOUGH_MEMORY;
    if (from.kind == QvKind::Link) return prepareLink(src, from, tgt, copy);
    if (from.kind != QvKind::File) return ERROR_NOT_SUPPORTED;

    Fd in;
    // The entry may have been swapped since it was listed: O_NOFOLLOW turns a link into ELOOP, and
    // O_NONBLOCK keeps the open from waiting on a FIFO until the type check below rejects it.
    in.fd = ::openat(src.fd, from.name.c_str(),
                     O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (in.fd < 0) return errno == ELOOP ? ERROR_CRC : QvStatusOf(errno);
    struct stat before;
    if (::fstat(in.fd, &before) != 0) return QvStatusOf(errno);
    if (!S_ISREG(before.st_mode)) return ERROR_NOT_SUPPORTED;
    // Writers through the platform are kept out; one already writing is
    // tolerated, the state check below tells whether it wrote meanwhile.
    APIRET rc = ShareAcquire(in.fd, true, false, false, true);
    if (rc == ERROR_SHARING_VIOLATION) rc = ShareAcquire(in.fd, true, false, false, false);
    if (rc != NO_ERROR) return rc;
    // A replacement needs its full size as well, since the old file stays until QvPlaceCopy
    // renames over it.
    if (rc = roomFor(std::uint64_t(before.st_size), targetDrive); rc != NO_ERROR) return rc;

    if (rc = makeTemp(tgt, copy); rc != NO_ERROR) return rc;
    if (rc = pump(in.fd, copy.fd); rc != NO_ERROR) return rc;
    struct stat after;
    if (::fstat(in.fd, &after) != 0) return QvStatusOf(errno);
    if (!sameState(before, after)) return ERROR_CRC;
    // Attributes before the permissions: a read-only file takes no new ones.
    if (rc = copyXattrs(in.fd, copy.fd); rc != NO_ERROR) return rc;
    // The dates must follow the data, because writing sets the modification time to now. The
    // fchmod after them does not touch it.
    const timespec times[2] = {before.st_atim, before.st_mtim};
    if (::futimens(copy.fd, times) != 0 || ::fchmod(copy.fd, before.st_mode & 07777) != 0) {
        return QvStatusOf(errno);
    }
    copy.size = std::uint64_t(before.st_size);
    return NO_ERROR;
}

void QvSyncCopies(const std::vector<QvCopy*>& copies, std::vector<APIRET>& status) {
    status.assign(copies.size(), NO_ERROR);
    // Start the writing of all, then wait for each: the disk sees them together.
    for (const QvCopy* c : copies) {
        // This only starts the write-back (0, 0 means the whole file) and promises nothing about
        // durability; the fsync below does that. Links have no descriptor and keep NO_ERROR.
        if (c->fd >= 0) ::sync_file_range(c->fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    }
    for (std::size_t i = 0; i < copies.size(); ++i) {
        if (copies[i]->fd >= 0 && ::fsync(copies[i]->fd) != 0) status[i] = QvStatusOf(errno);
    }
}

// Expects a copy that QvPrepareCopy completed. An unnamed file is linked straight to a free name;
// in the other cases a hidden name is renamed to the final one.
APIRET QvPlaceCopy(QvCopy& copy, const std::string& name, bool replace) {
    const int dirFd = copy.dir->fd;
    if (copy.hidden.empty()) {
        char link[64];
        // Following this /proc link lets linkat name an open file that has no name yet.
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", copy.fd);
        if (!replace) {
            if (::linkat(AT_FDCWD, link, dirFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                return NO_ERROR;
            }
            return QvStatusOf(errno);
        }
        // linkat cannot replace an existing name, so the file first gets a hidden one that the
        // rename below can move over the old entry.
        for (int attempt = 0; attempt < 100 && copy.hidden.empty(); ++attempt) {
            std::string candidate = hiddenName();
            if (::linkat(AT_FDCWD, link, dirFd, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                copy.hidden = std::move(candidate);
            } else if (errno != EEXIST) {
                return QvStatusOf(errno);
            }
        }
        if (copy.hidden.empty()) return ERROR_CANNOT_MAKE;
    }
    // With RENAME_NOREPLACE the kernel itself checks that the name is free, so an entry created at
    // the last moment is not overwritten.
    if (::renameat2(dirFd, copy.hidden.c_str(), dirFd, name.c_str(),
                    replace ? 0 : RENAME_NOREPLACE) != 0) {
        return QvStatusOf(errno);
    }
    copy.hidden.clear();
    return NO_ERROR;
}
