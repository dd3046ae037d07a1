// Named queues.
//
// The owner binds the queue's name (a listening socket) and keeps the elements
// it has taken in an in-process list. A writer in another process connects,
// hands the owner a shared-memory ring (queue_ring.h) and waits for its
// acknowledgement; from then on each element is one record in the ring, and
// the socket carries only wake-ups, the descriptors of shared memory that an
// element points into, and the hang-up of either end.
//
// The owner takes records into its list when a reader reads, peeks, queries
// or purges, and on its service thread when a writer wakes it; the list holds
// at most kMaxItems elements, kMaxBytes of copied data and kMaxFds
// descriptors. When it is full the owner stops taking (and stops watching the
// connections), so a writer waits in DosWriteQueue for room in its ring: it
// blocks, never fails, while the owner lives. DosQueryQueue counts the list
// and every record published in the rings, so it is exact for every write
// that has returned. Writers in the owner's process append to the list
// directly (never bounded: they may be the reader's own thread).
//
// Each element carries its writer's CLOCK_MONOTONIC time of writing. The owner
// takes records from the rings oldest first, only those stamped before it
// began looking, and keeps the list in stamp order, so a write that returned
// before another began is read first, from whichever writers.
//
// Element packet (little-endian): request u32, length u32, priority u32,
// mode u32 (0 no data, 1 bytes follow, 2 shared-memory token), token u32,
// description length u32, stamp u64, then the description of the shared
// object (shared_object.h) and the bytes. A data address in shared memory
// travels as its token and arrives as the reader's address of the same bytes;
// any other address of another process travels as a copy of its bytes (at
// most 64 KiB), which stays valid until the next read of the queue. The first
// element into an object on a connection is a record of kind kElementWithFds:
// its descriptors travel on the socket, in a packet that names the record's
// ring position. Later elements into the same object (while the writer holds
// it) go without; an owner that has not mapped it asks the writer for it by
// its selector.
//
// Socket packets: writer to owner "H" capacity u32 (the ring's memfd
// attached), "W" (wake up), "D" position u64 (descriptors attached); owner to
// writer "A" (ring adopted), "R" (room in the ring).
#include "platform/kernel/queues.h"

#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/kernel/errors.h"
#include "platform/kernel/memory_internal.h"
#include "platform/kernel/named_objects.h"
#include "platform/kernel/queue_packet.h"
#include "platform/kernel/queue_ring.h"
#include "platform/kernel/semaphores_internal.h"

namespace tessaro::kernel {

namespace {

constexpr size_t kHeader = 32;
constexpr size_t kStampAt = 24;
constexpr size_t kMaxInline = 65536;
constexpr ULONG kMaxPriority = 15;
// Bounds of the owner's list of taken elements.
constexpr size_t kMaxItems = 4096;
constexpr size_t kMaxBytes = 4 << 20;
constexpr size_t kMaxFds = 256;
// Descriptor packets a connection may have received ahead of their records.
constexpr size_t kMaxEarlyFdPackets = 2 * Ring::kMaxFdsInFlight;
constexpr int64_t kClockSlack = 1000000000;
// How often a writer looks whether the owner of its queue has gone (ns).
constexpr int64_t kOwnerLookEvery = 1000000;

enum : uint32_t { kNoData = 0, kBytes = 1, kToken = 2 };

int64_t Now() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Sends a one-byte signal without waiting; a full or closed socket drops it
// (only one of each is ever outstanding, and a closed peer needs none).
void Signal(int fd, char what) {
    send(fd, &what, 1, MSG_DONTWAIT | MSG_NOSIGNAL);
}

struct Element {
    uint64_t id = 0;
    int64_t stamp = 0;
    PID pid = 0;
    ULONG request = 0;
    ULONG length = 0;
    ULONG priority = 0;
    PVOID data = nullptr;
    // From another process, resolved when first read or peeked:
    uint32_t mode = kNoData;
    ULONG token = 0;
    std::string desc;
    std::vector<Fd> fds;
    std::vector<unsigned char> bytes;
    bool resolved = true;

    void Resolve() {
        if (resolved) return;
        resolved = true;
        if (mode == kToken) {
            data = ResolveToken(token, desc, std::move(fds));
        } else if (mode == kBytes) {
            data = bytes.data();
        }
        fds.clear();
    }
};

bool ParsePacket(const unsigned char* p, size_t n, Element* e) {
    if (n < kHeader) return false;
    e->request = GetLe32(p);
    e->length = GetLe32(p + 4);
    e->priority = GetLe32(p + 8);
    e->mode = GetLe32(p + 12);
    e->token = GetLe32(p + 16);
    size_t descLen = GetLe32(p + 20);
    e->stamp = static_cast<int64_t>(GetLe64(p + kStampAt));
    if (descLen > n - kHeader || e->mode > kToken || e->priority > kMaxPriority) return false;
    e->desc.assign(reinterpret_cast<const char*>(p + kHeader), descLen);
    if (e->mode == kBytes) e->bytes.assign(p + kHeader + descLen, p + n);
    e->resolved = false;
    return true;
}

class Queue;

// The owner's end of one writer connection (state guarded by the queue's m).
class Conn : public Watch {
  public:
    Conn(std::weak_ptr<Queue> q, Fd fd, pid_t pid)
        : queue(std::move(q)), fd(std::move(fd)), pid(pid) {}
    void OnReadable(int, uint32_t) override;

    // Reads every waiting packet: adopts the ring, keeps descriptor packets.
    void Pull() {
        unsigned char buf[16];
        while (!ended && !broken) {
            std::vector<Fd> fds;
            long n = ReceivePacket(fd.get(), buf, sizeof buf, &fds, false);
            if (n == -EAGAIN) return;
            if (n <= 0) {
                ended = true;  // the writer has closed or gone
                return;
            }
            if (buf[0] == 'H' && n == 5 && fds.size() == 1 && !ring) {
                ring = Ring::Adopt(std::move(fds[0]), GetLe32(buf + 1));
                if (!ring) {
                    broken = true;
                    return;
                }
                Signal(fd.get(), 'A');
            } else if (buf[0] == 'D' && n == 9 && ring && fdPackets.size() < kMaxEarlyFdPackets) {
                fdPackets.push_back({GetLe64(buf + 1), std::move(fds)});
            } else if (buf[0] != 'W' || n != 1) {
                broken = true;
            }
        }
    }

    std::weak_ptr<Queue> queue;
    Fd fd;
    pid_t pid;
    std::unique_ptr<Ring> ring;
    struct FdPacket {
        uint64_t position;
        std::vector<Fd> fds;
    };
    std::deque<FdPacket> fdPackets;
    bool ended = false;   // hang-up seen: no more packets
    bool broken = false;  // broke the protocol: dropped
    bool watched = false;
};

class Queue : public Watch, public std::enable_shared_from_this<Queue> {
  public:
    std::string name;
    ULONG order = QUE_FIFO;
    Fd listener;
    std::mutex m;
    std::condition_variable cv;
    std::deque<Element> items;
    size_t itemBytes = 0;  // copied data and descriptions in items
    size_t itemFds = 0;    // descriptors held by items
    std::vector<std::shared_ptr<Conn>> conns;
    std::vector<std::shared_ptr<Conn>> dead;  // ended, perhaps still in a service callback
    std::vector<ULONG> notify;                // semaphores signalled on every arrival
    std::vector<unsigned char> lastRead;
    uint64_t nextId = 1;
    bool closed = false;
    bool paused = false;  // full: connections unwatched
    int waiting = 0;      // readers asleep on cv

    // New writers (service thread).
    void OnReadable(int, uint32_t) override {
        std::vector<ULONG> sems;
        {
            std::lock_guard lock(m);
            if (closed) return;
            Fd c;
            pid_t peer = 0;
            bool refused = false;
            while (AcceptPeer(listener.get(), &c, &peer, &refused)) {
                if (refused) continue;
                auto conn = std::make_shared<Conn>(weak_from_this(), std::move(c), peer);
                conn->Pull();
                if (!paused && !conn->ended) {
                    WatchFd(conn->fd.get(), conn);
                    conn->watched = true;
                }
                conns.push_back(std::move(conn));
            }
            DrainAndCollect(&sems);
        }
        for (ULONG h : sems) NotifySem(h);
    }

    // A writer's packets (service thread).
    void OnConnReadable(Conn& conn) {
        std::vector<ULONG> sems;
        {
            std::lock_guard lock(m);
            if (closed) return;
            conn.Pull();
            if (conn.ended && conn.watched) {
                Unwatch(conn.fd.get(), false);  // a hang-up stays readable
                conn.watched = false;
            }
            DrainAndCollect(&sems);
        }
        for (ULONG h : sems) NotifySem(h);
    }

    // A wake-up may have cleared an arming made after its element was taken:
    // with nothing to read, the rings are armed again for sleeping readers.
    void DrainAndCollect(std::vector<ULONG>* sems) {
        size_t added = 0;
        for (;;) {
            added += Drain();
            if (!items.empty() || paused || closed || ArmAll()) break;
        }
        if (added > 0) *sems = notify;
    }

    bool Full() const {
        return !items.empty() &&
               (items.size() >= kMaxItems || itemBytes >= kMaxBytes || itemFds >= kMaxFds);
    }

    void Account(const Element& e, bool add) {
        size_t b = e.bytes.size() + e.desc.size();
        if (add) {
            itemBytes += b;
            itemFds += e.fds.size();
        } else {
            itemBytes -= b;
            itemFds -= e.fds.size();
        }
    }

    // Moves published records from the rings into the list, oldest first,
    // until the list is full (m held). Returns the number of elements added.
    size_t Drain() {
        if (closed) return 0;
        size_t added = 0;
        bool stopped = false;
        for (bool again = true; again && !stopped;) {
            again = false;
            // Records stamped after this are left for the next pass: a ring
            // looked at earlier may yet publish one that returned before them.
            int64_t cut = Now();
            for (;;) {
                Conn* best = nullptr;
                int64_t bestStamp = 0;
                for (auto& c : conns) {
                    if (!c->ring || c->broken) continue;
                    const std::vector<unsigned char>* rec = c->ring->Front();
                    if (rec == nullptr) {
                        if (c->ring->broken()) c->broken = true;
                        continue;
                    }
                    if (rec->size() < Ring::kRecordHeader + kHeader) {
                        c->broken = true;
                        continue;
                    }
                    auto stamp =
                        static_cast<int64_t>(GetLe64(rec->data() + Ring::kRecordHeader + kStampAt));
                    if (stamp > cut) {
                        // Published, so written before now (give or take the
                        // clocks of two processors).
                        if (stamp > Now() + kClockSlack) c->broken = true;
                        again = true;
                        continue;
                    }
                    if (best == nullptr || stamp < bestStamp) {
                        best = c.get();
                        bestStamp = stamp;
                    }
                }
                if (best == nullptr) break;
                // A full list still takes what must be read before its first element.
                if (Full() && !(order == QUE_FIFO && bestStamp < items.front().stamp)) {
                    stopped = true;
                    break;
                }
                if (Take(*best)) ++added;
            }
        }
        // Connections that have ended and are empty, or broke the protocol, go.
        for (size_t i = 0; i < conns.size();) {
            Conn& c = *conns[i];
            bool empty = !c.ring || c.ring->Front() == nullptr;
            if (c.broken || (c.ended && empty)) {
                if (c.watched) Unwatch(c.fd.get(), false);  // the service thread may wait for m
                c.watched = false;
                shutdown(c.fd.get(),
                         SHUT_RDWR);  // the writer sees it now, not when the last holder lets go
                dead.push_back(std::move(conns[i]));
                conns.erase(conns.begin() + static_cast<long>(i));
            } else {
                ++i;
            }
        }
        std::erase_if(dead, [](const std::shared_ptr<Conn>& c) { return c.use_count() == 1; });
        SetPaused(stopped);
        if (added > 0 && waiting > 0) cv.notify_all();  // e.g. a peek waiting past the end
        return added;
    }

    // Takes the front record of c's ring into the list.
    bool Take(Conn& c) {
        const std::vector<unsigned char>& rec = *c.ring->Front();
        Element e;
        if (!ParsePacket(rec.data() + Ring::kRecordHeader, rec.size() - Ring::kRecordHeader, &e)) {
            c.broken = true;
            return false;
        }
        if (GetLe32(rec.data() + 4) == Ring::kElementWithFds) {
            if (c.fdPackets.empty()) c.Pull();
            if (c.fdPackets.empty() || c.fdPackets.front().position != c.ring->FrontPosition()) {
                c.broken = true;
                return false;
            }
            e.fds = std::move(c.fdPackets.front().fds);
            c.fdPackets.pop_front();
        }
        e.pid = static_cast<PID>(c.pid);
        if (c.ring->Pop()) Signal(c.fd.get(), 'R');
        Insert(std::move(e));
        return true;
    }

    void SetPaused(bool p) {
        if (p == paused) return;
        paused = p;
        for (auto& c : conns) {
            if (p && c->watched) {
                Unwatch(c->fd.get(), false);
                c->watched = false;
            } else if (!p && !c->watched && !c->ended) {
                WatchFd(c->fd.get(), c);
                c->watched = true;
            }
        }
    }

    // Asks every writer to wake the owner at its next element (m held, the
    // list drained). False when one has published meanwhile.
    bool ArmAll() {
        bool quiet = true;
        for (auto& c : conns) {
            if (c->ring && !c->broken && !c->ring->Arm()) quiet = false;
        }
        return quiet;
    }

    // Elements in the list and published in the rings (m held).
    size_t Count() const {
        size_t n = items.size();
        for (const auto& c : conns) {
            if (c->ring && !c->broken) n += c->ring->Count();
        }
        return n;
    }

    // Discards the list and everything published in the rings (m held).
    void Purge() {
        items.clear();
        itemBytes = itemFds = 0;
        for (auto& c : conns) {
            if (!c->ring) continue;
            while (!c->broken && c->ring->Front() != nullptr) {
                if (Take(*c)) {
                    items.clear();
                    itemBytes = itemFds = 0;
                }
            }
        }
        SetPaused(false);
    }

    // Places e by priority class (QUE_PRIORITY), then by time of writing (m held).
    void Insert(Element&& e) {
        e.id = nextId++;
        Account(e, true);
        if (order == QUE_LIFO) {
            items.push_front(std::move(e));
            return;
        }
        auto pos = items.end();
        while (pos != items.begin()) {
            auto prev = std::prev(pos);
            bool before = order == QUE_PRIORITY && prev->priority < e.priority;
            bool later =
                (order != QUE_PRIORITY || prev->priority == e.priority) && prev->stamp > e.stamp;
            if (!before && !later) break;
            pos = prev;
        }
        items.insert(pos, std::move(e));
    }

    void Report(Element& e, REQUESTDATA* request, PULONG cbData, PPVOID data, PBYTE priority) {
        itemFds -= e.fds.size();
        e.Resolve();
        request->pid = e.pid;
        request->ulData = e.request;
        *cbData = e.length;
        *data = e.data;
        if (priority != nullptr) *priority = static_cast<BYTE>(e.priority);
    }

    void Close() {
        std::vector<std::shared_ptr<Conn>> old;
        {
            std::lock_guard lock(m);
            if (closed) return;
            closed = true;
            old.swap(conns);
            for (auto& c : old)
                if (c->ring) c->ring->MarkClosed();
            for (auto& c : dead) old.push_back(std::move(c));
            dead.clear();
            items.clear();
            cv.notify_all();
        }
        Unwatch(listener.get());
        for (auto& c : old) Unwatch(c->fd.get());
        listener = Fd();  // frees the name at once; the writers see the hang-up
    }
};

void Conn::OnReadable(int, uint32_t) {
    if (auto q = queue.lock()) q->OnConnReadable(*this);
}

// A writer's end of a connection to an owner in another process.
struct Writer {
    std::mutex m;
    Fd conn;
    std::unique_ptr<Ring> ring;
    bool gone = false;
    // Objects whose descriptors went to the owner on this connection: later
    // elements into one of them go without (the owner has mapped it, or asks
    // this process for it by its selector while it is held here).
    std::vector<std::weak_ptr<const void>> described;

    bool Described(const std::weak_ptr<const void>& object) const {
        for (const auto& d : described)
            if (!d.expired() && !d.owner_before(object) && !object.owner_before(d)) return true;
        return false;
    }
    void Remember(std::weak_ptr<const void> object) {
        if (described.size() >= 64)
            std::erase_if(described, [](const auto& d) { return d.expired(); });
        if (described.size() >= 256) described.clear();
        described.push_back(std::move(object));
    }

    int64_t lastLook = 0;  // when OwnerThere last looked at the socket

    // False once the owner has closed the queue (seen in the ring at once) or
    // gone (a hang-up of the socket, looked for at most once a millisecond:
    // a look per element would cost each a system call).
    bool OwnerThere() {
        if (ring && ring->Closed()) return false;
        int64_t now = Now();
        if (now - lastLook < kOwnerLookEvery) return true;
        lastLook = now;
        return OwnerAlive();
    }

    // Takes the owner's signals; false once the owner has closed or gone.
    bool OwnerAlive() {
        for (;;) {
            char b[16];
            ssize_t r = recv(conn.get(), b, sizeof b, MSG_DONTWAIT);
            if (r > 0) continue;  // room signals
            if (r < 0 && errno == EINTR) continue;
            return r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        }
    }

    // Waits until a record of n bytes fits; false when the owner goes first.
    bool AwaitRoom(size_t n, bool withFds) {
        while (!ring->CanPut(n, withFds)) {
            if (ring->WaitForRoom(n, withFds)) return true;
            pollfd p{conn.get(), POLLIN, 0};
            if (poll(&p, 1, -1) < 0 && errno != EINTR) return false;
            if (!OwnerAlive()) return false;
        }
        return true;
    }
};

struct Handle {
    std::shared_ptr<Queue> local;  // the owner's queue, when in this process
    bool owner = false;
    std::unique_ptr<Writer> writer;  // to an owner in another process
    PID ownerPid = 0;
};

class Table {
  public:
    static Table& Get() {
        static Table* t = new Table;
        return *t;
    }
    ULONG Add(std::shared_ptr<Handle> h) {
        std::lock_guard lock(m_);
        ULONG id = next_++;
        map_[id] = std::move(h);
        return id;
    }
    std::shared_ptr<Handle> Find(ULONG id) {
        std::lock_guard lock(m_);
        auto it = map_.find(id);
        return it == map_.end() ? nullptr : it->second;
    }
    std::shared_ptr<Handle> Take(ULONG id) {
        std::lock_guard lock(m_);
        auto it = map_.find(id);
        if (it == map_.end()) return nullptr;
        auto h = std::move(it->second);
        map_.erase(it);
        return h;
    }
    std::shared_ptr<Queue> Owned(const std::string& name) {
        std::lock_guard lock(m_);
        for (auto& [id, h] : map_) {
            if (h->owner && h->local->name == name) return h->local;
        }
        return nullptr;
    }

  private:
    std::mutex m_;
    std::unordered_map<ULONG, std::shared_ptr<Handle>> map_;
    ULONG next_ = 0x7001;
};

APIRET OwnerQueue(HQUEUE hq, std::shared_ptr<Queue>* q) {
    auto h = Table::Get().Find(hq);
    if (!h) return ERROR_QUE_INVALID_HANDLE;
    if (!h->owner) return ERROR_QUE_PROC_NOT_OWNED;
    *q = h->local;
    return NO_ERROR;
}

// The wait of a read and a peek, under the queue's lock: takes in what has
// arrived and asks serve() for its element. serve() answers ERROR_QUE_EMPTY
// when the queue holds none yet; then a DCWW_WAIT call sleeps until an arrival,
// and a DCWW_NOWAIT call registers hev to be signalled on arrivals and answers
// ERROR_QUE_EMPTY. Any other answer of serve() is the call's.
template <typename Serve>
APIRET AwaitElement(Queue& q, std::unique_lock<std::mutex>& lock, BOOL32 wait, HEV hev,
                    Serve serve) {
    for (;;) {
        if (q.closed) return ERROR_QUE_INVALID_HANDLE;
        q.Drain();
        if (APIRET rc = serve(); rc != ERROR_QUE_EMPTY) return rc;
        if (!q.ArmAll()) continue;  // a writer published meanwhile
        if (wait == DCWW_NOWAIT) {
            if (hev != 0 && std::find(q.notify.begin(), q.notify.end(), hev) == q.notify.end()) {
                q.notify.push_back(hev);
            }
            return ERROR_QUE_EMPTY;
        }
        ++q.waiting;
        q.cv.wait(lock);
        --q.waiting;
    }
}

// Connects to the owner of name in another process and hands it a ring.
APIRET Connect(const std::string& name, std::unique_ptr<Writer>* out, PID* ownerPid) {
    auto w = std::make_unique<Writer>();
    pid_t peer = 0;
    APIRET rc = ConnectName(Kind::Queue, name, &w->conn, &peer);
    if (rc == ERROR_FILE_NOT_FOUND) return ERROR_QUE_NAME_NOT_EXIST;
    if (rc != NO_ERROR) return ERROR_QUE_PROC_NO_ACCESS;
    Fd memfd;
    if (APIRET r = Ring::Create(&w->ring, &memfd); r != NO_ERROR) return r;
    std::string hello = "H";
    PutLe32(&hello, Ring::kCapacity);
    int fd = memfd.get();
    if (SendPacket(w->conn.get(), hello.data(), hello.size(), &fd, 1) != 0)
        return ERROR_QUE_NAME_NOT_EXIST;
    char ack = 0;
    if (ReceivePacket(w->conn.get(), &ack, 1, nullptr, true) != 1 || ack != 'A') {
        return ERROR_QUE_NAME_NOT_EXIST;  // closed before it took the ring
    }
    *ownerPid = static_cast<PID>(peer);
    *out = std::move(w);
    return NO_ERROR;
}

}  // namespace

bool ParseElementPacket(const unsigned char* p, size_t n) {
    Element e;
    return ParsePacket(p, n, &e);
}

size_t ParseRingRecords(const unsigned char* p, size_t n) {
    auto ring = Ring::OverRecords(p, n);
    ring->Count();
    size_t taken = 0;
    while (const std::vector<unsigned char>* rec = ring->Front()) {
        Element e;
        if (rec->size() >= Ring::kRecordHeader &&
            ParsePacket(rec->data() + Ring::kRecordHeader, rec->size() - Ring::kRecordHeader, &e)) {
            ++taken;
        }
        ring->Pop();
    }
    return taken;
}

}  // namespace tessaro::kernel

using namespace tessaro::kernel;

APIRET DosCreateQueue(PHQUEUE hq, ULONG priority, PCSZ name) {
    if (hq == nullptr) return ERROR_INVALID_PARAMETER;
    ULONG order = priority & 3;
    if (order > QUE_PRIORITY || (priority & ~ULONG{7}) != 0) return ERROR_QUE_INVALID_PRIORITY;
    auto q = std::make_shared<Queue>();
    q->order = order;
    if (APIRET rc = NormaliseName(name, "\\QUEUES\\", &q->name, ERROR_QUE_INVALID_NAME,
                                  ERROR_QUE_INVALID_NAME);
        rc != NO_ERROR) {
        return rc;
    }
    APIRET rc = BindName(Kind::Queue, q->name, &q->listener);
    if (rc == ERROR_DUPLICATE_NAME) return ERROR_QUE_DUPLICATE;
    if (rc != NO_ERROR) return rc;
    WatchFd(q->listener.get(), q);
    auto h = std::make_shared<Handle>();
    h->local = q;
    h->owner = true;
    h->ownerPid = static_cast<PID>(getpid());
    *hq = Table::Get().Add(std::move(h));
    return NO_ERROR;
}

APIRET DosOpenQueue(PPID ownerPid, PHQUEUE hq, PCSZ name) {
    if (ownerPid == nullptr || hq == nullptr) return ERROR_INVALID_PARAMETER;
    std::string n;
    if (APIRET rc =
            NormaliseName(name, "\\QUEUES\\", &n, ERROR_QUE_INVALID_NAME, ERROR_QUE_INVALID_NAME);
        rc != NO_ERROR) {
        return rc;
    }
    auto h = std::make_shared<Handle>();
    if (auto q = Table::Get().Owned(n)) {
        h->local = q;
        h->ownerPid = static_cast<PID>(getpid());
    } else if (APIRET rc = Connect(n, &h->writer, &h->ownerPid); rc != NO_ERROR) {
        return rc;
    }
    *ownerPid = h->ownerPid;
    *hq = Table::Get().Add(std::move(h));
    return NO_ERROR;
}

APIRET DosCloseQueue(HQUEUE hq) {
    auto h = Table::Get().Take(hq);
    if (!h) return ERROR_QUE_INVALID_HANDLE;
    if (h->owner) h->local->Close();
    return NO_ERROR;
}

APIRET DosWriteQueue(HQUEUE hq, ULONG request, ULONG cbData, PVOID data, ULONG priority) {
    auto h = Table::Get().Find(hq);
    if (!h) return ERROR_QUE_INVALID_HANDLE;
    if (priority > kMaxPriority) return ERROR_QUE_INVALID_PRIORITY;
    if (h->local) {
        Queue& q = *h->local;
        Element e;
        e.pid = static_cast<PID>(getpid());
        e.request = request;
        e.length = cbData;
        e.priority = priority;
        e.data = data;
        std::vector<ULONG> sems;
        {
            std::lock_guard lock(q.m);
            if (q.closed) return ERROR_QUE_INVALID_HANDLE;
            e.stamp = Now();
            q.Insert(std::move(e));
            if (q.waiting > 0) q.cv.notify_all();
            sems = q.notify;
        }
        for (ULONG s : sems) NotifySem(s);
        return NO_ERROR;
    }
    uint32_t mode = kNoData;
    ULONG token = 0;
    std::string desc;
    std::vector<int> fds;
    std::weak_ptr<const void> object;
    size_t copy = 0;
    Writer& w = *h->writer;
    std::lock_guard lock(w.m);
    if (data != nullptr) {
        if (SharedRef(data, static_cast<pid_t>(h->ownerPid), &token, &desc, &fds, &object)) {
            mode = kToken;
            if (!fds.empty() && w.Described(object)) {
                fds.clear();
                desc.clear();
            }
        } else {
            // Some callers flag a line by a negative length: the magnitude counts.
            auto len = static_cast<LONG>(cbData);
            copy = len < 0 ? static_cast<size_t>(-static_cast<int64_t>(len)) : cbData;
            if (copy > kMaxInline) return ERROR_QUE_NO_MEMORY;
            mode = kBytes;
        }
    }
    std::string p;
    p.reserve(kHeader + desc.size() + copy);
    PutLe32(&p, request);
    PutLe32(&p, cbData);
    PutLe32(&p, priority);
    PutLe32(&p, mode);
    PutLe32(&p, token);
    PutLe32(&p, static_cast<uint32_t>(desc.size()));
    PutLe64(&p, 0);  // the stamp, set when the record is placed
    p += desc;
    if (mode == kBytes) p.append(static_cast<const char*>(data), copy);

    bool withFds = !fds.empty();
    if (w.gone || !w.OwnerThere() || !w.AwaitRoom(p.size(), withFds)) {
        w.gone = true;
        return ERROR_QUE_INVALID_HANDLE;  // the owner has closed the queue or gone
    }
    if (withFds) {
        std::string d = "D";
        PutLe64(&d, w.ring->NextPosition(p.size()));
        if (int err = SendPacket(w.conn.get(), d.data(), d.size(), fds.data(), fds.size());
            err != 0) {
            if (err == ENOBUFS || err == ENOMEM || err == ETOOMANYREFS) return ERROR_QUE_NO_MEMORY;
            w.gone = true;
            return ERROR_QUE_INVALID_HANDLE;
        }
    }
    std::string stamp;
    PutLe64(&stamp, static_cast<uint64_t>(Now()));
    p.replace(kStampAt, 8, stamp);
    if (withFds) w.Remember(std::move(object));
    if (w.ring->Put(withFds ? Ring::kElementWithFds : Ring::kElement, p.data(), p.size())) {
        char wake = 'W';
        if (SendPacket(w.conn.get(), &wake, 1, nullptr, 0) != 0) {
            w.gone = true;
            return ERROR_QUE_INVALID_HANDLE;
        }
    }
    return NO_ERROR;
}

APIRET DosReadQueue(HQUEUE hq, REQUESTDATA* request, PULONG cbData, PPVOID data, ULONG element,
                    BOOL32 wait, PBYTE priority, HEV hev) {
    std::shared_ptr<Queue> q;
    if (APIRET rc = OwnerQueue(hq, &q); rc != NO_ERROR) return rc;
    if (request == nullptr || cbData == nullptr || data == nullptr) return ERROR_INVALID_PARAMETER;
    if (wait != DCWW_WAIT && wait != DCWW_NOWAIT) return ERROR_INVALID_PARAMETER;
    std::unique_lock lock(q->m);
    return AwaitElement(*q, lock, wait, hev, [&] {
        auto it = q->items.begin();
        if (element != 0) {
            it = std::find_if(q->items.begin(), q->items.end(),
                              [&](const Element& e) { return e.id == element; });
            if (it == q->items.end()) return ERROR_QUE_ELEMENT_NOT_EXIST;
        }
        if (it == q->items.end()) return ERROR_QUE_EMPTY;
        q->Report(*it, request, cbData, data, priority);
        q->Account(*it, false);
        if (it->mode == kBytes) q->lastRead = std::move(it->bytes);  // keeps *data valid
        q->items.erase(it);
        return NO_ERROR;
    });
}

APIRET DosPeekQueue(HQUEUE hq, REQUESTDATA* request, PULONG cbData, PPVOID data, PULONG element,
                    BOOL32 wait, PBYTE priority, HEV hev) {
    std::shared_ptr<Queue> q;
    if (APIRET rc = OwnerQueue(hq, &q); rc != NO_ERROR) return rc;
    if (request == nullptr || cbData == nullptr || data == nullptr || element == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    if (wait != DCWW_WAIT && wait != DCWW_NOWAIT) return ERROR_INVALID_PARAMETER;
    std::unique_lock lock(q->m);
    return AwaitElement(*q, lock, wait, hev, [&] {
        auto it = q->items.begin();
        if (*element != 0) {  // the element after the one named
            it = std::find_if(q->items.begin(), q->items.end(),
                              [&](const Element& e) { return e.id == *element; });
            if (it == q->items.end()) return ERROR_QUE_ELEMENT_NOT_EXIST;
            ++it;
        }
        if (it == q->items.end()) return ERROR_QUE_EMPTY;
        q->Report(*it, request, cbData, data, priority);
        *element = static_cast<ULONG>(it->id);
        return NO_ERROR;
    });
}

APIRET DosQueryQueue(HQUEUE hq, PULONG count) {
    auto h = Table::Get().Find(hq);
    if (!h) return ERROR_QUE_INVALID_HANDLE;
    if (!h->local) return ERROR_QUE_PROC_NOT_OWNED;
    if (count == nullptr) return ERROR_INVALID_PARAMETER;
    std::lock_guard lock(h->local->m);
    if (h->local->closed) return ERROR_QUE_INVALID_HANDLE;
    h->local->Drain();
    *count = static_cast<ULONG>(h->local->Count());
    return NO_ERROR;
}

APIRET DosPurgeQueue(HQUEUE hq) {
    std::shared_ptr<Queue> q;
    if (APIRET rc = OwnerQueue(hq, &q); rc != NO_ERROR) return rc;
    std::lock_guard lock(q->m);
    if (q->closed) return ERROR_QUE_INVALID_HANDLE;
    q->Purge();
    return NO_ERROR;
}
