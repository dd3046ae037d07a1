// The user and system profiles: applications holding keys, values raw bytes.
// Strings are stored with their terminating NUL, as the platform did.
//
// The files are TESSARO_USER_PROFILE and TESSARO_SYSTEM_PROFILE (defaults
// $XDG_CONFIG_HOME/tessaro/user.ini and system.ini), text a person can edit:
// one section per application, strings quoted, other values in hex. Every
// write rewrites the file atomically under an advisory lock.
#pragma once

#include <string>

#include "platform/kernel/types.h"

constexpr HINI HINI_PROFILE = 0;                  ///< user profile, then system profile
constexpr HINI HINI_USERPROFILE = 0xFFFFFFFFu;    ///< -1
constexpr HINI HINI_SYSTEMPROFILE = 0xFFFFFFFEu;  ///< -2

/// Opens a profile file of its own (for tools and tests); NULLHANDLE (0) on failure.
HINI PrfOpenProfile(HAB hab, PCSZ fileName);
BOOL PrfCloseProfile(HINI ini);

/// app null: the buffer receives the application names, each NUL-terminated, then
/// a final NUL. key null: the key names of app, likewise. *cb in: buffer size,
/// out: bytes stored. FALSE when not found or the buffer is too small (the
/// value is cut to the buffer).
BOOL PrfQueryProfileData(HINI ini, PCSZ app, PCSZ key, PVOID buffer, PULONG cb);
/// key null deletes the whole application; data null deletes the key.
BOOL PrfWriteProfileData(HINI ini, PCSZ app, PCSZ key, const void* data, ULONG cb);
/// Copies the value (or defaultText when missing) with a terminating NUL;
/// returns the length stored including the NUL.
ULONG PrfQueryProfileString(HINI ini, PCSZ app, PCSZ key, PCSZ defaultText, PVOID buffer, ULONG cb);
/// text null deletes the key.
BOOL PrfWriteProfileString(HINI ini, PCSZ app, PCSZ key, PCSZ text);
/// The value read as a decimal string (leading digits, optional sign); defaultValue when missing.
LONG PrfQueryProfileInt(HINI ini, PCSZ app, PCSZ key, LONG defaultValue);
/// Size of a value, or of the name lists when app or key is null.
BOOL PrfQueryProfileSize(HINI ini, PCSZ app, PCSZ key, PULONG size);

/// The names of the user and system profile files (PrfQueryProfile).
struct PRFPROFILE {
    ULONG cchUserName;  ///< in: size of pszUserName; out: the name's length with its NUL
    PSZ pszUserName;
    ULONG cchSysName;
    PSZ pszSysName;
};
using PPRFPROFILE = PRFPROFILE*;

/// The user and system profile files in the platform's path form: a drive path
/// where the file lies on a mapped drive, else the host path with backslashes
/// and no drive. FALSE, with the lengths needed, when a buffer is missing or
/// too small. Defined by the kernel library, which knows the drive map.
BOOL PrfQueryProfile(HAB hab, PPRFPROFILE profile);

/// Host path of the file HINI_USERPROFILE, HINI_SYSTEMPROFILE or an opened
/// profile writes to (HINI_PROFILE: the user profile); empty for a bad handle.
std::string PrfProfileFile(HINI ini);
