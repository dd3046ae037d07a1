// The printer-port service: clients, the monitor chain and the device.
#include "platform/kernel/port_service.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/kernel/errors.h"
#include "platform/kernel/port_map.h"
#include "platform/kernel/port_protocol.h"
#include "platform/kernel/printer_ports.h"
#include "platform/kernel/spawn_attributes.h"

extern char** environ;

namespace tessaro::kernel::port {

namespace {

constexpr size_t kStageRecords = 64;       // waiting for one monitor before upstream pauses
constexpr size_t kDeviceBytes = 1u << 20;  // waiting for the device before upstream pauses
constexpr int kBatch = 32;                 // packets read from one peer per wake-up
constexpr int kLingerMs = 250;             // idle time before the service ends
constexpr int kChildPollMs = 10;           // while an exec: device's program ends

bool HasFlag(const std::string& packet, BYTE flag) {
    return packet.size() > MON_HEADER_SIZE && (static_cast<BYTE>(packet[1]) & flag) != 0;
}

std::string ClosePacket() {
    return std::string{kRecord, static_cast<char>(MONFLAG_CLOSE), 0, 0, 0};
}

std::string StatusPacket(char type, APIRET status) {
    std::string p(1, type);
    PutLe32(&p, status);
    return p;
}

struct Peer {
    enum class Role { New, Writer, Monitor };
    Fd fd;
    Role role = Role::New;
    std::deque<std::string> out;  // packets not yet sent
    uint32_t events = 0;          // the interest epoll has now
    bool gone = false;
    bool closeRead = false;  // writer: its close record is in the chain
    bool held = false;       // not read until the stage after has drained to half
    bool registered = false;
    std::deque<std::string> queued;  // monitor: records not yet asked for
    int credit = 0;                  // monitor: records asked for and not yet sent
    uint64_t closesIn = 0;           // monitor: close records queued for it
    uint64_t closesOut = 0;          // monitor: close records it passed on
};
using PeerPtr = std::shared_ptr<Peer>;

class Service {
  public:
    Service(int port, Fd listener) : port_(port), listener_(std::move(listener)) {}
    int Run();

  private:
    // clients
    void Accept();
    void OnPeer(const PeerPtr& p, uint32_t events);
    void ReadPeer(const PeerPtr& p, bool all);
    bool Handle(const PeerPtr& p, std::string packet);
    /// Takes the peer by value: the caller's reference may be the chain's own.
    void Drop(PeerPtr p);
    void Send(const PeerPtr& p, std::string packet);
    void Flush(const PeerPtr& p);
    void Feed(const PeerPtr& m);
    bool WantsRead(Peer& p);
    bool Flowing(Peer& p, size_t stage);
    void UpdateInterest();
    // the chain
    size_t IndexOf(const Peer* m) const;
    /// 0 below half the stage's bound, 1 below the bound, 2 at it.
    int StageLevel(size_t stage) const;
    void Deliver(size_t stage, std::string packet);
    PeerPtr Current() const { return writers_.empty() ? nullptr : writers_.front(); }
    void JobDone(APIRET status);
    // the device
    void PumpDevice();
    bool OpenDevice();
    void CloseDevice();
    void DeviceFailed(APIRET status);
    void ChildEnded(int status);
    void FinishDeviceJob();
    bool Idle() const;

    int port_;
    Fd listener_;
    Fd epoll_;
    std::unordered_map<int, PeerPtr> peers_;
    std::vector<PeerPtr> chain_;   // registered monitors, data flows from [0]
    std::deque<PeerPtr> writers_;  // front: the current job
    std::vector<BYTE> buffer_ = std::vector<BYTE>(kPacketLimit + 1);

    // The device: records waiting, and how much of the first one's data is out.
    std::deque<std::string> deviceQueue_;
    size_t deviceBytes_ = 0;
    size_t deviceOffset_ = 0;
    Fd device_;
    bool deviceWantsOut_ = false;
    pid_t child_ = 0;             // program of an exec: device, until it ends
    bool childWaited_ = false;    // closed; nothing more goes out until the program ends
    bool finishPending_ = false;  // the job ends when the program does
    bool openSeen_ = false;       // the first record's open flag is handled
    bool deviceWatched_ = false;  // epoll takes the device (not a regular file)
    uint32_t deviceEvents_ = 0;
    bool deviceFailed_ = false;
    APIRET deviceStatus_ = NO_ERROR;
};

// ---- clients ----

void Service::Accept() {
    for (;;) {
        Fd conn;
        pid_t pid = 0;
        bool refused = false;
        if (!AcceptPeer(listener_.get(), &conn, &pid, &refused)) return;
        if (refused) continue;
        auto p = std::make_shared<Peer>();
        const int fd = conn.get();
        p->fd = std::move(conn);
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.fd = fd;
        if (epoll_ctl(epoll_.get(), EPOLL_CTL_ADD, fd, &ev) != 0) continue;
        p->events = EPOLLIN;
        peers_[fd] = std::move(p);
    }
}

void Service::OnPeer(const PeerPtr& p, uint32_t events) {
    if (events & EPOLLOUT) Flush(p);
    if (p->gone) return;
    if (events & (EPOLLHUP | EPOLLERR)) {
        // What a monitor or the current writer sent before it went is still
        // delivered; a waiting writer's job never started.
        if (p->role != Peer::Role::Writer || Current() == p) ReadPeer(p, true);
        Drop(p);
        return;
    }
    if (events & EPOLLIN) ReadPeer(p, false);
}

// Reads packets while the peer is to be read (all of them for a peer that
// hung up, whatever the stage after holds).
void Service::ReadPeer(const PeerPtr& p, bool all) {
    for (int i = 0; all || i < kBatch; ++i) {
        if (p->gone || (!all && !WantsRead(*p))) return;
        long n = ReceivePacket(p->fd.get(), buffer_.data(), buffer_.size(), nullptr, false);
        if (n == -EAGAIN) return;
        if (n <= 0) {
            if (!all) Drop(p);
            return;
        }
        if (!Handle(p,
                    std::string(reinterpret_cast<char*>(buffer_.data()), static_cast<size_t>(n)))) {
            Drop(p);
            return;
        }
    }
}

// One packet from a client; false for a protocol fault.
bool Service::Handle(const PeerPtr& p, std::string packet) {
    const char type = packet[0];
    switch (p->role) {
        case Peer::Role::New: {
            if (type != kHello || packet.size() != 3 || packet[2] != kVersion) return false;
            if (packet[1] == kRoleWriter) {
                p->role = Peer::Role::Writer;
                writers_.push_back(p);
            } else if (packet[1] == kRoleMonitor) {
                p->role = Peer::Role::Monitor;
            } else {
                return false;
            }
            Send(p, StatusPacket(kAnswer, NO_ERROR));
            return true;
        }
        case Peer::Role::Writer: {
            if (type != kRecord || packet.size() < 1 + MON_HEADER_SIZE || p->closeRead)
                return false;
            if (HasFlag(packet, MONFLAG_CLOSE)) p->closeRead = true;
            Deliver(0, std::move(packet));
            return true;
        }
        case Peer::Role::Monitor: {
            if (!p->registered) {
                if (type != kRegister || packet.size() != 5) return false;
                const USHORT position = GetLe16(reinterpret_cast<const unsigned char*>(&packet[1]));
                if (chain_.size() >= static_cast<size_t>(MON_CHAIN_MAX)) {
                    Send(p, StatusPacket(kAnswer, ERROR_NOT_ENOUGH_MEMORY));
                    return true;
                }
                p->registered = true;
                if (position == MONITOR_BEGIN)
                    chain_.insert(chain_.begin(), p);
                else
                    chain_.push_back(p);
                Send(p, StatusPacket(kAnswer, NO_ERROR));
                return true;
            }
            if (type == kNext && packet.size() == 1) {
                ++p->credit;
                Feed(p);
                return true;
            }
            if (type != kRecord || packet.size() < 1 + MON_HEADER_SIZE) return false;
            if (HasFlag(packet, MONFLAG_CLOSE)) ++p->closesOut;
            Deliver(IndexOf(p.get()) + 1, std::move(packet));
            return true;
        }
    }
    return false;
}

void Service::Drop(PeerPtr p) {
    if (p->gone) return;
    p->gone = true;
    const int fd = p->fd.get();
    epoll_ctl(epoll_.get(), EPOLL_CTL_DEL, fd, nullptr);
    peers_.erase(fd);
    p->fd = Fd();
    if (p->role == Peer::Role::Writer) {
        if (Current() != p) {  // its job never started
            for (auto it = writers_.begin(); it != writers_.end(); ++it)
                if (*it == p) {
                    writers_.erase(it);
                    break;
                }
            return;
        }
        if (!p->closeRead) {  // ended mid-job: the job ends here
            p->closeRead = true;
            Deliver(0, ClosePacket());
        }
        return;  // stays current until its job is done
    }
    if (p->role == Peer::Role::Monitor && p->registered) {
        const size_t at = IndexOf(p.get());
        chain_.erase(chain_.begin() + static_cast<long>(at));
        // What waited for it goes on to the stage that now holds its place.
        for (auto* list : {&p->out, &p->queued})
            for (std::string& packet : *list) {
                if (packet[0] != kRecord) continue;
                if (HasFlag(packet, MONFLAG_CLOSE)) --p->closesIn;
                Deliver(at, std::move(packet));
            }
        p->out.clear();
        p->queued.clear();
        if (p->closesIn > p->closesOut) Deliver(at, ClosePacket());
    }
}

void Service::Send(const PeerPtr& p, std::string packet) {
    if (p->gone) return;
    p->out.push_back(std::move(packet));
    Flush(p);
}

void Service::Flush(const PeerPtr& p) {
    while (!p->gone && !p->out.empty()) {
        const std::string& packet = p->out.front();
        ssize_t n = send(p->fd.get(), packet.data(), packet.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) return;
            Drop(p);
            return;
        }
        p->out.pop_front();
    }
}

void Service::Feed(const PeerPtr& m) {
    while (m->credit > 0 && !m->queued.empty() && !m->gone) {
        --m->credit;
        std::string packet = std::move(m->queued.front());
        m->queued.pop_front();
        Send(m, std::move(packet));
    }
}

bool Service::WantsRead(Peer& p) {
    switch (p.role) {
        case Peer::Role::New:
            return true;
        case Peer::Role::Writer:
            return Current().get() == &p && !p.closeRead && Flowing(p, 0);
        case Peer::Role::Monitor:
            return !p.registered || Flowing(p, IndexOf(&p) + 1);
    }
    return false;
}

// Reading pauses when the stage after is full and resumes once it has
// drained to half, so that a busy chain does not switch on every record.
bool Service::Flowing(Peer& p, size_t stage) {
    const int level = StageLevel(stage);
    if (level == 2) p.held = true;
    if (level == 0) p.held = false;
    return !p.held;
}

void Service::UpdateInterest() {
    for (auto& [fd, p] : peers_) {
        uint32_t want = (WantsRead(*p) ? EPOLLIN : 0u) | (p->out.empty() ? 0u : EPOLLOUT);
        if (want == p->events) continue;
        epoll_event ev{};
        ev.events = want;
        ev.data.fd = fd;
        epoll_ctl(epoll_.get(), EPOLL_CTL_MOD, fd, &ev);
        p->events = want;
    }
    const uint32_t want = deviceWantsOut_ ? EPOLLOUT : 0u;
    if (deviceWatched_ && want != deviceEvents_) {
        epoll_event ev{};
        ev.events = want;
        ev.data.fd = device_.get();
        epoll_ctl(epoll_.get(), EPOLL_CTL_MOD, device_.get(), &ev);
        deviceEvents_ = want;
    }
}

// ---- the chain ----

size_t Service::IndexOf(const Peer* m) const {
    for (size_t i = 0; i < chain_.size(); ++i)
        if (chain_[i].get() == m) return i;
    return chain_.size();
}

int Service::StageLevel(size_t stage) const {
    size_t load = deviceBytes_, bound = kDeviceBytes;
    if (stage < chain_.size()) {
        const Peer& m = *chain_[stage];
        load = m.queued.size() + m.out.size();
        bound = kStageRecords;
    }
    return load >= bound ? 2 : load >= bound / 2 ? 1 : 0;
}

void Service::Deliver(size_t stage, std::string packet) {
    if (stage < chain_.size()) {
        const PeerPtr m = chain_[stage];  // a failed send drops it from the chain
        if (HasFlag(packet, MONFLAG_CLOSE)) ++m->closesIn;
        m->queued.push_back(std::move(packet));
        Feed(m);
        return;
    }
    deviceBytes_ += packet.size();
    deviceQueue_.push_back(std::move(packet));
    PumpDevice();
}

void Service::JobDone(APIRET status) {
    PeerPtr w = Current();
    if (!w || !w->closeRead) return;
    writers_.pop_front();
    Send(w, StatusPacket(kDone, status));
}

// ---- the device ----

// Works through the device's queue: opens the device for a job's first data,
// writes as much as it takes, and ends the device job at a close record.
void Service::PumpDevice() {
    deviceWantsOut_ = false;
    while (!deviceQueue_.empty() && !childWaited_) {
        const std::string& packet = deviceQueue_.front();
        const BYTE flags = static_cast<BYTE>(packet[1]);
        const bool title = packet[2] != 0;
        if (deviceOffset_ == 0 && (flags & MONFLAG_OPEN) && !openSeen_) {
            openSeen_ = true;  // a new device job: the last one may never have closed
            deviceFailed_ = false;
            if (device_ || child_ != 0) {
                CloseDevice();
                continue;
            }
        }
        const size_t dataStart = 1 + MON_HEADER_SIZE;
        if (!title && !deviceFailed_ && packet.size() > dataStart) {
            if (!device_ && !OpenDevice()) continue;
            while (dataStart + deviceOffset_ < packet.size()) {
                ssize_t n = write(device_.get(), packet.data() + dataStart + deviceOffset_,
                                  packet.size() - dataStart - deviceOffset_);
                if (n > 0) {
                    deviceOffset_ += static_cast<size_t>(n);
                    continue;
                }
                if (n < 0 && errno == EINTR) continue;
                if (n < 0 && errno == EAGAIN) {
                    deviceWantsOut_ = true;
                    return;
                }
                DeviceFailed(n < 0 && (errno == ENOSPC || errno == EDQUOT) ? ERROR_DISK_FULL
                                                                           : ERROR_WRITE_FAULT);
                break;
            }
        }
        deviceBytes_ -= packet.size();
        deviceQueue_.pop_front();
        deviceOffset_ = 0;
        openSeen_ = false;
        if (flags & MONFLAG_CLOSE) {
            CloseDevice();
            if (childWaited_)
                finishPending_ = true;
            else
                FinishDeviceJob();
        }
    }
}

bool Service::OpenDevice() {
    const std::string name = PrinterPortName(port_);
    const PortTarget t = PortMapLookup(name, "/dev/lp" + std::to_string(port_ - 1));
    if (!t.exec) {
        int fd = open(t.target.c_str(),
                      O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd < 0) {
            DeviceFailed(ERROR_OPEN_FAILED);
            return false;
        }
        device_ = Fd(fd);
    } else {
        int pipeFds[2];
        if (pipe2(pipeFds, O_CLOEXEC) != 0) {
            DeviceFailed(ERROR_OPEN_FAILED);
            return false;
        }
        Fd readEnd(pipeFds[0]), writeEnd(pipeFds[1]);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, readEnd.get(), 0);
        posix_spawnattr_t attr;
        InitSpawnAttributes(attr);
        const char* argv[] = {"/bin/sh", "-c", t.target.c_str(), nullptr};
        pid_t child = 0;
        const int rc =
            posix_spawn(&child, "/bin/sh", &actions, &attr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
        if (rc != 0) {
            DeviceFailed(ERROR_OPEN_FAILED);
            return false;
        }
        fcntl(writeEnd.get(), F_SETFL, O_NONBLOCK);
        device_ = std::move(writeEnd);
        child_ = child;
    }
    epoll_event ev{};
    ev.data.fd = device_.get();
    deviceWatched_ = epoll_ctl(epoll_.get(), EPOLL_CTL_ADD, device_.get(), &ev) == 0;
    deviceEvents_ = 0;
    return true;
}

void Service::CloseDevice() {
    if (device_) {
        if (deviceWatched_) epoll_ctl(epoll_.get(), EPOLL_CTL_DEL, device_.get(), nullptr);
        deviceWatched_ = false;
        deviceWantsOut_ = false;
        device_ = Fd();
    }
    if (child_ != 0) childWaited_ = true;
}

// The rest of the job is dropped at the device; the writer hears at once.
void Service::DeviceFailed(APIRET status) {
    if (deviceStatus_ == NO_ERROR) {
        deviceStatus_ = status;
        if (PeerPtr w = Current()) Send(w, StatusPacket(kDeviceError, status));
    }
    deviceFailed_ = true;
    CloseDevice();
}

void Service::ChildEnded(int status) {
    child_ = 0;
    childWaited_ = false;
    if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0) && deviceStatus_ == NO_ERROR)
        deviceStatus_ = ERROR_WRITE_FAULT;
    if (finishPending_) {
        finishPending_ = false;
        FinishDeviceJob();
    }
}

void Service::FinishDeviceJob() {
    const APIRET status = deviceStatus_;
    deviceStatus_ = NO_ERROR;
    deviceFailed_ = false;
    JobDone(status);
}

bool Service::Idle() const {
    return peers_.empty() && writers_.empty() && deviceQueue_.empty() && !device_ && child_ == 0;
}

int Service::Run() {
    epoll_ = Fd(epoll_create1(EPOLL_CLOEXEC));
    if (!epoll_) return 1;
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = listener_.get();
    if (epoll_ctl(epoll_.get(), EPOLL_CTL_ADD, listener_.get(), &ev) != 0) return 1;
    epoll_event events[32];
    for (;;) {
        const int timeout = child_ != 0 ? kChildPollMs : Idle() ? kLingerMs : -1;
        const int n = epoll_wait(epoll_.get(), events, 32, timeout);
        if (n < 0 && errno != EINTR) return 1;
        if (n == 0 && Idle()) return 0;  // the name goes with the listener
        for (int i = 0; i < n; ++i) {
            const int fd = events[i].data.fd;
            if (fd == listener_.get()) {
                Accept();
            } else if (device_ && fd == device_.get()) {
                PumpDevice();
            } else if (auto it = peers_.find(fd); it != peers_.end()) {
                PeerPtr p = it->second;
                OnPeer(p, events[i].events);
            }
        }
        if (child_ != 0) {
            int status = 0;
            if (waitpid(child_, &status, WNOHANG) == child_) ChildEnded(status);
        }
        PumpDevice();
        UpdateInterest();
    }
}

}  // namespace

int RunPortService(int port, Fd listener) {
    signal(SIGPIPE, SIG_IGN);
    Service s(port, std::move(listener));
    return s.Run();
}

}  // namespace tessaro::kernel::port
