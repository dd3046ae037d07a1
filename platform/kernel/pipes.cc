// Anonymous pipes and handle duplication and state.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/kernel/errors.h"
#include "platform/kernel/files.h"
#include "platform/kernel/host_errors.h"
#include "platform/kernel/process.h"

namespace {

// Handles here are host file descriptors under another type, so the calls work directly on the
// kernel's descriptor table and keep no state of their own. Those that take an existing handle
// first check it with validHandle, which refuses values that would turn negative as an int and
// then asks the kernel whether the descriptor is open.
bool validHandle(HFILE file) {
    return file <= 0x7FFFFFFFu && ::fcntl(static_cast<int>(file), F_GETFD) != -1;
}

}  // namespace

APIRET DosCreatePipe(PHFILE readEnd, PHFILE writeEnd, ULONG size) {
    if (readEnd == nullptr || writeEnd == nullptr) return ERROR_INVALID_PARAMETER;
    int fds[2];
    if (::pipe(fds) != 0) return ApiFromErrno(errno);
    // Best effort: the kernel rounds the size and caps it for unprivileged users.
    if (size > 4096)
        ::fcntl(fds[1], F_SETPIPE_SZ, static_cast<int>(size > 0x100000u ? 0x100000u : size));
    *readEnd = static_cast<HFILE>(fds[0]);
    *writeEnd = static_cast<HFILE>(fds[1]);
    return NO_ERROR;
}

APIRET DosDupHandle(HFILE old, PHFILE newHandle) {
    if (newHandle == nullptr) return ERROR_INVALID_PARAMETER;
    if (!validHandle(old)) return ERROR_INVALID_HANDLE;
    // The target is input as well as output: 0xFFFFFFFF asks for a free descriptor, another value
    // names the one to use.
    if (*newHandle == 0xFFFFFFFFu) {
        int fd = ::dup(static_cast<int>(old));
        if (fd < 0) return ApiFromErrno(errno);
        *newHandle = static_cast<HFILE>(fd);
        return NO_ERROR;
    }
    if (*newHandle > 0x7FFFFFFFu) return ERROR_INVALID_HANDLE;
    if (*newHandle == old) return NO_ERROR;
    // Whatever the target had open is closed first. The copy starts without FD_CLOEXEC, even if
    // the old handle has it.
    if (::dup2(static_cast<int>(old), static_cast<int>(*newHandle)) < 0)
        return errno == EBADF ? ERROR_INVALID_HANDLE : ApiFromErrno(errno);
    return NO_ERROR;
}

APIRET DosSetFHState(HFILE file, ULONG state) {
    if (!validHandle(file)) return ERROR_INVALID_HANDLE;
    int fd = static_cast<int>(file);
    int flags = ::fcntl(fd, F_GETFD);
    // Only the inherit bit of state is applied; other bits are ignored.
    flags = (state & OPEN_FLAGS_NOINHERIT) ? (flags | FD_CLOEXEC) : (flags & ~FD_CLOEXEC);
    if (::fcntl(fd, F_SETFD, flags) != 0) return ApiFromErrno(errno);
    return NO_ERROR;
}

APIRET DosQueryFHState(HFILE file, PULONG state) {
    if (state == nullptr) return ERROR_INVALID_PARAMETER;
    if (!validHandle(file)) return ERROR_INVALID_HANDLE;
    int fd = static_cast<int>(file);
    ULONG s = 0;
    if (::fcntl(fd, F_GETFD) & FD_CLOEXEC) s |= OPEN_FLAGS_NOINHERIT;
    int fl = ::fcntl(fd, F_GETFL);
    if ((fl & O_ACCMODE) == O_WRONLY)
        s |= OPEN_ACCESS_WRITEONLY;
    else if ((fl & O_ACCMODE) == O_RDWR)
        s |= OPEN_ACCESS_READWRITE;
    // O_SYNC contains the O_DSYNC bit on Linux, so fully synchronous files report write-through
    // too.
    if (fl & O_DSYNC) s |= OPEN_FLAGS_WRITE_THROUGH;
    *state = s;
    return NO_ERROR;
}
