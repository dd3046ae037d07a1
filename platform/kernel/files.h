// Files and directories with drive letters and backslash paths.
//
// A path such as "S:\DIR\FILE.TXT" resolves through the drive map (see
// drives.h) to a host path; names match case-insensitively. HFILE is the Linux
// file descriptor, so handles from DosOpen, DosCreatePipe and the standard
// handles 0, 1 and 2 all work with DosRead and DosWrite.
//
// Attributes: read-only follows the owner's write permission; hidden, system
// and archive persist in the extended attribute "user.tessaro.attrib" (one
// byte). Dates and times are the packed forms derived from the modification
// time, in 2-second steps.
#pragma once

#include "platform/kernel/types.h"

constexpr ULONG CCHMAXPATH = 260;      ///< longest path, with its NUL
constexpr ULONG CCHMAXPATHCOMP = 256;  ///< longest component, with its NUL

// ---- packed date and time ----
struct FDATE {
    USHORT day : 5;    ///< 1..31
    USHORT month : 4;  ///< 1..12
    USHORT year : 7;   ///< years since 1980
};
struct FTIME {
    USHORT twosecs : 5;
    USHORT minutes : 6;
    USHORT hours : 5;
};
inline USHORT FDateValue(FDATE d) {
    return USHORT(d.day | d.month << 5 | d.year << 9);
}
inline USHORT FTimeValue(FTIME t) {
    return USHORT(t.twosecs | t.minutes << 5 | t.hours << 11);
}

// ---- attributes ----
constexpr ULONG FILE_NORMAL = 0x0000;
constexpr ULONG FILE_READONLY = 0x0001;
constexpr ULONG FILE_HIDDEN = 0x0002;
constexpr ULONG FILE_SYSTEM = 0x0004;
constexpr ULONG FILE_DIRECTORY = 0x0010;
constexpr ULONG FILE_ARCHIVED = 0x0020;
constexpr ULONG MUST_HAVE_READONLY = FILE_READONLY << 8;
constexpr ULONG MUST_HAVE_HIDDEN = FILE_HIDDEN << 8;
constexpr ULONG MUST_HAVE_SYSTEM = FILE_SYSTEM << 8;
constexpr ULONG MUST_HAVE_DIRECTORY = FILE_DIRECTORY << 8;
constexpr ULONG MUST_HAVE_ARCHIVED = FILE_ARCHIVED << 8;

// ---- open ----
constexpr ULONG FILE_EXISTED = 1;
constexpr ULONG FILE_CREATED = 2;
constexpr ULONG FILE_TRUNCATED = 3;

constexpr ULONG OPEN_ACTION_FAIL_IF_EXISTS = 0x0000;
constexpr ULONG OPEN_ACTION_OPEN_IF_EXISTS = 0x0001;
constexpr ULONG OPEN_ACTION_REPLACE_IF_EXISTS = 0x0002;
constexpr ULONG OPEN_ACTION_FAIL_IF_NEW = 0x0000;
constexpr ULONG OPEN_ACTION_CREATE_IF_NEW = 0x0010;

constexpr ULONG OPEN_ACCESS_READONLY = 0x0000;
constexpr ULONG OPEN_ACCESS_WRITEONLY = 0x0001;
constexpr ULONG OPEN_ACCESS_READWRITE = 0x0002;
constexpr ULONG OPEN_SHARE_DENYREADWRITE = 0x0010;
constexpr ULONG OPEN_SHARE_DENYWRITE = 0x0020;
constexpr ULONG OPEN_SHARE_DENYREAD = 0x0030;
constexpr ULONG OPEN_SHARE_DENYNONE = 0x0040;
constexpr ULONG OPEN_FLAGS_NOINHERIT = 0x0080;
constexpr ULONG OPEN_FLAGS_FAIL_ON_ERROR = 0x2000;
constexpr ULONG OPEN_FLAGS_WRITE_THROUGH = 0x4000;

/// Opens or creates a file. A share mode that conflicts with another open of the
/// same file (in any process) fails with ERROR_SHARING_VIOLATION. Also opens the
/// device names "CON" and "NUL" (in any directory). Writing, replacing or
/// truncating a read-only file is ERROR_ACCESS_DENIED; a missing file with
/// OPEN_ACTION_FAIL_IF_NEW, or an existing one with OPEN_ACTION_FAIL_IF_EXISTS,
/// is ERROR_OPEN_FAILED.
APIRET DosOpen(PCSZ name, PHFILE file, PULONG action, ULONG initialSize, ULONG attribute,
               ULONG openFlag, ULONG openMode, PVOID reserved);
APIRET DosClose(HFILE file);
APIRET DosRead(HFILE file, PVOID buffer, ULONG cb, PULONG actual);
/// A short write for lack of space sets *actual below cb and returns NO_ERROR,
/// as the platform did; callers compare.
APIRET DosWrite(HFILE file, const void* buffer, ULONG cb, PULONG actual);
constexpr ULONG FILE_BEGIN = 0;
constexpr ULONG FILE_CURRENT = 1;
constexpr ULONG FILE_END = 2;
APIRET DosSetFilePtr(HFILE file, LONG distance, ULONG method, PULONG newPosition);
APIRET DosSetFileSize(HFILE file, ULONG size);
APIRET DosResetBuffer(HFILE file);

// ---- whole files and directories ----
constexpr ULONG DCPY_EXISTING = 0x0001;  ///< replace an existing target
constexpr ULONG DCPY_APPEND = 0x0002;
constexpr ULONG DCPY_FAILEAS = 0x0004;
/// Copies a file (attributes and dates too). The target is replaced atomically:
/// an interrupted copy leaves the old target whole. ERROR_ACCESS_DENIED when the
/// target exists and DCPY_EXISTING is not given, or the target is read-only.
APIRET DosCopy(PCSZ source, PCSZ target, ULONG option);
/// Renames within a drive; ERROR_NOT_SAME_DEVICE across drives mapped to different file systems.
APIRET DosMove(PCSZ oldName, PCSZ newName);
/// ERROR_ACCESS_DENIED for a read-only file or a directory.
APIRET DosDelete(PCSZ name);
APIRET DosCreateDir(PCSZ name, PVOID reserved);
APIRET DosDeleteDir(PCSZ name);

// ---- find first/next ----
constexpr ULONG FIL_STANDARD = 1;
constexpr HDIR HDIR_SYSTEM = 1;
constexpr HDIR HDIR_CREATE = 0xFFFFFFFFu;
struct FILEFINDBUF3 {
    ULONG oNextEntryOffset;  ///< bytes to the next entry in the buffer, 0 for the last
    FDATE fdateCreation;
    FTIME ftimeCreation;
    FDATE fdateLastAccess;
    FTIME ftimeLastAccess;
    FDATE fdateLastWrite;
    FTIME ftimeLastWrite;
    ULONG cbFile;
    ULONG cbFileAlloc;
    ULONG attrFile;
    UCHAR cchName;
    CHAR achName[256];
};
/// Finds entries matching fileSpec ("*" and "?" wildcards, case-insensitive) whose
/// attributes pass attribute (hidden, system and directory entries only when asked;
/// MUST_HAVE_ bits required). Fills up to *count entries into buffer (chained by
/// oNextEntryOffset) and stores how many. ERROR_NO_MORE_FILES when none.
APIRET DosFindFirst(PCSZ fileSpec, PHDIR dir, ULONG attribute, PVOID buffer, ULONG cb, PULONG count,
                    ULONG level);
APIRET DosFindNext(HDIR dir, PVOID buffer, ULONG cb, PULONG count);
APIRET DosFindClose(HDIR dir);

// ---- file information ----
struct FILESTATUS3 {
    FDATE fdateCreation;
    FTIME ftimeCreation;
    FDATE fdateLastAccess;
    FTIME ftimeLastAccess;
    FDATE fdateLastWrite;
    FTIME ftimeLastWrite;
    ULONG cbFile;
    ULONG cbFileAlloc;
    ULONG attrFile;
};
/// Level FIL_QUERYFULLNAME fills buffer with the fully qualified platform path.
constexpr ULONG FIL_QUERYFULLNAME = 5;
APIRET DosQueryPathInfo(PCSZ path, ULONG level, PVOID buffer, ULONG cb);
APIRET DosQueryFileInfo(HFILE file, ULONG level, PVOID buffer, ULONG cb);
/// Sets dates (a zero date leaves that date alone) and attributes.
APIRET DosSetPathInfo(PCSZ path, ULONG level, PVOID buffer, ULONG cb, ULONG options);
/// Sets the dates of an open file (a zero date leaves it alone); attributes are ignored.
APIRET DosSetFileInfo(HFILE file, ULONG level, PVOID buffer, ULONG cb);

// ---- drives and directories ----
constexpr ULONG FSIL_ALLOC = 1;
struct FSALLOCATE {
    ULONG idFileSystem;
    ULONG cSectorUnit;
    ULONG cUnit;
    ULONG cUnitAvail;
    USHORT cbSector;
};
/// drive 0 = current, 1 = A, ... ERROR_INVALID_DRIVE when unmapped,
/// ERROR_NOT_READY when the mapped directory is missing. The environment
/// variable TESSARO_FREE_SPACE_<letter> (bytes) overrides the free space.
APIRET DosQueryFSInfo(ULONG drive, ULONG level, PVOID buffer, ULONG cb);
APIRET DosQueryCurrentDisk(PULONG drive, PULONG logicalMap);
APIRET DosSetDefaultDisk(ULONG drive);
/// Current directory of drive without drive letter or leading backslash.
APIRET DosQueryCurrentDir(ULONG drive, PBYTE buffer, PULONG cb);
APIRET DosSetCurrentDir(PCSZ dir);

// ---- handles ----
constexpr ULONG HANDTYPE_FILE = 0x0000;
constexpr ULONG HANDTYPE_DEVICE = 0x0001;
constexpr ULONG HANDTYPE_PIPE = 0x0002;
APIRET DosQueryHType(HFILE file, PULONG type, PULONG attribute);

// ---- search path and environment ----
constexpr ULONG SEARCH_PATH = 0x0000;
constexpr ULONG SEARCH_CUR_DIRECTORY = 0x0001;
constexpr ULONG SEARCH_ENVIRONMENT = 0x0002;
constexpr ULONG SEARCH_IGNORENETERRS = 0x0004;
/// Searches for name along path (or the environment variable named by path with
/// SEARCH_ENVIRONMENT). Entries may be platform paths separated by ";" or host
/// directories separated by ":". The found platform path (or host path for a
/// host entry) goes into buffer.
APIRET DosSearchPath(ULONG control, PCSZ path, PCSZ name, PBYTE buffer, ULONG cb);
APIRET DosScanEnv(PCSZ name, PCSZ* value);

// ---- system values ----
// The layer is the platform's version 2.0: the major version field counts in
// tens (20), the minor one is 0, so "version 2 or later" is major >= 20.
constexpr ULONG QSV_MAX_PATH_LENGTH = 1;
constexpr ULONG QSV_BOOT_DRIVE = 5;  ///< always 3 (C:)
constexpr ULONG QSV_PAGE_SIZE = 10;
constexpr ULONG QSV_VERSION_MAJOR = 11;     ///< 20
constexpr ULONG QSV_VERSION_MINOR = 12;     ///< 0
constexpr ULONG QSV_VERSION_REVISION = 13;  ///< 0
constexpr ULONG QSV_MS_COUNT = 14;
constexpr ULONG PLATFORM_VERSION_MAJOR = 20;
constexpr ULONG PLATFORM_VERSION_MINOR = 0;
APIRET DosQuerySysInfo(ULONG first, ULONG last, PVOID buffer, ULONG cb);
/// The 16-bit form: major version in the high byte (20), minor in the low byte (0).
APIRET DosGetVersion(PUSHORT version);
