// The file library: buffered files with the text conventions of the
// platform (CR LF line ends, a 0x1A end-of-file mark), directory searches
// that return full path names, and a test whether a file exists.
//
// Text mode turns LF into CR LF on writing and CR LF back into LF on
// reading. A text file that ends in 0x1A loses that mark while open and
// gets it back at close, and so does a text file the open created; a file
// opened read-only is never written: its mark is only hidden.
//
// Each open file holds a system semaphore "\SEM\BINDLE\SEMn" (n from 0 to
// 99, the first free among all processes of the user) as its lock, taken by
// every operation and recursive per thread, so several threads may share a
// file.
#pragma once

#include "platform/kernel/files.h"
#include "platform/kernel/types.h"

struct FILFILE;
struct FILSEARCH;
using HBFILE = FILFILE*;      ///< an open buffered file
using HFSEARCH = FILSEARCH*;  ///< a directory search

constexpr USHORT FIL_SIGNATURE = 0x1124;
constexpr USHORT FILT_FILE = 1;
constexpr USHORT FILT_SEARCH = 2;

// Open modes: bits 0 to 2 select how the file is opened.
constexpr USHORT FILMODE_READ = 1;        ///< an existing file, read only
constexpr USHORT FILMODE_WRITE = 2;       ///< created or replaced, write only
constexpr USHORT FILMODE_READWRITE = 3;   ///< opened or created, read and write
constexpr USHORT FILMODE_APPEND = 4;      ///< opened or created, every write at the end
constexpr USHORT FILMODE_READAPPEND = 5;  ///< as 4, and reading
constexpr USHORT FILMODE_BINARY = 0x10;   ///< no line-end or end-of-file mark handling

// Errors (FilOpen's result and the file's last error).
constexpr USHORT FILERR_OPEN = 1;
constexpr USHORT FILERR_READ = 3;
constexpr USHORT FILERR_WRITE = 4;
constexpr USHORT FILERR_SEEK = 5;
constexpr USHORT FILERR_EOF = 7;
constexpr USHORT FILERR_MEMORY = 8;
constexpr USHORT FILERR_MODE = 9;
constexpr USHORT FILERR_FIRSTREAD = 10;
constexpr USHORT FILERR_SEMAPHORE = 11;

constexpr USHORT FIL_BUFFER_SIZE = 8192;

/// FILT_FILE, FILT_SEARCH, or 0 for anything else (null included).
USHORT FilHandleType(const void* handle);

// --- Directory searches ----------------------------------------------------------------
/// 0, or FILERR_MEMORY when the record cannot be allocated.
USHORT FilOpenSearch(PCSZ pattern, ULONG attributes, HFSEARCH* search);
/// The next entry's attributes, its full path name in buffer (cut to size -
/// 1 characters); -1 when no further entry matches. With FILE_DIRECTORY in
/// the attributes, "." and ".." are skipped.
LONG FilNextMatch(HFSEARCH search, PSZ buffer, ULONG size);
BOOL FilCloseSearch(HFSEARCH search);

/// TRUE when the file can be opened for reading, or is there but in use or
/// closed to us.
BOOL FilExists(PCSZ name);

// --- Buffered files ----------------------------------------------------------------
/// 0 or a FILERR_* code.
USHORT FilOpen(PCSZ name, USHORT mode, HBFILE* file);
/// Flushes, closes and appends the end-of-file mark when it is due.
BOOL FilClose(HBFILE file);
/// Bytes delivered (in text mode a CR LF counts as one).
ULONG FilRead(HBFILE file, PVOID buffer, ULONG count);
/// Bytes accepted from data.
ULONG FilWrite(HBFILE file, const void* data, ULONG count);
/// Characters up to and including the first LF, NUL-terminated, at most size - 1.
ULONG FilReadLine(HBFILE file, PSZ buffer, ULONG size);
ULONG FilWriteString(HBFILE file, PCSZ text);
/// The position in the file (-1 for a bad handle).
ULONG FilTell(HBFILE file);
/// origin FILE_BEGIN, FILE_CURRENT or FILE_END. A position beyond the end
/// is allowed; a write there fills the gap with zeros.
BOOL FilSeek(HBFILE file, USHORT origin, LONG distance);
BOOL FilFlush(HBFILE file);

struct FILINFO {
    CHAR szName[CCHMAXPATH];  ///< full path name
    FDATE fdateLastWrite;
    FTIME ftimeLastWrite;
    ULONG cbFile;
    ULONG cbFileAlloc;
};
BOOL FilQueryInfo(HBFILE file, FILINFO* info);
/// The last error, which is then cleared.
USHORT FilQueryError(HBFILE file);
