// The drive map: each drive letter names a host directory. The system profile's
// application "Drives" holds key = letter ("C"), value = host directory; the
// environment variable TESSARO_DRIVE_<letter> overrides it. C: defaults to the
// user's home directory. Other letters are unmapped unless configured.
#pragma once

#include <string>

#include "platform/kernel/types.h"

/// Host directory of drive letter ('A'..'Z', either case); empty when unmapped.
std::string DrvHostRoot(char letter);
/// Resolves a platform path ("S:\DIR\f.txt", "\DIR\f", "f.txt" relative to the
/// current drive and directory, or "/host/path" as is) to a host path, matching
/// each existing component case-insensitively. Missing trailing components keep
/// their spelling. ERROR_INVALID_DRIVE, ERROR_INVALID_NAME or ERROR_PATH_NOT_FOUND.
APIRET DrvResolve(PCSZ path, std::string& host);
/// The platform path of a host path under a mapped drive (empty when none).
std::string DrvPlatformPath(const std::string& host);
/// A host file's name in the platform's path form, as DosQueryModuleName and
/// PrfQueryProfile give it: its platform path under a mapped drive, else the
/// host path with backslashes and no drive ("\usr\lib\X.DLL").
std::string DrvNameOf(const std::string& host);
/// The host path of a name DrvNameOf gave.
APIRET DrvHostOfName(PCSZ name, std::string& host);
