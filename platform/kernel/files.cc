// Opening, reading, writing and seeking files; handle types.
//
// A handle is the Linux file descriptor. Regular files carry share markers
// (sharing.h) for as long as their open description lives. The archive bit is
// set when a file is created or replaced, and on the first write through a
// handle that opened an existing file for writing.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/kernel/attributes.h"
#include "platform/kernel/devices_internal.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/files.h"
#include "platform/kernel/host_errors.h"
#include "platform/kernel/path_parse.h"
#include "platform/kernel/port_protocol.h"
#include "platform/kernel/printer_port_internal.h"
#include "platform/kernel/resolve.h"
#include "platform/kernel/sharing.h"

namespace {

// Handles whose first write still has to set the archive bit.
std::mutex gPendingMutex;
// Indexed by descriptor; a descriptor beyond the end counts as not pending. Entries of a
// vector<bool> share storage words, so even calls on different descriptors need gPendingMutex.
std::vector<bool> gArchivePending;

// The vector grows only to record a true: marking descriptor 5 in an empty vector makes it 6 long,
// while clearing an entry past the end does nothing.
void setPending(int fd, bool pending) {
    std::lock_guard lock(gPendingMutex);
    if (fd < 0) return;
    if (static_cast<std::size_t>(fd) >= gArchivePending.size()) {
        if (!pending) return;
        gArchivePending.resize(static_cast<std::size_t>(fd) + 1);
    }
    gArchivePending[static_cast<std::size_t>(fd)] = pending;
}

// Reads and clears under one lock, so when several threads write through the same handle, one of
// them gets true and does the marking.
bool takePending(int fd) {
    std::lock_guard lock(gPendingMutex);
    if (fd < 0 || static_cast<std::size_t>(fd) >= gArchivePending.size()) return false;
    bool was = gArchivePending[static_cast<std::size_t>(fd)];
    gArchivePending[static_cast<std::size_t>(fd)] = false;
    return was;
}

// A broken pipe must come back as ERROR_BROKEN_PIPE, not end the process.
void ignoreSigpipe() {
    // Runs once per process, at the first DosWrite that gets this far. The signal is ignored only
    // if its action is still the default, so a handler the program installed earlier stays.
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction old {};
        if (::sigaction(SIGPIPE, nullptr, &old) == 0 && old.sa_handler == SIG_DFL)
            ::signal(SIGPIPE, SIG_IGN);
    });
}

// F_GETFD changes nothing and fails for a descriptor that is not open. The range test keeps large
// handles from turning negative in the cast.
bool validHandle(HFILE file) {
    return file <= 0x7FFFFFFFu && ::fcntl(static_cast<int>(file), F_GETFD) != -1;
}

// read and write report EBADF both for a closed descriptor and for one opened in the wrong mode.
// Testing the handle again tells them apart: still open means the access was not allowed.
APIRET handleError(HFILE file, int err) {
    if (err == EBADF) return validHandle(file) ? ERROR_ACCESS_DENIED : ERROR_INVALID_HANDLE;
    return ApiFromErrno(err);
}

// Device names the platform opens whatever the directory.
const char* deviceHost(const std::string& last, bool& isConsole) {
    // The caller passes only the last path component, so \DIR\NUL reaches the null device too. A
    // null return means an ordinary name.
    isConsole = false;
    if (NamesEqual(last, "NUL")) return "/dev/null";
    if (NamesEqual(last, "CON")) {
        isConsole = true;
        return "/dev/tty";
    }
    return nullptr;
}

// DosOpen has already refused access values above OPEN_ACCESS_READWRITE, so the default case is
// left with read-only.
int hostFlags(ULONG access) {
    switch (access) {
        case OPEN_ACCESS_WRITEONLY:
            return O_WRONLY;
        case OPEN_ACCESS_READWRITE:
            return O_RDWR;
        default:
            return O_RDONLY;
    }
}

// O_NOCTTY keeps the open from making a terminal the process's controlling one. The console
// fallback duplicates descriptor 0 or 1, so closing the new handle leaves the standard one open.
APIRET openDevice(const char* host, bool console, ULONG access, ULONG openMode, PHFILE file,
                  PULONG action) {
    int flags = hostFlags(access) | O_NOCTTY | ((openMode & OPEN_FLAGS_NOINHERIT) ? O_CLOEXEC : 0);
    int fd = ::open(host, flags);
    if (fd < 0 && console) {
        // No controlling terminal: the console is the standard handles.
        fd = ::fcntl(access == OPEN_ACCESS_READONLY ? 0 : 1,
                     (openMode & OPEN_FLAGS_NOINHERIT) ? F_DUPFD_CLOEXEC : F_DUPFD, 0);
    }
    if (fd < 0) return ApiFromErrno(errno);
    *file = static_cast<HFILE>(fd);
    *action = FILE_EXISTED;
    return NO_ERROR;
}

}  // namespace

// Checks the flag words, tries the device names, then resolves the path and opens or creates the
// file. Sharing is settled before any contents change, and each failure after an open closes the
// descriptor again.
APIRET DosOpen(PCSZ name, PHFILE file, PULONG action, ULONG initialSize, ULONG attribute,
               ULONG openFlag, ULONG openMode, PVOID reserved) {
    (void)reserved;
    if (name == nullptr || file == nullptr || action == nullptr) return ERROR_INVALID_PARAMETER;
    // Each flag word packs two fields. An openMode of 0x42 splits into access 2 and share 0x40; an
    // openFlag of 0x12 splits into 2 for an existing file and 0x10 for a new one.
    ULONG access = openMode & 0x7;
    ULONG share = openMode & 0x70;
    ULONG ifExists = openFlag & 0x0F;
    ULONG ifNew = openFlag & 0xF0;
    if (access > OPEN_ACCESS_READWRITE || share < OPEN_SHARE_DENYREADWRITE ||
        share > OPEN_SHARE_DENYNONE || ifExists > OPEN_ACTION_REPLACE_IF_EXISTS ||
        (ifNew != 0 && ifNew != OPEN_ACTION_CREATE_IF_NEW) || openFlag == 0)
        return ERROR_INVALID_PARAMETER;
    bool read = access != OPEN_ACCESS_WRITEONLY;
    bool write = access != OPEN_ACCESS_READONLY;
    bool denyRead = share == OPEN_SHARE_DENYREADWRITE || share == OPEN_SHARE_DENYREAD;
    bool denyWrite = share == OPEN_SHARE_DENYREADWRITE || share == OPEN_SHARE_DENYWRITE;

    ParsedPath parsed;
    if (APIRET rc = ParsePath(name, parsed); rc != NO_ERROR) return rc;
    // Device names are tried before ResolvePath, so the directory in front of them need not exist.
    // Paths in host form skip this block, which leaves /tmp/nul an ordinary file.
    if (!parsed.host && !parsed.parts.empty()) {
        bool console;
        if (const char* dev = deviceHost(parsed.parts.back(), console))
            return openDevice(dev, console, access, openMode, file, action);
        const bool noInherit = (openMode & OPEN_FLAGS_NOINHERIT) != 0;
        // A result of 0 means the name is not a port, so the search moves on to the next kind of
        // device.
        if (int port = SerialPortNumber(parsed.parts.back())) {
            *action = FILE_EXISTED;
            return SerialOpen(port, share == OPEN_SHARE_DENYREADWRITE, noInherit, file);
        }
        if (KeyboardIsName(parsed.parts.back())) {
            *action = FILE_EXISTED;
            return KeyboardOpen(noInherit, file);
        }
        if (int port = tessaro::kernel::port::PrinterPortNumber(parsed.parts.back())) {
            if (!write) return ERROR_ACCESS_DENIED;  // a printer port only takes data
            *action = FILE_EXISTED;
            return PrinterPortOpen(port, file);
        }
    }
    ResolvedPath r;
    if (APIRET rc = ResolvePath(name, r); rc != NO_ERROR) return rc;
    if (r.parts.empty() && r.drive != 0) return ERROR_ACCESS_DENIED;  // a drive root

    int flags = hostFlags(access) | O_NOCTTY | ((openMode & OPEN_FLAGS_NOINHERIT) ? O_CLOEXEC : 0) |
                ((openMode & OPEN_FLAGS_WRITE_THROUGH) ? O_DSYNC : 0);
    // Opening without O_CREAT first tells an existing file from a new one. Another pass happens
    // only when the file was missing at the first open but present at the exclusive create. The
    // limit also ends the loop for a dangling symbolic link, which gives ENOENT and then EEXIST
    // every time.
    for (int attempt = 0; attempt < 8; ++attempt) {
        int fd = ::open(r.host.c_str(), flags);
        if (fd >= 0) {
            struct stat st;
            // The host lets a directory be opened read-only, so it must be caught here; an open
            // for writing fails with EISDIR and is handled after this block.
            if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
                ::close(fd);
                return ERROR_ACCESS_DENIED;
            }
            if (ifExists == OPEN_ACTION_FAIL_IF_EXISTS) {
                ::close(fd);
                return ERROR_OPEN_FAILED;
            }
            bool regular = S_ISREG(st.st_mode);
            bool replace = ifExists == OPEN_ACTION_REPLACE_IF_EXISTS;
            // The platform refuses writes to a read-only file, whoever asks.
            if (regular && (write || replace) && (st.st_mode & S_IWUSR) == 0) {
                ::close(fd);
                return ERROR_ACCESS_DENIED;
            }
            if (regular) {
                // Replacing counts as writing, even through a read-only handle. This has to
                // precede the truncation, so that a sharing conflict leaves the file's contents
                // alone.
                if (APIRET rc = ShareAcquire(fd, read, write || replace, denyRead, denyWrite);
                    rc != NO_ERROR) {
                    ::close(fd);
                    return rc;
                }
            }
            if (regular && replace) {
                // ftruncate needs a descriptor open for writing; with read-only access the size is
                // set by path instead.
                int r2 =
                    write ? ::ftruncate(fd, initialSize) : ::truncate(r.host.c_str(), initialSize);
                if (r2 != 0) {
                    int err = errno;
                    ::close(fd);
                    return ApiFromErrno(err);
                }
                SetAttributes(r.host, (attribute & ~FILE_DIRECTORY) | FILE_ARCHIVED);
                *action = FILE_TRUNCATED;
            } else {
                *action = FILE_EXISTED;
                // Only a regular file opened for writing is marked. The replace branch needs no
                // mark, because it sets the archive bit at once.
                setPending(fd, regular && write);
            }
            *file = static_cast<HFILE>(fd);
            return NO_ERROR;
        }
        if (errno == EISDIR) return ERROR_ACCESS_DENIED;
        if (errno != ENOENT) return ApiFromErrno(errno);
        if (ifNew != OPEN_ACTION_CREATE_IF_NEW) return ERROR_OPEN_FAILED;
        mode_t mode = (attribute & FILE_READONLY) ? 0444 : 0666;
        // With O_EXCL a success means this call created the file, so the failure path below may
        // delete it. A mode of 0444 limits later opens only; the descriptor returned here keeps
        // the access asked for.
        fd = ::open(r.host.c_str(), flags | O_CREAT | O_EXCL, mode);
        if (fd < 0) {
            if (errno == EEXIST) continue;  // created meanwhile: open it as existing
            return ApiFromErrno(errno);
        }
        if (initialSize > 0 && ::ftruncate(fd, initialSize) != 0) {
            int err = errno;
            ::close(fd);
            ::unlink(r.host.c_str());
            return ApiFromErrno(err);
        }
        ShareAcquire(fd, read, write, denyRead, denyWrite);
        SetAttributes(r.host, (attribute & ~FILE_DIRECTORY) | FILE_ARCHIVED);
        *action = FILE_CREATED;
        *file = static_cast<HFILE>(fd);
        return NO_ERROR;
    }
    return ERROR_OPEN_FAILED;
}

// Everything kept for the handle is dropped before close. Once close returns, another thread's
// open may receive the same number, and clearing afterwards would wipe the new handle's state.
APIRET DosClose(HFILE file) {
    if (!validHandle(file)) return ERROR_INVALID_HANDLE;
    if (PrinterPortIsHandle(file)) return PrinterPortClose(file);
    setPending(static_cast<int>(file), false);
    SerialForget(file);
    KeyboardForget(file);
    // Linux releases the descriptor even when close reports EINTR, so that counts as success; a
    // retry could close a number already reused.
    if (::close(static_cast<int>(file)) != 0 && errno != EINTR) return ApiFromErrno(errno);
    return NO_ERROR;
}

// At end of file the result is NO_ERROR with actual at 0, so callers must look at the count.
// Serial handles have their own read path, and a printer port refuses reading.
APIRET DosRead(HFILE file, PVOID buffer, ULONG cb, PULONG actual) {
    if (actual == nullptr || (buffer == nullptr && cb > 0)) return ERROR_INVALID_PARAMETER;
    *actual = 0;
    if (!validHandle(file)) return ERROR_INVALID_HANDLE;
    if (SerialIsPort(file)) return SerialRead(file, buffer, cb, actual);
    if (PrinterPortIsHandle(file)) return ERROR_ACCESS_DENIED;
    for (;;) {
        ssize_t n = ::read(static_cast<int>(file), buffer, cb);
        if (n >= 0) {
            *actual = static_cast<ULONG>(n);
            return NO_ERROR;
        }
        if (errno == EINTR) continue;
        if (errno == EIO) return ERROR_READ_FAULT;
        return handleError(file, errno);
    }
}

// Repeats the host write until all bytes are taken: if 4 of 10 are accepted, the next round sends
// 6 from offset 4. On an error after the loop has begun, actual still holds the bytes already
// written.
APIRET DosWrite(HFILE file, const void* buffer, ULONG cb, PULONG actual) {
    if (actual == nullptr || (buffer == nullptr && cb > 0)) return ERROR_INVALID_PARAMETER;
    *actual = 0;
    if (!validHandle(file)) return ERROR_INVALID_HANDLE;
    if (PrinterPortIsHandle(file)) return PrinterPortWrite(file, buffer, cb, actual);
    ignoreSigpipe();
    int fd = static_cast<int>(file);
    // A write of zero bytes changes nothing, so it leaves the pending mark for the first write
    // that carries data.
    if (cb > 0 && takePending(fd)) MarkArchived(fd);
    const char* p = static_cast<const char*>(buffer);
    ULONG done = 0;
    while (done < cb) {
        ssize_t n = ::write(fd, p + done, cb - done);
        if (n > 0) {
            done += static_cast<ULONG>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // A write that accepts nothing is treated as a full disk; looping on it might never end.
        int err = n == 0 ? ENOSPC : errno;
        *actual = done;
        if (err == ENOSPC || err == EDQUOT || err == EFBIG)
            return NO_ERROR;  // short write: caller compares
        if (err == EIO) return ERROR_WRITE_FAULT;
        return handleError(file, err);
    }
    *actual = done;
    return NO_ERROR;
}

APIRET DosSetFilePtr(HFILE file, LONG distance, ULONG method, PULONG newPosition) {
    int whence;
    switch (method) {
        case FILE_BEGIN:
            whence = SEEK_SET;
            break;
        case FILE_CURRENT:
            whence = SEEK_CUR;
            break;
        case FILE_END:
            whence = SEEK_END;
            break;
        default:
            return ERROR_INVALID_FUNCTION;
    }
    if (!validHandle(file)) return ERROR_INVALID_HANDLE;
    int fd = static_cast<int>(file);
    off_t base = 0;
    // A seek of zero distance yields the current position or the file's end, so the target can be
    // checked as a number before the final seek. At position 100, a distance of -150 gives -50 and
    // ERROR_NEGATIVE_SEEK.
    if (whence != SEEK_SET) {
        base = ::lseek(fd, 0, whence);
        if (base < 0) return ApiFromErrno(errno);
    }
    // The sum is formed in 64 bits so that it can't wrap. From 0xFFFFFFF0, a distance of 32 gives
    // 0x100000010, which is refused because it exceeds 0xFFFFFFFF.
    long long target = static_cast<long long>(base) + distance;
    if (target < 0) return ERROR_NEGATIVE_SEEK;
    if (target > 0xFFFFFFFFll) return ERROR_SEEK;
    off_t pos = ::lseek(fd, static_cast<off_t>(target), SEEK_SET);
    if (pos < 0) return ApiFromErrno(errno);
    if (newPosition != nullptr) *newPosition = static_cast<ULONG>(pos);
    return NO_ERROR;
}

APIRET DosSetFileSize(HFILE file, ULONG size) {
    if (!validHandle(file)) return ERROR_INVALID_HANDLE;
    int fd = static_cast<int>(file);
    // ftruncate reports EINVAL for a descriptor not open for writing, hence the access error. The
    // file position does not move, even when the file becomes shorter than it.
    if (::ftruncate(fd, static_cast<off_t>(size)) != 0)
        return errno == EINVAL ? ERROR_ACCESS_DENIED : handleError(file, errno);
    // The mark is taken only after the size was set, so a failed call leaves it for a later write.
    if (takePending(fd)) MarkArchived(fd);
    return NO_ERROR;
}

APIRET DosResetBuffer(HFILE file) {
    // These two values ask for everything to be flushed. They must be tested before validHandle,
    // which would reject 0xFFFFFFFF as out of range.
    if (file == 0xFFFFu || file == 0xFFFFFFFFu) {
        ::sync();
        return NO_ERROR;
    }
    if (!validHandle(file)) return ERROR_INVALID_HANDLE;
    // Pipes and other objects that can't be synchronized give EINVAL, and a read-only file system
    // may give EROFS; both count as success.
    if (::fsync(static_cast<int>(file)) != 0 && errno != EINVAL && errno != EROFS)
        return ApiFromErrno(errno);
    return NO_ERROR;
}

// Classifies by the descriptor's mode: character devices, then pipes and sockets, with everything
// else reported as a file. The type pointer is required, while attribute may be null.
APIRET DosQueryHType(HFILE file, PULONG type, PULONG attribute) {
    if (type == nullptr) return ERROR_INVALID_PARAMETER;
    if (!validHandle(file)) return ERROR_INVALID_HANDLE;
    struct stat st;
    if (::fstat(static_cast<int>(file), &st) != 0) return ApiFromErrno(errno);
    ULONG attr = 0;
    if (S_ISCHR(st.st_mode)) {
        *type = HANDTYPE_DEVICE;
        attr = 0x8000;  // character device
        // The null device is recognized by its device number, whatever name it was opened under.
        // It ends with attribute 0x8004, a terminal with 0x8003 and another character device with
        // 0x8000.
        struct stat nul;
        if (::stat("/dev/null", &nul) == 0 && nul.st_rdev == st.st_rdev)
            attr |= 0x0004;
        else if (::isatty(static_cast<int>(file)))
            attr |= 0x0003;  // console input and output
    } else if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) {
        *type = HANDTYPE_PIPE;
    } else {
        *type = HANDTYPE_FILE;
    }
    if (attribute != nullptr) *attribute = attr;
    return NO_ERROR;
}
