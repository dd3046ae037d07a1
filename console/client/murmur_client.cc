#include "console/client/murmur_client.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>

#include "console/client/line_assembly.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/queues.h"
#include "platform/kernel/threads.h"

namespace murmur {

namespace {

constexpr const char* kQueueName = "\\QUEUES\\MURMUR32";
constexpr TID kMaxThreadId = 54;

// Process-wide: own pid, console pid and queue handle. The queue stays open
// between calls; a write that fails on a stale handle (the console ended and
// maybe restarted) reopens it once.
struct Connection {
    std::mutex lock;
    PID ownPid = 0;
    PID consolePid = 0;
    HQUEUE queue = 0;
    bool open = false;
};

Connection& connection() {
    static Connection c;
    return c;
}

std::array<std::unique_ptr<LineAssembly>, kMaxThreadId + 1>& lines() {
    static std::array<std::unique_ptr<LineAssembly>, kMaxThreadId + 1> table;
    return table;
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
    void* block = nullptr;
    if (DosAllocSharedMem(&block, nullptr, ULONG(n),
                          PAG_COMMIT | OBJ_GIVEABLE | PAG_READ | PAG_WRITE) != NO_ERROR)
        return kErrAlloc;
    std::memcpy(block, text, std::size_t(n));
    bool remote = c.consolePid != c.ownPid;
    if (remote && DosGiveSharedMem(block, c.consolePid, PAG_READ) != NO_ERROR) {
        DosFreeMem(block);
        return kErrGive;
    }
    ULONG stamp = ULONG(std::time(nullptr));
    if (DosWriteQueue(c.queue, stamp, ULONG(length), block, 0) != NO_ERROR) {
        DosFreeMem(block);
        return kErrWrite;
    }
    if (remote && DosFreeMem(block) != NO_ERROR) return kErrFree;
    return 0;
}

// Sends one finished line; reopens a stale queue once.
int SendToConsole(const char* text, int32_t length) {
    Connection& c = connection();
    std::lock_guard<std::mutex> hold(c.lock);
    for (int attempt = 0; attempt < 2; ++attempt) {
        int open = EnsureOpen(c);
        if (open <= 0) return open == 0 ? 0 : kErrOpen;
        int rc = WriteElement(c, text, length);
        if (rc != kErrWrite && rc != kErrGive) return rc;
        Close(c);
    }
    return kErrWrite;
}

// The calling thread's line, or null when its id is out of range.
LineAssembly* ThreadLine(int& error) {
    error = 0;
    TID tid = DosQueryThreadId();
    if (tid > kMaxThreadId) return nullptr;
    auto& slot = lines()[tid];
    if (!slot) {
        slot.reset(new (std::nothrow) LineAssembly);
        if (!slot) error = kErrOpen;
    }
    return slot.get();
}

// 1 = delivered, 0 = no console (or thread id out of range), else an error.
int Deliver(const char* chars, std::size_t count) {
    {
        Connection& c = connection();
        std::lock_guard<std::mutex> hold(c.lock);
        int open = EnsureOpen(c);
        if (open <= 0) return open;
    }
    int error = 0;
    LineAssembly* line = ThreadLine(error);
    if (!line) return error;
    int rc = FeedLine(*line, chars, count, SendToConsole);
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

}  // namespace murmur
