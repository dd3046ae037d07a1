// Named queues.
//
// The owner binds the queue's name (a listening socket) and keeps the elements
// in an in-process list. A writer in another process connects and sends each
// element as one packet; the owner's service thread, and every read, peek and
// query, move waiting packets into the list. The list is bounded (kListBound
// elements taken from writers' connections): beyond it, each connection holds
// one received element and the rest wait in its socket, so a burst costs the
// owner bounded memory and descriptors while the writers wait for room in
// their sockets. Writers in the owner's process append directly. Each element
// carries the writer's CLOCK_MONOTONIC time of writing; connections are merged
// by that time and the list is kept in that order, so two writes of which one
// returned before the other began arrive in that order. A count is exact: it
// takes in every waiting packet, past the bound (so a reader that only needs to
// know whether more wait peeks instead).
//
// Element packet (little-endian): request u32, length u32, priority u32,
// mode u32 (0 no data, 1 bytes follow, 2 shared-memory token), token u32,
// description length u32, stamp u64, then the description of the shared
// object (shared_object.h; with its descriptors attached) and the bytes.
// A data address in shared memory travels as its token and arrives as the
// reader's address of the same bytes; any other address of another process
// travels as a copy of its bytes (at most 64 KiB), which stays valid until the
// next read of the queue.
#include "platform/kernel/queues.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "platform/kernel/errors.h"
#include "platform/kernel/memory_internal.h"
#include "platform/kernel/named_objects.h"
#include "platform/kernel/queue_packet.h"
#include "platform/kernel/semaphores_internal.h"

namespace tessaro::kernel {

namespace {

constexpr size_t kHeader = 32;
constexpr size_t kMaxInline = 65536;
constexpr size_t kMaxPacket = kHeader + 2048 + kMaxInline;
constexpr ULONG kMaxPriority = 15;
constexpr size_t kListBound = 256;            // elements taken from connections at most
constexpr size_t kLowWater = kListBound / 2;  // a read below it takes in more
constexpr size_t kUnbounded = SIZE_MAX;

enum : uint32_t { kNoData = 0, kBytes = 1, kToken = 2 };

int64_t Now() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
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

class Queue;

class Conn : public Watch {
public:
    Conn(std::weak_ptr<Queue> q, Fd fd, pid_t pid) : queue(std::move(q)), fd(std::move(fd)), pid(pid) {}
    void OnReadable(int, uint32_t) override;
    std::weak_ptr<Queue> queue;
    Fd fd;
    pid_t pid;
    std::optional<Element> head;  // the connection's next element, received but not yet listed
    bool gone = false;            // the writer closed the connection
    bool watched = true;          // the service thread watches fd (only while head is empty)
};

class Queue : public Watch, public std::enable_shared_from_this<Queue> {
public:
    std::string name;
    ULONG order = QUE_FIFO;
    Fd listener;
    std::mutex m;
    std::condition_variable cv;
    std::deque<Element> items;
    std::vector<std::shared_ptr<Conn>> conns;
    std::vector<std::shared_ptr<Conn>> dead;  // ended, perhaps still in a service callback
    std::vector<ULONG> notify;  // semaphores signalled on every arrival
    std::vector<unsigned char> lastRead;
    uint64_t nextId = 1;
    bool closed = false;
    std::vector<unsigned char> buf;  // one packet being received
    int waiting = 0;                 // readers asleep on cv

    void OnReadable(int, uint32_t) override { DrainAndSignal(); }

    void DrainAndSignal() {
        std::vector<ULONG> sems;
        {
            std::lock_guard lock(m);
            if (Drain() > 0) {
                if (waiting > 0) cv.notify_all();
                sems = notify;
            }
        }
        for (ULONG h : sems) NotifySem(h);
    }

    // Accepts pending writers and moves waiting packets into the list, oldest
    // first across connections, until it holds limit elements (m held).
    // Returns the number of elements added.
    size_t Drain(size_t limit = kListBound) {
        if (closed) return 0;
        Fd c;
        pid_t peer = 0;
        bool refused = false;
        while (AcceptPeer(listener.get(), &c, &peer, &refused)) {
            if (refused) continue;
            auto conn = std::make_shared<Conn>(weak_from_this(), std::move(c), peer);
            WatchFd(conn->fd.get(), conn);
            conns.push_back(std::move(conn));
        }
        if (buf.empty()) buf.resize(kMaxPacket);
        for (auto& conn : conns) Refill(*conn);
        size_t added = 0;
        while (items.size() < limit) {
            Conn* next = nullptr;
            for (auto& conn : conns)
                if (conn->head && (next == nullptr || conn->head->stamp < next->head->stamp)) next = conn.get();
            if (next == nullptr) break;
            Insert(std::move(*next->head));
            next->head.reset();
            ++added;
            Refill(*next);
        }
        for (size_t i = 0; i < conns.size();) {
            Conn& conn = *conns[i];
            // A connection holding an element (or at its end) is not watched, so the
            // level-triggered service thread does not spin on its waiting packets.
            bool watch = !conn.head && !conn.gone;
            if (watch != conn.watched) {
                conn.watched = watch;
                if (watch) {
                    WatchFd(conn.fd.get(), conns[i]);
                } else {
                    Unwatch(conn.fd.get(), false);  // the service thread may wait for m
                }
            }
            if (conn.gone && !conn.head) {
                dead.push_back(std::move(conns[i]));
                conns.erase(conns.begin() + static_cast<long>(i));
            } else {
                ++i;
            }
        }
        // Connections the service thread no longer holds are closed now.
        std::erase_if(dead, [](const std::shared_ptr<Conn>& c) { return c.use_count() == 1; });
        return added;
    }

    // Receives the connection's next element into its head, when it has none.
    void Refill(Conn& conn) {
        while (!conn.head && !conn.gone) {
            std::vector<Fd> fds;
            long n = ReceivePacket(conn.fd.get(), buf.data(), buf.size(), &fds, false);
            if (n == -EAGAIN) return;
            if (n <= 0) {
                conn.gone = true;
                return;
            }
            Element e;
            if (Parse(buf.data(), static_cast<size_t>(n), &e)) {
                e.pid = static_cast<PID>(conn.pid);
                e.fds = std::move(fds);
                conn.head = std::move(e);
            }
        }
    }

    static bool Parse(const unsigned char* p, size_t n, Element* e) {
        if (n < kHeader) return false;
        e->request = GetLe32(p);
        e->length = GetLe32(p + 4);
        e->priority = GetLe32(p + 8);
        e->mode = GetLe32(p + 12);
        e->token = GetLe32(p + 16);
        size_t descLen = GetLe32(p + 20);
        e->stamp = static_cast<int64_t>(GetLe64(p + 24));
        if (descLen > n - kHeader) return false;
        e->desc.assign(reinterpret_cast<const char*>(p + kHeader), descLen);
        if (e->mode == kBytes) e->bytes.assign(p + kHeader + descLen, p + n);
        if (e->mode > kToken) return false;
        e->resolved = false;
        return true;
    }

    // Places e by priority class (QUE_PRIORITY), then by time of writing (m held).
    void Insert(Element&& e) {
        e.id = nextId++;
        if (order == QUE_LIFO) {
            items.push_front(std::move(e));
            return;
        }
        auto pos = items.end();
        while (pos != items.begin()) {
            auto prev = std::prev(pos);
            bool before = order == QUE_PRIORITY && prev->priority < e.priority;
            bool later = (order != QUE_PRIORITY || prev->priority == e.priority) && prev->stamp > e.stamp;
            if (!before && !later) break;
            pos = prev;
        }
        items.insert(pos, std::move(e));
    }

    void Close() {
        std::vector<std::shared_ptr<Conn>> old;
        {
            std::lock_guard lock(m);
            if (closed) return;
            closed = true;
            old.swap(conns);
            for (auto& c : dead) old.push_back(std::move(c));
            dead.clear();
            items.clear();
            cv.notify_all();
        }
        Unwatch(listener.get());
        for (auto& c : old) Unwatch(c->fd.get());
        listener = Fd();  // frees the name at once
    }
};

void Conn::OnReadable(int, uint32_t) {
    if (auto q = queue.lock()) q->DrainAndSignal();
}

struct Handle {
    std::shared_ptr<Queue> local;  // the owner's queue, when in this process
    bool owner = false;
    Fd conn;  // writer in another process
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

void Report(Element& e, REQUESTDATA* request, PULONG cbData, PPVOID data, PBYTE priority) {
    e.Resolve();
    request->pid = e.pid;
    request->ulData = e.request;
    *cbData = e.length;
    *data = e.data;
    if (priority != nullptr) *priority = static_cast<BYTE>(e.priority);
}

}  // namespace

bool ParseElementPacket(const unsigned char* p, size_t n) {
    Element e;
    return Queue::Parse(p, n, &e);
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
    if (APIRET rc = NormaliseName(name, "\\QUEUES\\", &n, ERROR_QUE_INVALID_NAME, ERROR_QUE_INVALID_NAME);
        rc != NO_ERROR) {
        return rc;
    }
    auto h = std::make_shared<Handle>();
    if (auto q = Table::Get().Owned(n)) {
        h->local = q;
        h->ownerPid = static_cast<PID>(getpid());
    } else {
        pid_t peer = 0;
        APIRET rc = ConnectName(Kind::Queue, n, &h->conn, &peer);
        if (rc == ERROR_FILE_NOT_FOUND) return ERROR_QUE_NAME_NOT_EXIST;
        if (rc != NO_ERROR) return ERROR_QUE_PROC_NO_ACCESS;
        h->ownerPid = static_cast<PID>(peer);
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
        e.stamp = Now();
        e.pid = static_cast<PID>(getpid());
        e.request = request;
        e.length = cbData;
        e.priority = priority;
        e.data = data;
        std::vector<ULONG> sems;
        {
            std::lock_guard lock(q.m);
            if (q.closed) return ERROR_QUE_INVALID_HANDLE;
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
    size_t copy = 0;
    if (data != nullptr) {
        if (SharedRef(data, static_cast<pid_t>(h->ownerPid), &token, &desc, &fds)) {
            mode = kToken;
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
    PutLe64(&p, static_cast<uint64_t>(Now()));
    p += desc;
    if (mode == kBytes) p.append(static_cast<const char*>(data), copy);
    int err;
    // Too many descriptors in flight for this user: wait for the owner to take some.
    while ((err = SendPacket(h->conn.get(), p.data(), p.size(), fds.data(), fds.size())) == ETOOMANYREFS) {
        usleep(1000);
    }
    if (err == 0) return NO_ERROR;
    if (err == ENOBUFS || err == ENOMEM || err == EMSGSIZE) return ERROR_QUE_NO_MEMORY;
    return ERROR_QUE_INVALID_HANDLE;  // the owner has gone
}

APIRET DosReadQueue(HQUEUE hq, REQUESTDATA* request, PULONG cbData, PPVOID data, ULONG element,
                    BOOL32 wait, PBYTE priority, HEV hev) {
    std::shared_ptr<Queue> q;
    if (APIRET rc = OwnerQueue(hq, &q); rc != NO_ERROR) return rc;
    if (request == nullptr || cbData == nullptr || data == nullptr) return ERROR_INVALID_PARAMETER;
    if (wait != DCWW_WAIT && wait != DCWW_NOWAIT) return ERROR_INVALID_PARAMETER;
    std::unique_lock lock(q->m);
    for (;;) {
        // Drains take the oldest waiting packets first, so the list already holds
        // any element written before those in it: it is refilled only when low.
        if (q->items.size() <= kLowWater || element != 0) q->Drain();
        if (q->closed) return ERROR_QUE_INVALID_HANDLE;
        auto it = q->items.begin();
        if (element != 0) {
            it = std::find_if(q->items.begin(), q->items.end(),
                              [&](const Element& e) { return e.id == element; });
            if (it == q->items.end()) return ERROR_QUE_ELEMENT_NOT_EXIST;
        }
        if (it != q->items.end()) {
            Report(*it, request, cbData, data, priority);
            if (it->mode == kBytes) q->lastRead = std::move(it->bytes);  // keeps *data valid
            q->items.erase(it);
            return NO_ERROR;
        }
        if (wait == DCWW_NOWAIT) {
            if (hev != 0 && std::find(q->notify.begin(), q->notify.end(), hev) == q->notify.end()) {
                q->notify.push_back(hev);
            }
            return ERROR_QUE_EMPTY;
        }
        ++q->waiting;
        q->cv.wait(lock);
        --q->waiting;
    }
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
    for (;;) {
        q->Drain();
        if (q->closed) return ERROR_QUE_INVALID_HANDLE;
        if (*element != 0 && !q->items.empty() && q->items.back().id == *element) {
            q->Drain(kUnbounded);  // a peek past the bound sees what waits beyond it
        }
        auto it = q->items.begin();
        if (*element != 0) {  // the element after the one named
            it = std::find_if(q->items.begin(), q->items.end(),
                              [&](const Element& e) { return e.id == *element; });
            if (it == q->items.end()) return ERROR_QUE_ELEMENT_NOT_EXIST;
            ++it;
        }
        if (it != q->items.end()) {
            Report(*it, request, cbData, data, priority);
            *element = static_cast<ULONG>(it->id);
            return NO_ERROR;
        }
        if (wait == DCWW_NOWAIT) {
            if (hev != 0 && std::find(q->notify.begin(), q->notify.end(), hev) == q->notify.end()) {
                q->notify.push_back(hev);
            }
            return ERROR_QUE_EMPTY;
        }
        ++q->waiting;
        q->cv.wait(lock);
        --q->waiting;
    }
}

APIRET DosQueryQueue(HQUEUE hq, PULONG count) {
    auto h = Table::Get().Find(hq);
    if (!h) return ERROR_QUE_INVALID_HANDLE;
    if (!h->local) return ERROR_QUE_PROC_NOT_OWNED;
    if (count == nullptr) return ERROR_INVALID_PARAMETER;
    std::lock_guard lock(h->local->m);
    h->local->Drain(kUnbounded);  // exact: every write that has returned is counted
    if (h->local->closed) return ERROR_QUE_INVALID_HANDLE;
    *count = static_cast<ULONG>(h->local->items.size());
    return NO_ERROR;
}

APIRET DosPurgeQueue(HQUEUE hq) {
    std::shared_ptr<Queue> q;
    if (APIRET rc = OwnerQueue(hq, &q); rc != NO_ERROR) return rc;
    std::lock_guard lock(q->m);
    do {
        q->items.clear();
    } while (q->Drain() > 0);
    return NO_ERROR;
}
