/*
 * Decides whether an open may go ahead by probing and setting byte-range locks on the file itself,
 * with no state in memory. ShareAcquire enters the gate, tests the request against other
 * descriptions' markers, then sets its own through hold and setLock. ShareHeld and ShareInUse take
 * no gate themselves, so a direct caller's answer can be outdated at once.
 */
#include "platform/kernel/sharing.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/kernel/errors.h"

namespace {

constexpr off_t kBase = off_t(1) << 62;
constexpr off_t kSlots = 1024;

off_t regionStart(ShareMarker m) {
    return kBase + static_cast<off_t>(m) * (kSlots + 1);
}

bool setLock(int fd, short type, off_t start) {
    // The zeroing matters: F_OFD_* commands reject a nonzero l_pid.
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = 1;
    return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

bool hold(int fd, bool readable, ShareMarker m) {
    off_t start = regionStart(m);
    if (readable) return setLock(fd, F_RDLCK, start);
    // Starting at the pid spreads writers: pid 5000 tries slot 904 first, runs up to 1023, then
    // wraps to 0.
    off_t first = static_cast<off_t>(::getpid()) % kSlots;
    for (off_t i = 0; i < kSlots; ++i)
        if (setLock(fd, F_WRLCK, start + 1 + (first + i) % kSlots)) return true;
    return false;
}

struct Gate {
    int fd;
    explicit Gate(int f) : fd(f) {
        while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~Gate() { ::flock(fd, LOCK_UN); }
};

}  // namespace

bool ShareHeld(int fd, ShareMarker marker) {
    struct flock fl {};
    // A write-lock probe conflicts with shared and exclusive locks alike.
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = regionStart(marker);
    fl.l_len = kSlots + 1;
    if (::fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
    return fl.l_type != F_UNLCK;
}

bool ShareInUse(int fd) {
    return ShareHeld(fd, ShareMarker::HasRead) || ShareHeld(fd, ShareMarker::HasWrite) ||
           ShareHeld(fd, ShareMarker::DeniesRead) || ShareHeld(fd, ShareMarker::DeniesWrite);
}

APIRET ShareAcquire(int fd, bool read, bool write, bool denyRead, bool denyWrite) {
    Gate gate(fd);
    // All tests come before the first hold, so a refusal here leaves no marker behind.
    if ((read && ShareHeld(fd, ShareMarker::DeniesRead)) ||
        (write && ShareHeld(fd, ShareMarker::DeniesWrite)) ||
        (denyRead && ShareHeld(fd, ShareMarker::HasRead)) ||
        (denyWrite && ShareHeld(fd, ShareMarker::HasWrite)))
        return ERROR_SHARING_VIOLATION;
    // read also picks the lock type in hold, so it must match fd's open mode.
    bool ok = (!read || hold(fd, read, ShareMarker::HasRead)) &&
              (!write || hold(fd, read, ShareMarker::HasWrite)) &&
              (!denyRead || hold(fd, read, ShareMarker::DeniesRead)) &&
              (!denyWrite || hold(fd, read, ShareMarker::DeniesWrite));
    return ok ? NO_ERROR : ERROR_SHARING_VIOLATION;
}
