/*
 * Copies, moves and deletes files for the staged updates, and reduces the platform's error codes
 * to a small set of STAGE_ codes. FileCopy and FileDelete sit on top: they look up the attributes,
 * lift those in the way, call DosCopy or DosDelete, and put the attributes back on failure.
 * DosCopy writes to a temporary file beside the target and renames it at the end, so a failed copy
 * leaves the old contents in place.
 */
#include "stageupd/stage_files.h"

#include <filesystem>
#include <memory>
#include <new>
#include <string>

#include "platform/kernel/drives.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/files.h"
#include "stageupd/attribute_code.h"

namespace stage {

namespace {

constexpr USHORT kAttrDirectory = 0x10;
// The directory bit is left out, so it can be reported by DosQFileMode but is never passed on when
// attributes are set.
constexpr USHORT kSettable = kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive;

USHORT MapStatus(APIRET rc) {
    switch (rc) {
        case NO_ERROR:
            return 0;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
            return STAGE_NOT_FOUND;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
            return STAGE_ACCESS_DENIED;
        default:
            return STAGE_FAILED;
    }
}

class FileHandle {
  public:
    FileHandle() = default;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() { close(); }
    HFILE* out() { return &handle_; }
    HFILE get() const { return handle_; }
    // To be called only after DosOpen has succeeded; until then close and the destructor leave the
    // handle alone.
    void setOpen() { open_ = true; }
    APIRET close() {
        if (!open_) return NO_ERROR;
        // Cleared before the call, so the destructor does not close the handle a second time, even
        // when this close fails.
        open_ = false;
        return ::DosClose(handle_);
    }

  private:
    HFILE handle_ = 0;
    bool open_ = false;
};

// Host permission bits to give the new target file.
std::filesystem::perms PermissionsFor(const std::string& hostTarget,
                                      const std::string& hostSource) {
    std::error_code ec;
    auto status = std::filesystem::status(hostTarget, ec);
    // An existing target passes on its own permissions, and a new one takes those of the source.
    // Owner write is added in either case.
    if (ec || !std::filesystem::exists(status)) status = std::filesystem::status(hostSource, ec);
    if (ec) return std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
    return status.permissions() | std::filesystem::perms::owner_write;
}

// Creates a temporary file beside hostTarget; empty name when none could be made.
std::string CreateTemporary(const std::string& hostTarget, FileHandle& file) {
    for (int i = 0; i < 100; ++i) {
        std::string name = hostTarget + ".~stage" + std::to_string(i);
        ULONG action = 0;
        APIRET rc = ::DosOpen(name.c_str(), file.out(), &action, 0, FILE_NORMAL,
                              OPEN_ACTION_FAIL_IF_EXISTS | OPEN_ACTION_CREATE_IF_NEW,
                              OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYREADWRITE, nullptr);
        if (rc == NO_ERROR) {
            file.setOpen();
            return name;
        }
        // These codes can mean that the name is taken, so the next number is tried, ".~stage1"
        // after ".~stage0". Any other error would hit each name alike and ends the search.
        if (rc != ERROR_FILE_EXISTS && rc != ERROR_ACCESS_DENIED && rc != ERROR_OPEN_FAILED) break;
    }
    return {};
}

// Copies the blocks of source into out; 0 or a STAGE_COPY_ code.
USHORT CopyBlocks(HFILE source, HFILE out, char* buffer) {
    for (;;) {
        ULONG got = 0;
        if (::DosRead(source, buffer, STAGE_COPY_BLOCK, &got) != NO_ERROR) {
            return STAGE_COPY_NO_SOURCE;
        }
        // A successful read of zero bytes marks the end of the file.
        if (got == 0) return 0;
        ULONG written = 0;
        // A write can succeed and still store fewer bytes than asked, for instance on a full disk,
        // so the count is compared too.
        if (::DosWrite(out, buffer, got, &written) != NO_ERROR || written != got) {
            return STAGE_COPY_SHORT_WRITE;
        }
    }
}

}  // namespace

USHORT DosQFileMode(PCSZ path, USHORT* attributes) {
    FILESTATUS3 status{};
    APIRET rc = ::DosQueryPathInfo(path, FIL_STANDARD, &status, sizeof status);
    if (rc != NO_ERROR) return MapStatus(rc);
    *attributes = USHORT(status.attrFile & (kSettable | kAttrDirectory));
    return 0;
}

USHORT DosSetFileMode(PCSZ path, USHORT attributes) {
    FILESTATUS3 status{};
    status.attrFile = attributes & kSettable;
    return MapStatus(::DosSetPathInfo(path, FIL_STANDARD, &status, sizeof status, 0));
}

USHORT DosDelete(PCSZ path) {
    // The leading :: selects the platform's function; without it this one would call itself.
    return MapStatus(::DosDelete(path));
}

USHORT DosCopy(PCSZ source, PCSZ target, bool replace) {
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[STAGE_COPY_BLOCK]);
    if (!buffer) return STAGE_COPY_NO_BUFFER;

    USHORT attributes = 0;
    bool exists = DosQFileMode(target, &attributes) == 0;
    if (exists && !replace) return STAGE_COPY_EXISTS;
    if (exists && (attributes & kAttrDirectory)) return STAGE_COPY_CANNOT_CREATE;

    FileHandle in;
    ULONG action = 0;
    if (::DosOpen(source, in.out(), &action, 0, FILE_NORMAL,
                  OPEN_ACTION_FAIL_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS,
                  OPEN_ACCESS_READONLY | OPEN_SHARE_DENYWRITE, nullptr) != NO_ERROR) {
        return STAGE_COPY_NO_SOURCE;
    }
    in.setOpen();

    std::string hostTarget, hostSource;
    // The rename and the permissions below work on host paths, so both names are resolved before
    // anything is created.
    if (DrvResolve(target, hostTarget) != NO_ERROR) return STAGE_COPY_CANNOT_CREATE;
    if (DrvResolve(source, hostSource) != NO_ERROR) return STAGE_COPY_NO_SOURCE;

    FileHandle out;
    std::string temporary = CreateTemporary(hostTarget, out);
    if (temporary.empty()) return STAGE_COPY_CANNOT_CREATE;

    USHORT rc = CopyBlocks(in.get(), out.get(), buffer.get());
    // Closing comes before the rename because it can still report a failed write. An error from
    // the copying itself is kept.
    if (out.close() != NO_ERROR && rc == 0) rc = STAGE_COPY_SHORT_WRITE;
    std::error_code ec;
    if (rc == 0) {
        std::filesystem::permissions(temporary, PermissionsFor(hostTarget, hostSource), ec);
        // Failing to set the permissions does not fail the copy; only the rename decides.
        ec.clear();
        std::filesystem::rename(temporary, hostTarget, ec);
        if (ec) rc = STAGE_COPY_CANNOT_CREATE;
    }
    if (rc != 0) std::filesystem::remove(temporary, ec);
    return rc;
}

USHORT DosMove(PCSZ source, PCSZ target) {
    USHORT rc = DosCopy(source, target, false);
    if (rc != 0) return rc;
    // If the deletion fails, its code is returned and the file exists under both names.
    return DosDelete(source);
}

USHORT DosBootDrive(USHORT* drive) {
    *drive = 3;
    return 0;
}

bool FileCopy(PCSZ source, PCSZ target, PCSZ code) {
    USHORT attributes = 0;
    bool exists = DosQFileMode(target, &attributes) == 0;
    if (exists && (attributes & kAttrDirectory)) return false;
    // A new target starts from the attributes of the source, or from archive alone when those
    // cannot be read either.
    if (!exists && DosQFileMode(source, &attributes) != 0) attributes = kAttrArchive;
    attributes &= kSettable;

    bool cleared = false;
    if (exists && (attributes & (kAttrReadOnly | kAttrHidden))) {
        cleared = DosSetFileMode(target, 0) == 0;
    }
    if (DosCopy(source, target, true) != 0) {
        // The target still has its old contents here, so it gets its old attributes back.
        if (cleared) DosSetFileMode(target, attributes);
        return false;
    }
    // The code is applied to the attributes from before the copy: 0x03 with "+ -" gains archive,
    // loses hidden and keeps read-only, giving 0x21. A failure here returns false although the new
    // contents are already in place.
    return DosSetFileMode(target, ApplyAttributeCode(attributes, code)) == 0;
}

bool FileDelete(PCSZ path) {
    USHORT attributes = 0;
    bool known = DosQFileMode(path, &attributes) == 0;
    if (known && (attributes & kAttrDirectory)) return false;
    bool cleared = false;
    // Read-only is lifted because it would block the deletion; the flag records whether there is
    // anything to put back.
    if (known && (attributes & kAttrReadOnly)) cleared = DosSetFileMode(path, 0) == 0;
    if (DosDelete(path) == 0) return true;
    if (cleared) DosSetFileMode(path, attributes);
    return false;
}

}  // namespace stage
