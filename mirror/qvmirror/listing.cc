/*
 * Opens directories as held descriptors and turns their contents into QvEntry records. A walk
 * starts at QvOpenDriveRoot and goes down one name at a time with QvOpenSubdir; QvListDirectory
 * then examines what each descriptor holds. The host path is carried along beside the descriptor
 * for looking up names and attributes. Failing to open a directory is returned as a status, while
 * failing to examine one entry is recorded in that entry and the listing goes on.
 */
#include "mirror/qvmirror/listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/kernel/drives.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/hostfile.h"

namespace {

constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

QvKind kindOf(mode_t mode) {
    if (S_ISREG(mode)) return QvKind::File;
    if (S_ISDIR(mode)) return QvKind::Directory;
    if (S_ISLNK(mode)) return QvKind::Link;
    return QvKind::Special;
}

// A hidden copy name ".tessaro-copy-PID-N" whose process is gone (or is this
// one, which has no copy under way while it lists).
bool staleCopy(const std::string& name) {
    // The caller has already checked the prefix with IsCopyTempName. For "812-3" after it, strtol
    // stops at the "-" and yields 812.
    const char* digits = name.c_str() + kCopyTempPrefix.size();
    char* end = nullptr;
    const long pid = std::strtol(digits, &end, 10);
    // Zero and negative ids must not reach kill, where they address process groups instead of one
    // process.
    if (end == digits || *end != '-' || pid <= 0) return false;
    // Signal 0 only tests for existence. EPERM means the process lives under another user, so its
    // file is kept.
    return pid == ::getpid() || (::kill(pid_t(pid), 0) != 0 && errno == ESRCH);
}

}  // namespace

QvDir::~QvDir() {
    if (fd >= 0) ::close(fd);
}

APIRET QvStatusOf(int err) {
    return ApiFromErrno(err);
}

APIRET QvOpenDriveRoot(char letter, QvDirRef& dir) {
    const std::string root = DrvHostRoot(letter);
    if (root.empty()) return ERROR_INVALID_DRIVE;
    auto d = std::make_shared<QvDir>();
    // No O_NOFOLLOW, unlike kDirFlags, because the root may be a link.
    d->fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d->fd < 0) return QvStatusOf(errno);
    d->host = root;
    dir = std::move(d);
    return NO_ERROR;
}

APIRET QvOpenSubdir(const QvDirRef& parent, const std::string& name, QvDirRef& dir) {
    auto d = std::make_shared<QvDir>();
    d->fd = ::openat(parent->fd, name.c_str(), kDirFlags);
    if (d->fd < 0) return QvStatusOf(errno);
    d->host = JoinHost(parent->host, name);
    dir = std::move(d);
    return NO_ERROR;
}

bool QvFindName(const QvDir& parent, const std::string& name, std::string& actual) {
    return FindEntry(parent.host, name, actual);
}

APIRET QvListDirectory(const QvDir& dir, std::vector<QvEntry>& entries, bool removeStale) {
    entries.clear();
    // A duplicate, rewound: a directory that may be read but not searched
    // still lists its names (each then Unknown).
    const int fd = ::fcntl(dir.fd, F_DUPFD_CLOEXEC, 0);
    // closedir closes the duplicate and leaves dir.fd open. Both share one read position, hence
    // the rewind.
    if (fd < 0) return QvStatusOf(errno);
    DIR* d = ::fdopendir(fd);
    if (d == nullptr) {
        const int err = errno;
        ::close(fd);
        return QvStatusOf(err);
    }
    ::rewinddir(d);
    APIRET rc = NO_ERROR;
    for (;;) {
        // readdir returns null both at the end and on failure; only an errno cleared beforehand
        // tells them apart.
        errno = 0;
        const dirent* de = ::readdir(d);
        if (de == nullptr) {
            if (errno != 0) rc = QvStatusOf(errno);
            break;
        }
        std::string name = de->d_name;
        if (name == "." || name == "..") continue;
        if (IsCopyTempName(name)) {
            if (removeStale && staleCopy(name)) ::unlinkat(dir.fd, name.c_str(), 0);
            continue;
        }
        QvEntry e;
        e.name = std::move(name);
        struct stat st;
        if (::fstatat(dir.fd, e.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            e.kind = QvKind::Unknown;
            e.error = QvStatusOf(errno);
            entries.push_back(std::move(e));
            continue;
        }
        e.kind = kindOf(st.st_mode);
        FILESTATUS3 status;
        // Links and special files get attributes 0 without a lookup.
        const bool plain = e.kind == QvKind::File || e.kind == QvKind::Directory;
        FillStatus(st, plain ? AttributesAt(dir.fd, dir.host, e.name, st) : 0, status);
        e.attributes = status.attrFile;
        e.date = FDateValue(status.fdateLastWrite);
        e.time = FTimeValue(status.ftimeLastWrite);
        e.size = e.kind == QvKind::Directory ? 0 : status.cbFile;
        entries.push_back(std::move(e));
    }
    ::closedir(d);
    return rc;
}
