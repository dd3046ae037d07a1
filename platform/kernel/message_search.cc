// Lookup of message files in the current directory, along DPATH and in the
// program's directory.
#include "platform/kernel/message_search.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/kernel/drives.h"
#include "platform/kernel/errors.h"

namespace tessaro::msg {

namespace {

// Finds a message file on the host from a name in host or platform form. findMessageFile checks a
// name that carries a path at that one place, and tries a bare name in one directory after another
// until the first hit. dpathDirectories supplies part of that list from DPATH, translating
// platform entries through the drive map. A directory that cannot be resolved or opened is passed
// over silently.
bool isPlatformPath(std::string_view s) {
    return s.find('\\') != std::string_view::npos ||
           (s.size() >= 2 && s[1] == ':' &&
            ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z')));
}

// The host path of a platform path through the drive map.
bool resolvePlatformPath(std::string_view path, std::string& host) {
    // The copy supplies the terminating null that a string_view need not have.
    return DrvResolve(std::string(path).c_str(), host) == NO_ERROR;
}

bool isRegularFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// dir/name, else the one entry of dir whose name matches ignoring case.
std::optional<std::string> inDirectory(const std::string& dir, const std::string& name) {
    std::string exact = dir + "/" + name;
    // An exact match wins over other spellings; among those, the first regular file in the order
    // readdir returns them is taken.
    if (isRegularFile(exact)) return exact;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return std::nullopt;
    std::optional<std::string> found;
    while (dirent* e = ::readdir(d)) {
        if (::strcasecmp(e->d_name, name.c_str()) == 0 && isRegularFile(dir + "/" + e->d_name)) {
            found = dir + "/" + e->d_name;
            break;
        }
    }
    ::closedir(d);
    return found;
}

std::string programDirectory() {
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    // readlink writes no terminating null, so the length has to come from n.
    std::string path(buf, std::size_t(n));
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
}

}  // namespace

std::vector<std::string> dpathDirectories(std::string_view dpath) {
    // The form is judged on the whole value before splitting, so the colon in "C:\MSG" is not
    // taken as a separator. "/a:/b" splits at ':', while "/a;/b" splits at ';' and its entries
    // still pass as host directories.
    bool platform = dpath.find(';') != std::string_view::npos || isPlatformPath(dpath);
    char separator = platform ? ';' : ':';
    std::vector<std::string> dirs;
    while (!dpath.empty()) {
        std::size_t end = dpath.find(separator);
        std::string_view entry = dpath.substr(0, end);
        dpath.remove_prefix(end == std::string_view::npos ? dpath.size() : end + 1);
        while (!entry.empty() && entry.front() == ' ') entry.remove_prefix(1);
        while (!entry.empty() && entry.back() == ' ') entry.remove_suffix(1);
        if (entry.empty()) continue;
        if (!platform || !isPlatformPath(entry)) {
            dirs.emplace_back(entry);
            continue;
        }
        std::string host;
        if (resolvePlatformPath(entry, host)) dirs.push_back(host);
    }
    return dirs;
}

std::optional<std::string> findMessageFile(const std::string& name) {
    // Tested before the platform form, so "C:/MSG/A.MSG" counts as a host path and skips the drive
    // map.
    if (name.find('/') != std::string::npos) {
        if (isRegularFile(name)) return name;
        return std::nullopt;
    }
    if (isPlatformPath(name)) {
        std::string host;
        if (resolvePlatformPath(name, host) && isRegularFile(host)) return host;
        return std::nullopt;
    }
    // Order is priority: a file in the current directory hides one of the same name along DPATH,
    // which in turn hides the program's own.
    std::vector<std::string> dirs{"."};
    if (const char* dpath = std::getenv("DPATH")) {
        for (std::string& d : dpathDirectories(dpath)) dirs.push_back(std::move(d));
    }
    if (std::string own = programDirectory(); !own.empty()) {
        dirs.push_back(own);
        dirs.push_back(own + "/../share/tessaro");  // an installed program's data
    }
    for (const std::string& dir : dirs)
        if (auto found = inDirectory(dir, name)) return found;
    return std::nullopt;
}

}  // namespace tessaro::msg
