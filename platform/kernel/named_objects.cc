// The per-user namespace of named objects: names, the runtime directory,
// abstract sockets with peer checks, descriptor passing and the service thread.
#include "platform/kernel/named_objects.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "platform/kernel/errors.h"

namespace tessaro::kernel {

// ---- names ----

APIRET NormaliseName(PCSZ name, std::string_view prefix, std::string* out, APIRET invalidError,
                     APIRET tooLongError) {
    if (name == nullptr) return invalidError;
    // Looks at no more than kMaxNameLength + 1 bytes, enough to tell an overlong name from one of
    // exactly the permitted length.
    size_t n = strnlen(name, kMaxNameLength + 1);
    if (n > kMaxNameLength) return tooLongError;
    std::string s(name, n);
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    // The name is already upper-cased while prefix is compared as given, so callers must pass it
    // in upper case. A name that is only the prefix is refused.
    if (s.size() <= prefix.size() || s.compare(0, prefix.size(), prefix) != 0) return invalidError;
    bool emptyComponent = true;  // the prefix ends with a backslash
    for (size_t i = prefix.size(); i < s.size(); ++i) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x20 || c == 0x7F) return invalidError;
        if (std::strchr("\"*?<>|:/", c) != nullptr) return invalidError;
        if (c == '\\') {
            // A backslash right after the prefix or another backslash would leave an empty
            // component: "\QUEUES\A\\B" fails at the second of the pair. The check after the loop
            // catches a trailing backslash.
            if (emptyComponent) return invalidError;
            emptyComponent = true;
        } else {
            emptyComponent = false;
        }
    }
    if (emptyComponent) return invalidError;
    *out = std::move(s);
    return NO_ERROR;
}

// ---- runtime directory and namespace key ----

namespace {

// A variable set to an empty string counts as unset. TESSARO_RUNTIME_DIR is taken as it stands,
// while XDG_RUNTIME_DIR gets a subdirectory.
std::string RuntimeDirPath() {
    if (const char* d = getenv("TESSARO_RUNTIME_DIR"); d != nullptr && *d != '\0') return d;
    if (const char* x = getenv("XDG_RUNTIME_DIR"); x != nullptr && *x != '\0') {
        return std::string(x) + "/tessaro";
    }
    return "/tmp/tessaro-" + std::to_string(geteuid());
}

// FNV-1a over 64 bits. The caller passes the start value, so AddressOf can get two different
// hashes of one name. All processes must compute it alike, or they would not find each other's
// objects.
uint64_t Fnv1a(std::string_view s, uint64_t h) {
    for (unsigned char c : s) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    return h;
}

std::string Hex64(uint64_t v) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

}  // namespace

// The path is worked out anew on each call, and the cached key serves only while it is unchanged.
// Failures are not cached, so a later call checks the directory again.
APIRET NamespaceKey(std::string* key) {
    static std::mutex m;
    static std::string cachedPath, cachedKey;
    std::string path = RuntimeDirPath();
    std::lock_guard lock(m);
    if (!cachedKey.empty() && path == cachedPath) {
        *key = cachedKey;
        return NO_ERROR;
    }
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return ERROR_ACCESS_DENIED;
    struct stat st {};
    // lstat does not follow a symbolic link in the last component, so a link there is refused even
    // if it points to a directory.
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return ERROR_ACCESS_DENIED;
    // The directory must belong to the effective user and grant nothing to group or others: mode
    // 0700 passes, while 0750 leaves 050 and is refused.
    if (st.st_uid != geteuid() || (st.st_mode & 077) != 0) return ERROR_ACCESS_DENIED;
    char real[PATH_MAX];
    if (realpath(path.c_str(), real) == nullptr) return ERROR_ACCESS_DENIED;
    // The real path makes different spellings of one directory give the same key; processes with
    // another user or directory get a separate namespace.
    std::string id = std::to_string(geteuid()) + ":" + real;
    cachedPath = path;
    cachedKey = Hex64(Fnv1a(id, 0xcbf29ce484222325ull));
    *key = cachedKey;
    return NO_ERROR;
}

// ---- descriptors ----

Fd& Fd::operator=(Fd&& o) noexcept {
    if (this != &o) {
        // The descriptor held so far is closed before the new one is taken over; the
        // self-assignment check keeps an object from closing its own.
        if (fd_ >= 0) close(fd_);
        fd_ = o.release();
    }
    return *this;
}
Fd::~Fd() {
    if (fd_ >= 0) close(fd_);
}
// Hands the descriptor to the caller, who must now close it; the destructor then finds -1 and does
// nothing.
int Fd::release() {
    int f = fd_;
    fd_ = -1;
    return f;
}

// ---- abstract sockets ----

namespace {

// "\0tsr:" key ":" kind ":" name, or a 128-bit hash of the name when too long.
socklen_t AddressOf(const std::string& key, Kind kind, const std::string& name, sockaddr_un* a) {
    std::memset(a, 0, sizeof *a);
    a->sun_family = AF_UNIX;
    std::string s = std::string("tsr:") + key + ":" + static_cast<char>(kind) + ":";
    // The part before the name takes 23 bytes and the leading NUL one more, so with the 108-byte
    // sun_path names of up to 84 characters go in verbatim. Longer ones become "#" and 32 hex
    // digits.
    if (s.size() + name.size() + 1 <= sizeof(a->sun_path)) {
        s += name;
    } else {
        s += "#" + Hex64(Fnv1a(name, 0xcbf29ce484222325ull)) +
             Hex64(Fnv1a(name, 0x84222325cbf29ce4ull));
    }
    std::memcpy(a->sun_path + 1, s.data(), s.size());
    // An abstract address is compared over its given length and has no terminator. Passing
    // sizeof(sockaddr_un) instead would make the trailing zeros part of the name.
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + s.size());
}

bool PeerCred(int fd, ucred* cred) {
    socklen_t len = sizeof *cred;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, cred, &len) == 0;
}

// Shared by BindName and ClaimName, which differ only in listening. On failure *out is untouched
// and the socket closes with s.
APIRET BindImpl(Kind kind, const std::string& name, bool listening, Fd* out) {
    std::string key;
    if (APIRET rc = NamespaceKey(&key); rc != NO_ERROR) return rc;
    sockaddr_un a;
    socklen_t len = AddressOf(key, kind, name, &a);
    Fd s(socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!s) return ERROR_TOO_MANY_OPEN_FILES;
    if (bind(s.get(), reinterpret_cast<sockaddr*>(&a), len) != 0) {
        if (errno != EADDRINUSE) return ERROR_CANNOT_MAKE;
        // Held: by us (duplicate) or by a squatter of another uid (refused).
        Fd probe;
        pid_t peer = 0;
        // The address is taken, so a trial connection finds out by whom. Every result but
        // ERROR_ACCESS_DENIED counts as a duplicate, including the refused connection to a holder
        // that only claims the name. A listening holder may see this connection open and close at
        // once.
        APIRET rc = ConnectName(kind, name, &probe, &peer);
        return rc == ERROR_ACCESS_DENIED ? ERROR_ACCESS_DENIED : ERROR_DUPLICATE_NAME;
    }
    if (listening && listen(s.get(), SOMAXCONN) != 0) return ERROR_CANNOT_MAKE;
    *out = std::move(s);
    return NO_ERROR;
}

}  // namespace

APIRET BindName(Kind kind, const std::string& name, Fd* listener) {
    return BindImpl(kind, name, true, listener);
}

APIRET ClaimName(Kind kind, const std::string& name, Fd* claim) {
    return BindImpl(kind, name, false, claim);
}

APIRET ConnectName(Kind kind, const std::string& name, Fd* conn, pid_t* peer) {
    std::string key;
    if (APIRET rc = NamespaceKey(&key); rc != NO_ERROR) return rc;
    sockaddr_un a;
    socklen_t len = AddressOf(key, kind, name, &a);
    // Unlike the sockets from BindImpl and AcceptPeer, this one is blocking, so later sends and
    // waiting receives on it can block.
    Fd s(socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
    if (!s) return ERROR_TOO_MANY_OPEN_FILES;
    int rc;
    do {
        rc = connect(s.get(), reinterpret_cast<sockaddr*>(&a), len);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) return ERROR_FILE_NOT_FOUND;  // nobody binds it, or only a claim
    ucred cred{};
    if (!PeerCred(s.get(), &cred)) return ERROR_FILE_NOT_FOUND;
    // Checked before the outputs are set: when the holder is another user, the caller gets neither
    // the connection nor the pid.
    if (cred.uid != geteuid()) return ERROR_ACCESS_DENIED;
    *peer = cred.pid;
    *conn = std::move(s);
    return NO_ERROR;
}

// Three outcomes: false when accept4 yields no connection, true with *refused set when a peer was
// turned away, true with *conn and *peer set otherwise. After a refusal more connections may be
// pending, so a caller draining the queue should go on.
bool AcceptPeer(int listener, Fd* conn, pid_t* peer, bool* refused) {
    *refused = false;
    int c;
    do {
        c = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    } while (c < 0 && errno == EINTR);
    if (c < 0) return false;
    // Owned from here on, so a refused connection is closed on return.
    Fd s(c);
    ucred cred{};
    if (!PeerCred(c, &cred) || cred.uid != geteuid()) {
        *refused = true;
        return true;
    }
    *peer = cred.pid;
    *conn = std::move(s);
    return true;
}

int SendPacket(int fd, const void* data, size_t n, const int* fds, size_t nfds) {
    iovec iov{const_cast<void*>(data), n};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    std::vector<char> control;
    if (nfds > 0) {
        // CMSG_SPACE includes the padding after the data, CMSG_LEN does not: one descriptor on a
        // 64-bit system takes 24 and 20 bytes. The buffer needs the first, cmsg_len the second.
        control.assign(CMSG_SPACE(nfds * sizeof(int)), 0);
        msg.msg_control = control.data();
        msg.msg_controllen = control.size();
        cmsghdr* c = CMSG_FIRSTHDR(&msg);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(nfds * sizeof(int));
        std::memcpy(CMSG_DATA(c), fds, nfds * sizeof(int));
    }
    for (;;) {
        // The sockets made here are SOCK_SEQPACKET, so a packet goes out whole or not at all and
        // needs no loop for a remainder. MSG_NOSIGNAL turns a closed peer into EPIPE instead of a
        // SIGPIPE that could end the process.
        ssize_t r = sendmsg(fd, &msg, MSG_NOSIGNAL);
        if (r >= 0) return 0;
        if (errno == EINTR) continue;
        if (errno == EAGAIN) {  // a non-blocking socket: wait for room
            pollfd p{fd, POLLOUT, 0};
            // Waits without a time limit, so a peer that does not read can hold up the caller even
            // on a non-blocking socket.
            poll(&p, 1, -1);
            continue;
        }
        return errno;
    }
}

long ReceivePacket(int fd, void* data, size_t n, std::vector<Fd>* fds, bool wait,
                   int64_t* stampNs) {
    iovec iov{data, n};
    alignas(cmsghdr) char control[CMSG_SPACE(253 * sizeof(int)) + CMSG_SPACE(sizeof(timespec))];
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    ssize_t r;
    do {
        // Received descriptors are marked close-on-exec as they arrive, leaving no gap in which
        // another thread's fork and exec could inherit them.
        r = recvmsg(fd, &msg, MSG_CMSG_CLOEXEC | (wait ? 0 : MSG_DONTWAIT));
    } while (r < 0 && errno == EINTR);
    if (r < 0) return -errno;
    // The kernel has already opened the passed descriptors in this process, so each must be stored
    // or closed, or it would leak. That is why the truncation check comes only after this loop; on
    // -EMSGSIZE, *fds may already hold new entries.
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level != SOL_SOCKET) continue;
        if (c->cmsg_type == SCM_RIGHTS) {
            // The payload length divided by the size of an int: with a 16-byte header, a cmsg_len
            // of 28 means (28 - 16) / 4 = 3 descriptors.
            size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            for (size_t i = 0; i < count; ++i) {
                int f;
                std::memcpy(&f, CMSG_DATA(c) + i * sizeof(int), sizeof f);
                if (fds != nullptr) {
                    fds->emplace_back(f);
                } else {
                    close(f);
                }
            }
        } else if (c->cmsg_type == SO_TIMESTAMPNS && stampNs != nullptr) {
            timespec ts;
            std::memcpy(&ts, CMSG_DATA(c), sizeof ts);
            *stampNs = static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
        }
    }
    if (msg.msg_flags & MSG_TRUNC) return -EMSGSIZE;
    return static_cast<long>(r);
}

// ---- the service thread ----

namespace {

// One detached thread waits in epoll and runs the watches one after another, so a slow watch
// delays all others. m_ guards watches_ and running_, and is not held while a watch runs.
class Service {
  public:
    static Service& Get() {
        static Service* s = new Service;  // never destroyed: the thread outlives static teardown
        return *s;
    }
    void Add(int fd, std::shared_ptr<Watch> w) {
        std::lock_guard lock(m_);
        // The watch is stored under the same lock that Run takes for its lookup, so an event
        // arriving at once finds it. EPOLLIN without EPOLLET is level-triggered: input left unread
        // makes the watch run again.
        watches_[fd] = std::move(w);
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.fd = fd;
        epoll_ctl(ep_, EPOLL_CTL_ADD, fd, &ev);
    }
    void Remove(int fd, bool wait) {
        std::unique_lock lock(m_);
        // Must happen while fd is still open; once closed, its number could already belong to
        // another file.
        epoll_ctl(ep_, EPOLL_CTL_DEL, fd, nullptr);
        watches_.erase(fd);
        // A watch may remove itself from within OnReadable. Waiting there would block the service
        // thread on its own end, so it returns at once.
        if (wait && std::this_thread::get_id() != thread_) {
            idle_.wait(lock, [&] { return running_ != fd; });
        }
    }

  private:
    Service() : ep_(epoll_create1(EPOLL_CLOEXEC)) {
        // Started in the constructor body, after all members with initialisers are ready, because
        // Run uses them immediately.
        std::thread t([this] { Run(); });
        thread_ = t.get_id();
        t.detach();
    }
    void Run() {
        epoll_event events[64];
        for (;;) {
            // An interrupted wait returns -1; the inner loop then does nothing and the wait starts
            // again.
            int n = epoll_wait(ep_, events, 64, -1);
            for (int i = 0; i < n; ++i) {
                std::shared_ptr<Watch> w;
                int fd = events[i].data.fd;
                {
                    std::lock_guard lock(m_);
                    auto it = watches_.find(fd);
                    // An earlier watch in this batch, or another thread, may have removed fd after
                    // epoll_wait reported it; such an event is dropped.
                    if (it == watches_.end()) continue;
                    // This copy keeps the watch alive if Remove erases the map entry while it
                    // runs.
                    w = it->second;
                    running_ = fd;
                }
                // Called without m_, so a watch can itself call WatchFd and Unwatch.
                w->OnReadable(fd, events[i].events);
                w.reset();  // may close fd: before anyone is told it is idle
                std::lock_guard lock(m_);
                running_ = -1;
                idle_.notify_all();
            }
        }
    }
    int ep_;
    std::thread::id thread_;
    int running_ = -1;  // the fd whose watch runs now
    std::condition_variable idle_;
    std::mutex m_;
    std::unordered_map<int, std::shared_ptr<Watch>> watches_;
};

}  // namespace

void WatchFd(int fd, std::shared_ptr<Watch> watch) {
    Service::Get().Add(fd, std::move(watch));
}
void Unwatch(int fd, bool wait) {
    Service::Get().Remove(fd, wait);
}

// ---- processes ----

uint64_t ProcessStartTicks(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    FILE* f = std::fopen(path, "re");
    if (f == nullptr) return 0;
    char buf[1024];
    size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    buf[n] = '\0';
    // The last parenthesis is used because the name may contain ")" as well.
    const char* p = std::strrchr(buf, ')');  // the command name may hold blanks
    if (p == nullptr) return 0;
    // Fields after the name: state is field 3, start time field 22.
    int field = 2;
    for (; *p != '\0'; ++p) {
        // Each blank begins the next field. Starting from the name as field 2, the first blank
        // leads to field 3 and the twentieth to field 22, where the number is read.
        if (*p == ' ' && ++field == 22) return std::strtoull(p + 1, nullptr, 10);
    }
    return 0;
}

bool ProcessAlive(pid_t pid, uint64_t startTicks) {
    if (pid <= 0) return false;
    // Only ESRCH proves that the process is gone; EPERM means it exists but may not be signalled.
    if (kill(pid, 0) != 0 && errno == ESRCH) return false;
    if (startTicks == 0) return true;
    uint64_t now = ProcessStartTicks(pid);
    // A different start time means the pid has been reused by a new process, so the one asked
    // about has ended.
    return now == 0 || now == startTicks;  // 0: not readable, assume alive
}

// ---- little-endian fields ----

void PutLe16(std::string* out, uint16_t v) {
    // Low byte first, whatever the machine's byte order: 0x1234 is stored as 34 12. The wider
    // forms build on this, so 0x12345678 becomes 78 56 34 12.
    out->push_back(static_cast<char>(v & 0xFF));
    out->push_back(static_cast<char>(v >> 8));
}
void PutLe32(std::string* out, uint32_t v) {
    PutLe16(out, static_cast<uint16_t>(v & 0xFFFF));
    PutLe16(out, static_cast<uint16_t>(v >> 16));
}
void PutLe64(std::string* out, uint64_t v) {
    PutLe32(out, static_cast<uint32_t>(v));
    PutLe32(out, static_cast<uint32_t>(v >> 32));
}
uint16_t GetLe16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t GetLe32(const unsigned char* p) {
    // The upper half is widened before the shift; as a plain int, a value of 0x8000 or more would
    // shift into the sign bit.
    return GetLe16(p) | (static_cast<uint32_t>(GetLe16(p + 2)) << 16);
}
uint64_t GetLe64(const unsigned char* p) {
    return GetLe32(p) | (static_cast<uint64_t>(GetLe32(p + 4)) << 32);
}

}  // namespace tessaro::kernel
