// Private to platform/kernel: the per-user namespace of named objects.
//
// A name is a Linux abstract-namespace Unix socket (SOCK_SEQPACKET) derived
// from the namespace key (uid and runtime directory), the object kind and the
// normalised name. Binding it claims the name; the name vanishes with the last
// file descriptor of the bound socket, so it dies with its holders, also on
// SIGKILL, and leaves nothing on disk. Every accepted and every connected
// socket has its peer's uid checked: another user can neither open nor squat.
//
// Objects that several processes hold (shared memory, semaphores) pass the
// listening socket itself to every holder with SCM_RIGHTS; each holder's
// service thread answers openers, so the name lives while any holder does.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kernel/types.h"

namespace tessaro::kernel {

/// Object kinds, each a namespace of its own.
enum class Kind : char {
    Queue = 'q',
    Memory = 'm',     ///< "\SHAREMEM\..." segments and objects
    Semaphore = 's',  ///< "\SEM\..." system semaphores
    Sem32 = 'e',      ///< "\SEM32\..." event and mutex semaphores
    Selector = 'x',   ///< claims of shared selectors
    Port = 'p',       ///< "\PORT\LPTn": the service of a printer port
};

/// Longest accepted name, prefix included.
constexpr size_t kMaxNameLength = 255;

/// Checks and normalises name, which must start with prefix (e.g. "\QUEUES\"),
/// any case: upper-cased, backslash-separated, no empty component, no control
/// or reserved characters. Returns NO_ERROR, invalidError or tooLongError.
APIRET NormaliseName(PCSZ name, std::string_view prefix, std::string* out, APIRET invalidError,
                     APIRET tooLongError);

/// Validates (creating it if missing) the runtime directory and returns the
/// namespace key. ERROR_ACCESS_DENIED when the directory is unsafe.
APIRET NamespaceKey(std::string* key);

/// An owned file descriptor.
class Fd {
  public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& o) noexcept : fd_(o.release()) {}
    Fd& operator=(Fd&& o) noexcept;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd();
    int get() const { return fd_; }
    int release();
    explicit operator bool() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

/// Binds and listens on (kind, name). ERROR_DUPLICATE_NAME when the name is held
/// by this user, ERROR_ACCESS_DENIED when another user squats it.
APIRET BindName(Kind kind, const std::string& name, Fd* listener);
/// Binds (kind, name) without listening: a pure claim. Same errors as BindName.
APIRET ClaimName(Kind kind, const std::string& name, Fd* claim);
/// Connects to (kind, name). ERROR_FILE_NOT_FOUND when nobody holds it,
/// ERROR_ACCESS_DENIED when its holder is another user. *peer = the binder's pid.
APIRET ConnectName(Kind kind, const std::string& name, Fd* conn, pid_t* peer);
/// Accepts one pending connection (non-blocking); refuses other users.
/// Returns false when none is pending.
bool AcceptPeer(int listener, Fd* conn, pid_t* peer, bool* refused);

/// Sends one packet with descriptors attached; retries on EINTR. 0 or errno.
int SendPacket(int fd, const void* data, size_t n, const int* fds, size_t nfds);
/// Receives one packet and its descriptors. Returns bytes, 0 at end, -errno.
/// *stampNs is the kernel's send time stamp when the socket has SO_TIMESTAMPNS.
long ReceivePacket(int fd, void* data, size_t n, std::vector<Fd>* fds, bool wait,
                   int64_t* stampNs = nullptr);

/// Something the service thread watches. OnReadable runs on the service thread
/// (level-triggered) and must not block.
class Watch {
  public:
    virtual ~Watch() = default;
    virtual void OnReadable(int fd, uint32_t events) = 0;
};
/// Watches fd for input until Unwatch. The watch is kept alive while it runs.
void WatchFd(int fd, std::shared_ptr<Watch> watch);
/// Stops watching fd; with wait, also waits until its watch no longer runs
/// (never call with wait while holding a lock that the watch takes).
void Unwatch(int fd, bool wait = true);

/// True while the process pid runs (and is the one that started at startTicks
/// when that is not 0).
bool ProcessAlive(pid_t pid, uint64_t startTicks);
/// Start time of a process in clock ticks since boot (0 when unknown).
uint64_t ProcessStartTicks(pid_t pid);

/// Little-endian field helpers for the records that cross processes.
void PutLe16(std::string* out, uint16_t v);
void PutLe32(std::string* out, uint32_t v);
void PutLe64(std::string* out, uint64_t v);
uint16_t GetLe16(const unsigned char* p);
uint32_t GetLe32(const unsigned char* p);
uint64_t GetLe64(const unsigned char* p);

}  // namespace tessaro::kernel
