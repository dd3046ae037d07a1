// Copying one entry onto the target with its attributes and dates.
//
// A copy is made in two steps so that the replaced files of a directory can
// reach the disk together: QvPrepareCopy writes the whole new entry (data,
// dates, permissions, attributes) into a file that no listing shows, and
// QvPlaceCopy gives it its name. Nothing visible changes before the second
// step, and the source is only read, never changed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mirror/qvmirror/listing.h"
#include "platform/kernel/types.h"

/// Allocates the one copy buffer of the run; false when memory is short.
bool QvAllocateCopyBuffer();

/// A copy written but not yet in place; dropped unplaced, it leaves nothing.
class QvCopy {
  public:
    QvCopy() = default;
    QvCopy(const QvCopy&) = delete;
    QvCopy& operator=(const QvCopy&) = delete;
    ~QvCopy();

    std::uint64_t size = 0;  ///< bytes copied
    QvDirRef dir;            ///< the target directory
    int fd = -1;             ///< the new file (unnamed where possible); -1 for a link
    std::string hidden;      ///< its hidden temporary name, when it has one
};

/// Writes the source entry from (a file or a link) of src into a new hidden
/// entry of tgt. A link is copied as a link, never followed. Fails with
/// ERROR_CRC when the source changed while it was read, ERROR_NOT_SUPPORTED
/// for a special file, ERROR_DISK_FULL (after "Target Disk Full.") when the
/// target drive lacks the room.
APIRET QvPrepareCopy(const QvDir& src, const QvEntry& from, const QvDirRef& tgt, char targetDrive,
                     QvCopy& copy);

/// Makes the data of prepared copies durable before they replace anything;
/// status[i] receives each one's result.
void QvSyncCopies(const std::vector<QvCopy*>& copies, std::vector<APIRET>& status);

/// Gives the copy the name name in its directory. replace: whatever entry
/// (file or link, never a directory) has that name is replaced atomically;
/// otherwise the name must be free.
APIRET QvPlaceCopy(QvCopy& copy, const std::string& name, bool replace);
