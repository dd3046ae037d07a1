// Directory searches with full path names, and the existence test.
#include <cstring>
#include <new>
#include <string>

#include "imaging/shared/file_library.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/memory.h"

// Lists the entries that match a pattern, with their full path names, and tests whether a name
// exists. FilOpenSearch only stores the pattern and attributes; the first FilNextMatch resolves
// the directory and starts the system search, later calls continue it, and FilCloseSearch ends it
// if it was started. A relative pattern therefore takes the current directory of that first call.
// Type and signature lead the record because FilHandleType reads them there. The record has no
// lock, so threads sharing a search must take turns.
struct FILSEARCH {
    USHORT type;
    USHORT signature;
    HDIR dir;  // HDIR_CREATE until the first search
    CHAR pattern[256];
    ULONG attributes;
    CHAR directory[CCHMAXPATH];  // full path of the pattern's directory, with its separator
};

namespace {

bool IsSearch(HFSEARCH s) {
    return s != nullptr && s->type == FILT_SEARCH && s->signature == FIL_SIGNATURE;
}

// The full path of the directory a pattern searches, ending in its
// separator: "S:\IMG\" for "S:\IMG\*.GIF", the current directory for "*.*".
bool DirectoryOf(const char* pattern, std::string* out) {
    std::string p = pattern;
    std::size_t cut = p.find_last_of("\\/:");
    std::string dir = cut == std::string::npos ? std::string() : p.substr(0, cut + 1);
    char full[CCHMAXPATH];
    // The dot stands for the directory itself, so the query needs no real file name: S:\IMG\*.GIF
    // asks for S:\IMG\. and a pattern without a separator asks for a lone dot.
    if (DosQueryPathInfo((dir + ".").c_str(), FIL_QUERYFULLNAME, full, sizeof full) != NO_ERROR)
        return false;
    *out = full;
    char sep =
        out->find('\\') != std::string::npos || out->find('/') == std::string::npos ? '\\' : '/';
    if (out->empty() || out->back() != sep) *out += sep;
    return true;
}

}  // namespace

USHORT FilOpenSearch(PCSZ pattern, ULONG attributes, HFSEARCH* out) {
    if (out == nullptr) return FILERR_MEMORY;
    *out = nullptr;
    PVOID mem = nullptr;
    if (DosAllocMem(&mem, sizeof(FILSEARCH), PAG_READ | PAG_WRITE | PAG_COMMIT) != NO_ERROR)
        return FILERR_MEMORY;
    auto* s = new (mem) FILSEARCH{};
    if (pattern != nullptr) std::strncpy(s->pattern, pattern, sizeof s->pattern - 1);
    s->attributes = attributes;
    s->dir = HDIR_CREATE;
    s->type = FILT_SEARCH;
    s->signature = FIL_SIGNATURE;
    *out = s;
    return 0;
}

LONG FilNextMatch(HFSEARCH s, PSZ buffer, ULONG size) {
    if (!IsSearch(s)) return -1;
    for (;;) {
        FILEFINDBUF3 found;
        ULONG count = 1;
        APIRET rc;
        if (s->dir == HDIR_CREATE) {
            std::string dir;
            if (!DirectoryOf(s->pattern, &dir) || dir.size() >= sizeof s->directory) return -1;
            std::memcpy(s->directory, dir.c_str(), dir.size() + 1);
            HDIR h = HDIR_CREATE;
            rc = DosFindFirst(s->pattern, &h, s->attributes, &found, sizeof found, &count,
                              FIL_STANDARD);
            if (rc != NO_ERROR) return -1;
            // Stored before the dot test below, so that its continue goes on with DosFindNext.
            // After a failed start dir stays HDIR_CREATE and the next call starts again.
            s->dir = h;
        } else {
            rc = DosFindNext(s->dir, &found, sizeof found, &count);
            if (rc != NO_ERROR) return -1;
        }
        if ((s->attributes & FILE_DIRECTORY) != 0 &&
            (std::strcmp(found.achName, ".") == 0 || std::strcmp(found.achName, "..") == 0))
            continue;
        if (buffer != nullptr && size > 0) {
            std::string full = std::string(s->directory) + found.achName;
            std::size_t n = full.size() < size - 1 ? full.size() : size - 1;
            std::memcpy(buffer, full.data(), n);
            buffer[n] = 0;
        }
        // A plain file can have attributes 0, so callers compare with -1 and not with zero.
        return static_cast<LONG>(found.attrFile);
    }
}

BOOL FilCloseSearch(HFSEARCH s) {
    if (!IsSearch(s)) return FALSE;
    if (s->dir != HDIR_CREATE) DosFindClose(s->dir);
    s->type = 0;
    s->signature = 0;
    DosFreeMem(s);
    return TRUE;
}

BOOL FilExists(PCSZ name) {
    if (name == nullptr) return FALSE;
    HFILE file;
    ULONG action;
    // FAIL_IF_NEW keeps the test from creating the file it asks about.
    APIRET rc = DosOpen(name, &file, &action, 0, FILE_NORMAL,
                        OPEN_ACTION_FAIL_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS,
                        OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE | OPEN_FLAGS_NOINHERIT, nullptr);
    if (rc == NO_ERROR) {
        DosClose(file);
        return TRUE;
    }
    return rc == ERROR_ACCESS_DENIED || rc == ERROR_SHARING_VIOLATION ? TRUE : FALSE;
}
