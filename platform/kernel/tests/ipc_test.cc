// Semaphores, queues, timers, threads, memory and tones within one process,
// and bad input to all of them.
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>

#include "platform/kernel/errors.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/queues.h"
#include "platform/kernel/semaphores.h"
#include "platform/kernel/threads.h"
#include "platform/kernel/timers.h"
#include "platform/kernel/tones.h"

namespace {

// Calls the kernel interface from a single process and compares the returned statuses and values
// with fixed expectations. The fixture gives each test a fresh directory and points
// TESSARO_RUNTIME_DIR at it before the body makes its first kernel call. The tests create their
// own objects and close them again, with ASSERT where later steps depend on a result. Thread
// bodies are lambdas without captures, so they share data with the test through function-level
// statics, which are set again at the start because they outlive a single run. Where a thread's
// progress has no fixed moment, Eventually polls for it.
class Ipc : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so this must be a writable array and not
        // a pointer to a literal.
        char tmpl[] = "/tmp/tessaro-ipc-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        // The last argument replaces a value already set, so a runtime directory from the outer
        // environment is not used.
        setenv("TESSARO_RUNTIME_DIR", dir_.c_str(), 1);
    }
    // rmdir removes only an empty directory. Files left in it would keep it in place without
    // failing the test.
    void TearDown() override { rmdir(dir_.c_str()); }
    std::string dir_;
};

TEST_F(Ipc, BadNamesGiveTheInvalidNameErrors) {
    // The prefix has 8 characters, so the whole name has 308.
    const std::string longName = "\\QUEUES\\" + std::string(300, 'A');
    // In order: empty, no leading backslash, prefix alone, an empty part in the middle, a trailing
    // backslash, a wildcard, a control character, no separator after the prefix, and too long.
    const char* bad[] = {"",
                         "QUEUES\\X",
                         "\\QUEUES\\",
                         "\\QUEUES\\A\\\\B",
                         "\\QUEUES\\A\\",
                         "\\QUEUES\\A*B",
                         "\\QUEUES\\A\x01",
                         "\\QUEUESX",
                         longName.c_str()};
    for (const char* name : bad) {
        HQUEUE q;
        PID pid;
        EXPECT_EQ(DosCreateQueue(&q, QUE_FIFO, name), ERROR_QUE_INVALID_NAME) << name;
        // The name must be checked before the lookup, otherwise opening would report that it does
        // not exist.
        EXPECT_EQ(DosOpenQueue(&pid, &q, name), ERROR_QUE_INVALID_NAME) << name;
    }
    HQUEUE q;
    EXPECT_EQ(DosCreateQueue(&q, QUE_FIFO, nullptr), ERROR_QUE_INVALID_NAME);
    struct Row {
        std::string name;
        APIRET expected;
    };
    // Unlike queues, which have one error for every bad name, shared memory reports an overlong
    // name with a status of its own.
    const Row rows[] = {
        {"\\SEM\\", ERROR_INVALID_NAME},
        {"\\QUEUES\\X", ERROR_INVALID_NAME},  // another kind's prefix
        {"\\SHAREMEM\\A|B", ERROR_INVALID_NAME},
        {"\\SHAREMEM\\" + std::string(300, 'M'), ERROR_FILENAME_EXCED_RANGE},
    };
    for (const Row& r : rows) {
        SEL sel;
        PVOID p;
        EXPECT_EQ(DosAllocShrSeg(0, r.name.c_str(), &sel), r.expected) << r.name;
        EXPECT_EQ(DosGetShrSeg(r.name.c_str(), &sel), r.expected) << r.name;
        EXPECT_EQ(DosGetNamedSharedMem(&p, r.name.c_str(), PAG_READ), r.expected) << r.name;
    }
    HSEM s;
    HEV e;
    EXPECT_EQ(DosCreateSem(CSEM_NOEXCLUSIVE, &s, "\\SEM32\\X\\"), ERROR_INVALID_NAME);
    EXPECT_EQ(DosOpenSem(&s, "SEM\\X"), ERROR_INVALID_NAME);
    EXPECT_EQ(DosCreateEventSem("\\SEM\\X", &e, 0, FALSE), ERROR_INVALID_NAME);
    EXPECT_EQ(DosCreateSem(CSEM_NOEXCLUSIVE, &s, ("\\SEM\\" + std::string(300, 'S')).c_str()),
              ERROR_FILENAME_EXCED_RANGE);
}

// All names here are well formed, so the calls get past the name check and fail in the lookup.
// Each family keeps its own status: queues, shared memory and semaphores differ.
TEST_F(Ipc, NamesThatNobodyHoldsAreNotFound) {
    PID pid;
    HQUEUE q;
    SEL sel;
    PVOID p;
    HSEM s;
    HEV e;
    HMTX m;
    EXPECT_EQ(DosOpenQueue(&pid, &q, "\\QUEUES\\NONE"), ERROR_QUE_NAME_NOT_EXIST);
    EXPECT_EQ(DosGetShrSeg("\\SHAREMEM\\NONE", &sel), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(DosGetNamedSharedMem(&p, "\\SHAREMEM\\NONE", PAG_READ), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(DosOpenSem(&s, "\\SEM\\NONE"), ERROR_SEM_NOT_FOUND);
    EXPECT_EQ(DosOpenEventSem("\\SEM32\\NONE", &e), ERROR_SEM_NOT_FOUND);
    EXPECT_EQ(DosOpenMutexSem("\\SEM32\\NONE", &m), ERROR_SEM_NOT_FOUND);
}

TEST_F(Ipc, UnknownHandlesAndBadSizesAreRefused) {
    const ULONG bogus = 0xDEAD;
    REQUESTDATA req;
    ULONG len, n;
    PVOID data;
    EXPECT_EQ(DosWriteQueue(bogus, 0, 0, nullptr, 0), ERROR_QUE_INVALID_HANDLE);
    EXPECT_EQ(DosReadQueue(bogus, &req, &len, &data, 0, DCWW_NOWAIT, nullptr, 0),
              ERROR_QUE_INVALID_HANDLE);
    EXPECT_EQ(DosQueryQueue(bogus, &n), ERROR_QUE_INVALID_HANDLE);
    EXPECT_EQ(DosPurgeQueue(bogus), ERROR_QUE_INVALID_HANDLE);
    EXPECT_EQ(DosCloseQueue(bogus), ERROR_QUE_INVALID_HANDLE);
    EXPECT_EQ(DosPostEventSem(bogus), ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosWaitEventSem(bogus, 0), ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosCloseEventSem(bogus), ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosRequestMutexSem(bogus, 0), ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosSemSet(bogus), ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosSemRequest(bogus, 0), ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosCloseSem(bogus), ERROR_INVALID_HANDLE);
    // Timers have no separate status for a bad handle. An unknown timer and one that has ended
    // look the same.
    EXPECT_EQ(DosStopTimer(bogus), ERROR_TS_NOTIMER);
    HTIMER t;
    // The semaphore is checked when the timer is started, not when it would fire.
    EXPECT_EQ(DosAsyncTimer(10, bogus, &t), ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosFreeSeg(0x1234), ERROR_ACCESS_DENIED);
    // The address of a local variable stands for memory that the kernel calls did not allocate. It
    // cannot be freed, and below it gets the token 0.
    EXPECT_EQ(DosFreeMem(&n), ERROR_INVALID_ADDRESS);
    EXPECT_EQ(DosSelToPtr(0x1234, 0), nullptr);
    EXPECT_EQ(DosTokenToPtr(0x12340000), nullptr);
    EXPECT_EQ(DosPtrToToken(&n), 0u);
    EXPECT_EQ(DosSubAlloc(0x1234, nullptr, 4), ERROR_INVALID_PARAMETER);
    // DosWaitThread takes the id through a pointer because it also writes one back when asked for
    // any thread.
    TID tid = 999;
    EXPECT_EQ(DosWaitThread(&tid, DCWW_NOWAIT), ERROR_INVALID_THREADID);
    EXPECT_EQ(DosSetPriority(PRTYS_THREAD, 9, 0, 0), ERROR_INVALID_PCLASS);
    EXPECT_EQ(DosSetPriority(PRTYS_THREAD, PRTYC_REGULAR, 40, 0), ERROR_INVALID_PDELTA);
    EXPECT_EQ(DosSetPriority(7, PRTYC_REGULAR, 0, 0), ERROR_INVALID_SCOPE);
    // One frequency below the accepted range and one above it.
    EXPECT_EQ(DosBeep(20, 10), ERROR_INVALID_FREQUENCY);
    EXPECT_EQ(DosBeep(40000, 10), ERROR_INVALID_FREQUENCY);

    // Sizes.
    PVOID p;
    EXPECT_EQ(DosAllocMem(&p, 0, PAG_READ | PAG_WRITE | PAG_COMMIT), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosAllocMem(&p, 100, 0x80000000u), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosAllocSharedMem(&p, nullptr, 100, PAG_READ | PAG_WRITE), ERROR_INVALID_PARAMETER);
    SEL sel;
    ASSERT_EQ(DosAllocSeg(256, &sel, SEG_NONSHARED), NO_ERROR);
    EXPECT_EQ(DosSubSet(sel, 1, 512), ERROR_INVALID_PARAMETER);  // larger than the segment
    // With size 0 the call succeeds on the same segment that refused 512, so the refusal above
    // left it usable.
    ASSERT_EQ(DosSubSet(sel, 1, 0), NO_ERROR);
    USHORT off;
    EXPECT_EQ(DosSubAlloc(sel, &off, 0), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosSubAlloc(sel, &off, 1000), ERROR_NOT_ENOUGH_MEMORY);
    ASSERT_EQ(DosSubAlloc(sel, &off, 10), NO_ERROR);
    EXPECT_EQ(DosSubFree(sel, off, 10), NO_ERROR);
    EXPECT_EQ(DosSubFree(sel, off, 10), ERROR_INVALID_PARAMETER);  // a double free
    // 250 + 100 = 350 runs past the 256 bytes of the segment.
    EXPECT_EQ(DosSubFree(sel, 250, 100), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosFreeSeg(sel), NO_ERROR);
    HQUEUE q;
    ASSERT_EQ(DosCreateQueue(&q, QUE_FIFO, "\\QUEUES\\SIZES"), NO_ERROR);
    EXPECT_EQ(DosWriteQueue(q, 0, 0, nullptr, 16), ERROR_QUE_INVALID_PRIORITY);
    // An unknown order is reported with the priority status. The close below still uses q, so a
    // refused create must leave the handle untouched.
    EXPECT_EQ(DosCreateQueue(&q, 3, "\\QUEUES\\OTHER"), ERROR_QUE_INVALID_PRIORITY);
    EXPECT_EQ(DosCloseQueue(q), NO_ERROR);
}

TEST_F(Ipc, QueueOrdersPeeksAndPurges) {
    struct Row {
        ULONG order;
        ULONG priorities[4];
        ULONG expected[4];  // request words in reading order
    };
    const Row rows[] = {
        {QUE_FIFO, {0, 5, 0, 9}, {0, 1, 2, 3}},
        {QUE_LIFO, {0, 0, 0, 0}, {3, 2, 1, 0}},
        {QUE_PRIORITY, {0, 5, 0, 9}, {3, 1, 0, 2}},
    };
    for (const Row& r : rows) {
        HQUEUE q;
        ASSERT_EQ(DosCreateQueue(&q, r.order, "\\QUEUES\\ORDER"), NO_ERROR);
        // The elements carry no data, so the request word i alone tells them apart.
        for (ULONG i = 0; i < 4; ++i)
            ASSERT_EQ(DosWriteQueue(q, i, 0, nullptr, r.priorities[i]), NO_ERROR);
        REQUESTDATA req;
        ULONG len, count;
        PVOID data;
        BYTE prio;
        // Starting from 0 gives the head of the queue. Each peek stores the code of the element it
        // found, and the next one continues after it.
        ULONG element = 0;
        for (ULONG i = 0; i < 4; ++i) {  // peeking walks the queue without taking
            ASSERT_EQ(DosPeekQueue(q, &req, &len, &data, &element, DCWW_NOWAIT, &prio, 0),
                      NO_ERROR);
            EXPECT_EQ(req.ulData, r.expected[i]) << r.order;
            EXPECT_EQ(req.pid, static_cast<PID>(getpid()));
        }
        // A peek past the last element has to leave element unchanged, because the read below
        // takes the last element by that code.
        EXPECT_EQ(DosPeekQueue(q, &req, &len, &data, &element, DCWW_NOWAIT, &prio, 0),
                  ERROR_QUE_EMPTY);
        ASSERT_EQ(DosReadQueue(q, &req, &len, &data, element, DCWW_NOWAIT, &prio, 0), NO_ERROR);
        EXPECT_EQ(req.ulData, r.expected[3]);  // read by element code
        // Reads two of the remaining three from the head and leaves expected[2] behind, so that
        // the purge has something to remove.
        for (ULONG i = 0; i < 2; ++i) {
            ASSERT_EQ(DosReadQueue(q, &req, &len, &data, 0, DCWW_NOWAIT, &prio, 0), NO_ERROR);
            EXPECT_EQ(req.ulData, r.expected[i]) << r.order;
        }
        ASSERT_EQ(DosQueryQueue(q, &count), NO_ERROR);
        EXPECT_EQ(count, 1u);
        ASSERT_EQ(DosPurgeQueue(q), NO_ERROR);
        ASSERT_EQ(DosQueryQueue(q, &count), NO_ERROR);
        EXPECT_EQ(count, 0u);
        // The close must also release the name, as the next row creates \QUEUES\ORDER again.
        EXPECT_EQ(DosCloseQueue(q), NO_ERROR);
    }
}

TEST_F(Ipc, OnlyTheOwnerReadsAndOpenersInTheOwnerProcessWrite) {
    HQUEUE q, w;
    PID pid;
    ASSERT_EQ(DosCreateQueue(&q, QUE_FIFO, "\\QUEUES\\SELF"), NO_ERROR);
    // Opened in lower case, the name still finds the queue created in upper case.
    ASSERT_EQ(DosOpenQueue(&pid, &w, "\\QUEUES\\self"), NO_ERROR);
    EXPECT_EQ(pid, static_cast<PID>(getpid()));
    char text[] = "same process";
    ASSERT_EQ(DosWriteQueue(w, 3, sizeof text, text, 0), NO_ERROR);
    REQUESTDATA req;
    ULONG len;
    PVOID data;
    // Ownership goes with the handle from the create call. The opened handle may write but not
    // read or purge, although both belong to this process.
    EXPECT_EQ(DosReadQueue(w, &req, &len, &data, 0, DCWW_NOWAIT, nullptr, 0),
              ERROR_QUE_PROC_NOT_OWNED);
    EXPECT_EQ(DosPurgeQueue(w), ERROR_QUE_PROC_NOT_OWNED);
    // The refused read and purge must not have touched the element. It is still there, so
    // DCWW_WAIT has nothing to wait for.
    ASSERT_EQ(DosReadQueue(q, &req, &len, &data, 0, DCWW_WAIT, nullptr, 0), NO_ERROR);
    // Compares addresses, not contents: the reader gets the writer's own buffer, which must
    // therefore outlive the read.
    EXPECT_EQ(data, text);  // within a process the address is passed as it is
    EXPECT_EQ(DosCloseQueue(w), NO_ERROR);
    EXPECT_EQ(DosCloseQueue(q), NO_ERROR);
}

TEST_F(Ipc, EmptyQueueReadPostsItsSemaphoreOnArrival) {
    HQUEUE q;
    HEV ev;
    ASSERT_EQ(DosCreateQueue(&q, QUE_FIFO, "\\QUEUES\\NOTIFY"), NO_ERROR);
    ASSERT_EQ(DosCreateEventSem(nullptr, &ev, 0, FALSE), NO_ERROR);
    REQUESTDATA req;
    ULONG len;
    PVOID data;
    // Finding the queue empty, the call fails but leaves ev attached to the queue, and the write
    // that follows posts it.
    EXPECT_EQ(DosReadQueue(q, &req, &len, &data, 0, DCWW_NOWAIT, nullptr, ev), ERROR_QUE_EMPTY);
    ASSERT_EQ(DosWriteQueue(q, 1, 0, nullptr, 0), NO_ERROR);
    // There is no limit here, so a missing post would hang the test instead of failing it.
    EXPECT_EQ(DosWaitEventSem(ev, SEM_INDEFINITE_WAIT), NO_ERROR);
    EXPECT_EQ(DosReadQueue(q, &req, &len, &data, 0, DCWW_NOWAIT, nullptr, ev), NO_ERROR);
    EXPECT_EQ(DosCloseEventSem(ev), NO_ERROR);
    EXPECT_EQ(DosCloseQueue(q), NO_ERROR);
}

TEST_F(Ipc, EventSemaphoresCountPostsAndWaitForAny) {
    HEV a, b;
    ASSERT_EQ(DosCreateEventSem(nullptr, &a, 0, FALSE), NO_ERROR);
    // Created already posted, which the first wait on the pair relies on.
    ASSERT_EQ(DosCreateEventSem(nullptr, &b, 0, TRUE), NO_ERROR);
    ULONG count;
    EXPECT_EQ(DosWaitEventSem(a, SEM_IMMEDIATE_RETURN), ERROR_TIMEOUT);
    EXPECT_EQ(DosResetEventSem(a, &count), ERROR_ALREADY_RESET);
    EXPECT_EQ(DosPostEventSem(a), NO_ERROR);
    // The second post reports an error but is still counted, so the query and the reset below both
    // give 2.
    EXPECT_EQ(DosPostEventSem(a), ERROR_ALREADY_POSTED);
    EXPECT_EQ(DosQueryEventSem(a, &count), NO_ERROR);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(DosResetEventSem(a, &count), NO_ERROR);
    EXPECT_EQ(count, 2u);

    // The second number in each record is handed back by the wait and tells which semaphore ended
    // it: 10 for a, 20 for b.
    SEMRECORD recs[] = {{a, 10}, {b, 20}};
    HMUX mux;
    ASSERT_EQ(DosCreateMuxWaitSem(nullptr, &mux, 2, recs, DCMW_WAIT_ANY), NO_ERROR);
    ULONG user = 0;
    EXPECT_EQ(DosWaitMuxWaitSem(mux, SEM_INDEFINITE_WAIT, &user), NO_ERROR);
    EXPECT_EQ(user, 20u);
    // Now a and b are both reset, so a wait with limit 0 has nothing to return for.
    ASSERT_EQ(DosResetEventSem(b, &count), NO_ERROR);
    EXPECT_EQ(DosWaitMuxWaitSem(mux, 0, &user), ERROR_TIMEOUT);
    // A post from another thread wakes the waiter.
    TID tid;
    // The lambda has no captures, as a plain function is needed, so the handle reaches it through
    // a static.
    static HEV target;
    target = a;
    ASSERT_EQ(DosCreateThread(
                  &tid, [](ULONG_PTR) { DosPostEventSem(target); }, 0, 0, 8192),
              NO_ERROR);
    EXPECT_EQ(DosWaitMuxWaitSem(mux, SEM_INDEFINITE_WAIT, &user), NO_ERROR);
    EXPECT_EQ(user, 10u);
    // The thread has ended before the semaphores are closed, so it cannot post to a closed handle.
    EXPECT_EQ(DosWaitThread(&tid, DCWW_WAIT), NO_ERROR);
    EXPECT_EQ(DosCloseMuxWaitSem(mux), NO_ERROR);
    EXPECT_EQ(DosCloseEventSem(a), NO_ERROR);
    EXPECT_EQ(DosCloseEventSem(b), NO_ERROR);
}

TEST_F(Ipc, SystemSemaphoreSetClearRequestAndWait) {
    HSEM s, other;
    ASSERT_EQ(DosCreateSem(CSEM_NOEXCLUSIVE, &s, "\\SEM\\POOLX\\SEM0"), NO_ERROR);
    // The name is matched without regard to case, so both handles refer to one semaphore.
    ASSERT_EQ(DosOpenSem(&other, "\\sem\\poolx\\sem0"), NO_ERROR);
    EXPECT_EQ(DosSemWait(s, 0), NO_ERROR);  // clear
    EXPECT_EQ(DosSemRequest(s, 0), NO_ERROR);
    // The semaphore is taken through s, and even the same thread cannot take it again through the
    // other handle. It does not nest as the mutex does.
    EXPECT_EQ(DosSemRequest(other, 0), ERROR_SEM_TIMEOUT);
    EXPECT_EQ(DosSemWait(other, 0), ERROR_SEM_TIMEOUT);
    EXPECT_EQ(DosSemClear(other), NO_ERROR);  // any thread may clear a non-exclusive one
    EXPECT_EQ(DosSemRequest(other, 0), NO_ERROR);
    EXPECT_EQ(DosSemClear(s), NO_ERROR);
    // A timer clears a set semaphore (the pattern of a time-out).
    ASSERT_EQ(DosSemSet(s), NO_ERROR);
    HTIMER t;
    ASSERT_EQ(DosTimerAsync(20, s, &t), NO_ERROR);
    // Waits without a limit for the timer to clear the semaphore, about 20 ms after the start.
    EXPECT_EQ(DosSemWait(s, -1), NO_ERROR);
    EXPECT_EQ(DosStopTimer(t), ERROR_TS_NOTIMER);  // a one-shot timer ends when it fires
    EXPECT_EQ(DosCloseSem(other), NO_ERROR);
    EXPECT_EQ(DosCloseSem(s), NO_ERROR);
}

TEST_F(Ipc, RepeatingTimerPostsUntilStopped) {
    HEV ev;
    ASSERT_EQ(DosCreateEventSem(nullptr, &ev, 0, FALSE), NO_ERROR);
    HTIMER t;
    ASSERT_EQ(DosStartTimer(5, ev, &t), NO_ERROR);
    // Each round resets the event, so the next wait can end only by a new post. Three rounds prove
    // that the timer repeats.
    for (int i = 0; i < 3; ++i) {
        ULONG count;
        ASSERT_EQ(DosWaitEventSem(ev, SEM_INDEFINITE_WAIT), NO_ERROR);
        DosResetEventSem(ev, &count);
    }
    EXPECT_EQ(DosStopTimer(t), NO_ERROR);
    EXPECT_EQ(DosStopTimer(t), ERROR_TS_NOTIMER);
    EXPECT_EQ(DosCloseEventSem(ev), NO_ERROR);
}

TEST_F(Ipc, MutexSemaphoreIsRecursiveForItsOwner) {
    HMTX m;
    // TRUE makes the creating thread the owner at once, so the request below is its second hold.
    ASSERT_EQ(DosCreateMutexSem(nullptr, &m, 0, TRUE), NO_ERROR);
    EXPECT_EQ(DosRequestMutexSem(m, 0), NO_ERROR);
    static HMTX shared;
    static std::atomic<APIRET> seen;
    shared = m;
    TID tid;
    ASSERT_EQ(DosCreateThread(
                  &tid,
                  [](ULONG_PTR) {
                      // Packs two statuses into one number, the request in the thousands and the
                      // release below it: 640 and 288 would give 640288. The order in which the
                      // two calls run does not matter, since both are expected to fail.
                      seen = DosRequestMutexSem(shared, 0) * 1000 + DosReleaseMutexSem(shared);
                  },
                  0, 0, 8192),
              NO_ERROR);
    ASSERT_EQ(DosWaitThread(&tid, DCWW_WAIT), NO_ERROR);
    EXPECT_EQ(seen.load(), ERROR_TIMEOUT * 1000 + ERROR_NOT_OWNER);
    // Two releases match the initial ownership and the one request. The third finds no hold left.
    EXPECT_EQ(DosReleaseMutexSem(m), NO_ERROR);
    EXPECT_EQ(DosReleaseMutexSem(m), NO_ERROR);
    EXPECT_EQ(DosReleaseMutexSem(m), ERROR_NOT_OWNER);
    EXPECT_EQ(DosCloseMutexSem(m), NO_ERROR);
}

TEST_F(Ipc, ThreadsAreWaitedForByIdOrAny) {
    static std::atomic<int> sum;
    sum = 0;
    TID ids[3];
    for (ULONG i = 0; i < 3; ++i) {
        ASSERT_EQ(DosCreateThread(
                      &ids[i],
                      [](ULONG_PTR v) {
                          // The threads add their arguments 1, 2 and 3, so the sum ends at 6 only
                          // if all of them ran once.
                          sum += static_cast<int>(v);
                          DosExit(EXIT_THREAD, 0);
                      },
                      i + 1, 0, 4096),
                  NO_ERROR);
        // Id 1 belongs to the main thread, as the query below confirms.
        EXPECT_GT(ids[i], 1u);
    }
    // An id of 0 means any thread, and the call stores the id of the one that ended.
    TID any = 0;
    ASSERT_EQ(DosWaitThread(&any, DCWW_WAIT), NO_ERROR);
    for (TID id : ids) {
        // That thread has already been waited for. Each thread is waited for once, so its id is
        // skipped.
        if (id == any) continue;
        TID t = id;
        EXPECT_EQ(DosWaitThread(&t, DCWW_WAIT), NO_ERROR);
    }
    EXPECT_EQ(sum.load(), 6);
    EXPECT_EQ(DosQueryThreadId(), 1u);
    EXPECT_EQ(DosSetPriority(PRTYS_THREAD, PRTYC_NOCHANGE, -1, 0), NO_ERROR);
    // Critical sections nest: two enters need two exits, and a third exit is refused.
    EXPECT_EQ(DosEnterCritSec(), NO_ERROR);
    EXPECT_EQ(DosEnterCritSec(), NO_ERROR);
    EXPECT_EQ(DosExitCritSec(), NO_ERROR);
    EXPECT_EQ(DosExitCritSec(), NO_ERROR);
    EXPECT_EQ(DosExitCritSec(), ERROR_NOT_OWNER);
}

// Waits up to 5 s for done(); false on a time-out.
template <class F>
bool Eventually(F done) {
    // 500 rounds of 10 ms make the 5 s. The check after the loop covers a change during the last
    // sleep.
    for (int i = 0; i < 500; ++i) {
        if (done()) return true;
        DosSleep(10);
    }
    return done();
}

TEST_F(Ipc, SuspendedThreadsStopUntilResumedAsOftenAsSuspended) {
    static std::atomic<ULONG> ticks;
    static std::atomic<bool> stop;
    ticks = 0;
    stop = false;
    TID tid = 0;
    ASSERT_EQ(DosCreateThread(
                  &tid,
                  [](ULONG_PTR) {
                      while (!stop) {
                          ++ticks;
                          DosSleep(1);
                      }
                  },
                  0, 0, 0),
              NO_ERROR);
    // Makes sure the thread is really counting first. Otherwise an unchanged count after the
    // suspend would prove nothing.
    ASSERT_TRUE(Eventually([] { return ticks > 0; }));
    ASSERT_EQ(DosSuspendThread(tid), NO_ERROR);
    ASSERT_EQ(DosSuspendThread(tid), NO_ERROR);
    // Read after both suspends, so the thread must have stopped by the time DosSuspendThread
    // returns. A tick after this line would fail the test.
    ULONG at = ticks;
    DosSleep(50);
    EXPECT_EQ(ticks.load(), at) << "a suspended thread does not run";
    // Lowers the suspend count from 2 to 1, which must not let the thread run yet.
    ASSERT_EQ(DosResumeThread(tid), NO_ERROR);
    DosSleep(30);
    EXPECT_EQ(ticks.load(), at) << "still suspended once";
    ASSERT_EQ(DosResumeThread(tid), NO_ERROR);
    EXPECT_TRUE(Eventually([&] { return ticks > at; })) << "resumed";
    EXPECT_EQ(DosResumeThread(tid), ERROR_NOT_FROZEN);
    // A thread cannot suspend itself, and its own id gives the same status as an id that does not
    // exist.
    EXPECT_EQ(DosSuspendThread(DosQueryThreadId()), ERROR_INVALID_THREADID);
    EXPECT_EQ(DosSuspendThread(9999), ERROR_INVALID_THREADID);
    // Set while the thread is running again. A thread still suspended would never see the flag,
    // and the wait below would not end.
    stop = true;
    ASSERT_EQ(DosWaitThread(&tid, DCWW_WAIT), NO_ERROR);

    static std::atomic<bool> ran;
    ran = false;
    ASSERT_EQ(DosCreateThread(
                  &tid, [](ULONG_PTR) { ran = true; }, 0, CREATE_SUSPENDED, 0),
              NO_ERROR);
    DosSleep(30);
    EXPECT_FALSE(ran) << "created suspended";
    // Being created suspended counts as one suspend, so a single resume starts the thread.
    ASSERT_EQ(DosResumeThread(tid), NO_ERROR);
    ASSERT_EQ(DosWaitThread(&tid, DCWW_WAIT), NO_ERROR);
    EXPECT_TRUE(ran);
}

TEST_F(Ipc, PrivateMemoryHasTokensOfItsOwn) {
    PVOID p;
    ASSERT_EQ(DosAllocMem(&p, 200000, PAG_READ | PAG_WRITE | PAG_COMMIT), NO_ERROR);
    auto* bytes = static_cast<unsigned char*>(p);
    // 70000 is 65536 + 4464, so the second address falls into the next 64 KiB piece, under the
    // selector after that of the first.
    ULONG t0 = DosPtrToToken(bytes + 10), t1 = DosPtrToToken(bytes + 70000);
    // The low half of a token is the offset within its selector. Getting 10 shows that the block
    // starts at offset 0.
    EXPECT_EQ(t0 & 0xFFFF, 10u);
    EXPECT_EQ(t1 >> 16, (t0 >> 16) + 1);  // one selector per 64 KiB
    EXPECT_EQ(DosTokenToPtr(t1), bytes + 70000);
    EXPECT_EQ(DosFreeMem(p), NO_ERROR);
    // Freeing the block also ends its tokens, so an old one gives null instead of a stale address.
    EXPECT_EQ(DosTokenToPtr(t1), nullptr);
}

TEST_F(Ipc, PrivateSelectorsNeverTake0xFFFF) {
    // One object takes every private selector there is; 0xFFFF is not among them.
    PVOID all = nullptr;
    // Asks for 0x7FFF pieces of 64 KiB, almost 2 GiB. Without PAG_COMMIT the range is only
    // reserved. It takes the selectors 0x8000 to 0xFFFE.
    ASSERT_EQ(DosAllocMem(&all, 0x7FFFu * 65536u, PAG_READ | PAG_WRITE), NO_ERROR);
    // The last piece has index 0x7FFE, and 0x8000 + 0x7FFE = 0xFFFE.
    EXPECT_EQ(DosPtrToToken(static_cast<char*>(all) + 0x7FFEu * 65536u) >> 16, 0xFFFEu);
    SEL sel = 0;
    // Even 16 bytes need a selector of their own, and none is left. The call must fail rather than
    // hand out 0xFFFF.
    EXPECT_EQ(DosAllocSeg(16, &sel, SEG_NONSHARED), ERROR_NOT_ENOUGH_MEMORY) << sel;
    EXPECT_EQ(DosSelToPtr(0xFFFF, 0), nullptr);
    EXPECT_EQ(DosFreeMem(all), NO_ERROR);
    ASSERT_EQ(DosAllocSeg(16, &sel, SEG_NONSHARED), NO_ERROR);
    // Once the large object is freed, its selectors can be used again, beginning with the lowest.
    EXPECT_EQ(sel, 0x8000);
    EXPECT_EQ(DosFreeSeg(sel), NO_ERROR);
}

TEST_F(Ipc, TonesAreRecorded) {
    ToneRecordingStart();
    EXPECT_EQ(DosBeep(440, 100), NO_ERROR);
    EXPECT_EQ(DosBeep(880, 50), NO_ERROR);
    // Taking the recording also empties it, so a second take finds nothing although recording is
    // still on.
    auto tones = ToneRecordingTake();
    ASSERT_EQ(tones.size(), 2u);
    EXPECT_EQ(tones[0].frequency, 440u);
    EXPECT_EQ(tones[1].duration, 50u);
    EXPECT_TRUE(ToneRecordingTake().empty());
    ToneRecordingStop();
    // The call still succeeds after recording has stopped, but the tone no longer reaches the
    // list.
    EXPECT_EQ(DosBeep(1000, 1), NO_ERROR);  // sounds, or is silent without a sound service
    EXPECT_TRUE(ToneRecordingTake().empty());
}

}  // namespace
