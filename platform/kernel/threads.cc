// Threads, priorities, the process critical section and sleep.
//
// Threads are detached pthreads whose end is recorded in a table, so a thread
// nobody waits for leaves nothing behind but its entry. Stacks are at least
// kMinStack: the sizes the platform's programs ask for (4–16 KB) are far too
// small for today's C and C++ libraries. Priorities map onto per-thread nice
// values; a raise the system refuses is ignored. The critical section is a
// process-wide recursive lock taken by the callers that use it; it does not
// stop the process's other threads as the platform's did.
//
// Suspension: a thread that has begun is sent a real-time signal whose host
// handler parks it on a futex until its count of suspensions is back to 0; a
// thread that has not yet begun (CREATE_SUSPENDED, or suspended at once)
// waits at its start instead.
#include "platform/kernel/threads.h"

#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <map>
#include <mutex>

#include "platform/kernel/errors.h"

namespace {

constexpr size_t kMinStack = 1024 * 1024;

struct ThreadInfo {
    bool ended = false;
    unsigned gate = 0;    // suspensions before the thread began (it waits at its start)
    pid_t kernelTid = 0;  // once it has begun
    pthread_t thread{};
};

class Threads {
  public:
    static Threads& Get() {
        static Threads* t = new Threads;
        return *t;
    }
    std::mutex m;
    std::condition_variable ended;
    std::condition_variable gates;
    std::map<TID, ThreadInfo> table;
    TID next = 2;
};

// --- Suspension of running threads ------------------------------------------------

constexpr int kSuspendSlots = 64;

// One suspended thread; its fields are read by the signal handler. A thread
// may park while it holds the threads' lock, so resuming needs no lock.
struct SuspendSlot {
    std::atomic<TID> tid{0};
    std::atomic<pid_t> kernelTid{0};
    std::atomic<uint32_t> count{0};   // futex word: the thread runs at 0
    std::atomic<uint32_t> parked{0};  // futex word: 1 while the thread waits
};

SuspendSlot gSuspended[kSuspendSlots];

void futexWait(std::atomic<uint32_t>* word, uint32_t seen, const timespec* timeout) {
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAIT, seen, timeout, nullptr, 0);
}

void futexWake(std::atomic<uint32_t>* word) {
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

int suspendSignal() {
    return SIGRTMIN + 3;
}

void onSuspend(int) {
    int saved = errno;
    auto self = static_cast<pid_t>(syscall(SYS_gettid));
    for (SuspendSlot& s : gSuspended) {
        if (s.kernelTid.load() != self) continue;
        s.parked = 1;
        futexWake(&s.parked);
        for (uint32_t c = s.count.load(); c > 0; c = s.count.load())
            futexWait(&s.count, c, nullptr);
        s.parked = 0;
        break;
    }
    errno = saved;
}

// The slot of a thread, else a free one (with the threads' lock held).
SuspendSlot* slotFor(TID tid, pid_t kernelTid) {
    for (SuspendSlot& s : gSuspended)
        if (s.kernelTid.load() == kernelTid && s.tid.load() == tid) return &s;
    for (SuspendSlot& s : gSuspended) {
        if (s.count.load() == 0 && s.parked.load() == 0) {
            s.tid = tid;
            s.kernelTid = kernelTid;
            return &s;
        }
    }
    return nullptr;
}

thread_local TID tMyTid = 0;
thread_local ULONG tClass = PRTYC_REGULAR;
thread_local LONG tLevel = 0;

struct Start {
    PFNTHREAD fn;
    ULONG_PTR arg;
    TID tid;
};

void MarkEnded(TID tid) {
    Threads& t = Threads::Get();
    std::lock_guard lock(t.m);
    t.table[tid].ended = true;
    t.ended.notify_all();
}

struct EndGuard {
    TID tid;
    ~EndGuard() { MarkEnded(tid); }  // also runs when DosExit unwinds the thread
};

void* Trampoline(void* p) {
    Start s = *static_cast<Start*>(p);
    delete static_cast<Start*>(p);
    tMyTid = s.tid;
    EndGuard guard{s.tid};
    {
        Threads& t = Threads::Get();
        std::unique_lock lock(t.m);
        ThreadInfo& info = t.table[s.tid];
        info.thread = pthread_self();
        info.kernelTid = static_cast<pid_t>(syscall(SYS_gettid));
        t.gates.wait(lock, [&] { return t.table[s.tid].gate == 0; });
    }
    s.fn(s.arg);
    return nullptr;
}

int NiceFor(ULONG cls, LONG level) {
    int base = 0;
    switch (cls) {
        case PRTYC_IDLETIME:
            base = 15;
            break;
        case PRTYC_REGULAR:
            base = 0;
            break;
        case PRTYC_FOREGROUNDSERVER:
            base = -2;
            break;
        case PRTYC_TIMECRITICAL:
            base = -6;
            break;
        default:
            break;
    }
    return base - level / 8;
}

}  // namespace

APIRET DosCreateThread(PTID tid, PFNTHREAD fn, ULONG_PTR arg, ULONG flags, ULONG stackSize) {
    if (tid == nullptr || fn == nullptr) return ERROR_INVALID_PARAMETER;
    if ((flags & ~(CREATE_SUSPENDED | STACK_COMMITTED)) != 0) return ERROR_INVALID_PARAMETER;
    size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    size_t stack = std::max<size_t>(stackSize, kMinStack);
    stack = (stack + page - 1) / page * page;
    Threads& t = Threads::Get();
    TID id;
    {
        std::lock_guard lock(t.m);
        id = t.next++;
        t.table[id] = ThreadInfo{};
        t.table[id].gate = (flags & CREATE_SUSPENDED) ? 1 : 0;
    }
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, stack);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t th;
    auto* s = new Start{fn, arg, id};
    int rc = pthread_create(&th, &attr, Trampoline, s);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        delete s;
        std::lock_guard lock(t.m);
        t.table.erase(id);
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    *tid = id;
    return NO_ERROR;
}

APIRET DosSuspendThread(TID tid) {
    if (tid == DosQueryThreadId()) return ERROR_INVALID_THREADID;
    static std::once_flag installed;
    std::call_once(installed, [] {
        struct sigaction sa {};
        sigfillset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        sa.sa_handler = onSuspend;
        sigaction(suspendSignal(), &sa, nullptr);
    });
    Threads& t = Threads::Get();
    SuspendSlot* slot = nullptr;
    {
        std::lock_guard lock(t.m);
        auto it = t.table.find(tid);
        if (it == t.table.end() || it->second.ended) return ERROR_INVALID_THREADID;
        ThreadInfo& info = it->second;
        if (info.kernelTid == 0 || info.gate > 0) {  // not begun: it waits at its start
            ++info.gate;
            return NO_ERROR;
        }
        slot = slotFor(tid, info.kernelTid);
        if (slot == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
        if (slot->count++ > 0) return NO_ERROR;
        pthread_kill(info.thread, suspendSignal());  // alive: it has not marked its end
    }
    // Returns once the thread waits, or when it has ended meanwhile (it may
    // park holding the lock, so the lock is only tried).
    for (;;) {
        if (slot->parked.load() == 1) return NO_ERROR;
        timespec slice{0, 10 * 1000 * 1000};
        futexWait(&slot->parked, 0, &slice);
        if (!t.m.try_lock()) continue;
        auto it = t.table.find(tid);
        bool gone = it == t.table.end() || it->second.ended;
        if (gone) slot->count = 0;
        t.m.unlock();
        if (gone) return NO_ERROR;
    }
}

APIRET DosResumeThread(TID tid) {
    for (SuspendSlot& s : gSuspended) {
        if (s.tid.load() != tid) continue;
        for (uint32_t c = s.count.load(); c > 0;) {
            if (s.count.compare_exchange_weak(c, c - 1)) {
                if (c == 1) futexWake(&s.count);
                return NO_ERROR;
            }
        }
    }
    Threads& t = Threads::Get();
    std::lock_guard lock(t.m);
    auto it = t.table.find(tid);
    if (it == t.table.end() || it->second.ended) return ERROR_INVALID_THREADID;
    if (it->second.gate == 0) return ERROR_NOT_FROZEN;
    if (--it->second.gate == 0) t.gates.notify_all();
    return NO_ERROR;
}

APIRET DosWaitThread(PTID tid, ULONG option) {
    if (tid == nullptr || (option != DCWW_WAIT && option != DCWW_NOWAIT)) {
        return ERROR_INVALID_PARAMETER;
    }
    Threads& t = Threads::Get();
    std::unique_lock lock(t.m);
    for (;;) {
        if (*tid == 0) {
            if (t.table.empty()) return ERROR_INVALID_THREADID;
            for (auto it = t.table.begin(); it != t.table.end(); ++it) {
                if (it->second.ended) {
                    *tid = it->first;
                    t.table.erase(it);
                    return NO_ERROR;
                }
            }
        } else {
            auto it = t.table.find(*tid);
            if (it == t.table.end()) return ERROR_INVALID_THREADID;
            if (it->second.ended) {
                t.table.erase(it);
                return NO_ERROR;
            }
        }
        if (option == DCWW_NOWAIT) return ERROR_THREAD_NOT_TERMINATED;
        t.ended.wait(lock);
    }
}

void DosExit(ULONG action, ULONG result) {
    if (action == EXIT_THREAD && DosQueryThreadId() != 1) pthread_exit(nullptr);
    std::exit(static_cast<int>(result));  // the main thread's end ends the process
}

APIRET DosSetPriority(ULONG scope, ULONG priorityClass, LONG delta, ULONG id) {
    if (scope > PRTYS_THREAD) return ERROR_INVALID_SCOPE;
    if (priorityClass > PRTYC_FOREGROUNDSERVER) return ERROR_INVALID_PCLASS;
    if (delta < -31 || delta > 31) return ERROR_INVALID_PDELTA;
    if (scope == PRTYS_THREAD && id != 0 && id != DosQueryThreadId()) {
        // Other threads' kernel ids are not kept; only the caller's own level changes.
        std::lock_guard lock(Threads::Get().m);
        if (Threads::Get().table.count(id) == 0) return ERROR_INVALID_THREADID;
        return NO_ERROR;
    }
    if (scope != PRTYS_THREAD && id != 0 && id != static_cast<ULONG>(getpid())) {
        return ERROR_INVALID_PROCID;
    }
    if (priorityClass == PRTYC_NOCHANGE) {
        tLevel = std::clamp<LONG>(tLevel + delta, 0, 31);
    } else {
        tClass = priorityClass;
        tLevel = std::clamp<LONG>(delta, 0, 31);
    }
    int nice = NiceFor(tClass, tLevel);
    id_t who = scope == PRTYS_THREAD ? static_cast<id_t>(syscall(SYS_gettid)) : 0;
    setpriority(PRIO_PROCESS, who, nice);  // a refused raise is not an error
    return NO_ERROR;
}

TID DosQueryThreadId() {
    if (tMyTid == 0) {
        if (syscall(SYS_gettid) == getpid()) {
            tMyTid = 1;
        } else {  // a thread started outside this layer
            Threads& t = Threads::Get();
            std::lock_guard lock(t.m);
            tMyTid = t.next++;
        }
    }
    return tMyTid;
}

PID DosQueryProcessId() {
    return static_cast<PID>(getpid());
}

namespace {
std::recursive_mutex& CritSec() {
    static auto* m = new std::recursive_mutex;
    return *m;
}
thread_local int tCritDepth = 0;
}  // namespace

APIRET DosEnterCritSec() {
    CritSec().lock();
    ++tCritDepth;
    return NO_ERROR;
}

APIRET DosExitCritSec() {
    if (tCritDepth == 0) return ERROR_NOT_OWNER;
    --tCritDepth;
    CritSec().unlock();
    return NO_ERROR;
}

APIRET DosSleep(ULONG msec) {
    if (msec == 0) {
        sched_yield();
        return NO_ERROR;
    }
    timespec ts{static_cast<time_t>(msec / 1000), static_cast<long>(msec % 1000) * 1000000};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
    return NO_ERROR;
}
