// Named objects across real processes: the helper program (ipc_helper.cc) is
// started as a child for each role. Every test has its own runtime directory,
// and every test checks that nothing is left behind: no file in the runtime
// directory or /dev/shm, no socket of the namespace.
#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/kernel/errors.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/named_objects.h"
#include "platform/kernel/queues.h"
#include "platform/kernel/semaphores.h"
#include "platform/kernel/tests/helper_child.h"
#include "platform/kernel/threads.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
// How long a test waits for a child or a condition before it fails: far more
// than any of them takes, far less than CTest's time-out.
constexpr auto kPatience = std::chrono::seconds(20);

// Polls done() every millisecond until it holds; false after kPatience.
template <typename F>
bool WaitUntil(F done) {
    // The condition is tested before the clock, so one that already holds succeeds without
    // sleeping. Whatever done() last stored in its captured variables is still there for the
    // failure message.
    const auto deadline = Clock::now() + kPatience;
    while (!done()) {
        if (Clock::now() >= deadline) return false;
        usleep(1000);
    }
    return true;
}

// A child process running the helper, its standard output read line by line.
struct Child : HelperChild {
    explicit Child(std::vector<std::string> args)
        : HelperChild("kernel_ipc_helper", std::move(args)) {}
};

// A set makes two listings comparable whatever order readdir returns. A directory that cannot be
// opened gives an empty set, the same as an empty one.
std::set<std::string> DirEntries(const std::string& path) {
    std::set<std::string> names;
    if (DIR* d = opendir(path.c_str())) {
        while (dirent* e = readdir(d)) {
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                names.insert(e->d_name);
        }
        closedir(d);
    }
    return names;
}

// Abstract sockets of this test's namespace still bound.
int NamespaceSockets() {
    std::string key;
    if (tessaro::kernel::NamespaceKey(&key) != NO_ERROR) return -1;
    std::ifstream f("/proc/net/unix");
    std::string line;
    int n = 0;
    while (std::getline(f, line)) {
        if (line.find("@tsr:" + key + ":") != std::string::npos) ++n;
    }
    return n;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// The count includes the descriptor opened for the listing itself. Since that is so on each call,
// it cancels out when two counts are compared.
size_t OpenDescriptors() {
    return DirEntries("/proc/self/fd").size();
}

size_t ResidentKiB() {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line)) {
        // rfind with position 0 tests only for a prefix. Behind it come blanks, the number and the
        // unit: stoul skips the blanks and stops at the unit.
        if (line.rfind("VmRSS:", 0) == 0) return std::stoul(line.substr(6));
    }
    return 0;
}

// One element as the helper writes it: "TAG i owner".
struct Line {
    std::string tag;
    // No element has the index -1, so data with nothing to read in it cannot pass for element 0.
    int n = -1;
    PID owner = 0;
};
// The data must be a NUL-terminated string, so callers check for null first where an element might
// carry none.
Line ParseLine(const void* data) {
    Line l;
    std::istringstream in(static_cast<const char*>(data));
    in >> l.tag >> l.n >> l.owner;
    return l;
}

// Sets up a private runtime directory before the test body creates any object, and checks in
// TearDown that the test has released everything. A test must therefore close its handles and let
// its children end before it returns.
class NamedObjects : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/tessaro-ipc-XXXXXX";
        // mkdtemp creates the directory with mode 0700, which the kernel code accepts. The last
        // test shows a mode it refuses.
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        setenv("TESSARO_RUNTIME_DIR", dir_.c_str(), 1);
        // /dev/shm is shared by the whole system and may hold files of other programs, so TearDown
        // compares with this listing and does not expect an empty one.
        shm_ = DirEntries("/dev/shm");
    }
    void TearDown() override {
        EXPECT_TRUE(DirEntries(dir_).empty()) << "runtime directory not empty";
        EXPECT_EQ(DirEntries("/dev/shm"), shm_) << "/dev/shm changed";
        EXPECT_EQ(NamespaceSockets(), 0) << "names still bound";
        // rmdir removes only an empty directory, so whatever a failing test left there stays on
        // disk.
        rmdir(dir_.c_str());
    }
    std::string dir_;
    std::set<std::string> shm_;
};

TEST_F(NamedObjects, QueueFromSeveralWritersArrivesInOrderWithOwnerPid) {
    HQUEUE q;
    ASSERT_EQ(DosCreateQueue(&q, QUE_FIFO, "\\QUEUES\\ORDER"), NO_ERROR);
    // One writer that has finished before the others start: all of its
    // elements come first. Then three at once: each one's own order holds.
    {
        Child first({"write-queue", "\\queues\\order", "first", "50"});
        EXPECT_EQ(first.Line(), "done");
        EXPECT_EQ(first.Wait(), 0);
    }
    // Maps each writer's process id to its tag, to check that the pid delivered with an element is
    // that of the process that wrote it.
    std::map<pid_t, std::string> tags;
    {
        // All three are started before the first is waited for, so their writes can overlap.
        std::vector<std::unique_ptr<Child>> writers;
        for (const char* tag : {"a", "b", "c"}) {
            writers.push_back(std::make_unique<Child>(
                std::vector<std::string>{"write-queue", "\\QUEUES\\Order", tag, "200"}));
            tags[writers.back()->pid()] = tag;
        }
        for (auto& w : writers) {
            EXPECT_EQ(w->Line(), "done");
            EXPECT_EQ(w->Wait(), 0);
        }
    }
    ULONG count = 0;
    ASSERT_EQ(DosQueryQueue(q, &count), NO_ERROR);
    // 50 from the first writer and 3 times 200 from the others.
    EXPECT_EQ(count, 650u);  // every write that returned is counted
    std::map<std::string, int> next;
    for (ULONG i = 0; i < count; ++i) {
        REQUESTDATA req;
        ULONG len;
        PVOID data;
        BYTE prio;
        // No waiting is needed, as the writers have ended and the count is known. A missing
        // element fails at once instead of blocking.
        ASSERT_EQ(DosReadQueue(q, &req, &len, &data, 0, DCWW_NOWAIT, &prio, 0), NO_ERROR);
        std::istringstream in(static_cast<const char*>(data));
        std::string tag;
        int n;
        PID owner;
        in >> tag >> n >> owner;
        EXPECT_EQ(owner, static_cast<PID>(getpid()));
        // The length includes the terminating NUL.
        EXPECT_EQ(len, strlen(static_cast<const char*>(data)) + 1);
        EXPECT_EQ(req.ulData, static_cast<ULONG>(n));
        // The first writer had ended before the others began, so its elements must hold places 0
        // to 49. From 50 on the writers may be mixed in any way, and only pid and tag must agree.
        if (i < 50) {
            EXPECT_EQ(tag, "first");
        } else {
            EXPECT_EQ(tags[static_cast<pid_t>(req.pid)], tag);
        }
        // A new tag starts at 0 and each element moves it on by one. The order a 0, b 0, a 1
        // passes, while a 0, a 2 fails at the gap.
        EXPECT_EQ(n, next[tag]++) << tag;
    }
    REQUESTDATA req;
    ULONG len;
    PVOID data;
    EXPECT_EQ(DosReadQueue(q, &req, &len, &data, 0, DCWW_NOWAIT, nullptr, 0), ERROR_QUE_EMPTY);
    EXPECT_EQ(DosCloseQueue(q), NO_ERROR);
}

// A burst from several writers while the reader pauses: the owner takes no
// more than its bound, the writers wait, and afterwards everything arrives in
// each writer's order. Giveable blocks bring their descriptors along.
TEST_F(NamedObjects, BurstWaitsForAPausedReaderAndArrivesWhole) {
    // The two rows run the same burst with plain elements, 400000 in all, and with shared memory
    // blocks, 20000 in all. The second kind also costs descriptors, so it tests that limit too.
    struct Row {
        const char* command;
        int perWriter;
        ULONG heldWhilePaused;  // reached with the reader paused, whatever the bound
        bool shared;
    };
    const Row rows[] = {
        {"write-queue", 100000, 4 * 1000, false},
        {"give-many", 5000, 4 * 8, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.command);
        // Both baselines are taken before the queue exists, so what the queue itself needs counts
        // against the allowances checked at the end.
        const size_t fdsBefore = OpenDescriptors();
        const size_t rssBefore = ResidentKiB();
        HQUEUE q;
        ASSERT_EQ(DosCreateQueue(&q, QUE_FIFO, "\\QUEUES\\BURST"), NO_ERROR);
        std::map<pid_t, std::string> tags;
        std::vector<std::unique_ptr<Child>> writers;
        for (const char* tag : {"a", "b", "c", "d"}) {
            writers.push_back(std::make_unique<Child>(std::vector<std::string>{
                r.command, "\\QUEUES\\BURST", tag, std::to_string(r.perWriter)}));
            tags[writers.back()->pid()] = tag;
        }
        ULONG count = 0;
        ASSERT_TRUE(WaitUntil([&] {
            // An error from the query ends the wait at once, as the count would not grow any more.
            return DosQueryQueue(q, &count) != NO_ERROR || count >= r.heldWhilePaused;
        })) << "the queue holds "
            << count << " elements, not " << r.heldWhilePaused;
        // Measured while the reader is still paused and the queue has filled up. The loop below
        // raises these peaks if it sees higher values.
        size_t fdsMost = OpenDescriptors(), rssMost = ResidentKiB();
        std::map<std::string, int> next;
        const int total = 4 * r.perWriter;
        for (int i = 0; i < total; ++i) {
            REQUESTDATA req;
            ULONG len;
            PVOID data;
            // The writers are still running, so the queue may be empty for a moment and the read
            // has to wait. Each read makes room for a writer that is held back.
            ASSERT_EQ(DosReadQueue(q, &req, &len, &data, 0, DCWW_WAIT, nullptr, 0), NO_ERROR);
            ASSERT_NE(data, nullptr) << i;
            Line l = ParseLine(data);
            EXPECT_EQ(l.tag, tags[static_cast<pid_t>(req.pid)]);
            // This stops at the first gap. With EXPECT, one lost element would report a failure
            // for each later one of that writer.
            ASSERT_EQ(l.n, next[l.tag]++) << l.tag;
            EXPECT_EQ(req.ulData, static_cast<ULONG>(l.n));
            if (r.shared) {
                // The reader owns a given block once it has read it. Without this call the blocks
                // would pile up in this process and spoil the measurements. The line has been
                // parsed before, so nothing needs the data afterwards.
                EXPECT_EQ(DosFreeMem(data), NO_ERROR);
            }
            // Both measurements read /proc, which is too slow to do for each element. One in 256
            // gives 1563 samples in the first row and 79 in the second.
            if (i % 256 == 0) {
                fdsMost = std::max(fdsMost, OpenDescriptors());
                rssMost = std::max(rssMost, ResidentKiB());
            }
        }
        // The writers are waited for only after everything has been read. Earlier they could be
        // blocked for want of room, and neither side would go on.
        for (auto& w : writers) {
            EXPECT_EQ(w->Line(), "done");  // no writer failed
            EXPECT_EQ(w->Wait(), 0);
        }
        ASSERT_EQ(DosQueryQueue(q, &count), NO_ERROR);
        EXPECT_EQ(count, 0u);
        // The list holds at most 256 elements' descriptors (two each here),
        // and each ring a few more in flight.
        EXPECT_LT(fdsMost, fdsBefore + 512);
        // Resident memory is counted in KiB, so the allowance is 16 MiB above the baseline.
        if (!kSanitized) {  // the sanitizer holds freed memory back
            EXPECT_LT(rssMost, rssBefore + 16 * 1024) << "KiB resident";  // unbounded: over 60 MiB
        }
        EXPECT_EQ(DosCloseQueue(q), NO_ERROR);
    }
}

// Writes through a handle whose queue is gone fail; a writer that waits for
// room in a full queue is released when the owner dies.
TEST_F(NamedObjects, WritesFailOnceTheOwnerHasClosedOrGone) {
    {  // an opener in the owner's own process
        HQUEUE q, w;
        PID pid;
        ASSERT_EQ(DosCreateQueue(&q, QUE_FIFO, "\\QUEUES\\GONE"), NO_ERROR);
        // The owner opens its own queue a second time. Closing q then ends the queue, while w
        // remains a handle that must be closed separately.
        ASSERT_EQ(DosOpenQueue(&pid, &w, "\\QUEUES\\GONE"), NO_ERROR);
        ASSERT_EQ(DosCloseQueue(q), NO_ERROR);
        EXPECT_EQ(DosWriteQueue(w, 1, 0, nullptr, 0), ERROR_QUE_INVALID_HANDLE);
        HQUEUE again;  // a new queue of the name is another queue
        ASSERT_EQ(DosCreateQueue(&again, QUE_FIFO, "\\QUEUES\\GONE"), NO_ERROR);
        // The handle belongs to the queue it was opened on, not to the name, so the new queue must
        // stay empty.
        EXPECT_EQ(DosWriteQueue(w, 1, 0, nullptr, 0), ERROR_QUE_INVALID_HANDLE);
        // Starts at 9 so that a query that succeeds without storing a count does not pass for an
        // empty queue.
        ULONG count = 9;
        ASSERT_EQ(DosQueryQueue(again, &count), NO_ERROR);
        EXPECT_EQ(count, 0u);
        EXPECT_EQ(DosCloseQueue(w), NO_ERROR);
        EXPECT_EQ(DosCloseQueue(again), NO_ERROR);
    }
    {  // a writer in another process, the owner closing
        HQUEUE q;
        ASSERT_EQ(DosCreateQueue(&q, QUE_FIFO, "\\QUEUES\\GONE"), NO_ERROR);
        Child writer({"write-until-error", "\\QUEUES\\GONE"});
        REQUESTDATA req;
        ULONG len;
        PVOID data;
        // Receiving one element proves that the helper has opened the queue and written to it.
        // Closing earlier could make its open fail instead of its write. It is also why at least
        // one written element can be expected below.
        ASSERT_EQ(DosReadQueue(q, &req, &len, &data, 0, DCWW_WAIT, nullptr, 0), NO_ERROR);
        ASSERT_EQ(DosCloseQueue(q), NO_ERROR);
        // The helper prints the return code that stopped it, then the number of elements written.
        std::istringstream line(writer.Line());
        APIRET rc = 0;
        int written = 0;
        line >> rc >> written;
        EXPECT_EQ(rc, ERROR_QUE_INVALID_HANDLE);
        EXPECT_GE(written, 1);
        EXPECT_EQ(writer.Wait(), 0);
    }
    {  // the owner killed while a writer of large elements fills its ring
        Child owner({"hold-queue", "\\QUEUES\\GONE"});
        ASSERT_EQ(owner.Line(), "ready");
        PID pid;
        HQUEUE w;
        ASSERT_EQ(DosOpenQueue(&pid, &w, "\\QUEUES\\GONE"), NO_ERROR);
        // The thread function has to be a lambda without captures to be passed as a plain
        // function, so it reaches these through static storage. They outlive the test, hence the
        // fresh values before the thread starts.
        static HQUEUE target;
        static std::atomic<int> written;
        static std::atomic<APIRET> failed;
        target = w;
        written = 0;
        failed = NO_ERROR;
        TID tid;
        ASSERT_EQ(DosCreateThread(
                      &tid,
                      [](ULONG_PTR) {
                          std::vector<char> big(60000, 'x');
                          // Runs until a write fails. The helper only holds the queue, so the
                          // 60000-byte elements pile up until a write has to wait.
                          for (;;) {
                              APIRET rc = DosWriteQueue(target, 0, static_cast<ULONG>(big.size()),
                                                        big.data(), 0);
                              if (rc != NO_ERROR) {
                                  failed = rc;
                                  return;
                              }
                              ++written;
                          }
                      },
                      0, 0, 65536),
                  NO_ERROR);
        // The ring holds about four: the next ones wait.
        ASSERT_TRUE(WaitUntil([] { return written >= 4 || failed != NO_ERROR; }))
            << written << " elements written";
        owner.KillHard();
        // The thread must have ended before its result is read and the handle closed. If the
        // owner's death did not release the waiting write, the test would hang here.
        ASSERT_EQ(DosWaitThread(&tid, DCWW_WAIT), NO_ERROR);
        EXPECT_EQ(failed.load(), ERROR_QUE_INVALID_HANDLE);
        EXPECT_EQ(DosCloseQueue(w), NO_ERROR);
    }
}

// A writer killed in the middle of a stream leaves whole elements only, and
// the queue serves the next writer.
TEST_F(NamedObjects, KilledWriterLeavesWholeElementsAndTheQueueUsable) {
    HQUEUE q;
    ASSERT_EQ(DosCreateQueue(&q, QUE_FIFO, "\\QUEUES\\KILLED"), NO_ERROR);
    REQUESTDATA req;
    ULONG len;
    PVOID data;
    int n = 0;
    {
        // A hundred million elements are far more than are read here, so the writer is still busy
        // when it is killed.
        Child writer({"write-queue", "\\QUEUES\\KILLED", "k", "100000000"});
        for (; n < 5000; ++n) {
            ASSERT_EQ(DosReadQueue(q, &req, &len, &data, 0, DCWW_WAIT, nullptr, 0), NO_ERROR);
            ASSERT_EQ(ParseLine(data).n, n);
        }
        writer.KillHard();
    }
    // Asks how many elements are left to read, now that the writer has been killed. They were
    // accepted while it lived and must still be delivered.
    ULONG count = 0;
    ASSERT_EQ(DosQueryQueue(q, &count), NO_ERROR);
    // n runs on from 5000, so the elements read after the kill must follow those before it without
    // a gap.
    for (ULONG i = 0; i < count; ++i, ++n) {
        ASSERT_EQ(DosReadQueue(q, &req, &len, &data, 0, DCWW_NOWAIT, nullptr, 0), NO_ERROR);
        Line l = ParseLine(data);
        EXPECT_EQ(l.tag, "k");
        ASSERT_EQ(l.n, n);
        // An element cut short by the kill would have a length that does not match its text.
        EXPECT_EQ(len, strlen(static_cast<const char*>(data)) + 1);
    }
    // The count covered everything: no partial element turns up behind the last whole one.
    EXPECT_EQ(DosReadQueue(q, &req, &len, &data, 0, DCWW_NOWAIT, nullptr, 0), ERROR_QUE_EMPTY);
    Child next({"write-queue", "\\QUEUES\\KILLED", "next", "3"});
    EXPECT_EQ(next.Line(), "done");
    EXPECT_EQ(next.Wait(), 0);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(DosReadQueue(q, &req, &len, &data, 0, DCWW_WAIT, nullptr, 0), NO_ERROR);
        EXPECT_EQ(ParseLine(data).tag, "next");
        EXPECT_EQ(ParseLine(data).n, i);
    }
    EXPECT_EQ(DosCloseQueue(q), NO_ERROR);
}

TEST_F(NamedObjects, DuplicateNamesAreRefusedInAnyCase) {
    // The second name differs from the first only in case, and the expected code depends on the
    // kind of object.
    struct Row {
        const char* kind;
        const char* created;
        const char* again;
        APIRET expected;
    };
    const Row rows[] = {
        {"queue", "\\QUEUES\\DUP", "\\queues\\dup", ERROR_QUE_DUPLICATE},
        {"segment", "\\SHAREMEM\\DUP", "\\sharemem\\Dup", ERROR_ALREADY_EXISTS},
        {"memory", "\\SHAREMEM\\DUP2", "\\SHAREMEM\\dup2", ERROR_ALREADY_EXISTS},
        {"sem", "\\SEM\\DUP", "\\Sem\\dup", ERROR_ALREADY_EXISTS},
        {"event", "\\SEM32\\DUP", "\\sem32\\DUP", ERROR_DUPLICATE_NAME},
    };
    HQUEUE q;
    SEL sel;
    PVOID mem;
    HSEM sem;
    HEV ev;
    ASSERT_EQ(DosCreateQueue(&q, QUE_FIFO, rows[0].created), NO_ERROR);
    ASSERT_EQ(DosAllocShrSeg(100, rows[1].created, &sel), NO_ERROR);
    ASSERT_EQ(DosAllocSharedMem(&mem, rows[2].created, 100, PAG_READ | PAG_WRITE | PAG_COMMIT),
              NO_ERROR);
    ASSERT_EQ(DosCreateSem(CSEM_NOEXCLUSIVE, &sem, rows[3].created), NO_ERROR);
    ASSERT_EQ(DosCreateEventSem(rows[4].created, &ev, DC_SEM_SHARED, FALSE), NO_ERROR);
    for (const Row& r : rows) {
        Child other({"create", r.kind, r.again});
        // The helper prints the return code of its attempt as a decimal number.
        EXPECT_EQ(other.Line(), std::to_string(r.expected)) << r.kind;
        EXPECT_EQ(other.Wait(), 0);
    }
    // The same process is refused too.
    HQUEUE q2;
    EXPECT_EQ(DosCreateQueue(&q2, QUE_FIFO, "\\QUEUES\\dup"), ERROR_QUE_DUPLICATE);
    EXPECT_EQ(DosCloseQueue(q), NO_ERROR);
    EXPECT_EQ(DosFreeSeg(sel), NO_ERROR);
    EXPECT_EQ(DosFreeMem(mem), NO_ERROR);
    EXPECT_EQ(DosCloseSem(sem), NO_ERROR);
    EXPECT_EQ(DosCloseEventSem(ev), NO_ERROR);
}

TEST_F(NamedObjects, ObjectsVanishWhenTheirOwnerIsKilled) {
    Child owner({"hold-all", "GONE"});
    ASSERT_EQ(owner.Line(), "ready");
    PID ownerPid = 0;
    HQUEUE q;
    ASSERT_EQ(DosOpenQueue(&ownerPid, &q, "\\QUEUES\\GONE"), NO_ERROR);
    EXPECT_EQ(ownerPid, static_cast<PID>(owner.pid()));
    // This write succeeds, so the failure after the kill can only come from the owner's death.
    EXPECT_EQ(DosWriteQueue(q, 1, 0, nullptr, 0), NO_ERROR);
    SEL sel;
    ASSERT_EQ(DosGetShrSeg("\\SHAREMEM\\GONE", &sel), NO_ERROR);
    // The segment and the semaphore are given back before the kill. Any holder keeps a segment
    // alive, so a selector still held here would keep the name in existence. The queue handle
    // stays open on purpose, to be tried once its owner is gone.
    ASSERT_EQ(DosFreeSeg(sel), NO_ERROR);
    HSEM sem;
    ASSERT_EQ(DosOpenSem(&sem, "\\SEM\\GONE"), NO_ERROR);
    ASSERT_EQ(DosCloseSem(sem), NO_ERROR);

    owner.KillHard();
    DosSleep(2);  // a writer looks for a gone owner once a millisecond
    EXPECT_EQ(DosWriteQueue(q, 2, 0, nullptr, 0), ERROR_QUE_INVALID_HANDLE);
    EXPECT_EQ(DosCloseQueue(q), NO_ERROR);
    // A handle to a dead queue and a name that no longer exists are told apart by their codes.
    EXPECT_EQ(DosOpenQueue(&ownerPid, &q, "\\QUEUES\\GONE"), ERROR_QUE_NAME_NOT_EXIST);
    EXPECT_EQ(DosGetShrSeg("\\SHAREMEM\\GONE", &sel), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(DosOpenSem(&sem, "\\SEM\\GONE"), ERROR_SEM_NOT_FOUND);
    // Reusable at once.
    ASSERT_EQ(DosCreateQueue(&q, QUE_FIFO, "\\QUEUES\\GONE"), NO_ERROR);
    ASSERT_EQ(DosAllocShrSeg(0, "\\SHAREMEM\\GONE", &sel), NO_ERROR);
    ASSERT_EQ(DosCreateSem(CSEM_NOEXCLUSIVE, &sem, "\\SEM\\GONE"), NO_ERROR);
    EXPECT_EQ(DosCloseQueue(q), NO_ERROR);
    EXPECT_EQ(DosFreeSeg(sel), NO_ERROR);
    EXPECT_EQ(DosCloseSem(sem), NO_ERROR);
}

TEST_F(NamedObjects, SegmentLivesWhileAnyHolderLives) {
    Child creator({"hold-segment", "\\SHAREMEM\\KEEP", "kept text"});
    ASSERT_EQ(creator.Line(), "ready");
    SEL sel;
    // The segment must be taken before the creator is killed, as it would vanish with its last
    // holder. The name is given in lower case and still matches.
    ASSERT_EQ(DosGetShrSeg("\\SHAREMEM\\keep", &sel), NO_ERROR);
    creator.KillHard();
    // The creator is gone; this process still holds the segment and serves it.
    EXPECT_STREQ(static_cast<const char*>(DosSelToPtr(sel, 0)), "kept text");
    // A third process can still find the segment by name although its creator is dead.
    Child reader({"read-segment", "\\SHAREMEM\\KEEP"});
    EXPECT_EQ(reader.Line(), "kept text");
    EXPECT_EQ(reader.Wait(), 0);
    // The reader has ended, so this process is the last holder and freeing the segment also
    // removes the name.
    EXPECT_EQ(DosFreeSeg(sel), NO_ERROR);
    EXPECT_EQ(DosGetShrSeg("\\SHAREMEM\\KEEP", &sel), ERROR_FILE_NOT_FOUND);
}

TEST_F(NamedObjects, LocksOfAKilledOwnerReportOwnerDied) {
    HSEM sem;
    HMTX mtx;
    ASSERT_EQ(DosCreateSem(CSEM_NOEXCLUSIVE, &sem, "\\SEM\\LOCK"), NO_ERROR);
    ASSERT_EQ(DosCreateMutexSem("\\SEM32\\LOCK", &mtx, DC_SEM_SHARED, FALSE), NO_ERROR);
    Child owner({"own-locks", "LOCK"});
    ASSERT_EQ(owner.Line(), "ready");
    // The helper owns both locks now. Requests that may not wait fail with a time-out, for which
    // the two interfaces have different codes.
    EXPECT_EQ(DosSemRequest(sem, 0), ERROR_SEM_TIMEOUT);
    EXPECT_EQ(DosRequestMutexSem(mtx, SEM_IMMEDIATE_RETURN), ERROR_TIMEOUT);
    owner.KillHard();
    // The error also hands over the lock: the request reports that the owner died, and the caller
    // owns the semaphore from then on. The mutex below behaves the same way.
    EXPECT_EQ(DosSemRequest(sem, -1), ERROR_SEM_OWNER_DIED);
    EXPECT_EQ(DosRequestMutexSem(mtx, SEM_INDEFINITE_WAIT), ERROR_SEM_OWNER_DIED);
    // Now ours, and usable as before.
    EXPECT_EQ(DosSemClear(sem), NO_ERROR);
    // The death is reported only once. After a clear the next request succeeds normally.
    EXPECT_EQ(DosSemRequest(sem, 0), NO_ERROR);
    EXPECT_EQ(DosReleaseMutexSem(mtx), NO_ERROR);
    // One release was enough, so taking over the mutex counted as a single request.
    EXPECT_EQ(DosReleaseMutexSem(mtx), ERROR_NOT_OWNER);
    EXPECT_EQ(DosCloseSem(sem), NO_ERROR);
    EXPECT_EQ(DosCloseMutexSem(mtx), NO_ERROR);
}

TEST_F(NamedObjects, BlockOfASharedSegmentTravelsByToken) {
    SEL sel;
    ASSERT_EQ(DosAllocShrSeg(0, "\\SHAREMEM\\K\\TALK.MEM", &sel), NO_ERROR);
    // The segment has to be prepared for sub-allocation before a helper can take a block from it.
    // The queue too must exist before the writer starts.
    ASSERT_EQ(DosSubSet(sel, 1, 0), NO_ERROR);
    HQUEUE q;
    ASSERT_EQ(DosCreateQueue(&q, QUE_FIFO, "\\QUEUES\\K\\TALK.REQ"), NO_ERROR);

    // The helper puts the text into a block of the segment, prints the block's token in
    // hexadecimal and sends the block through the queue.
    Child writer({"sub-write", "\\SHAREMEM\\K\\TALK.MEM", "block text", "\\QUEUES\\K\\TALK.REQ"});
    std::string token = writer.Line();
    EXPECT_EQ(writer.Wait(), 0);
    // The writer has already ended. The block is still readable because this process holds the
    // segment.
    Child reader({"token-read", "\\SHAREMEM\\K\\TALK.MEM", token});
    EXPECT_EQ(reader.Line(), "block text");
    EXPECT_EQ(reader.Wait(), 0);

    // Through the queue the address arrives as this process's own address.
    REQUESTDATA req;
    ULONG len;
    PVOID data;
    ASSERT_EQ(DosReadQueue(q, &req, &len, &data, 0, DCWW_WAIT, nullptr, 0), NO_ERROR);
    // The upper 16 bits of a token are the selector and the lower 16 the offset: 00170040 would
    // mean offset 0x40 in segment 0x17. The address read from the queue must agree with this in
    // both directions.
    ULONG t = static_cast<ULONG>(std::stoul(token, nullptr, 16));
    EXPECT_EQ(data, DosSelToPtr(static_cast<SEL>(t >> 16), static_cast<USHORT>(t & 0xFFFF)));
    EXPECT_EQ(DosPtrToToken(data), t);
    EXPECT_STREQ(static_cast<const char*>(data), "block text");
    EXPECT_EQ(req.ulData, 7u);
    // The offset comes from the token and the size from the length of the element.
    EXPECT_EQ(DosSubFree(sel, static_cast<USHORT>(t & 0xFFFF), static_cast<USHORT>(len)), NO_ERROR);
    EXPECT_EQ(DosCloseQueue(q), NO_ERROR);
    EXPECT_EQ(DosFreeSeg(sel), NO_ERROR);
}

TEST_F(NamedObjects, ProcessesSubAllocateInOneSegmentAtOnce) {
    SEL sel;
    // Size 0 asks for the full 64 KiB. The 2000 blocks of 24 bytes taken below need 48000 of them,
    // not counting what the allocator uses itself.
    ASSERT_EQ(DosAllocShrSeg(0, "\\SHAREMEM\\POOL", &sel), NO_ERROR);
    ASSERT_EQ(DosSubSet(sel, 1, 0), NO_ERROR);
    const char tags[] = "wxyz";
    std::vector<std::unique_ptr<Child>> kids;
    // All four children are started before the first result is read, so that they allocate at the
    // same time. Each fills its blocks with its own letter.
    for (int i = 0; i < 4; ++i) {
        kids.push_back(std::make_unique<Child>(std::vector<std::string>{
            "sub-stress", "\\SHAREMEM\\POOL", std::string(1, tags[i]), "500"}));
    }
    std::set<unsigned> offsets;
    auto* seg = static_cast<unsigned char*>(DosSelToPtr(sel, 0));
    for (int i = 0; i < 4; ++i) {
        std::string line = kids[i]->Line();
        std::istringstream in(line);
        unsigned off;
        int n = 0;
        // Each child prints its offsets on one line, and the loop ends when no number is left.
        while (in >> off) {
            ++n;
            // The set is shared by all the children, so a block given to two of them is found as
            // well as one given twice to the same child.
            EXPECT_TRUE(offsets.insert(off).second) << "block handed out twice: " << off;
            // Different offsets can still overlap: blocks at 100 and 110 share 14 bytes. Such an
            // overlap shows up as another child's letter.
            for (int b = 0; b < 24; ++b) ASSERT_EQ(seg[off + b], tags[i]) << off;
        }
        EXPECT_EQ(n, 500) << line;
        EXPECT_EQ(kids[i]->Wait(), 0);
    }
    // The blocks are freed by a process that did not allocate them, with the same size of 24 as
    // they were allocated with.
    for (unsigned off : offsets) ASSERT_EQ(DosSubFree(sel, static_cast<USHORT>(off), 24), NO_ERROR);
    // Everything merged back: one block of nearly the whole segment fits again.
    USHORT big;
    // 65000 bytes fit only if the freed blocks have been joined again. Scattered pieces of 24
    // bytes would not do.
    EXPECT_EQ(DosSubAlloc(sel, &big, 65000), NO_ERROR);
    EXPECT_EQ(DosFreeSeg(sel), NO_ERROR);
}

TEST_F(NamedObjects, GiveableMemoryIsGivenAndFreedOnBothSides) {
    HQUEUE q;
    ASSERT_EQ(DosCreateQueue(&q, QUE_FIFO, "\\QUEUES\\MURMUR32"), NO_ERROR);
    Child client({"give", "\\QUEUES\\MURMUR32", "a line of text"});
    // The helper prints two return codes: the first call succeeds, the second finds the address no
    // longer valid.
    EXPECT_EQ(client.Line(),
              std::to_string(NO_ERROR) + " " + std::to_string(ERROR_INVALID_ADDRESS));
    EXPECT_EQ(client.Wait(), 0);  // the giver has gone: the block lives on with the element
    REQUESTDATA req;
    ULONG len;
    PVOID data;
    ASSERT_EQ(DosReadQueue(q, &req, &len, &data, 0, DCWW_WAIT, nullptr, 0), NO_ERROR);
    // A given block arrives with a negative length: 14 characters and the NUL make -15. The length
    // variable is unsigned, hence the cast.
    EXPECT_EQ(static_cast<LONG>(len), -15);
    EXPECT_EQ(req.ulData, 42u);
    ASSERT_NE(data, nullptr);
    EXPECT_STREQ(static_cast<const char*>(data), "a line of text");
    EXPECT_EQ(DosFreeMem(data), NO_ERROR);
    // The first free has released the block in this process, so the address is no longer known.
    EXPECT_EQ(DosFreeMem(data), ERROR_INVALID_ADDRESS);
    EXPECT_EQ(DosCloseQueue(q), NO_ERROR);
}

TEST_F(NamedObjects, UnsafeRuntimeDirectoryIsRefused) {
    std::string open = dir_ + "/open";
    // Mode 0755 lets group and others list and enter the directory, which is enough for it to be
    // refused.
    ASSERT_EQ(mkdir(open.c_str(), 0755), 0);
    setenv("TESSARO_RUNTIME_DIR", open.c_str(), 1);
    HQUEUE q;
    EXPECT_EQ(DosCreateQueue(&q, QUE_FIFO, "\\QUEUES\\X"), ERROR_ACCESS_DENIED);
    PID pid;
    // Creating and opening meet the same refusal but report it with different codes.
    EXPECT_EQ(DosOpenQueue(&pid, &q, "\\QUEUES\\X"), ERROR_QUE_PROC_NO_ACCESS);
    // The subdirectory must go and the variable must point back to dir_ before TearDown, which
    // expects dir_ to be empty and asks for the namespace key again.
    rmdir(open.c_str());
    setenv("TESSARO_RUNTIME_DIR", dir_.c_str(), 1);
}

}  // namespace
