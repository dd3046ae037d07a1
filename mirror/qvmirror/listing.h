// Directories of the two trees, opened and listed without following links.
//
// A directory is held open (QvDir) and every entry is reached relative to it,
// so no symbolic link inside a tree is ever followed, names are used exactly
// as listed (however they differ in case) and the platform's path length
// does not limit the depth. Only a drive's own root may be a link.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/kernel/types.h"

enum class QvKind {
    File,
    Directory,
    Link,     ///< a symbolic link, never followed
    Special,  ///< FIFO, socket or device: never opened
    Unknown,  ///< could not be examined (error holds why)
};

struct QvEntry {
    std::string name;
    QvKind kind = QvKind::File;
    ULONG attributes = 0;  ///< read-only, hidden, system, archive, directory
    USHORT date = 0;       ///< packed last-write date
    USHORT time = 0;       ///< packed last-write time
    ULONG size = 0;
    APIRET error = 0;  ///< for Unknown
    bool isDirectory() const { return kind == QvKind::Directory; }
};

/// An open directory; children keep their parent alive through QvDirRef.
struct QvDir {
    int fd = -1;
    std::string host;  ///< host path, for messages and lookups only
    QvDir() = default;
    QvDir(const QvDir&) = delete;
    QvDir& operator=(const QvDir&) = delete;
    ~QvDir();
};
using QvDirRef = std::shared_ptr<QvDir>;

/// Opens the host root of drive letter (which may itself be a link).
APIRET QvOpenDriveRoot(char letter, QvDirRef& dir);

/// Opens the subdirectory name of parent; a link is ERROR_PATH_NOT_FOUND.
APIRET QvOpenSubdir(const QvDirRef& parent, const std::string& name, QvDirRef& dir);

/// The entry of parent whose name equals name ignoring case (the exact
/// spelling first); false when there is none.
bool QvFindName(const QvDir& parent, const std::string& name, std::string& actual);

/// Lists every entry of dir except "." and "..", unsorted. Entries that cannot
/// be examined are listed as Unknown. Unfinished copies (hidden temporary
/// names) are left out; with removeStale, those whose process has ended are
/// deleted.
APIRET QvListDirectory(const QvDir& dir, std::vector<QvEntry>& entries, bool removeStale);

/// The platform status for a host errno.
APIRET QvStatusOf(int err);
