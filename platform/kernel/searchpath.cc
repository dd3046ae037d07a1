// Path search along a list of directories, and environment lookup.
//
// A list holding ";" or starting with a drive ("C:\BIN;D:\TOOLS") is split on
// ";"; any other list ("/usr/bin:/bin", as PATH is on the host) on ":". Each
// entry is a platform directory or a host directory; names match in any case
// in both. The result is written in the form of the entry that held the file,
// spelt as on disk.
#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/errors.h"
#include "platform/kernel/files.h"
#include "platform/kernel/path_parse.h"
#include "platform/kernel/resolve.h"
#include "platform/kernel/search.h"

namespace {

std::vector<std::string> splitList(const std::string& list) {
    bool platform =
        list.find(';') != std::string::npos ||
        (list.size() >= 2 && std::isalpha(static_cast<unsigned char>(list[0])) && list[1] == ':');
    char sep = platform ? ';' : ':';
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i <= list.size()) {
        std::size_t j = list.find(sep, i);
        if (j == std::string::npos) j = list.size();
        std::string entry = list.substr(i, j - i);
        while (!entry.empty() && (entry.back() == ' ' || entry.back() == '\t')) entry.pop_back();
        if (!entry.empty()) out.push_back(entry);
        i = j + 1;
    }
    return out;
}

// Looks for name in dir; on success found holds the platform (or host) path.
bool lookIn(const std::string& dir, const std::string& name, bool wantExecutable,
            std::string& found, std::string& host) {
    if (dir[0] == '/' && name.find_first_of("\\/") == std::string::npos) {
        // A host directory: the directory as written, the name in any case.
        std::string actual;
        if (!FindEntry(dir, name, actual)) return false;
        std::string candidate = JoinHost(dir, actual);
        struct stat st;
        if (::stat(candidate.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
        if (wantExecutable && (st.st_mode & 0111) == 0) return false;
        found = host = candidate;
        return true;
    }
    std::string joined = dir;
    if (!joined.empty() && joined.back() != '\\' && joined.back() != '/' && joined.back() != ':')
        joined += joined[0] == '/' ? '/' : '\\';
    joined += name;
    ResolvedPath r;
    if (ResolvePath(joined, r) != NO_ERROR || !r.exists) return false;
    struct stat st;
    if (::stat(r.host.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    if (wantExecutable && (st.st_mode & 0111) == 0) return false;
    found = PlatformPathOf(r);
    host = r.host;
    return true;
}

}  // namespace

APIRET SearchList(ULONG control, const std::string& list, const std::string& name,
                  bool wantExecutable, std::string& found, std::string& host) {
    if (control & SEARCH_CUR_DIRECTORY) {
        ResolvedPath r;
        if (ResolvePath(name, r) == NO_ERROR && r.exists) {
            struct stat st;
            if (::stat(r.host.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) &&
                (!wantExecutable || (st.st_mode & 0111) != 0)) {
                found = PlatformPathOf(r);
                host = r.host;
                return NO_ERROR;
            }
        }
    }
    for (const std::string& dir : splitList(list))
        if (lookIn(dir, name, wantExecutable, found, host)) return NO_ERROR;
    return ERROR_FILE_NOT_FOUND;
}

APIRET DosSearchPath(ULONG control, PCSZ path, PCSZ name, PBYTE buffer, ULONG cb) {
    if (path == nullptr || name == nullptr || buffer == nullptr) return ERROR_INVALID_PARAMETER;
    if (*name == 0) return ERROR_INVALID_NAME;
    ParsedPath parsed;
    if (APIRET rc = ParsePath(name, parsed); rc != NO_ERROR) return rc;
    std::string list;
    if (control & SEARCH_ENVIRONMENT) {
        const char* value = std::getenv(path);
        if (value == nullptr) return ERROR_ENVVAR_NOT_FOUND;
        list = value;
    } else {
        list = path;
    }
    std::string found, host;
    if (APIRET rc = SearchList(control, list, name, false, found, host); rc != NO_ERROR) return rc;
    if (found.size() + 1 > cb) return ERROR_BUFFER_OVERFLOW;
    std::memcpy(buffer, found.c_str(), found.size() + 1);
    return NO_ERROR;
}

APIRET DosScanEnv(PCSZ name, PCSZ* value) {
    if (name == nullptr || value == nullptr) return ERROR_INVALID_PARAMETER;
    const char* v = std::getenv(name);
    if (v == nullptr) return ERROR_ENVVAR_NOT_FOUND;
    *value = v;
    return NO_ERROR;
}
