// Whole-file operations: copy with atomic replace, move, delete, and making
// and removing directories.
//
// DosCopy writes the new contents into an unnamed file in the target's
// directory (O_TMPFILE; on file systems without it, a file named
// ".tessaro-copy-*", which listings hide) and gives it the source's
// permissions, extended attributes and dates. A new target is that file linked
// under the target's name; an existing one is replaced by syncing the file,
// linking it under a temporary name and renaming that over the target. The
// old target stays whole until the rename; a copy that fails or is killed
// leaves no new name behind (at worst a hidden temporary name, when killed
// between link and rename).
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/attributes.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/files.h"
#include "platform/kernel/host_errors.h"
#include "platform/kernel/hostfile.h"
#include "platform/kernel/resolve.h"
#include "platform/kernel/sharing.h"

namespace {

struct Fd {
    int fd = -1;
    Fd() = default;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

std::atomic<unsigned> gTempCounter{0};

std::string tempName() {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*s%d-%u", static_cast<int>(kCopyTempPrefix.size()),
                  kCopyTempPrefix.data(), static_cast<int>(::getpid()), gTempCounter.fetch_add(1));
    return buf;
}

std::string parentOf(const std::string& host) {
    std::size_t slash = host.rfind('/');
    if (slash == 0) return "/";
    return host.substr(0, slash);
}

std::string leafOf(const std::string& host) {
    return host.substr(host.rfind('/') + 1);
}

APIRET writeAll(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return w == 0 ? ERROR_DISK_FULL : ApiFromErrno(errno);
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return NO_ERROR;
}

APIRET pump(int from, int to) {
    // In-kernel copy between regular files; plain reads and writes otherwise.
    for (;;) {
        ssize_t n = ::copy_file_range(from, nullptr, to, nullptr, 1 << 30, 0);
        if (n > 0) continue;
        if (n == 0) return NO_ERROR;
        if (errno == EINTR) continue;
        if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG) return ERROR_DISK_FULL;
        if (errno == EIO) return ERROR_READ_FAULT;
        break;  // EXDEV, EINVAL (a pipe), ENOSYS: fall back
    }
    std::vector<char> buf(1 << 16);
    for (;;) {
        ssize_t n = ::read(from, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno == EIO ? ERROR_READ_FAULT : ApiFromErrno(errno);
        if (n == 0) return NO_ERROR;
        if (APIRET rc = writeAll(to, buf.data(), static_cast<std::size_t>(n)); rc != NO_ERROR)
            return rc;
    }
}

void copyXattrs(int from, int to, bool& failed) {
    std::vector<char> names(4096);
    ssize_t len = ::flistxattr(from, names.data(), names.size());
    if (len < 0 && errno == ERANGE) {
        len = ::flistxattr(from, nullptr, 0);
        if (len > 0) {
            names.resize(static_cast<std::size_t>(len));
            len = ::flistxattr(from, names.data(), names.size());
        }
    }
    if (len <= 0) return;
    std::vector<char> value;
    for (ssize_t i = 0; i < len;) {
        const char* name = names.data() + i;
        i += static_cast<ssize_t>(std::strlen(name)) + 1;
        if (std::strncmp(name, "user.", 5) != 0) continue;
        ssize_t vlen = ::fgetxattr(from, name, nullptr, 0);
        if (vlen < 0) continue;
        value.resize(static_cast<std::size_t>(vlen) + 1);
        vlen = ::fgetxattr(from, name, value.data(), value.size());
        if (vlen < 0 || ::fsetxattr(to, name, value.data(), static_cast<std::size_t>(vlen), 0) != 0)
            failed = true;
    }
}

// Opens an existing regular file just to look at its share markers.
int probe(const std::string& host) {
    int fd = ::open(host.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) fd = ::open(host.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    return fd;
}

// A temporary file in the directory dirFd that no listing shows: unnamed where
// possible, else under a hidden name (named, relative to dirFd).
APIRET makeTemp(int dirFd, Fd& tmp, std::string& named) {
    tmp.fd = ::openat(dirFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (tmp.fd >= 0) return NO_ERROR;
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return ApiFromErrno(errno);
    for (int attempt = 0; attempt < 100; ++attempt) {
        named = tempName();
        tmp.fd = ::openat(dirFd, named.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
        if (tmp.fd >= 0) return NO_ERROR;
        if (errno != EEXIST) break;
    }
    named.clear();
    return ApiFromErrno(errno);
}

// Gives the unnamed file tmp the name leaf in dirFd; EEXIST when it is taken.
int linkUnnamed(int tmp, int dirFd, const std::string& leaf) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", tmp);
    return ::linkat(AT_FDCWD, link, dirFd, leaf.c_str(), AT_SYMLINK_FOLLOW);
}

}  // namespace

APIRET DosCopy(PCSZ source, PCSZ target, ULONG option) {
    if (source == nullptr || target == nullptr) return ERROR_INVALID_PARAMETER;
    ResolvedPath src, dst;
    if (APIRET rc = ResolvePath(source, src); rc != NO_ERROR) return rc;
    if (!src.exists) return ERROR_FILE_NOT_FOUND;
    if (APIRET rc = ResolvePath(target, dst); rc != NO_ERROR) return rc;

    Fd in(::open(src.host.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC));
    if (in.fd < 0) return errno == ENOENT ? ERROR_FILE_NOT_FOUND : ApiFromErrno(errno);
    struct stat sst;
    if (::fstat(in.fd, &sst) != 0) return ApiFromErrno(errno);
    if (S_ISDIR(sst.st_mode)) return ERROR_ACCESS_DENIED;
    if (S_ISREG(sst.st_mode)) {
        if (APIRET rc = ShareAcquire(in.fd, true, false, false, true); rc != NO_ERROR) return rc;
    }

    std::string targetHost = dst.host;
    struct stat tst;
    bool targetExists = dst.exists && ::stat(targetHost.c_str(), &tst) == 0;
    if (targetExists && S_ISDIR(tst.st_mode)) {
        // Copy into a directory under the source's name.
        std::string leaf = leafOf(src.host), actual;
        targetHost = FindEntry(targetHost, leaf, actual) ? JoinHost(targetHost, actual)
                                                         : JoinHost(targetHost, leaf);
        targetExists = ::stat(targetHost.c_str(), &tst) == 0;
        if (targetExists && S_ISDIR(tst.st_mode)) return ERROR_ACCESS_DENIED;
    }
    struct stat lst;
    char real[4096];
    if (targetExists && ::lstat(targetHost.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode) &&
        ::realpath(targetHost.c_str(), real) != nullptr)
        targetHost = real;  // replace what a link names
    const bool append = (option & DCPY_APPEND) != 0;
    if (targetExists) {
        if (!(option & DCPY_EXISTING) && !append) return ERROR_ACCESS_DENIED;
        if ((tst.st_mode & S_IWUSR) == 0) return ERROR_ACCESS_DENIED;
        Fd look(probe(targetHost));
        if (look.fd >= 0 && (ShareHeld(look.fd, ShareMarker::DeniesWrite) ||
                             ShareHeld(look.fd, ShareMarker::HasWrite)))
            return ERROR_SHARING_VIOLATION;
    }

    const std::string leaf = leafOf(targetHost);
    Fd dirFd(::open(parentOf(targetHost).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirFd.fd < 0) return ERROR_PATH_NOT_FOUND;
    Fd tmp;
    std::string named;
    if (APIRET rc = makeTemp(dirFd.fd, tmp, named); rc != NO_ERROR) return rc;
    auto fail = [&](APIRET rc) {
        if (!named.empty()) ::unlinkat(dirFd.fd, named.c_str(), 0);
        return rc;
    };

    Fd old;
    if (append && targetExists) {
        old.fd = ::open(targetHost.c_str(), O_RDONLY | O_CLOEXEC);
        if (old.fd < 0) return fail(ApiFromErrno(errno));
        if (APIRET rc = pump(old.fd, tmp.fd); rc != NO_ERROR) return fail(rc);
    }
    if (APIRET rc = pump(in.fd, tmp.fd); rc != NO_ERROR) return fail(rc);
    // A replaced target's old data is at stake: the new data reaches the disk
    // before the rename, so even a crash leaves one whole copy, old or new (the
    // rename itself need not be synced for that). A new target risks nothing
    // old, and an interrupted process never shows a partial file.
    if (targetExists && ::fsync(tmp.fd) != 0) return fail(ApiFromErrno(errno));

    bool xattrFailed = false;
    copyXattrs(old.fd >= 0 ? old.fd : in.fd, tmp.fd, xattrFailed);
    if (xattrFailed && (option & DCPY_FAILEAS)) return fail(ERROR_NOT_SUPPORTED);
    mode_t mode = (append && targetExists ? tst.st_mode : sst.st_mode) & 07777;
    if (!S_ISREG(sst.st_mode) && old.fd < 0) mode = 0644;  // from a device or pipe
    if (S_ISREG(sst.st_mode) && !append) {
        timespec times[2] = {sst.st_atim, sst.st_mtim};
        ::futimens(tmp.fd, times);
    } else {
        MarkArchived(tmp.fd);
    }
    if (::fchmod(tmp.fd, mode) != 0) return fail(ApiFromErrno(errno));

    if (named.empty() && !targetExists) {
        // A new target: the unnamed file takes its name at once, whole.
        if (linkUnnamed(tmp.fd, dirFd.fd, leaf) == 0) return NO_ERROR;
        return errno == EEXIST ? ERROR_ACCESS_DENIED : ApiFromErrno(errno);
    }
    if (named.empty()) {
        // Give the unnamed file a hidden name, then rename it over the target.
        for (int attempt = 0; attempt < 100 && named.empty(); ++attempt) {
            std::string candidate = tempName();
            if (linkUnnamed(tmp.fd, dirFd.fd, candidate) == 0)
                named = candidate;
            else if (errno != EEXIST)
                return ApiFromErrno(errno);
        }
        if (named.empty()) return ERROR_CANNOT_MAKE;
    }
    unsigned flags = targetExists ? 0 : RENAME_NOREPLACE;
    if (::renameat2(dirFd.fd, named.c_str(), dirFd.fd, leaf.c_str(), flags) != 0) {
        int err = errno;
        return fail(err == EEXIST ? ERROR_ACCESS_DENIED : ApiFromErrno(err));
    }
    return NO_ERROR;
}

APIRET DosMove(PCSZ oldName, PCSZ newName) {
    if (oldName == nullptr || newName == nullptr) return ERROR_INVALID_PARAMETER;
    ResolvedPath from, to;
    if (APIRET rc = ResolvePath(oldName, from); rc != NO_ERROR) return rc;
    if (!from.exists) return ERROR_FILE_NOT_FOUND;
    if (from.parts.empty() && from.drive != 0) return ERROR_ACCESS_DENIED;
    if (APIRET rc = ResolvePath(newName, to); rc != NO_ERROR) return rc;
    struct stat fst, tst;
    if (::lstat(from.host.c_str(), &fst) != 0) return ApiFromErrno(errno);
    std::string dest = to.host;
    if (to.exists && ::lstat(to.host.c_str(), &tst) == 0) {
        if (tst.st_ino != fst.st_ino || tst.st_dev != fst.st_dev) return ERROR_ACCESS_DENIED;
        // The same file under another spelling: rename to the spelling given.
        std::string written = newName;
        std::size_t cut = written.find_last_of("\\/");
        dest = JoinHost(parentOf(to.host), cut == std::string::npos
                                               ? written.substr(written.find(':') + 1)
                                               : written.substr(cut + 1));
        if (dest == from.host) return NO_ERROR;
    }
    if (S_ISREG(fst.st_mode)) {
        Fd look(probe(from.host));
        if (look.fd >= 0 && ShareInUse(look.fd)) return ERROR_SHARING_VIOLATION;
    }
    if (::renameat2(AT_FDCWD, from.host.c_str(), AT_FDCWD, dest.c_str(), RENAME_NOREPLACE) != 0) {
        int err = errno;
        if (err == EEXIST) return ERROR_ACCESS_DENIED;
        if (err == ENOENT) return ERROR_PATH_NOT_FOUND;
        return ApiFromErrno(err);
    }
    return NO_ERROR;
}

APIRET DosDelete(PCSZ name) {
    if (name == nullptr) return ERROR_INVALID_PARAMETER;
    ResolvedPath r;
    if (APIRET rc = ResolvePath(name, r); rc != NO_ERROR) return rc;
    struct stat st;
    if (!r.exists || ::lstat(r.host.c_str(), &st) != 0) return ERROR_FILE_NOT_FOUND;
    if (S_ISDIR(st.st_mode)) return ERROR_ACCESS_DENIED;
    if (S_ISREG(st.st_mode)) {
        if ((st.st_mode & S_IWUSR) == 0) return ERROR_ACCESS_DENIED;
        Fd look(probe(r.host));
        if (look.fd >= 0 && ShareInUse(look.fd)) return ERROR_SHARING_VIOLATION;
    }
    if (::unlink(r.host.c_str()) != 0) return ApiFromErrno(errno);
    return NO_ERROR;
}

APIRET DosCreateDir(PCSZ name, PVOID reserved) {
    (void)reserved;
    if (name == nullptr) return ERROR_INVALID_PARAMETER;
    ResolvedPath r;
    if (APIRET rc = ResolvePath(name, r); rc != NO_ERROR) return rc;
    if (r.exists) return ERROR_ACCESS_DENIED;
    if (::mkdir(r.host.c_str(), 0777) != 0)
        return errno == ENOENT ? ERROR_PATH_NOT_FOUND : ApiFromErrno(errno);
    return NO_ERROR;
}

APIRET DosDeleteDir(PCSZ name) {
    if (name == nullptr) return ERROR_INVALID_PARAMETER;
    ResolvedPath r;
    if (APIRET rc = ResolvePath(name, r); rc != NO_ERROR) return rc;
    struct stat st;
    if (!r.exists || ::stat(r.host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return ERROR_PATH_NOT_FOUND;
    if (r.parts.empty() && r.drive != 0) return ERROR_ACCESS_DENIED;
    char cwd[4096];
    char real[4096];
    if (::getcwd(cwd, sizeof cwd) != nullptr && ::realpath(r.host.c_str(), real) != nullptr &&
        std::strcmp(cwd, real) == 0)
        return ERROR_CURRENT_DIRECTORY;
    if (::rmdir(r.host.c_str()) != 0) return ApiFromErrno(errno);
    return NO_ERROR;
}
