#include "console/client/murmur_client.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

#include "console/client/line_assembly.h"
#include "console/client/line_blocks.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/queues.h"
#include "platform/kernel/threads.h"

namespace murmur {

namespace {

constexpr const char* kQueueName = "\\QUEUES\\MURMUR32";

// Process-wide: own pid, console pid, queue handle and the line blocks. The
// queue stays open between calls; a write that fails on a stale handle (the
// console ended and maybe restarted) reopens it once.
struct Connection {
    std::mutex lock;
    PID ownPid = 0;
    PID consolePid = 0;
    HQUEUE queue = 0;
    bool open = false;
    LineBlocks blocks;
};

Connection& connection() {
    static Connection* c = new Connection;  // still there for sends at exit
    return *c;
}

// Opens the queue when needed. 1 = open, 0 = no console, kErrOpen otherwise.
int EnsureOpen(Connection& c) {
    if (c.open) return 1;
    if (c.ownPid == 0) c.ownPid = DosQueryProcessId();
    PID owner = 0;
    HQUEUE hq = 0;
    APIRET rc = DosOpenQueue(&owner, &hq, kQueueName);
    if (rc == ERROR_QUE_NAME_NOT_EXIST) return 0;
    if (rc != NO_ERROR) return kErrOpen;
    c.queue = hq;
    c.consolePid = owner;
    c.open = true;
    return 1;
}

void Close(Connection& c) {
    if (c.open) DosCloseQueue(c.queue);
    c.open = false;
}

int WriteElement(Connection& c, const char* text, int32_t length) {
    int32_t n = length < 0 ? -length : length;
    bool remote = c.consolePid != c.ownPid;
    void* block = nullptr;
    bool slot = false;
    if (int rc = c.blocks.Alloc(std::size_t(n), c.consolePid, remote, &block, &slot); rc != 0)
        return rc;
    std::memcpy(block, text, std::size_t(n));
    ULONG stamp = ULONG(std::time(nullptr));
    if (DosWriteQueue(c.queue, stamp, ULONG(length), block, 0) != NO_ERROR) {
        c.blocks.Unwind(block);
        return kErrWrite;
    }
    // A slot goes back to the arena when the console is done with it; a
    // block of its own is the console's once written.
    if (remote && !slot && DosFreeMem(block) != NO_ERROR) return kErrFree;
    return 0;
}

// Sends one finished line; reopens a stale queue once. A console that went
// away while the line was on its way fails the send.
int SendToConsole(const char* text, int32_t length) {
    Connection& c = connection();
    std::lock_guard<std::mutex> hold(c.lock);
    for (int attempt = 0; attempt < 2; ++attempt) {
        int open = EnsureOpen(c);
        if (open < 0) return kErrOpen;
        if (open == 0) return attempt == 0 ? 0 : kErrWrite;
        int rc = WriteElement(c, text, length);
        if (rc != kErrWrite && rc != kErrGive) return rc;
        Close(c);
    }
    return kErrWrite;
}

// The table of lines under assembly: an entry belongs to one live thread and
// is freed, its unfinished line sent, when the thread ends.
struct Entry {
    std::mutex m;  // guards line
    LineAssembly line;
    bool used = false;  // guarded by the table's m
};

struct Table {
    std::mutex m;
    std::array<Entry, kMaxWriters> entries;
    bool flushAtExit = false;
};

Table& table() {
    static Table* t = new Table;  // still there for the threads that end after exit
    return *t;
}

// Sends the unfinished lines of the threads still running at exit. An entry
// whose thread is inside a send is left to it.
void FlushAll() {
    Table& t = table();
    std::lock_guard used(t.m);
    for (Entry& e : t.entries) {
        if (!e.used) continue;
        std::unique_lock hold(e.m, std::try_to_lock);
        if (hold.owns_lock()) FlushLine(e.line, SendToConsole);
    }
}

struct ThreadEntry {
    Entry* entry = nullptr;
    bool told = false;  // this thread was told that the table is full
    ~ThreadEntry() {
        if (entry == nullptr) return;
        {
            std::lock_guard hold(entry->m);
            FlushLine(entry->line, SendToConsole);
        }
        std::lock_guard hold(table().m);
        entry->used = false;
    }
};
thread_local ThreadEntry tEntry;

// The calling thread's entry; null when all are taken (said once per thread
// on the console).
Entry* ThreadLine() {
    if (tEntry.entry != nullptr) return tEntry.entry;
    Table& t = table();
    {
        std::lock_guard hold(t.m);
        if (!t.flushAtExit) {
            t.flushAtExit = true;
            std::atexit(FlushAll);  // after the kernel's objects exist, so it runs before they go
        }
        for (Entry& e : t.entries) {
            if (e.used) continue;
            std::lock_guard line(e.m);
            e.used = true;
            e.line = LineAssembly{};
            tEntry.entry = &e;
            return &e;
        }
    }
    if (!tEntry.told) {
        tEntry.told = true;
        char notice[128];
        int n = std::snprintf(notice, sizeof notice,
                              "Murmur: more than %zu threads write at once; the lines of thread "
                              "%lu are dropped",
                              kMaxWriters, static_cast<unsigned long>(DosQueryThreadId()));
        SendToConsole(notice, n + 1);
    }
    return nullptr;
}

// 1 = delivered, 0 = no console (or no entry free), else an error.
int Deliver(const char* chars, std::size_t count) {
    {
        Connection& c = connection();
        std::lock_guard<std::mutex> hold(c.lock);
        int open = EnsureOpen(c);
        if (open <= 0) return open;
    }
    Entry* entry = ThreadLine();
    if (entry == nullptr) return 0;
    std::lock_guard hold(entry->m);
    int rc = FeedLine(entry->line, chars, count, SendToConsole);
    return rc < 0 ? rc : 1;
}

}  // namespace

int MurmurVPrintf(const char* format, std::va_list args) {
    char text[kMaxFormatted + 1];
    int n = std::vsnprintf(text, sizeof text, format, args);
    if (n < 0) return n + kFormatBase;
    std::size_t kept = std::size_t(n) < kMaxFormatted ? std::size_t(n) : kMaxFormatted;
    int rc = Deliver(text, kept);
    return rc <= 0 ? rc : int(kept);
}

int MurmurWrite(const char* chars, std::size_t count) {
    int rc = Deliver(chars, count);
    return rc <= 0 ? rc : int(count);
}

int MurmurFlush() {
    Entry* entry = tEntry.entry;
    if (entry == nullptr) return 0;
    std::lock_guard hold(entry->m);
    return FlushLine(entry->line, SendToConsole);
}

}  // namespace murmur
