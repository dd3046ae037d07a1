// Copying one file onto the target with its attributes and dates.
#pragma once

#include <string>

#include "mirror/qvmirror/listing.h"
#include "platform/kernel/types.h"

/// Allocates the one copy buffer of the run; false when memory is short.
bool QvAllocateCopyBuffer();

/// Copies source onto target (replacing it atomically). from is the source's
/// listing entry (attributes, size); onTarget the target's entry of that name,
/// or null when the target listing has none. The source keeps its attributes
/// on every path; the target gets them on success and keeps its own on
/// failure. Prints "Target Disk Full." when the target drive lacks the room
/// (status ERROR_DISK_FULL).
APIRET QvCopyWithAttributes(const std::string& source, const std::string& target,
                            const QvEntry& from, const QvEntry* onTarget, char targetDrive);
