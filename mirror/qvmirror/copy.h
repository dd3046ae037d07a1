// Copying one file onto the target with its attributes and dates.
#pragma once

#include <string>

#include "platform/kernel/types.h"

/// Allocates the one copy buffer of the run; false when memory is short.
bool QvAllocateCopyBuffer();

/// Copies source onto target (replacing it atomically), size bytes as listed.
/// The source keeps its attributes on every path; the target gets them on
/// success and keeps its own on failure. Prints "Target Disk Full." when the
/// target drive lacks the room (status ERROR_DISK_FULL).
APIRET QvCopyWithAttributes(const std::string& source, const std::string& target, ULONG size,
                            char targetDrive);
