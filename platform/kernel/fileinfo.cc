// File information: packed dates, sizes and attributes, queried and set by
// path or by handle.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/kernel/attributes.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/files.h"
#include "platform/kernel/host_errors.h"
#include "platform/kernel/resolve.h"

namespace {

// Shared first step of the by-path calls. On success r keeps the host path for the attribute
// functions and st the file's data. stat follows symbolic links, so a link whose target is gone
// ends as ERROR_FILE_NOT_FOUND, as does any other stat failure.
APIRET statResolved(PCSZ path, ResolvedPath& r, struct stat& st) {
    if (path == nullptr) return ERROR_INVALID_PARAMETER;
    if (APIRET rc = ResolvePath(path, r); rc != NO_ERROR) return rc;
    if (!r.exists || ::stat(r.host.c_str(), &st) != 0) return ERROR_FILE_NOT_FOUND;
    return NO_ERROR;
}

}  // namespace

// The full-name level only needs ResolvePath to succeed and does not check r.exists, so it can
// name a file that is not there yet. The standard level requires the file.
APIRET DosQueryPathInfo(PCSZ path, ULONG level, PVOID buffer, ULONG cb) {
    if (buffer == nullptr) return ERROR_INVALID_PARAMETER;
    if (level == FIL_QUERYFULLNAME) {
        if (path == nullptr) return ERROR_INVALID_PARAMETER;
        ResolvedPath r;
        if (APIRET rc = ResolvePath(path, r); rc != NO_ERROR) return rc;
        std::string full = PlatformPathOf(r);
        // The terminating NUL counts: an 11-character name needs a buffer of 12 bytes.
        if (cb < full.size() + 1) return ERROR_BUFFER_OVERFLOW;
        std::memcpy(buffer, full.c_str(), full.size() + 1);
        return NO_ERROR;
    }
    if (level != FIL_STANDARD) return ERROR_INVALID_LEVEL;
    if (cb < sizeof(FILESTATUS3)) return ERROR_BUFFER_OVERFLOW;
    ResolvedPath r;
    struct stat st;
    if (APIRET rc = statResolved(path, r, st); rc != NO_ERROR) return rc;
    // The record is built in a local and copied out bytewise, so the caller's buffer need not be
    // aligned for FILESTATUS3.
    FILESTATUS3 status;
    FillStatus(st, AttributesOf(r.host, st), status);
    std::memcpy(buffer, &status, sizeof status);
    return NO_ERROR;
}

APIRET DosQueryFileInfo(HFILE file, ULONG level, PVOID buffer, ULONG cb) {
    if (level != FIL_STANDARD) return ERROR_INVALID_LEVEL;
    if (buffer == nullptr || cb < sizeof(FILESTATUS3)) return ERROR_BUFFER_OVERFLOW;
    struct stat st;
    // The range test comes before the cast, which would otherwise make a large handle negative.
    // fstat then doubles as the check that the descriptor is open.
    if (file > 0x7FFFFFFFu || ::fstat(static_cast<int>(file), &st) != 0)
        return ERROR_INVALID_HANDLE;
    FILESTATUS3 status;
    FillStatus(st, AttributesOfFd(static_cast<int>(file), st), status);
    std::memcpy(buffer, &status, sizeof status);
    return NO_ERROR;
}

APIRET DosSetPathInfo(PCSZ path, ULONG level, PVOID buffer, ULONG cb, ULONG options) {
    (void)options;
    if (level != FIL_STANDARD) return ERROR_INVALID_LEVEL;
    if (buffer == nullptr || cb < sizeof(FILESTATUS3)) return ERROR_BUFFER_OVERFLOW;
    ResolvedPath r;
    struct stat st;
    if (APIRET rc = statResolved(path, r, st); rc != NO_ERROR) return rc;
    FILESTATUS3 status;
    std::memcpy(&status, buffer, sizeof status);
    // Dates go first, and a failure there returns before the attributes are touched. If
    // SetAttributes fails instead, the new dates are already in place.
    if (APIRET rc = ApplyDates(AT_FDCWD, r.host, -1, status); rc != NO_ERROR) return rc;
    return SetAttributes(r.host, status.attrFile);
}

// Dates only: attributes are set by path (DosSetPathInfo).
APIRET DosSetFileInfo(HFILE file, ULONG level, PVOID buffer, ULONG cb) {
    if (level != FIL_STANDARD) return ERROR_INVALID_LEVEL;
    if (buffer == nullptr || cb < sizeof(FILESTATUS3)) return ERROR_BUFFER_OVERFLOW;
    struct stat st;
    int fd = static_cast<int>(file);
    // st is not used afterwards; fstat is called only to prove the handle is open before the
    // caller's buffer is read.
    if (file > 0x7FFFFFFFu || ::fstat(fd, &st) != 0) return ERROR_INVALID_HANDLE;
    FILESTATUS3 status;
    std::memcpy(&status, buffer, sizeof status);
    // The open descriptor goes in with an empty path, the reverse of DosSetPathInfo, which passes
    // the path and -1.
    return ApplyDates(AT_FDCWD, {}, fd, status);
}
