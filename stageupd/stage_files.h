// The updater's own small file layer, in the manner of the DOS program it
// started as: attribute calls, delete, copy and move with their own status
// codes, and the two helpers the update uses. Paths are platform paths (drive
// letters through the drive map) or host paths.
//
// The routines live in namespace stage so that stage::DosCopy and the others
// do not clash with the kernel's calls of the same names.
#pragma once

#include "platform/kernel/types.h"

namespace stage {

/// Status codes of the routines below (0 = success).
constexpr USHORT STAGE_COPY_CANNOT_CREATE = 100;  ///< destination cannot be created
constexpr USHORT STAGE_COPY_EXISTS = 101;         ///< destination exists, replacing not asked for
constexpr USHORT STAGE_COPY_NO_SOURCE = 102;      ///< source cannot be opened or read
constexpr USHORT STAGE_COPY_SHORT_WRITE = 103;    ///< a write was short
constexpr USHORT STAGE_COPY_NO_BUFFER = 104;      ///< no copy buffer
constexpr USHORT STAGE_NOT_FOUND = 105;
constexpr USHORT STAGE_ACCESS_DENIED = 106;
constexpr USHORT STAGE_FAILED = 107;

/// Size of the blocks DosCopy reads and writes.
constexpr ULONG STAGE_COPY_BLOCK = 1024;

/// Reads the DOS attributes of a file or directory (0x10 marks a directory).
USHORT DosQFileMode(PCSZ path, USHORT* attributes);
/// Sets the attributes read-only, hidden, system and archive.
USHORT DosSetFileMode(PCSZ path, USHORT attributes);
/// Removes a file; a read-only file or a directory is refused (106).
USHORT DosDelete(PCSZ path);
/// Copies source to target in STAGE_COPY_BLOCK-byte blocks. The blocks go to a
/// temporary file beside the target that replaces it only when all of them were
/// written, so a failed copy leaves an existing target as it was. The target's
/// host permission bits (a new target: the source's) carry over.
USHORT DosCopy(PCSZ source, PCSZ target, bool replace);
/// Copies source to a target that must not exist, then removes the source.
USHORT DosMove(PCSZ source, PCSZ target);
/// Drive the system started from: always 3 (C).
USHORT DosBootDrive(USHORT* drive);

/// Copies a staged file over target and gives it the attributes of code (see
/// attribute_code.h), starting from the target's attributes, else the source's,
/// else archive alone. A read-only or hidden target is made writable first and
/// gets its attributes back when the copy fails. A directory target fails.
bool FileCopy(PCSZ source, PCSZ target, PCSZ code);
/// Removes a file, clearing its attributes first when it is read-only (restored
/// when the removal fails). A directory fails untouched.
bool FileDelete(PCSZ path);

}  // namespace stage
