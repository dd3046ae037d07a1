// Host-level file helpers for programs that walk host directories themselves
// (through open directory descriptors, without the platform's path calls) and
// must still agree with the file services: attributes, status records, share
// markers, names of copies in progress, name order and error codes.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "platform/kernel/files.h"

/// The extended attribute holding hidden, system and archive (one byte).
inline constexpr char kAttribXattr[] = "user.tessaro.attrib";
inline constexpr ULONG kStoredAttributes = FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED;

/// Attributes of entry name of the open directory dirFd (host path dir).
ULONG AttributesAt(int dirFd, const std::string& dir, const std::string& name,
                   const struct stat& st);
/// The platform's status record of a host file.
void FillStatus(const struct stat& st, ULONG attributes, FILESTATUS3& status);

/// Takes the share markers of a new open of fd (a regular file), or fails
/// with ERROR_SHARING_VIOLATION when another open's markers conflict.
APIRET ShareAcquire(int fd, bool read, bool write, bool denyRead, bool denyWrite);
/// Whether any other open (through DosOpen or DosCopy) holds the file.
bool ShareInUse(int fd);

/// Names of copies in progress, which listings never show.
inline constexpr std::string_view kCopyTempPrefix = ".tessaro-copy-";
inline bool IsCopyTempName(std::string_view name) {
    return name.starts_with(kCopyTempPrefix);
}

/// ASCII case folding as the platform's file systems compare names.
char FoldCase(char c);
/// Orders names case-insensitively, exact byte order breaking ties.
bool NameLess(std::string_view a, std::string_view b);

/// Host path of dir joined with name.
std::string JoinHost(const std::string& dir, const std::string& name);
/// Finds the entry of host directory dir whose name equals name ignoring case:
/// an exact match first, else the first in byte order of those that differ
/// only in case.
bool FindEntry(const std::string& dir, const std::string& name, std::string& actual);

/// The platform's status code for a Linux errno value.
APIRET ApiFromErrno(int err);
