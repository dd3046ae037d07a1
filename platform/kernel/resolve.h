// Resolution of platform paths to host paths, shared by the file services.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/kernel/hostfile.h"
#include "platform/kernel/types.h"

struct ResolvedPath {
    std::string host;                ///< the host path
    char drive = 0;                  ///< 'A'..'Z'; 0 for a host path
    std::vector<std::string> parts;  ///< components from the drive root as found on disk
    bool exists = false;             ///< the last component exists
};

/// Resolves every component case-insensitively; all but the last must be
/// existing directories (else ERROR_PATH_NOT_FOUND). With resolveLast false
/// the last component is kept as written (a find pattern).
APIRET ResolvePath(std::string_view text, ResolvedPath& out, bool resolveLast = true);

/// "C:\DIR\FILE" for a drive path, the host path otherwise.
std::string PlatformPathOf(const ResolvedPath& path);

/// A value of the system profile ("Drives", "Ports"); empty when missing.
std::string SystemProfileValue(const char* app, const char* key);
