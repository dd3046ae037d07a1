/*
 * Turns a path into a host path by trying the name exactly as written, then a case-blind search of
 * the directory's names held in memory, and then falling back to the spelling given. Listings stay
 * in gNames for the life of the process, each tagged with its directory's device and inode.
 * NameCreated adds to a listing already held, and a name found in one is checked on disk before it
 * is returned.
 */
#include "stageupd/stage_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <unordered_map>

#include "platform/kernel/drives.h"
#include "platform/kernel/errors.h"

namespace stage {

namespace {

struct Names {
    dev_t dev = 0;
    ino_t ino = 0;
    std::unordered_map<std::string, std::string> byFolded;  // first in byte order
};

std::unordered_map<std::string, Names> gNames;  // by host directory

// Platform names compare ignoring ASCII case only.
std::string folded(const std::string& name) {
    std::string f = name;
    for (char& c : f)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return f;
}

std::string JoinHost(const std::string& dir, const std::string& name) {
    return dir.empty() || dir.back() == '/' ? dir + name : dir + "/" + name;
}

// Of two names that differ only in case, the smaller in byte order wins whatever order readdir
// gives: "A.DLL" replaces "a.dll", as 'A' sorts before 'a'.
void keep(Names& names, const std::string& name) {
    auto [it, added] = names.byFolded.try_emplace(folded(name), name);
    if (!added && name < it->second) it->second = name;
}

Names* namesOf(const std::string& dir) {
    struct stat st;
    if (::stat(dir.c_str(), &st) != 0) return nullptr;
    auto it = gNames.find(dir);
    // A directory replaced under the same path has another inode, so its listing is read afresh.
    if (it != gNames.end() && it->second.dev == st.st_dev && it->second.ino == st.st_ino) {
        return &it->second;
    }
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return nullptr;
    Names& names = gNames[dir];
    names = Names{st.st_dev, st.st_ino, {}};
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") keep(names, name);
    }
    ::closedir(d);
    return &names;
}

}  // namespace

std::string HostName(const std::string& path) {
    if (path.starts_with('/')) return path;
    const std::size_t cut = path.find_last_of("\\/:");
    const std::string leaf = cut == std::string::npos ? path : path.substr(cut + 1);
    std::string dir;
    // The separator stays after a drive or for a root: "S:A.DLL" gives "S:" and "S:\A.DLL" gives
    // "S:\". Elsewhere it goes: "S:\APP\A.DLL" gives "S:\APP".
    const std::string dirPart = cut == std::string::npos           ? std::string()
                                : path[cut] == ':'                 ? path.substr(0, cut + 1)
                                : cut == 0 || path[cut - 1] == ':' ? path.substr(0, cut + 1)
                                                                   : path.substr(0, cut);
    if (leaf.empty() || leaf == "." || leaf == ".." ||
        DrvResolve(dirPart.empty() ? "." : dirPart.c_str(), dir) != NO_ERROR) {
        return path;
    }
    const std::string exact = JoinHost(dir, leaf);
    struct stat st;
    // lstat does not follow links, so a dangling link still counts as an existing entry.
    if (::lstat(exact.c_str(), &st) == 0) return exact;
    if (Names* names = namesOf(dir)) {
        const auto hit = names->byFolded.find(folded(leaf));
        if (hit != names->byFolded.end()) {
            const std::string actual = JoinHost(dir, hit->second);
            if (::lstat(actual.c_str(), &st) == 0) return actual;
            names->byFolded.erase(hit);  // removed since
        }
    }
    return exact;
}

void NameCreated(const std::string& host) {
    const std::size_t slash = host.rfind('/');
    if (slash == std::string::npos) return;
    // A directory not yet listed needs no entry; its first listing will find the file on disk.
    const auto it = gNames.find(slash == 0 ? "/" : host.substr(0, slash));
    if (it != gNames.end()) keep(it->second, host.substr(slash + 1));
}

bool SameFile(const std::string& a, const std::string& b) {
    struct stat x, y;
    return ::stat(a.c_str(), &x) == 0 && ::stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev &&
           x.st_ino == y.st_ino;
}

}  // namespace stage
