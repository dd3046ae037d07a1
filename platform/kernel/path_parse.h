// Platform paths as programs write them: "C:\DIR\FILE.TXT", "C:FILE" (relative
// to the drive's current directory), "\DIR\FILE" (from the current drive's
// root), "FILE" (relative), or "/host/path" taken as it is. "\" and "/" both
// separate components after the first character.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/kernel/hostfile.h"
#include "platform/kernel/types.h"

struct ParsedPath {
    bool host = false;               ///< a host path ("/..."), used as is
    char drive = 0;                  ///< 'A'..'Z', 0 for the current drive
    bool rooted = false;             ///< starts at the drive's root
    std::vector<std::string> parts;  ///< components; "." dropped, ".." kept
};

/// Checks and splits a path. ERROR_INVALID_NAME for characters the platform
/// refuses (control characters, " < > | :, and * ? unless wildcardsLast allows
/// them in the last component), ERROR_INVALID_DRIVE for a bad drive letter,
/// ERROR_FILENAME_EXCED_RANGE for a path of CCHMAXPATH or more characters or a
/// component over 255.
APIRET ParsePath(std::string_view text, ParsedPath& out, bool wildcardsLast = false);

/// base followed by parts with ".." applied; ".." at the root stays there.
std::vector<std::string> JoinNormalised(const std::vector<std::string>& base,
                                        const std::vector<std::string>& parts);

bool NamesEqual(std::string_view a, std::string_view b);

/// Matches a file name against a pattern, ignoring case: "*" matches any run
/// (dots too), "?" one character other than "." or nothing at the end of the
/// name or before a "."; a pattern ending in ".*" also matches the name
/// without an extension, so "*.*" matches every name.
bool MatchWildcard(std::string_view pattern, std::string_view name);
bool HasWildcards(std::string_view text);
