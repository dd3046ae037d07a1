// Find first/next: a directory listing taken at DosFindFirst, filtered by
// pattern and attributes, handed out in blocks of chained FILEFINDBUF3
// entries. Entries are sorted case-insensitively; "." and ".." come first in
// a subdirectory (never at a drive's root) when directories are asked for.
// Names of unfinished copies (copy.cc) are never listed.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/kernel/attributes.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/files.h"
#include "platform/kernel/hostfile.h"
#include "platform/kernel/path_parse.h"
#include "platform/kernel/resolve.h"

namespace {

// Serves each search from a list built once, so files created or removed after DosFindFirst do not
// change what DosFindNext returns. DosFindFirst has collect build the whole list, lets fill copy
// the first block into the caller's buffer, and only then stores the search in gSearches under a
// handle. DosFindNext finds that search again and lets fill continue from its position;
// DosFindClose drops it. A search that has run out still occupies its handle until it is closed or
// the handle is reused.
struct Entry {
    std::string name;
    FILESTATUS3 status;
};

// next is the index of the first entry not yet handed out; when it equals entries.size() the
// search is exhausted.
struct Search {
    std::vector<Entry> entries;
    std::size_t next = 0;
};

// Guards gSearches and gNextHandle. DosFindNext holds it while filling, so two threads on one
// handle cannot receive the same entry.
std::mutex gMutex;
std::map<HDIR, Search> gSearches;
// Starts at 2 because 1 is HDIR_SYSTEM, which callers may use without creating it.
HDIR gNextHandle = 2;
constexpr std::size_t kMaxSearches = 4096;

constexpr std::size_t kNameOffset = offsetof(FILEFINDBUF3, achName);

// Header, name and NUL, rounded up to a multiple of 4 so that the next entry's header stays
// aligned relative to the buffer. With the name at offset 29, a 5-character name needs 35 bytes
// and takes 36.
std::size_t entrySize(const Entry& e) {
    return (kNameOffset + e.name.size() + 1 + 3) & ~std::size_t(3);
}

// A MUST_HAVE_ bit also admits its attribute. For MUST_HAVE_DIRECTORY (0x1000) both masks become
// 0x10: a directory passes, a plain file fails the second test. Read-only and archived entries are
// never held back by the first test.
bool passes(ULONG attr, ULONG request) {
    ULONG mayHave = (request | (request >> 8)) & 0xFF;
    ULONG mustHave = (request >> 8) & 0xFF;
    if ((attr & (FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY) & ~mayHave) != 0) return false;
    return (attr & mustHave) == mustHave;
}

// dirFd is the open directory dir; names are looked up relative to it.
bool makeEntry(int dirFd, const std::string& dir, const std::string& name, ULONG request,
               std::vector<Entry>& out) {
    struct stat st;
    // The first call follows symbolic links; the second describes the link itself, so a link with
    // a missing target is still listed.
    if (::fstatat(dirFd, name.c_str(), &st, 0) != 0 &&
        ::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    Entry e;
    e.name = name;
    FillStatus(st, AttributesAt(dirFd, dir, name, st), e.status);
    if (!passes(e.status.attrFile, request)) return false;
    out.push_back(std::move(e));
    return true;
}

APIRET collect(PCSZ fileSpec, ULONG request, std::vector<Entry>& out) {
    ResolvedPath r;
    if (APIRET rc = ResolvePath(fileSpec, r, false); rc != NO_ERROR) return rc;
    if (r.parts.empty() && r.drive != 0) return ERROR_NO_MORE_FILES;  // "C:\" names no entry
    std::string pattern = r.parts.empty() ? std::string() : r.parts.back();
    std::size_t slash = r.host.rfind('/');
    std::string dir =
        slash == 0 || slash == std::string::npos ? std::string(1, '/') : r.host.substr(0, slash);
    // On a drive, a single part means the pattern sits directly in the drive's root. Without a
    // drive, only the host's own root counts.
    bool atRoot = r.drive != 0 ? r.parts.size() == 1 : dir == "/";
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return ERROR_PATH_NOT_FOUND;
    std::vector<Entry> dots;
    while (const dirent* de = ::readdir(d)) {
        std::string name = de->d_name;
        bool dot = name == "." || name == "..";
        if (dot && atRoot) continue;
        // Names over 255 bytes are left out because achName holds 256 with the NUL and cchName is
        // a single byte.
        if (IsCopyTempName(name) || name.size() > 255 || !MatchWildcard(pattern, name)) continue;
        // The result is ignored on purpose: an entry that vanished since readdir or fails the
        // attribute filter is simply not listed.
        makeEntry(::dirfd(d), dir, name, request, dot ? dots : out);
    }
    ::closedir(d);
    std::sort(out.begin(), out.end(),
              [](const Entry& a, const Entry& b) { return NameLess(a.name, b.name); });
    // Sorting by length is enough to put "." before "..".
    std::sort(dots.begin(), dots.end(),
              [](const Entry& a, const Entry& b) { return a.name.size() < b.name.size(); });
    out.insert(out.begin(), dots.begin(), dots.end());
    return out.empty() ? ERROR_NO_MORE_FILES : NO_ERROR;
}

// Copies entries into buffer, chained; leaves the search positioned after them.
APIRET fill(Search& s, PVOID buffer, ULONG cb, PULONG count) {
    // The count is both request and result, so it is read before being cleared; the error returns
    // below then leave it at zero.
    ULONG wanted = *count;
    *count = 0;
    if (s.next >= s.entries.size()) return ERROR_NO_MORE_FILES;
    char* base = static_cast<char*>(buffer);
    std::size_t used = 0;
    std::size_t previous = 0;
    ULONG n = 0;
    while (n < wanted && s.next < s.entries.size()) {
        const Entry& e = s.entries[s.next];
        std::size_t size = entrySize(e);
        // An entry that does not fit stays at s.next and opens the next block.
        if (used + size > cb) break;
        FILEFINDBUF3 head{};
        head.fdateCreation = e.status.fdateCreation;
        head.ftimeCreation = e.status.ftimeCreation;
        head.fdateLastAccess = e.status.fdateLastAccess;
        head.ftimeLastAccess = e.status.ftimeLastAccess;
        head.fdateLastWrite = e.status.fdateLastWrite;
        head.ftimeLastWrite = e.status.ftimeLastWrite;
        head.cbFile = e.status.cbFile;
        head.cbFileAlloc = e.status.cbFileAlloc;
        head.attrFile = e.status.attrFile;
        head.cchName = static_cast<UCHAR>(e.name.size());
        // Clearing the whole slot supplies the name's NUL and the padding.
        std::memset(base + used, 0, size);
        std::memcpy(base + used, &head, kNameOffset);
        std::memcpy(base + used + kNameOffset, e.name.data(), e.name.size());
        // The link is written into the previous entry only once a successor exists, so the last
        // entry keeps its offset of 0.
        if (n > 0) {
            ULONG offset = static_cast<ULONG>(used - previous);
            std::memcpy(base + previous + offsetof(FILEFINDBUF3, oNextEntryOffset), &offset,
                        sizeof offset);
        }
        previous = used;
        used += size;
        ++n;
        ++s.next;
    }
    // Entries remain but not even the first fits. The position is unchanged, so DosFindNext can be
    // repeated with a larger buffer.
    if (n == 0) return ERROR_BUFFER_OVERFLOW;
    *count = n;
    return NO_ERROR;
}

}  // namespace

APIRET DosFindFirst(PCSZ fileSpec, PHDIR dir, ULONG attribute, PVOID buffer, ULONG cb, PULONG count,
                    ULONG level) {
    if (fileSpec == nullptr || dir == nullptr || count == nullptr || buffer == nullptr)
        return ERROR_INVALID_PARAMETER;
    if (level != FIL_STANDARD) return ERROR_INVALID_LEVEL;
    if (*count == 0) return ERROR_INVALID_PARAMETER;
    HDIR handle = *dir;
    {
        std::lock_guard lock(gMutex);
        if (handle != HDIR_CREATE && handle != HDIR_SYSTEM && gSearches.count(handle) == 0)
            return ERROR_INVALID_HANDLE;
        if (handle == HDIR_CREATE && gSearches.size() >= kMaxSearches)
            return ERROR_NO_MORE_SEARCH_HANDLES;
        // The old listing goes before the new one is collected, so a failed DosFindFirst leaves a
        // reused handle without a search.
        if (handle != HDIR_CREATE) gSearches.erase(handle);
    }
    // The directory is read without the lock, so a slow one does not hold up other searches.
    Search s;
    APIRET rc = collect(fileSpec, attribute, s.entries);
    if (rc != NO_ERROR) {
        *count = 0;
        return rc;
    }
    rc = fill(s, buffer, cb, count);
    if (rc != NO_ERROR) return rc;
    std::lock_guard lock(gMutex);
    if (handle == HDIR_CREATE) {
        // Once the counter has wrapped round, it must step over reserved values and handles still
        // open.
        while (gSearches.count(gNextHandle) != 0 || gNextHandle == HDIR_SYSTEM ||
               gNextHandle == HDIR_CREATE || gNextHandle == 0)
            ++gNextHandle;
        handle = gNextHandle++;
    }
    gSearches[handle] = std::move(s);
    *dir = handle;
    return NO_ERROR;
}

APIRET DosFindNext(HDIR dir, PVOID buffer, ULONG cb, PULONG count) {
    if (buffer == nullptr || count == nullptr) return ERROR_INVALID_PARAMETER;
    if (*count == 0) return ERROR_INVALID_PARAMETER;
    std::lock_guard lock(gMutex);
    auto it = gSearches.find(dir);
    if (it == gSearches.end()) return ERROR_INVALID_HANDLE;
    return fill(it->second, buffer, cb, count);
}

APIRET DosFindClose(HDIR dir) {
    std::lock_guard lock(gMutex);
    return gSearches.erase(dir) != 0 ? NO_ERROR : ERROR_INVALID_HANDLE;
}
