// The drive map, each process's current drive and directories, path
// resolution, free space and system values.
//
// A drive letter's host directory comes from TESSARO_DRIVE_<letter>, else the
// system profile's application "Drives", else (for C: only) $HOME. At the
// first call the current drive is the one whose directory holds the host's
// working directory (the deepest such), with the current directory below it;
// else C: at its root. Setting the current directory of the current drive also
// changes the host's working directory, so child processes start there.
#include "platform/kernel/drives.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "platform/kernel/errors.h"
#include "platform/kernel/files.h"
#include "platform/kernel/host_errors.h"
#include "platform/kernel/path_parse.h"
#include "platform/kernel/resolve.h"

namespace {

// Turns drive-letter paths into host paths and back, and keeps the current drive and each drive's
// directory in gState. ResolvePath parses the text, puts the stored directory in front of a
// relative path and matches names on disk through FindEntry, which caches listings under a mutex
// of its own. DrvPlatformPath goes the other way, picking the longest drive root that holds a host
// path. gMutex must be held and ensureInit run before gState is used; drive roots are not stored
// there but worked out by DrvHostRoot at each call.
struct DriveState {
    bool ready = false;
    int current = 2;  // 0 = A:
    // Directory components below each drive's root, indexed from A: = 0; an empty vector means the
    // root itself.
    std::array<std::vector<std::string>, 26> dirs;
};

std::mutex gMutex;
DriveState gState;

// A lone "/" survives, because below() handles that root as a case of its own.
std::string trimmedRoot(std::string s) {
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

std::string homeDirectory() {
    if (const char* h = std::getenv("HOME"); h != nullptr && *h == '/') return h;
    if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr)
        return pw->pw_dir;
    return "/";
}

bool isDirectory(const std::string& host) {
    struct stat st;
    return ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The host directory that holds the last of parts, when every component before
// it is an existing directory spelled exactly as written: one stat for what is
// otherwise a lookup per component.
bool exactDirectory(const std::string& root, const std::vector<std::string>& parts,
                    std::string& dir) {
    // For parts {"Docs", "New", "a.txt"} this stats root/Docs/New; with one part or none it stats
    // root itself. When the result is false, dir still holds the unconfirmed path.
    dir = root;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) dir = JoinHost(dir, parts[i]);
    return isDirectory(dir);
}

std::vector<std::string> splitHost(const std::string& rel) {
    std::vector<std::string> parts;
    std::size_t i = 0;
    while (i < rel.size()) {
        std::size_t j = rel.find('/', i);
        if (j == std::string::npos) j = rel.size();
        // Empty pieces are dropped, so "a//b/" gives {"a", "b"}.
        if (j > i) parts.push_back(rel.substr(i, j - i));
        i = j + 1;
    }
    return parts;
}

// Relative part of host below root, or false when host is not inside root.
bool below(const std::string& root, const std::string& host, std::string& rel) {
    // The general test below would look for a slash at host[1] and so reject "/usr" under "/".
    if (root == "/") {
        rel = host.substr(1);
        return host.starts_with('/');
    }
    if (host == root) {
        rel.clear();
        return true;
    }
    // The slash check keeps root "/data" from claiming "/database".
    if (host.size() > root.size() && host.compare(0, root.size(), root) == 0 &&
        host[root.size()] == '/') {
        rel = host.substr(root.size() + 1);
        return true;
    }
    return false;
}

std::string realPath(const std::string& p) {
    char buf[PATH_MAX];
    if (::realpath(p.c_str(), buf) == nullptr) return {};
    return buf;
}

// Call with gMutex held. The mutex is not recursive, so nothing called from here may use
// ResolvePath or driveIndex, which lock it themselves.
void ensureInit() {
    if (gState.ready) return;
    // Set before the work, so a failed getcwd is not retried and leaves the defaults: C: at its
    // root.
    gState.ready = true;
    char cwdBuf[PATH_MAX];
    if (::getcwd(cwdBuf, sizeof cwdBuf) == nullptr) return;
    std::string cwd = realPath(cwdBuf);
    int best = -1;
    std::size_t bestLen = 0;
    std::string bestRel;
    for (int d = 0; d < 26; ++d) {
        std::string root = DrvHostRoot(static_cast<char>('A' + d));
        if (root.empty()) continue;
        std::string real = realPath(root);
        std::string rel;
        if (real.empty() || !below(real, cwd, rel)) continue;
        // With C: at /home/u, D: at /home/u/work and a working directory of /home/u/work/x, D:
        // wins with {"x"}. On equal lengths the earlier letter stays.
        if (best < 0 || real.size() > bestLen) {
            best = d;
            bestLen = real.size();
            bestRel = rel;
        }
    }
    if (best >= 0) {
        gState.current = best;
        gState.dirs[best] = splitHost(bestRel);
    }
}

std::string joinParts(const std::vector<std::string>& parts, char sep) {
    std::string s;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) s += sep;
        s += parts[i];
    }
    return s;
}

// Turns an API drive number (0 current, 1 = A:) into a 0-based index. It does not check that the
// drive is mapped; callers do that.
APIRET driveIndex(ULONG drive, int& index) {
    if (drive == 0) {
        std::lock_guard lock(gMutex);
        ensureInit();
        index = gState.current;
        return NO_ERROR;
    }
    if (drive > 26) return ERROR_INVALID_DRIVE;
    index = static_cast<int>(drive) - 1;
    return NO_ERROR;
}

// Tells a letter with no mapping (ERROR_INVALID_DRIVE) from one whose host directory is absent at
// the moment (ERROR_NOT_READY).
APIRET mappedRoot(int index, std::string& root) {
    root = DrvHostRoot(static_cast<char>('A' + index));
    if (root.empty()) return ERROR_INVALID_DRIVE;
    if (!isDirectory(root)) return ERROR_NOT_READY;
    return NO_ERROR;
}

}  // namespace

std::string JoinHost(const std::string& dir, const std::string& name) {
    if (dir.empty() || dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

namespace {

// Case-folded listings of recently searched directories. A listing answers
// while the directory's identity and modification time are unchanged; it
// answers "no such name" only when the directory was last modified well
// before the listing was made, since modification times move in coarse steps.
struct Listing {
    // Device and inode reveal that another directory now stands at the same path.
    dev_t dev = 0;
    ino_t ino = 0;
    timespec mtime{};
    // Taken from the realtime clock before the entries are read, for comparison with mtime.
    timespec built{};
    // Folded name to the spelling found on disk.
    std::unordered_map<std::string, std::string> byFolded;
};

std::mutex gListingMutex;
std::unordered_map<std::string, Listing> gListings;
constexpr std::size_t kMaxListings = 256;
constexpr long long kClockStepNs = 50'000'000;

std::string folded(std::string_view name) {
    std::string f(name);
    for (char& c : f) c = FoldCase(c);
    return f;
}

long long nanos(const timespec& t) {
    return static_cast<long long>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

bool buildListing(const std::string& dir, const struct stat& ds, Listing& out) {
    DIR* d = ::opendir(dir.empty() ? "/" : dir.c_str());
    if (d == nullptr) return false;
    out = Listing{};
    out.dev = ds.st_dev;
    out.ino = ds.st_ino;
    // The caller's stat predates the scan, so a change during it that moves the directory's time
    // makes the next lookup mismatch and rebuild.
    out.mtime = ds.st_mtim;
    ::clock_gettime(CLOCK_REALTIME, &out.built);
    while (const dirent* e = ::readdir(d)) {
        std::string_view n = e->d_name;
        if (n == "." || n == "..") continue;
        auto [it, inserted] = out.byFolded.try_emplace(folded(n), n);
        // Names that differ only in case share a key. The smallest in byte order is kept, "README"
        // over "Readme", so the answer does not depend on readdir's order.
        if (!inserted && n < it->second) it->second = std::string(n);
    }
    ::closedir(d);
    return true;
}

}  // namespace

bool FindEntry(const std::string& dir, const std::string& name, std::string& actual) {
    struct stat st;
    // An exact spelling wins without touching the cache. lstat lets a dangling symbolic link count
    // as an entry.
    if (::lstat(JoinHost(dir, name).c_str(), &st) == 0) {
        actual = name;
        return true;
    }
    struct stat ds;
    if (::stat(dir.empty() ? "/" : dir.c_str(), &ds) != 0 || !S_ISDIR(ds.st_mode)) return false;
    const std::string key = folded(name);
    std::lock_guard lock(gListingMutex);
    auto it = gListings.find(dir);
    if (it != gListings.end() && it->second.dev == ds.st_dev && it->second.ino == ds.st_ino &&
        nanos(it->second.mtime) == nanos(ds.st_mtim)) {
        auto hit = it->second.byFolded.find(key);
        if (hit != it->second.byFolded.end()) {
            // A cached hit is checked on disk again; if the entry has gone, control falls through
            // to a rebuild.
            if (::lstat(JoinHost(dir, hit->second).c_str(), &st) == 0) {
                actual = hit->second;
                return true;
            }
        } else if (nanos(ds.st_mtim) + kClockStepNs < nanos(it->second.built)) {
            // A miss is believed only for a listing made over 50 ms after the last change.
            // Modified at 10.00 s and listed at 10.03 s, the directory is read again; listed at
            // 10.20 s, the miss stands.
            return false;
        }
    }
    // At the limit the whole cache is dropped, even when dir is already in it; the iterator it
    // must not be used after this.
    if (gListings.size() >= kMaxListings) gListings.clear();
    Listing& listing = gListings[dir];
    if (!buildListing(dir, ds, listing)) {
        // operator[] has already inserted a blank entry, which must not stay behind when the
        // directory cannot be read.
        gListings.erase(dir);
        return false;
    }
    auto hit = listing.byFolded.find(key);
    if (hit == listing.byFolded.end()) return false;
    actual = hit->second;
    return true;
}

// Empty means the letter is unmapped. A value that does not start with '/' is passed over for the
// next source, and nothing here checks that the directory exists.
std::string DrvHostRoot(char letter) {
    unsigned char u = static_cast<unsigned char>(letter);
    if (!std::isalpha(u)) return {};
    char up = static_cast<char>(std::toupper(u));
    std::string var = "TESSARO_DRIVE_";
    var += up;
    if (const char* v = std::getenv(var.c_str()); v != nullptr && *v == '/') return trimmedRoot(v);
    char key[2] = {up, 0};
    std::string fromProfile = SystemProfileValue("Drives", key);
    if (fromProfile.starts_with('/')) return trimmedRoot(fromProfile);
    if (up == 'C') return trimmedRoot(homeDirectory());
    return {};
}

// A missing last component is no error: the call succeeds with exists false and the name as typed,
// so that a path about to be created resolves too. Missing earlier components give
// ERROR_PATH_NOT_FOUND. With resolveLast false the last name is not looked up and exists is false.
APIRET ResolvePath(std::string_view text, ResolvedPath& out, bool resolveLast) {
    out = ResolvedPath{};
    ParsedPath p;
    if (APIRET rc = ParsePath(text, p, !resolveLast); rc != NO_ERROR) return rc;
    // Host paths keep the spelling given: there is no case matching and no drive letter is set.
    if (p.host) {
        out.parts = JoinNormalised({}, p.parts);
        out.host = "/" + joinParts(out.parts, '/');
        struct stat st;
        out.exists = ::lstat(out.host.c_str(), &st) == 0;
        return NO_ERROR;
    }
    int drive;
    std::vector<std::string> base;
    {
        // The state is copied out so that the disk lookups below run without the lock.
        std::lock_guard lock(gMutex);
        ensureInit();
        drive = p.drive != 0 ? p.drive - 'A' : gState.current;
        if (!p.rooted) base = gState.dirs[drive];
    }
    std::vector<std::string> parts = JoinNormalised(base, p.parts);
    out.drive = static_cast<char>('A' + drive);
    const std::string root = DrvHostRoot(out.drive);
    if (root.empty()) return ERROR_INVALID_DRIVE;
    std::size_t i = 0;
    if (std::string dir; exactDirectory(root, parts, dir)) {
        // Every directory component exists as written, and an exact match wins.
        out.host = std::move(dir);
        // For {"Docs", "a.txt"} this stores {"Docs"} and starts the loop at "a.txt". With no parts
        // the loop never runs and the root is the result.
        out.parts.assign(parts.begin(), parts.end() - (parts.empty() ? 0 : 1));
        i = out.parts.size();
    } else if (!isDirectory(root)) {
        // exactDirectory also fails when only the case differs, so the root is tested alone before
        // the search by component starts.
        return ERROR_NOT_READY;
    } else {
        out.host = root;
    }
    out.exists = true;
    for (; i < parts.size(); ++i) {
        bool last = i + 1 == parts.size();
        std::string actual = parts[i];
        if (!last || resolveLast) {
            // FindEntry leaves actual untouched on failure, so a missing last name keeps the
            // caller's spelling.
            bool found = FindEntry(out.host, parts[i], actual);
            if (!last && (!found || !isDirectory(JoinHost(out.host, actual))))
                return ERROR_PATH_NOT_FOUND;
            if (last) out.exists = found;
        } else {
            out.exists = false;
        }
        out.host = JoinHost(out.host, actual);
        out.parts.push_back(actual);
    }
    return NO_ERROR;
}

std::string PlatformPathOf(const ResolvedPath& path) {
    if (path.drive == 0) return path.host;
    std::string s{path.drive, ':', '\\'};
    return s + joinParts(path.parts, '\\');
}

// Success does not mean the file exists, since ResolvedPath's exists flag is dropped here. On an
// error host is left unchanged.
APIRET DrvResolve(PCSZ path, std::string& host) {
    if (path == nullptr) return ERROR_INVALID_PARAMETER;
    ResolvedPath r;
    APIRET rc = ResolvePath(path, r);
    if (rc == NO_ERROR) host = r.host;
    return rc;
}

std::string DrvPlatformPath(const std::string& host) {
    // The path as written is tried against the drive roots first, and its symlink-free form only
    // if no root holds it.
    std::string candidates[2] = {host, realPath(host)};
    for (const std::string& h : candidates) {
        if (h.empty() || h[0] != '/') continue;
        int best = -1;
        std::size_t bestLen = 0;
        std::string bestRel;
        for (int d = 0; d < 26; ++d) {
            std::string root = DrvHostRoot(static_cast<char>('A' + d));
            std::string rel;
            if (root.empty() || !below(root, h, rel)) continue;
            // With C: at /home/u, "/home/u/docs/a.txt" becomes "C:\docs\a.txt"; a drive mapped to
            // /home/u/docs would win instead and give "a.txt" at its root.
            if (best < 0 || root.size() > bestLen) {
                best = d;
                bestLen = root.size();
                bestRel = rel;
            }
        }
        if (best >= 0) {
            std::string s{static_cast<char>('A' + best), ':', '\\'};
            return s + joinParts(splitHost(bestRel), '\\');
        }
    }
    return {};
}

// A path on no drive still gets a name: "/etc/hosts" becomes "\etc\hosts", which DrvHostOfName
// turns back.
std::string DrvNameOf(const std::string& host) {
    std::string name = DrvPlatformPath(host);
    if (!name.empty()) return name;
    name = host;
    std::replace(name.begin(), name.end(), '/', '\\');
    return name;
}

APIRET DrvHostOfName(PCSZ name, std::string& host) {
    if (name == nullptr) return ERROR_INVALID_PARAMETER;
    // Here a leading backslash marks a host path, not the root of the current drive, so "\docs"
    // means /docs.
    if (name[0] != '\\') return DrvResolve(name, host);
    host = name;
    std::replace(host.begin(), host.end(), '\\', '/');
    return NO_ERROR;
}

APIRET DosQueryCurrentDisk(PULONG drive, PULONG logicalMap) {
    if (drive == nullptr) return ERROR_INVALID_PARAMETER;
    {
        std::lock_guard lock(gMutex);
        ensureInit();
        *drive = static_cast<ULONG>(gState.current + 1);
    }
    if (logicalMap != nullptr) {
        ULONG map = 0;
        // Bit 0 stands for A:, so C: and D: alone give 4 + 8 = 12.
        for (int d = 0; d < 26; ++d)
            if (!DrvHostRoot(static_cast<char>('A' + d)).empty()) map |= 1u << d;
        *logicalMap = map;
    }
    return NO_ERROR;
}

APIRET DosSetDefaultDisk(ULONG drive) {
    if (drive < 1 || drive > 26) return ERROR_INVALID_DRIVE;
    int index = static_cast<int>(drive) - 1;
    std::string root;
    if (APIRET rc = mappedRoot(index, root); rc != NO_ERROR) return rc;
    std::lock_guard lock(gMutex);
    ensureInit();
    std::string host = root;
    for (const std::string& part : gState.dirs[index]) host = JoinHost(host, part);
    // The directory remembered for this drive may have been removed since; the drive then falls
    // back to its root.
    if (!isDirectory(host)) {
        gState.dirs[index].clear();
        host = root;
    }
    // The host's directory changes first, so that a failure leaves the current drive as it was.
    if (::chdir(host.c_str()) != 0) return ApiFromErrno(errno);
    gState.current = index;
    return NO_ERROR;
}

// The text has neither drive letter nor leading backslash, and is empty at the root.
APIRET DosQueryCurrentDir(ULONG drive, PBYTE buffer, PULONG cb) {
    if (cb == nullptr) return ERROR_INVALID_PARAMETER;
    int index;
    if (APIRET rc = driveIndex(drive, index); rc != NO_ERROR) return rc;
    if (DrvHostRoot(static_cast<char>('A' + index)).empty()) return ERROR_INVALID_DRIVE;
    std::string dir;
    {
        std::lock_guard lock(gMutex);
        ensureInit();
        dir = joinParts(gState.dirs[index], '\\');
    }
    // The size counts the terminating NUL: "docs\new" needs 9. It is stored in *cb on success and
    // on overflow alike, so a null buffer serves to ask for it.
    ULONG need = static_cast<ULONG>(dir.size() + 1);
    if (buffer == nullptr || *cb < need) {
        *cb = need;
        return ERROR_BUFFER_OVERFLOW;
    }
    std::memcpy(buffer, dir.c_str(), need);
    *cb = need;
    return NO_ERROR;
}

APIRET DosSetCurrentDir(PCSZ dir) {
    if (dir == nullptr) return ERROR_INVALID_PARAMETER;
    ResolvedPath r;
    if (APIRET rc = ResolvePath(dir, r); rc != NO_ERROR) return rc;
    if (r.drive == 0) {
        // A host directory: take it when it lies on a mapped drive.
        std::string platform = DrvPlatformPath(r.host);
        if (platform.empty()) return ERROR_PATH_NOT_FOUND;
        // The second pass supplies the drive letter and the parts as spelled on disk, which are
        // what gState stores.
        if (APIRET rc = ResolvePath(platform, r); rc != NO_ERROR) return rc;
    }
    if (!r.exists || !isDirectory(r.host)) return ERROR_PATH_NOT_FOUND;
    std::lock_guard lock(gMutex);
    ensureInit();
    int index = r.drive - 'A';
    // For another drive only the stored directory changes; DosSetDefaultDisk applies it later. A
    // failed chdir returns before anything is stored.
    if (index == gState.current && ::chdir(r.host.c_str()) != 0) return ApiFromErrno(errno);
    gState.dirs[index] = r.parts;
    return NO_ERROR;
}

APIRET DosQueryFSInfo(ULONG drive, ULONG level, PVOID buffer, ULONG cb) {
    if (level != FSIL_ALLOC) return ERROR_INVALID_LEVEL;
    if (buffer == nullptr || cb < sizeof(FSALLOCATE)) return ERROR_BUFFER_OVERFLOW;
    int index;
    if (APIRET rc = driveIndex(drive, index); rc != NO_ERROR) return rc;
    std::string root;
    if (APIRET rc = mappedRoot(index, root); rc != NO_ERROR) return rc;
    struct statvfs vfs;
    if (::statvfs(root.c_str(), &vfs) != 0) return ApiFromErrno(errno);
    const unsigned long long sector = 512;
    // Units are whole 512-byte sectors: a fragment size of 4096 gives 8 sectors per unit, and a
    // size under 512 is raised to one sector.
    unsigned long long unitBytes = vfs.f_frsize >= sector ? vfs.f_frsize : sector;
    unsigned long long sectorsPerUnit = unitBytes / sector;
    unitBytes = sectorsPerUnit * sector;
    unsigned long long units = vfs.f_blocks * vfs.f_frsize / unitBytes;
    unsigned long long avail = vfs.f_bavail * vfs.f_frsize / unitBytes;
    std::string var = "TESSARO_FREE_SPACE_";
    var += static_cast<char>('A' + index);
    if (const char* v = std::getenv(var.c_str()); v != nullptr && *v != 0) {
        char* end = nullptr;
        unsigned long long bytes = std::strtoull(v, &end, 10);
        // The override is in bytes and replaces only the free count: 1048576 with 4096-byte units
        // gives 256. A value with trailing text is ignored.
        if (end != nullptr && *end == 0) avail = bytes / unitBytes;
    }
    // Counts too big for the field stick at the maximum instead of wrapping to a small number.
    auto clamp = [](unsigned long long v) {
        return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<ULONG>(v);
    };
    FSALLOCATE info{};
    info.idFileSystem = static_cast<ULONG>(vfs.f_fsid);
    info.cSectorUnit = static_cast<ULONG>(sectorsPerUnit);
    info.cUnit = clamp(units);
    info.cUnitAvail = clamp(avail);
    info.cbSector = static_cast<USHORT>(sector);
    std::memcpy(buffer, &info, sizeof info);
    return NO_ERROR;
}

APIRET DosGetVersion(PUSHORT version) {
    if (version == nullptr) return ERROR_INVALID_PARAMETER;
    *version = static_cast<USHORT>(PLATFORM_VERSION_MAJOR << 8 | PLATFORM_VERSION_MINOR);
    return NO_ERROR;
}

APIRET DosQuerySysInfo(ULONG first, ULONG last, PVOID buffer, ULONG cb) {
    constexpr ULONG kLastIndex = 26;
    if (first < 1 || last < first || last > kLastIndex) return ERROR_INVALID_PARAMETER;
    // The buffer must hold the whole range: first 5 and last 7 need three ULONGs.
    if (buffer == nullptr || cb < (last - first + 1) * sizeof(ULONG)) return ERROR_BUFFER_OVERFLOW;
    for (ULONG i = first; i <= last; ++i) {
        // Indexes without a case below report 0 rather than an error.
        ULONG value = 0;
        switch (i) {
            case QSV_MAX_PATH_LENGTH:
                value = CCHMAXPATH;
                break;
            case QSV_BOOT_DRIVE:
                // Drive numbers count from 1, so this is C:.
                value = 3;
                break;
            case QSV_PAGE_SIZE:
                value = static_cast<ULONG>(::sysconf(_SC_PAGESIZE));
                break;
            case QSV_VERSION_MAJOR:
                value = PLATFORM_VERSION_MAJOR;
                break;
            case QSV_VERSION_MINOR:
                value = PLATFORM_VERSION_MINOR;
                break;
            case QSV_MS_COUNT: {
                timespec ts;
                ::clock_gettime(CLOCK_MONOTONIC, &ts);
                // The cast keeps the low bits; in 32 bits the count wraps after about 49.7 days,
                // so compare times by unsigned difference.
                value = static_cast<ULONG>(static_cast<unsigned long long>(ts.tv_sec) * 1000 +
                                           ts.tv_nsec / 1000000);
                break;
            }
            default:
                break;
        }
        // Values are placed relative to first, and memcpy spares the caller's buffer any alignment
        // demand.
        std::memcpy(static_cast<char*>(buffer) + (i - first) * sizeof(ULONG), &value, sizeof value);
    }
    return NO_ERROR;
}
