// The wastebin keeps one entry of each name, compared without case as the
// platform does. Its names are read once, at the first move, and kept in step
// afterwards, so each move costs the same however full the wastebin is.
#include "mirror/qvmirror/wastebin.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "mirror/common/messages.h"
#include "mirror/qvmirror/cutoff.h"
#include "platform/kernel/country.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/hostfile.h"

namespace {

// Collects entries removed from the target in one flat directory and deletes them once they are
// old enough. open resolves the configured path from the drive root and leaves the handle in dir_,
// through which the later steps work by relative name. A move does not open the wastebin itself,
// so age or create must have done so; otherwise it reports the error create left in unusable_, or
// path not found. A move looks up the folded name, stamps the entry, then renames it.
// QvStatistics::line counts the lines printed here by their first words.
std::string folded(const std::string& name) {
    std::string f = name;
    for (char& c : f) c = FoldCase(c);
    return f;
}

std::vector<std::string> components(const std::string& name) {
    std::vector<std::string> parts;
    std::string part;
    // The added backslash closes the last part, and empty parts are dropped: "\A\\B" gives A and
    // B.
    for (char c : name + "\\") {
        if (c == '\\' || c == '/') {
            if (!part.empty()) parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    return parts;
}

// Opens a regular file of dir without following a link; refuses one that
// another program holds open. fd is -1 on failure.
APIRET openUnheld(const QvDir& dir, const std::string& name, int& fd) {
    // O_NONBLOCK keeps the open of a pipe from waiting for a writer; the S_ISREG test below then
    // refuses it.
    fd = ::openat(dir.fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return QvStatusOf(errno);
    struct stat st;
    APIRET rc = ::fstat(fd, &st) != 0  ? QvStatusOf(errno)
                : !S_ISREG(st.st_mode) ? ERROR_ACCESS_DENIED
                : ShareInUse(fd)       ? ERROR_SHARING_VIOLATION
                                       : NO_ERROR;
    if (rc != NO_ERROR) {
        ::close(fd);
        fd = -1;
    }
    return rc;
}

// Its wastebin age starts now, and it becomes a normal file. Only the date of
// an entry without attributes changes, and that needs no opening.
APIRET stamp(const QvDir& dir, const QvEntry& e) {
    const timespec now[2] = {{0, UTIME_NOW}, {0, UTIME_NOW}};
    const bool readOnly = (e.attributes & FILE_READONLY) != 0;
    const bool stored = (e.attributes & kStoredAttributes) != 0;
    // By name and without following, so a link gets the new date itself and not the file it points
    // to.
    if (e.kind != QvKind::File || (!readOnly && !stored)) {
        return ::utimensat(dir.fd, e.name.c_str(), now, AT_SYMLINK_NOFOLLOW) == 0
                   ? NO_ERROR
                   : QvStatusOf(errno);
    }
    const int fd =
        ::openat(dir.fd, e.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return QvStatusOf(errno);
    struct stat st;
    APIRET rc = NO_ERROR;
    // Tells the two kinds of failure apart below: if the file type is what fails, no call has set
    // errno, and the zero becomes ERROR_ACCESS_DENIED.
    errno = 0;
    // The chain stops at the first failure. The mask drops the type bits from st_mode, so a
    // read-only 0444 file becomes 0644. An attribute that is not there (ENODATA) or a file system
    // without them (ENOTSUP) counts as cleared.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::futimens(fd, now) != 0 ||
        (readOnly && ::fchmod(fd, (st.st_mode | S_IWUSR) & 07777) != 0) ||
        (stored && ::fremovexattr(fd, kAttribXattr) != 0 && errno != ENODATA && errno != ENOTSUP)) {
        rc = errno != 0 ? QvStatusOf(errno) : ERROR_ACCESS_DENIED;
    }
    ::close(fd);
    return rc;
}

}  // namespace

QvWastebin::QvWastebin(const QvOptions& options)
    : o_(options), reported_(options.targetDrive + "\\" + options.wastebinName + "\\") {}

// Repeated calls cost nothing once dir_ is set. It is set after the last component opened, so a
// failure halfway leaves it empty and a later call starts again from the root.
APIRET QvWastebin::open() {
    if (dir_) return NO_ERROR;
    QvDirRef at;
    if (APIRET rc = QvOpenDriveRoot(o_.targetDrive[0], at); rc != NO_ERROR) return rc;
    for (const std::string& part : components(o_.wastebinName)) {
        std::string actual;
        if (!QvFindName(*at, part, actual)) return ERROR_PATH_NOT_FOUND;
        QvDirRef next;
        // A link or a file in the way makes the wastebin unusable.
        if (QvOpenSubdir(at, actual, next) != NO_ERROR) return ERROR_ACCESS_DENIED;
        at = std::move(next);
    }
    dir_ = std::move(at);
    return NO_ERROR;
}

void QvWastebin::age() {
    if (open() != NO_ERROR) return;
    DATETIME now{};
    const APIRET got = DosGetDateTime(&now);
    if (got != NO_ERROR) {
        QvPutMessage(2, 23, {std::to_string(got)});
        return;
    }
    // Dates are compared first and times break a tie: in a run at 14:00, an entry dated on the
    // cutoff day goes if its time is 13:00 and stays if it is 14:00 or later.
    const USHORT cutDate = QvPackDate(QvCutoffDate({now.year, now.month, now.day}, o_.wastebinAge));
    const USHORT cutTime = QvPackTime(now.hours, now.minutes, now.seconds);

    std::vector<QvEntry> entries;
    const APIRET rc = QvListDirectory(*dir_, entries, true);
    if (rc != NO_ERROR) QvPutMessage(2, 23, {std::to_string(rc)});
    std::sort(entries.begin(), entries.end(),
              [](const QvEntry& a, const QvEntry& b) { return NameLess(a.name, b.name); });
    for (const auto& e : entries) {
        if (e.isDirectory() || e.kind == QvKind::Unknown) continue;
        const bool old = e.date < cutDate || (e.date == cutDate && e.time < cutTime);
        if (o_.wastebinAge != 0 && !old) continue;
        std::printf("Deleting %s%s from wastebin\n", reported_.c_str(), e.name.c_str());
        APIRET del = NO_ERROR;
        // Regular files are probed for other users first, and a refusal skips the unlink. Other
        // kinds are removed unopened; unlinkat takes away a link, not what it points to.
        if (e.kind == QvKind::File) {
            int fd = -1;
            del = openUnheld(*dir_, e.name, fd);
            if (fd >= 0) ::close(fd);
        }
        if (del == NO_ERROR && ::unlinkat(dir_->fd, e.name.c_str(), 0) != 0) {
            del = QvStatusOf(errno);
        }
        if (del != NO_ERROR) {
            std::printf("Delete failed. RC=%u\n", unsigned(del));
        } else {
            std::printf("Bytes Deleted: %lu\n", static_cast<unsigned long>(e.size));
        }
    }
}

void QvWastebin::create() {
    std::string path = reported_;
    path.pop_back();
    unusable_ = open();
    // Path not found is the one result that leads on to making the directory; success and a
    // refused wastebin both end here.
    if (unusable_ != ERROR_PATH_NOT_FOUND) {
        if (unusable_ != NO_ERROR) QvPutMessage(2, 25, {path, std::to_string(unusable_)});
        return;
    }
    // Only the last component is made, as the platform's make-directory does.
    const std::vector<std::string> parts = components(o_.wastebinName);
    QvDirRef at;
    unusable_ = QvOpenDriveRoot(o_.targetDrive[0], at);
    // Stops before the last part: for "A\B", A must already exist. After an error next may be
    // empty, but unusable_ then ends the loop and bars the mkdirat.
    for (std::size_t i = 0; unusable_ == NO_ERROR && i + 1 < parts.size(); ++i) {
        std::string actual;
        QvDirRef next;
        unusable_ = QvFindName(*at, parts[i], actual) ? QvOpenSubdir(at, actual, next)
                                                      : ERROR_PATH_NOT_FOUND;
        at = std::move(next);
    }
    if (unusable_ == NO_ERROR && ::mkdirat(at->fd, parts.back().c_str(), 0777) != 0) {
        unusable_ = QvStatusOf(errno);
    }
    // Going through open again fills dir_ and puts the new directory to the same checks as an
    // existing one.
    if (unusable_ == NO_ERROR) unusable_ = open();
    if (unusable_ != NO_ERROR) QvPutMessage(2, 25, {path, std::to_string(unusable_)});
}

void QvWastebin::index() {
    if (indexed_) return;
    indexed_ = true;
    std::vector<QvEntry> entries;
    QvListDirectory(*dir_, entries, false);
    for (const auto& e : entries) {
        // An entry of unknown kind is held as a directory, so that a move never replaces it.
        Held held{e.name, e.isDirectory() || e.kind == QvKind::Unknown};
        auto [it, added] = byFolded_.try_emplace(folded(e.name), held);
        // Several spellings may fold to one key. A directory wins, as it must block the move;
        // among files the lowest in byte order wins, "A.TXT" before "a.txt", whatever order the
        // listing has.
        if (!added && (held.directory || (!it->second.directory && e.name < it->second.name))) {
            it->second = held;
        }
    }
}

// Checks come before changes: a refused name leaves both sides untouched, and a failed stamp
// leaves the old wastebin entry in place. index needs dir_, so it follows that test.
APIRET QvWastebin::moveEntry(const QvDir& dir, const QvEntry& e) {
    if (e.kind == QvKind::Unknown) return e.error;
    if (!dir_) return unusable_ != NO_ERROR ? unusable_ : ERROR_PATH_NOT_FOUND;
    index();
    const std::string key = folded(e.name);
    const auto there = byFolded_.find(key);
    // A directory of that name stays.
    if (there != byFolded_.end() && there->second.directory) return ERROR_ACCESS_DENIED;
    if (APIRET rc = stamp(dir, e); rc != NO_ERROR) return rc;
    if (there != byFolded_.end()) {
        // Another spelling of the name gives way.
        if (there->second.name != e.name &&
            ::unlinkat(dir_->fd, there->second.name.c_str(), 0) != 0 && errno != ENOENT) {
            return QvStatusOf(errno);
        }
    }
    if (::renameat(dir.fd, e.name.c_str(), dir_->fd, e.name.c_str()) != 0) {
        return QvStatusOf(errno);
    }
    // Records the new spelling, which the next move of this name has to remove. there must not be
    // used after this, since an insertion may rehash the map.
    byFolded_[key] = Held{e.name, false};
    return NO_ERROR;
}

void QvWastebin::move(const QvDir& dir, const std::string& path, const QvEntry& e) {
    // Printed before the attempt, so a failure line follows its action line and qvstat can take
    // the count back.
    std::printf("Moving %s  to %s%s \n", path.c_str(), reported_.c_str(), e.name.c_str());
    const APIRET rc = moveEntry(dir, e);
    if (rc != NO_ERROR) {
        std::printf("Move failed.  RC ==> %u\n", unsigned(rc));
    } else {
        std::printf("Bytes Moved: %lu\n", static_cast<unsigned long>(e.size));
    }
}
