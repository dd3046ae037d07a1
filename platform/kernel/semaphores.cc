// Event, mutex, wait-for-any and system semaphores.
//
// Every semaphore is a Cell: a robust process-shared mutex guarding its state
// and a futex word bumped on every change that waiters sleep on. A private
// semaphore's cell is on the heap; a named one's lives in a small shared
// object (see shared_object.h), so it works between processes and vanishes
// with its last holder. Mutex semaphores are robust recursive pthread mutexes:
// an owner that dies hands ERROR_SEM_OWNER_DIED to the next requester. A
// system semaphore records its requesting owner (pid, thread, process start
// time); a waiter blocked by an owner in another process checks every 100 ms
// whether that process still lives.
#include "platform/kernel/semaphores.h"

#include <linux/futex.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>

#include "platform/kernel/errors.h"
#include "platform/kernel/semaphores_internal.h"
#include "platform/kernel/shared_object.h"
#include "platform/kernel/threads.h"

namespace tessaro::kernel {

namespace {

enum class SemKind : uint32_t { Event = 1, Mutex = 2, System = 3, MuxWait = 4 };
constexpr uint32_t kCellMagic = 0x53454d31;  // "SEM1"

// One layout serves all kinds, and each kind uses only its own fields. Named cells lie in memory
// shared between processes, so the struct holds no pointers, and every process must agree on the
// order and width of its fields.
struct Cell {
    uint32_t magic;
    SemKind kind;
    pthread_mutex_t lock;              // guards the fields below
    std::atomic<uint32_t> seq;         // futex word
    // Posts since the last reset, at most 0xFFFF. The event counts as posted while this is above
    // 0.
    uint32_t postCount;                // event
    pthread_mutex_t mutex;             // mutex semaphore (recursive, robust)
    std::atomic<uint32_t> mutexOwner;  // its owner's thread id, 0 when free
    uint32_t mutexDepth;               // its owner's requests (only the owner touches it)
    // Nonzero while set. It can be set with ownerPid 0, since DosSemSet records no owner.
    uint32_t set;                      // system semaphore
    uint32_t exclusive;
    int32_t ownerPid;
    uint32_t ownerTid;
    // Goes with ownerPid, because a pid alone may be reused by a later process.
    uint64_t ownerStart;
};

// The two pthread mutexes share one attribute object: lock is initialised before the recursive
// type is set, so only mutex may be taken again by its holder. The magic is written last, and
// OpenSem refuses a cell without it.
void InitCell(Cell* c, SemKind kind) {
    new (c) Cell{};
    c->kind = kind;
    pthread_mutexattr_t a;
    pthread_mutexattr_init(&a);
    pthread_mutexattr_setpshared(&a, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&a, PTHREAD_MUTEX_ROBUST);
    pthread_mutex_init(&c->lock, &a);
    pthread_mutexattr_settype(&a, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&c->mutex, &a);
    pthread_mutexattr_destroy(&a);
    c->magic = kCellMagic;
}

class CellLock {
  public:
    explicit CellLock(Cell* c) : c_(c) {
        // If a process died holding the lock, this caller gets it with EOWNERDEAD. It must be
        // marked consistent before the unlock, or the mutex becomes unusable for everyone. The
        // cell's fields stay as the dead holder left them.
        if (pthread_mutex_lock(&c_->lock) == EOWNERDEAD) pthread_mutex_consistent(&c_->lock);
    }
    ~CellLock() { pthread_mutex_unlock(&c_->lock); }

  private:
    Cell* c_;
};

// The calling thread's id: unique across processes, so it names a mutex
// semaphore's owner.
uint32_t SelfTid() {
    static thread_local const uint32_t tid = static_cast<uint32_t>(syscall(SYS_gettid));
    return tid;
}

// Records a granted request of a mutex semaphore; after an owner died, its
// requests no longer count.
void MutexTaken(Cell* c, bool ownerDied) {
    // If the dead owner had requested three times, the depth would otherwise go from 3 to 4, the
    // store below would be skipped, and the new owner's release would fail with ERROR_NOT_OWNER.
    if (ownerDied) c->mutexDepth = 0;
    if (c->mutexDepth++ == 0) c->mutexOwner.store(SelfTid(), std::memory_order_relaxed);
}

// Callers alter the cell under its lock first and call this after letting go, so woken threads
// need not queue for the lock. All sleepers are woken, and each checks the state again for itself.
// The futex calls omit the private flag because the word may be shared between processes.
void Changed(Cell* c) {
    c->seq.fetch_add(1);
    syscall(SYS_futex, &c->seq, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

using Clock = std::chrono::steady_clock;

// Deadline for a timeout in msec; max() for no limit.
Clock::time_point DeadlineOf(ULONG msec) {
    // The unlimited case is kept out of the addition and recognised later by comparing with max().
    if (msec == SEM_INDEFINITE_WAIT) return Clock::time_point::max();
    return Clock::now() + std::chrono::milliseconds(msec);
}

// Sleeps until seq moves from seen, the deadline passes or sliceMs (when not
// negative) runs out. False when the deadline has passed.
bool WaitChange(Cell* c, uint32_t seen, Clock::time_point deadline, long sliceMs = -1) {
    // True means only that the caller should look again: a wake, a signal, a changed seq or an
    // expired slice all end the sleep alike.
    auto now = Clock::now();
    if (now >= deadline) return false;
    int64_t ns = -1;
    if (deadline != Clock::time_point::max()) {
        ns = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - now).count();
    }
    // The shorter limit wins. With a 100 ms slice, 250 ms left becomes 100 ms, 40 ms left stays 40
    // ms, and no deadline (ns is -1) becomes 100 ms.
    if (sliceMs >= 0 && (ns < 0 || ns > sliceMs * 1000000)) ns = sliceMs * int64_t{1000000};
    timespec ts{}, *tp = nullptr;
    if (ns >= 0) {
        ts.tv_sec = ns / 1000000000;
        ts.tv_nsec = ns % 1000000000;
        tp = &ts;
    }
    // The kernel sleeps only if seq still equals seen. A change made between the caller's look and
    // this call therefore returns at once and is not lost.
    syscall(SYS_futex, &c->seq, FUTEX_WAIT, seen, tp, nullptr, 0);
    return true;
}

// An open semaphore of this process.
struct Sem {
    SemKind kind;
    // Points into own or into the shared object's memory, so it is valid only while this Sem
    // lives. It stays null for a mux wait.
    Cell* cell = nullptr;
    std::unique_ptr<Cell> own;             // private semaphores
    std::shared_ptr<SharedObject> shared;  // named ones
    // Empty for private semaphores and mux waits, which ByName skips.
    std::string name;
    std::vector<SEMRECORD> records;  // mux wait
    ULONG muxAttr = 0;
    ~Sem() {
        if (shared) shared->StopServing();  // the service thread holds it while serving
    }
};

// Maps this process's handles to semaphores. Lookups give out a shared_ptr, so closing a handle
// while another thread waits on it removes only the map's reference, and the waiter's cell stays
// valid. The table is never deleted, so it outlasts static destruction.
class Table {
  public:
    static Table& Get() {
        static Table* t = new Table;
        return *t;
    }
    ULONG Add(std::shared_ptr<Sem> s) {
        std::lock_guard lock(m_);
        ULONG h = next_++;
        map_[h] = std::move(s);
        return h;
    }
    // A handle of another kind is treated like an unknown one, so an event handle given to a mutex
    // call yields ERROR_INVALID_HANDLE.
    std::shared_ptr<Sem> Find(ULONG h, SemKind kind) {
        std::lock_guard lock(m_);
        auto it = map_.find(h);
        if (it == map_.end() || it->second->kind != kind) return nullptr;
        return it->second;
    }
    std::shared_ptr<Sem> FindAny(ULONG h) {
        std::lock_guard lock(m_);
        auto it = map_.find(h);
        return it == map_.end() ? nullptr : it->second;
    }
    bool Remove(ULONG h, SemKind kind) {
        std::lock_guard lock(m_);
        auto it = map_.find(h);
        if (it == map_.end() || it->second->kind != kind) return false;
        map_.erase(it);
        return true;
    }
    // Another handle to a named semaphore this process already has open.
    std::shared_ptr<Sem> ByName(const std::string& name, Kind space) {
        std::lock_guard lock(m_);
        for (auto& [h, s] : map_) {
            // Event and mutex semaphores share one name space, and system semaphores have their
            // own. A match may thus be of the wrong kind within its space, which OpenSem checks.
            if (!s->name.empty() && s->name == name &&
                (s->kind == SemKind::System) == (space == Kind::Semaphore)) {
                return s;
            }
        }
        return nullptr;
    }

  private:
    std::mutex m_;
    std::unordered_map<ULONG, std::shared_ptr<Sem>> map_;
    ULONG next_ = 0x5001;  // semaphore handles never collide with queue or timer handles
};

// Without a name the cell is on the heap and known only to this process. With one, the cell is the
// start of a shared object. Either way *out is set only once the cell is initialised, and the
// caller adds it to the table.
APIRET CreateSem(PCSZ name, SemKind kind, Kind space, std::string_view prefix,
                 std::shared_ptr<Sem>* out) {
    auto s = std::make_shared<Sem>();
    s->kind = kind;
    if (name == nullptr) {
        s->own = std::make_unique<Cell>();
        s->cell = s->own.get();
        InitCell(s->cell, kind);
        *out = std::move(s);
        return NO_ERROR;
    }
    if (APIRET rc =
            NormaliseName(name, prefix, &s->name, ERROR_INVALID_NAME, ERROR_FILENAME_EXCED_RANGE);
        rc != NO_ERROR) {
        return rc;
    }
    Fd l;
    // The name is claimed before any shared memory is made, so a duplicate fails without leaving a
    // cell behind. What BindName hands back moves into the shared object below.
    if (APIRET rc = BindName(space, s->name, &l); rc != NO_ERROR) {
        return rc == ERROR_DUPLICATE_NAME ? ERROR_DUPLICATE_NAME : rc;
    }
    SharedDesc d;
    d.size = sizeof(Cell);
    d.flags = SharedDesc::kHasName;
    d.name = s->name;
    std::vector<Fd> ls;
    ls.push_back(std::move(l));
    if (APIRET rc = SharedObject::Create(d, std::move(ls), &s->shared); rc != NO_ERROR) return rc;
    s->cell = reinterpret_cast<Cell*>(s->shared->base());
    InitCell(s->cell, kind);
    s->shared->Serve();  // openers are answered only once the cell is ready
    *out = std::move(s);
    return NO_ERROR;
}

APIRET OpenSem(PCSZ name, SemKind kind, Kind space, std::string_view prefix,
               std::shared_ptr<Sem>* out) {
    std::string n;
    if (APIRET rc = NormaliseName(name, prefix, &n, ERROR_INVALID_NAME, ERROR_FILENAME_EXCED_RANGE);
        rc != NO_ERROR) {
        return rc;
    }
    // A semaphore already open here is reused: the new handle refers to the same Sem and cell, and
    // the object is not opened a second time.
    if (auto s = Table::Get().ByName(n, space)) {
        if (s->kind != kind) return ERROR_INVALID_HANDLE;
        *out = s;
        return NO_ERROR;
    }
    auto s = std::make_shared<Sem>();
    s->kind = kind;
    s->name = n;
    APIRET rc = SharedObject::Open(space, n, &s->shared);
    if (rc == ERROR_FILE_NOT_FOUND) return ERROR_SEM_NOT_FOUND;
    if (rc != NO_ERROR) return rc;
    s->cell = reinterpret_cast<Cell*>(s->shared->base());
    // The size is tested first, because reading the magic of a smaller object could run past its
    // end.
    if (s->shared->desc().size < sizeof(Cell) || s->cell->magic != kCellMagic) {
        return ERROR_SEM_NOT_FOUND;
    }
    if (s->cell->kind != kind) return ERROR_INVALID_HANDLE;
    s->shared->Serve();
    *out = std::move(s);
    return NO_ERROR;
}

// Opens a named semaphore and gives this process a handle for it.
APIRET OpenHandle(PCSZ name, SemKind kind, Kind space, std::string_view prefix, ULONG* handle) {
    if (handle == nullptr) return ERROR_INVALID_PARAMETER;
    std::shared_ptr<Sem> s;
    if (APIRET rc = OpenSem(name, kind, space, prefix, &s); rc != NO_ERROR) return rc;
    *handle = Table::Get().Add(std::move(s));
    return NO_ERROR;
}

uint64_t OwnStart() {
    static uint64_t t = ProcessStartTicks(getpid());
    return t;
}

// ---- waiting on several cells ----

struct FutexWaitv {
    uint64_t val;
    uint64_t uaddr;
    uint32_t flags;
    uint32_t reserved;
};

// Sleeps until one of the cells changes from its seen value or the deadline.
void WaitAnyChange(const std::vector<Cell*>& cells, const std::vector<uint32_t>& seen,
                   Clock::time_point deadline) {
#ifdef SYS_futex_waitv
    std::vector<FutexWaitv> v(cells.size());
    for (size_t i = 0; i < cells.size(); ++i) {
        v[i] = {seen[i], reinterpret_cast<uint64_t>(&cells[i]->seq), 2 /* FUTEX2_SIZE_U32 */, 0};
    }
    timespec ts{}, *tp = nullptr;
    if (deadline != Clock::time_point::max()) {
        // futex_waitv takes an absolute CLOCK_MONOTONIC time, which steady_clock is.
        auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch())
                      .count();
        ts.tv_sec = ns / 1000000000;
        ts.tv_nsec = ns % 1000000000;
        tp = &ts;
    }
    long r =
        syscall(SYS_futex_waitv, v.data(), static_cast<unsigned>(v.size()), 0, tp, CLOCK_MONOTONIC);
    // Timeout, signal and an already changed word all return here, and the caller examines every
    // cell again. Only ENOSYS, a running kernel without the call, goes on to the slices, where a
    // change on any cell but the first is noticed after about 5 ms.
    if (r >= 0 || errno != ENOSYS) return;
#endif
    // Older kernels: sleep on the first cell in short slices.
    WaitChange(cells[0], seen[0], deadline, 5);
}

}  // namespace

// Posts an event or clears a system semaphore. Unknown handles and other kinds are ignored, and
// the result is dropped.
void NotifySem(ULONG handle) {
    auto s = Table::Get().FindAny(handle);
    if (!s) return;
    if (s->kind == SemKind::Event) DosPostEventSem(handle);
    if (s->kind == SemKind::System) DosSemClear(handle);
}

bool IsEventSem(ULONG handle) {
    return Table::Get().Find(handle, SemKind::Event) != nullptr;
}
bool IsSystemSem(ULONG handle) {
    return Table::Get().Find(handle, SemKind::System) != nullptr;
}

}  // namespace tessaro::kernel

using namespace tessaro::kernel;

// ---- event semaphores ----

APIRET DosCreateEventSem(PCSZ name, PHEV hev, ULONG attr, BOOL32 posted) {
    if (hev == nullptr || (attr & ~DC_SEM_SHARED) != 0) return ERROR_INVALID_PARAMETER;
    std::shared_ptr<Sem> s;
    if (APIRET rc = CreateSem(name, SemKind::Event, Kind::Sem32, "\\SEM32\\", &s); rc != NO_ERROR) {
        return rc;
    }
    s->cell->postCount = posted ? 1 : 0;
    *hev = Table::Get().Add(std::move(s));
    return NO_ERROR;
}

APIRET DosOpenEventSem(PCSZ name, PHEV hev) {
    return OpenHandle(name, SemKind::Event, Kind::Sem32, "\\SEM32\\", hev);
}

APIRET DosCloseEventSem(HEV hev) {
    return Table::Get().Remove(hev, SemKind::Event) ? NO_ERROR : ERROR_INVALID_HANDLE;
}

APIRET DosPostEventSem(HEV hev) {
    auto s = Table::Get().Find(hev, SemKind::Event);
    if (!s) return ERROR_INVALID_HANDLE;
    APIRET rc = NO_ERROR;
    {
        CellLock lock(s->cell);
        // A full count is refused before anything changes, so no waiter is woken.
        if (s->cell->postCount >= 0xFFFF) return ERROR_TOO_MANY_POSTS;
        // Posting again still counts: a count of 1 becomes 2 and the caller gets
        // ERROR_ALREADY_POSTED, which is information and not a refusal.
        if (s->cell->postCount > 0) rc = ERROR_ALREADY_POSTED;
        ++s->cell->postCount;
    }
    Changed(s->cell);
    return rc;
}

APIRET DosResetEventSem(HEV hev, PULONG postCount) {
    auto s = Table::Get().Find(hev, SemKind::Event);
    if (!s) return ERROR_INVALID_HANDLE;
    CellLock lock(s->cell);
    // The count is handed out before the test, so the caller receives 0 along with
    // ERROR_ALREADY_RESET. A reset wakes nobody, since waiters sleep only for a count above 0.
    if (postCount != nullptr) *postCount = s->cell->postCount;
    if (s->cell->postCount == 0) return ERROR_ALREADY_RESET;
    s->cell->postCount = 0;
    return NO_ERROR;
}

APIRET DosWaitEventSem(HEV hev, ULONG timeout) {
    auto s = Table::Get().Find(hev, SemKind::Event);
    if (!s) return ERROR_INVALID_HANDLE;
    auto deadline = DeadlineOf(timeout);
    for (;;) {
        uint32_t seen;
        {
            CellLock lock(s->cell);
            // The wait does not use up the post, so every waiter passes until someone resets the
            // event.
            if (s->cell->postCount > 0) return NO_ERROR;
            // Read under the same lock as the count. A post after this look bumps seq later, so
            // the sleep below ends at once or is woken.
            seen = s->cell->seq.load();
        }
        // A sleep that runs out still leads round the loop, so the count is checked once more
        // before ERROR_TIMEOUT. A timeout of 0 looks once and never sleeps.
        if (!WaitChange(s->cell, seen, deadline)) return ERROR_TIMEOUT;
    }
}

APIRET DosQueryEventSem(HEV hev, PULONG postCount) {
    auto s = Table::Get().Find(hev, SemKind::Event);
    if (!s) return ERROR_INVALID_HANDLE;
    if (postCount == nullptr) return ERROR_INVALID_PARAMETER;
    CellLock lock(s->cell);
    *postCount = s->cell->postCount;
    return NO_ERROR;
}

// ---- mutex semaphores ----

APIRET DosCreateMutexSem(PCSZ name, PHMTX hmtx, ULONG attr, BOOL32 owned) {
    if (hmtx == nullptr || (attr & ~DC_SEM_SHARED) != 0) return ERROR_INVALID_PARAMETER;
    std::shared_ptr<Sem> s;
    if (APIRET rc = CreateSem(name, SemKind::Mutex, Kind::Sem32, "\\SEM32\\", &s); rc != NO_ERROR) {
        return rc;
    }
    if (owned) {
        pthread_mutex_lock(&s->cell->mutex);
        MutexTaken(s->cell, false);
    }
    *hmtx = Table::Get().Add(std::move(s));
    return NO_ERROR;
}

APIRET DosOpenMutexSem(PCSZ name, PHMTX hmtx) {
    return OpenHandle(name, SemKind::Mutex, Kind::Sem32, "\\SEM32\\", hmtx);
}

APIRET DosCloseMutexSem(HMTX hmtx) {
    return Table::Get().Remove(hmtx, SemKind::Mutex) ? NO_ERROR : ERROR_INVALID_HANDLE;
}

APIRET DosRequestMutexSem(HMTX hmtx, ULONG timeout) {
    auto s = Table::Get().Find(hmtx, SemKind::Mutex);
    if (!s) return ERROR_INVALID_HANDLE;
    int r;
    if (timeout == SEM_INDEFINITE_WAIT) {
        r = pthread_mutex_lock(&s->cell->mutex);
    } else if (timeout == 0) {
        r = pthread_mutex_trylock(&s->cell->mutex);
    } else {
        timespec ts;
        clock_gettime(CLOCK_MONOTONIC, &ts);
        ts.tv_sec += timeout / 1000;
        ts.tv_nsec += static_cast<long>(timeout % 1000) * 1000000;
        // Carries whole seconds, as tv_nsec must stay below 1000000000. With 700000000 ns on the
        // clock and a timeout of 1500 ms, the sum 1200000000 becomes one more second and 200000000
        // ns.
        if (ts.tv_nsec >= 1000000000) {
            ts.tv_sec += 1;
            ts.tv_nsec -= 1000000000;
        }
        r = pthread_mutex_clocklock(&s->cell->mutex, CLOCK_MONOTONIC, &ts);
    }
    switch (r) {
        case 0:
            MutexTaken(s->cell, false);
            return NO_ERROR;
        // The caller does own the mutex despite the error code, and must release it. Marking it
        // consistent has to happen before that release, or later requests could never succeed.
        case EOWNERDEAD:
            pthread_mutex_consistent(&s->cell->mutex);
            MutexTaken(s->cell, true);
            return ERROR_SEM_OWNER_DIED;
        case EBUSY:
        case ETIMEDOUT:
            return ERROR_TIMEOUT;
        case EAGAIN:
            return ERROR_TOO_MANY_SEM_REQUESTS;
        default:
            return ERROR_INVALID_HANDLE;
    }
}

APIRET DosReleaseMutexSem(HMTX hmtx) {
    auto s = Table::Get().Find(hmtx, SemKind::Mutex);
    if (!s) return ERROR_INVALID_HANDLE;
    // Only the owner unlocks: the mutex is never handed an unlock it must refuse.
    Cell* c = s->cell;
    // Relaxed order is enough: a thread compares only with its own id, which no other thread
    // stores.
    if (c->mutexOwner.load(std::memory_order_relaxed) != SelfTid()) return ERROR_NOT_OWNER;
    // The owner is cleared before the unlock. Afterwards the next owner may already have stored
    // its id, and a late 0 would wipe it out. After three requests only the third release clears
    // it, while each release undoes one lock of the recursive mutex.
    if (--c->mutexDepth == 0) c->mutexOwner.store(0, std::memory_order_relaxed);
    return pthread_mutex_unlock(&c->mutex) == 0 ? NO_ERROR : ERROR_NOT_OWNER;
}

// ---- wait-for-any / wait-for-all ----

APIRET DosCreateMuxWaitSem(PCSZ name, PHMUX hmux, ULONG count, const SEMRECORD* records,
                           ULONG attr) {
    if (hmux == nullptr || (count > 0 && records == nullptr) || count > 64) {
        return ERROR_INVALID_PARAMETER;
    }
    if (name != nullptr) return ERROR_NOT_SUPPORTED;  // wait lists are private to a process
    // Exactly one of the two modes must be given; both or neither is an error.
    ULONG mode = attr & (DCMW_WAIT_ANY | DCMW_WAIT_ALL);
    if (mode != DCMW_WAIT_ANY && mode != DCMW_WAIT_ALL) return ERROR_INVALID_PARAMETER;
    // Only event semaphores of this process can be listed. Handles may be closed later, so
    // DosWaitMuxWaitSem looks them up again on every call.
    for (ULONG i = 0; i < count; ++i) {
        if (!Table::Get().Find(records[i].hsemCur, SemKind::Event)) return ERROR_INVALID_HANDLE;
    }
    auto s = std::make_shared<Sem>();
    s->kind = SemKind::MuxWait;
    s->records.assign(records, records + count);
    s->muxAttr = mode;
    *hmux = Table::Get().Add(std::move(s));
    return NO_ERROR;
}

APIRET DosCloseMuxWaitSem(HMUX hmux) {
    return Table::Get().Remove(hmux, SemKind::MuxWait) ? NO_ERROR : ERROR_INVALID_HANDLE;
}

APIRET DosWaitMuxWaitSem(HMUX hmux, ULONG timeout, PULONG user) {
    auto mux = Table::Get().Find(hmux, SemKind::MuxWait);
    if (!mux) return ERROR_INVALID_HANDLE;
    // An empty list must stop here: waiting for all would succeed with 0 of 0 posted and index
    // before the first record, and the fallback sleep reads cells[0].
    if (mux->records.empty()) return ERROR_INVALID_PARAMETER;
    std::vector<std::shared_ptr<Sem>> sems;
    std::vector<Cell*> cells;
    for (const SEMRECORD& r : mux->records) {
        auto s = Table::Get().Find(r.hsemCur, SemKind::Event);
        if (!s) return ERROR_INVALID_HANDLE;
        // The cell pointer is taken before s is moved away. The references in sems keep these
        // cells valid even if a handle is closed during the wait.
        cells.push_back(s->cell);
        sems.push_back(std::move(s));
    }
    bool any = mux->muxAttr == DCMW_WAIT_ANY;
    auto deadline = DeadlineOf(timeout);
    std::vector<uint32_t> seen(cells.size());
    for (;;) {
        size_t posted = 0, first = cells.size();
        for (size_t i = 0; i < cells.size(); ++i) {
            // One cell is locked at a time, so the order of the list cannot cause a deadlock.
            // Taking seq under that lock means a post after the look cuts the coming sleep short.
            CellLock lock(cells[i]);
            seen[i] = cells[i]->seq.load();
            if (cells[i]->postCount > 0) {
                ++posted;
                if (first == cells.size()) first = i;
            }
        }
        // With events 1 and 2 of 0 to 2 posted, waiting for any returns the user value of record
        // 1, while waiting for all goes on. Once all three are posted, waiting for all returns
        // that of record 2.
        if (any ? posted > 0 : posted == cells.size()) {
            if (user != nullptr) *user = mux->records[any ? first : cells.size() - 1].ulUser;
            return NO_ERROR;
        }
        if (Clock::now() >= deadline) return ERROR_TIMEOUT;
        WaitAnyChange(cells, seen, deadline);
    }
}

// ---- 16-bit system semaphores ----

namespace {

// Waits until the semaphore is clear (take: then sets it and owns it).
APIRET SystemWait(HSEM hsem, LONG timeout, bool take, bool setFirst) {
    auto s = Table::Get().Find(hsem, SemKind::System);
    if (!s) return ERROR_INVALID_HANDLE;
    Cell* c = s->cell;
    // A negative timeout waits without limit, and 0 looks once without sleeping.
    auto deadline =
        timeout < 0 ? Clock::time_point::max() : DeadlineOf(static_cast<ULONG>(timeout));
    pid_t me = getpid();
    // Done once, ahead of the loop, so the wait ends on a clear that follows this set and not on
    // an earlier one. The recorded owner is left alone.
    if (setFirst) {
        {
            CellLock lock(c);
            c->set = 1;
        }
        Changed(c);
    }
    for (;;) {
        uint32_t seen;
        bool foreignOwner;
        {
            CellLock lock(c);
            // Checked only for a recorded owner in another process. A semaphore set without an
            // owner has nobody whose death could free it.
            bool died = c->set && c->ownerPid != 0 && c->ownerPid != me &&
                        !ProcessAlive(c->ownerPid, c->ownerStart);
            if (died) {
                c->set = 0;
                c->ownerPid = 0;
            }
            if (!c->set) {
                // Testing and taking happen under one lock hold, so two requesters cannot both
                // find it clear. Nobody is woken, as sleepers wait for a clear.
                if (take) {
                    c->set = 1;
                    c->ownerPid = me;
                    c->ownerTid = DosQueryThreadId();
                    c->ownerStart = OwnStart();
                }
                // After an owner's death the wait has still succeeded, and with take the caller is
                // now the owner.
                return died ? ERROR_SEM_OWNER_DIED : NO_ERROR;
            }
            seen = c->seq.load();
            foreignOwner = c->ownerPid != 0 && c->ownerPid != me;
        }
        if (timeout == 0 || Clock::now() >= deadline) return ERROR_SEM_TIMEOUT;
        // A process that dies does not bump seq, so a waiter on a foreign owner has to wake by
        // itself to check. An owner in this process needs no slices.
        WaitChange(c, seen, deadline, foreignOwner ? 100 : -1);
    }
}

// Exclusive semaphores may be changed only by their owner while owned.
bool MayModify(const Cell* c) {
    // Ownership is judged by process, so any thread of the owning process may change the
    // semaphore. Callers hold the cell's lock, which keeps the owner from changing in between.
    return !c->exclusive || c->ownerPid == 0 || c->ownerPid == getpid();
}

}  // namespace

APIRET DosCreateSem(USHORT noExclusive, PHSEM hsem, PCSZ name) {
    if (hsem == nullptr || noExclusive > 1) return ERROR_INVALID_PARAMETER;
    // System semaphores must have a name, unlike event and mutex semaphores, where null asks for a
    // private one.
    if (name == nullptr) return ERROR_INVALID_NAME;
    std::shared_ptr<Sem> s;
    APIRET rc = CreateSem(name, SemKind::System, Kind::Semaphore, "\\SEM\\", &s);
    if (rc == ERROR_DUPLICATE_NAME) return ERROR_ALREADY_EXISTS;
    if (rc != NO_ERROR) return rc;
    s->cell->exclusive = noExclusive == CSEM_EXCLUSIVE ? 1 : 0;
    *hsem = Table::Get().Add(std::move(s));
    return NO_ERROR;
}

APIRET DosOpenSem(PHSEM hsem, PCSZ name) {
    return OpenHandle(name, SemKind::System, Kind::Semaphore, "\\SEM\\", hsem);
}

APIRET DosCloseSem(HSEM hsem) {
    return Table::Get().Remove(hsem, SemKind::System) ? NO_ERROR : ERROR_INVALID_HANDLE;
}

APIRET DosSemSet(HSEM hsem) {
    auto s = Table::Get().Find(hsem, SemKind::System);
    if (!s) return ERROR_INVALID_HANDLE;
    {
        CellLock lock(s->cell);
        if (!MayModify(s->cell)) return ERROR_EXCL_SEM_ALREADY_OWNED;
        // Leaves the owner fields as they are, so setting does not make the caller an owner.
        s->cell->set = 1;
    }
    Changed(s->cell);
    return NO_ERROR;
}

APIRET DosSemClear(HSEM hsem) {
    auto s = Table::Get().Find(hsem, SemKind::System);
    if (!s) return ERROR_INVALID_HANDLE;
    {
        CellLock lock(s->cell);
        if (!MayModify(s->cell)) return ERROR_EXCL_SEM_ALREADY_OWNED;
        s->cell->set = 0;
        // Dropping the owner opens an exclusive semaphore to other processes again, and keeps a
        // later DosSemSet from being credited to the old owner.
        s->cell->ownerPid = 0;
    }
    Changed(s->cell);
    return NO_ERROR;
}

// Takes the semaphore once it is clear. The two calls below only wait for that state and leave it
// unowned.
APIRET DosSemRequest(HSEM hsem, LONG timeout) {
    return SystemWait(hsem, timeout, true, false);
}
APIRET DosSemWait(HSEM hsem, LONG timeout) {
    return SystemWait(hsem, timeout, false, false);
}
APIRET DosSemSetWait(HSEM hsem, LONG timeout) {
    return SystemWait(hsem, timeout, false, true);
}
