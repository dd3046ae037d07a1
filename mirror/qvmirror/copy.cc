// The kernel's file copy is tried first; the copy by hand is the fallback for a
// source another program holds open for writing: it is then read shared, and
// a checksum taken before and after tells whether it changed under the copy.
// Both ways write a temporary file beside the target and rename it over the
// target, so an interrupted copy leaves the old target whole.
#include "mirror/qvmirror/copy.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>

#include "mirror/common/messages.h"
#include "platform/kernel/drives.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/files.h"

namespace {

constexpr ULONG kBufferSize = 10240;
constexpr ULONG kKeepBits = FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED;
std::unique_ptr<char[]> gBuffer;

APIRET setAttributes(const std::string& path, ULONG attributes) {
    FILESTATUS3 info{};
    if (DosQueryPathInfo(path.c_str(), FIL_STANDARD, &info, sizeof info) != NO_ERROR) {
        return ERROR_FILE_NOT_FOUND;
    }
    if ((info.attrFile & kKeepBits) == (attributes & kKeepBits)) return NO_ERROR;
    FILESTATUS3 set{};
    set.attrFile = attributes & kKeepBits;
    return DosSetPathInfo(path.c_str(), FIL_STANDARD, &set, sizeof set, 0);
}

// Puts the source's attributes back however the copy ends.
class RestoreAttributes {
  public:
    RestoreAttributes(const std::string& path, ULONG attributes)
        : path_(path), attributes_(attributes) {}
    ~RestoreAttributes() { setAttributes(path_, attributes_); }

  private:
    const std::string& path_;
    ULONG attributes_;
};

APIRET openRead(const std::string& path, ULONG share, HFILE& file) {
    ULONG action = 0;
    return DosOpen(path.c_str(), &file, &action, 0, FILE_NORMAL,
                   OPEN_ACTION_FAIL_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS,
                   OPEN_ACCESS_READONLY | share, nullptr);
}

APIRET checksum(HFILE file, std::uint16_t& sum) {
    sum = 0;
    for (;;) {
        ULONG got = 0;
        const APIRET rc = DosRead(file, gBuffer.get(), kBufferSize, &got);
        if (rc != NO_ERROR) return rc;
        if (got == 0) return NO_ERROR;
        for (ULONG i = 0; i < got; ++i) sum = std::uint16_t(sum + std::uint8_t(gBuffer[i]));
    }
}

std::string tempNameBeside(const std::string& target) {
    const size_t slash = target.find_last_of("\\/");
    char name[48];
    std::snprintf(name, sizeof name, "QV%05u.$$$", unsigned(getpid() % 100000));
    return target.substr(0, slash + 1) + name;
}

APIRET renameOver(const std::string& from, const std::string& to) {
    std::string hostFrom, hostTo;
    APIRET rc = DrvResolve(from.c_str(), hostFrom);
    if (rc == NO_ERROR) rc = DrvResolve(to.c_str(), hostTo);
    if (rc != NO_ERROR) return rc;
    return std::rename(hostFrom.c_str(), hostTo.c_str()) == 0 ? NO_ERROR : ERROR_ACCESS_DENIED;
}

APIRET copyBlocks(HFILE in, HFILE out) {
    for (;;) {
        ULONG got = 0, put = 0;
        APIRET rc = DosRead(in, gBuffer.get(), kBufferSize, &got);
        if (rc != NO_ERROR) return rc;
        if (got == 0) return NO_ERROR;
        rc = DosWrite(out, gBuffer.get(), got, &put);
        if (rc != NO_ERROR) return rc;
        if (put != got) return ERROR_DISK_FULL;
    }
}

// sourceUnreadable tells a failure to open the source from a failed copy.
APIRET handCopy(const std::string& source, const std::string& target, bool& sourceUnreadable) {
    HFILE in = 0;
    bool shared = false;
    std::uint16_t before = 0;
    sourceUnreadable = true;
    APIRET rc = openRead(source, OPEN_SHARE_DENYWRITE, in);
    if (rc == ERROR_SHARING_VIOLATION) {
        rc = openRead(source, OPEN_SHARE_DENYNONE, in);
        if (rc != NO_ERROR) return rc;
        shared = true;
        ULONG pos = 0;
        rc = checksum(in, before);
        if (rc == NO_ERROR) rc = DosSetFilePtr(in, 0, FILE_BEGIN, &pos);
        if (rc != NO_ERROR) {
            DosClose(in);
            return rc;
        }
    }
    if (rc != NO_ERROR) return rc;
    sourceUnreadable = false;
    FILESTATUS3 info{};
    if (DosQueryFileInfo(in, FIL_STANDARD, &info, sizeof info) != NO_ERROR) info = FILESTATUS3{};

    const std::string temp = tempNameBeside(target);
    HFILE out = 0;
    ULONG action = 0;
    rc = DosOpen(temp.c_str(), &out, &action, 0, FILE_NORMAL,
                 OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_REPLACE_IF_EXISTS,
                 OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYREADWRITE, nullptr);
    if (rc != NO_ERROR) {
        DosClose(in);
        return rc;
    }
    rc = copyBlocks(in, out);
    if (rc == NO_ERROR && shared) {
        std::uint16_t after = 0;
        ULONG pos = 0;
        rc = DosSetFilePtr(out, 0, FILE_BEGIN, &pos);
        if (rc == NO_ERROR) rc = checksum(out, after);
        // A source shared with writers must not have changed while it was read.
        if (rc == NO_ERROR && after != before) rc = ERROR_CRC;
    }
    if (rc == NO_ERROR) {
        FILESTATUS3 dates = info;
        dates.attrFile = FILE_ARCHIVED;
        rc = DosSetFileInfo(out, FIL_STANDARD, &dates, sizeof dates);
    }
    if (rc == NO_ERROR) rc = DosResetBuffer(out);  // on the disk before it replaces the target
    DosClose(out);
    DosClose(in);
    if (rc == NO_ERROR) rc = renameOver(temp, target);
    if (rc != NO_ERROR) DosDelete(temp.c_str());
    return rc;
}

}  // namespace

bool QvAllocateCopyBuffer() {
    gBuffer.reset(new (std::nothrow) char[kBufferSize]);
    return gBuffer != nullptr;
}

APIRET QvCopyWithAttributes(const std::string& source, const std::string& target,
                            const QvEntry& from, const QvEntry* onTarget, char targetDrive) {
    if (!gBuffer && !QvAllocateCopyBuffer()) return ERROR_NOT_ENOUGH_MEMORY;
    const ULONG attributes = from.attributes & kKeepBits;

    // Read-only, hidden and system sources are copied as archive-only files.
    const bool plain = (attributes & ~FILE_ARCHIVED) == 0;
    std::optional<RestoreAttributes> restore;
    if (!plain) {
        setAttributes(source, FILE_ARCHIVED);
        restore.emplace(source, attributes);
    }

    FSALLOCATE space{};
    if (DosQueryFSInfo(ULONG(targetDrive - 'A' + 1), FSIL_ALLOC, &space, sizeof space) ==
        NO_ERROR) {
        const std::uint64_t avail =
            std::uint64_t(space.cUnitAvail) * space.cSectorUnit * space.cbSector;
        if (avail < from.size) {
            QvPutMessage(2, 24);
            return ERROR_DISK_FULL;
        }
    }

    // A directory of that name stays; the copy must not land inside it.
    if (onTarget && onTarget->isDirectory()) return ERROR_ACCESS_DENIED;
    // An existing read-only copy must be writable to be replaced.
    if (onTarget && (onTarget->attributes & FILE_READONLY)) setAttributes(target, FILE_ARCHIVED);

    APIRET rc = DosCopy(source.c_str(), target.c_str(), DCPY_EXISTING);
    bool sourceUnreadable = false;
    if (rc != NO_ERROR && rc != ERROR_DISK_FULL) rc = handCopy(source, target, sourceUnreadable);
    if (rc != NO_ERROR) {
        if (!sourceUnreadable) std::fputs("error copying file\n", stdout);
        if (onTarget) setAttributes(target, onTarget->attributes);
        return rc;
    }
    if (!plain) setAttributes(target, attributes);
    return NO_ERROR;
}
