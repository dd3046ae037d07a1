// Cached reads and atomic, locked rewrites of profile files (see profile_store.h).
#include "platform/profile/profile_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>

namespace tessaro::profile {

namespace {

// An open descriptor closed on scope exit.
class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

  private:
    int fd_;
};

// What tells one version of a file from another.
struct Identity {
    dev_t dev = 0;
    ino_t ino = 0;
    // Size starts at -1 and exists at false, so a missing file never compares equal to an empty
    // one of size 0.
    off_t size = -1;
    std::int64_t mtimeNs = 0;
    std::int64_t ctimeNs = 0;
    // Taken from the lock file, not from stat: it tells apart two rewrites of the same size that
    // land within one timestamp tick.
    std::uint64_t generation = 0;
    bool exists = false;

    bool operator==(const Identity&) const = default;
};

std::int64_t nanoseconds(const timespec& t) {
    return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void fillIdentity(Identity& id, const struct stat& st) {
    id.dev = st.st_dev;
    id.ino = st.st_ino;
    id.size = st.st_size;
    id.mtimeNs = nanoseconds(st.st_mtim);
    id.ctimeNs = nanoseconds(st.st_ctim);
    id.exists = true;
}

// The count is stored low byte first: bytes 01 02 followed by six zeros give 0x0201, or 513. A
// negative descriptor or a short read, as on a newly created lock file, gives 0.
std::uint64_t readGeneration(int lockFd) {
    unsigned char b[8] = {};
    if (lockFd < 0 || ::pread(lockFd, b, sizeof b, 0) != ssize_t(sizeof b)) return 0;
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | b[i];
    return v;
}

void writeGeneration(int lockFd, std::uint64_t v) {
    unsigned char b[8];
    for (int i = 0; i < 8; ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
    (void)!::pwrite(lockFd, b, sizeof b, 0);
}

// Per path: the lock file (kept open) and the last contents read.
struct Entry {
    pid_t pid = 0;  // the process that opened lockFd (a forked child reopens it)
    int lockFd = -1;
    // False when just the read-only open worked: readers can still take the shared lock, but
    // updateProfile refuses.
    bool lockWritable = false;
    Identity identity;
    // Not altered once published: an update swaps the pointer, so a caller may keep using its copy
    // after gMutex is released.
    std::shared_ptr<const Contents> contents;
};

std::mutex gMutex;  // guards gEntries and serialises this process's writers
std::map<std::string, Entry> gEntries;
void (*gWriteHook)() = nullptr;

Entry& entryFor(const std::string& path) {
    Entry& e = gEntries[path];
    // Two processes using one open file description do not exclude each other: the child's
    // exclusive lock would succeed at once while the parent holds it, and its unlock would drop
    // the parent's.
    if (e.lockFd >= 0 && e.pid != ::getpid()) {
        // An inherited descriptor shares its flock with the parent: use our own.
        ::close(e.lockFd);
        e.lockFd = -1;
    }
    // A read-only descriptor is tried again on each call, so the entry becomes writable once
    // permissions allow it. The old descriptor is closed only after an open has succeeded.
    if (e.lockFd < 0 || !e.lockWritable) {
        std::string lockPath = path + ".lock";
        int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        bool writable = fd >= 0;
        if (fd < 0) fd = ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            if (e.lockFd >= 0) ::close(e.lockFd);
            e.lockFd = fd;
            e.lockWritable = writable;
            e.pid = ::getpid();
        }
    }
    return e;
}

// The identity of path now; exists == false when it is missing.
bool currentIdentity(const std::string& path, const Entry& e, Identity& id) {
    id = Identity{};
    id.generation = readGeneration(e.lockFd);
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return errno == ENOENT;
    fillIdentity(id, st);
    return true;
}

bool readAll(int fd, std::string& out) {
    char buf[65536];
    while (true) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        out.append(buf, std::size_t(n));
    }
}

// Reads and parses path into e (the caller holds a lock when it can).
bool load(const std::string& path, Entry& e) {
    Identity id;
    // Read the count before opening the file: should a writer get in between, the cached identity
    // holds the old count and the next check loads again. The other order could pair old text with
    // the new count.
    id.generation = readGeneration(e.lockFd);
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) {
        if (errno != ENOENT) return false;
        e.identity = id;
        e.contents = std::make_shared<const Contents>();
        return true;
    }
    struct stat st;
    std::string text;
    // fstat describes the file actually opened, even when a rename puts another one at path
    // meanwhile.
    if (::fstat(fd.get(), &st) != 0 || !readAll(fd.get(), text)) return false;
    fillIdentity(id, st);
    e.identity = id;
    e.contents = std::make_shared<const Contents>(parseProfile(text));
    return true;
}

// Brings e up to date with the file unless it already is.
bool refresh(const std::string& path, Entry& e) {
    Identity now;
    if (e.contents && currentIdentity(path, e, now) && now == e.identity) return true;
    return load(path, e);
}

// For /a/b/user.ini this creates /a, then /a/b. The search starts at index 1 so that the root does
// not yield an empty name.
bool makeParents(const std::string& path) {
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        std::string dir = path.substr(0, slash);
        if (::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    return true;
}

bool writeAll(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= std::size_t(w);
    }
    return true;
}

// Writes text to path.tmp, syncs it and renames it over path.
bool replaceFile(const std::string& path, const std::string& text) {
    // One fixed name is enough because the caller holds the exclusive lock; O_TRUNC clears what a
    // killed writer left.
    std::string tmp = path + ".tmp";
    mode_t mode = 0644;
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) mode = st.st_mode & 07777;
    Fd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
    if (!fd.valid()) return false;
    // Split so that the hook can run with a partial file on disk; a text of 5 bytes goes out as 2
    // and 3.
    std::size_t half = text.size() / 2;
    bool ok = writeAll(fd.get(), text.data(), half);
    if (ok && gWriteHook) gWriteHook();
    ok = ok && writeAll(fd.get(), text.data() + half, text.size() - half);
    // The data must reach the disk before the rename, or a crash could leave path naming an
    // incomplete file.
    ok = ok && ::fsync(fd.get()) == 0;
    if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    std::size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    Fd dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // Makes the rename itself durable. A failure is ignored, as the new file is already in place.
    if (dirFd.valid()) ::fsync(dirFd.get());
    return true;
}

// Holds a flock for its lifetime.
class FileLock {
  public:
    FileLock(int fd, int how) : fd_(fd) {
        if (fd_ < 0) return;
        while (::flock(fd_, how) != 0) {
            if (errno != EINTR) {
                fd_ = -1;
                return;
            }
        }
    }
    ~FileLock() {
        if (fd_ >= 0) ::flock(fd_, LOCK_UN);
    }
    bool held() const { return fd_ >= 0; }

  private:
    int fd_;
};

std::string configPath(const char* variable, const char* fileName) {
    if (const char* set = std::getenv(variable); set && *set) return set;
    std::string base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home && *home ? home : ".") + "/.config";
    }
    return base + "/tessaro/" + fileName;
}

}  // namespace

std::shared_ptr<const Contents> readProfile(const std::string& path) {
    std::lock_guard guard(gMutex);
    Entry& e = entryFor(path);
    Identity now;
    if (e.contents && currentIdentity(path, e, now) && now == e.identity) return e.contents;
    // The shared lock keeps writers out between their rename and their count bump. If it cannot be
    // had, load still runs, since a rename never exposes half a file.
    FileLock lock(e.lockFd, LOCK_SH);
    if (!load(path, e)) return nullptr;
    return e.contents;
}

// change runs with gMutex held, so it must not call readProfile or updateProfile: the mutex is not
// recursive.
bool updateProfile(const std::string& path, const std::function<bool(Contents&)>& change) {
    std::lock_guard guard(gMutex);
    // The lock file sits beside the profile, so the directory must exist before entryFor opens it.
    if (!makeParents(path)) return false;
    Entry& e = entryFor(path);
    if (!e.lockWritable) return false;
    FileLock lock(e.lockFd, LOCK_EX);
    // Re-reading under the exclusive lock lets change start from the last write of another
    // process; otherwise that write would be lost.
    if (!lock.held() || !refresh(path, e)) return false;
    Contents next = *e.contents;
    // Declining to write counts as success, so a caller that needs the outcome must record it
    // inside change.
    if (!change(next)) return true;
    if (!replaceFile(path, formatProfile(next))) return false;
    writeGeneration(e.lockFd, readGeneration(e.lockFd) + 1);
    // Cache what was written, under the identity it now has.
    Identity id;
    if (currentIdentity(path, e, id) && id.exists) {
        e.identity = id;
        e.contents = std::make_shared<const Contents>(std::move(next));
    } else {
        e.contents.reset();
    }
    return true;
}

std::string userProfilePath() {
    return configPath("TESSARO_USER_PROFILE", "user.ini");
}
std::string systemProfilePath() {
    return configPath("TESSARO_SYSTEM_PROFILE", "system.ini");
}

void setWriteHook(void (*hook)()) {
    gWriteHook = hook;
}

}  // namespace tessaro::profile
