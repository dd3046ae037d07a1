#include "console/murmur/reader.h"

#include <chrono>

#include "platform/kernel/errors.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/queues.h"
#include "platform/kernel/semaphores.h"
#include "platform/kernel/threads.h"

namespace murmur {

namespace {

constexpr ULONG kReaderStack = 8092;
// The window usually takes a line within a few microseconds: waiting that
// long awake saves the reader a sleep and a wake-up per line.
constexpr auto kTakenSpin = std::chrono::microseconds(200);

void ReaderThread(ULONG_PTR arg) {
    reinterpret_cast<Reader*>(arg)->Run();
}

}  // namespace

Reader::Reader(std::string queueName, ReaderEvents& events)
    : name_(std::move(queueName)), events_(events) {}

Reader::~Reader() {
    Stop();
    if (pauseGate_) DosCloseEventSem(pauseGate_);
    if (lineTaken_) DosCloseEventSem(lineTaken_);
}

bool Reader::Init() {
    return DosCreateEventSem(nullptr, &pauseGate_, 0, TRUE) == NO_ERROR &&
           DosCreateEventSem(nullptr, &lineTaken_, 0, FALSE) == NO_ERROR;
}

APIRET Reader::Start() {
    return DosCreateThread(&thread_, ReaderThread, reinterpret_cast<ULONG_PTR>(this), CREATE_READY,
                           kReaderStack);
}

void Reader::Run() {
    events_.ThreadStarted();
    ReadLoop();
    events_.ThreadEnding();
}

void Reader::ReadLoop() {
    std::string full = "\\QUEUES\\" + name_;
    APIRET rc = DosCreateQueue(&queue_, QUE_FIFO | QUE_CONVERT_ADDRESS, full.c_str());
    if (rc == ERROR_QUE_DUPLICATE) {
        events_.QueueInUse();
        return;
    }
    if (rc != NO_ERROR) {
        events_.QueueError(rc);
        return;
    }
    queueOpen_ = true;
    events_.QueueReady();
    for (;;) {
        REQUESTDATA request{};
        ULONG cb = 0;
        PVOID data = nullptr;
        BYTE priority = 0;
        rc = DosReadQueue(queue_, &request, &cb, &data, 0, DCWW_WAIT, &priority, 0);
        if (rc != NO_ERROR) {
            if (!stopping_) events_.ReadError(rc);
            return;
        }
        LONG length = static_cast<LONG>(cb);
        bool bell = length < 0;
        int textLength = (bell ? -length : length) - 1;
        const char* text = static_cast<const char*>(data);
        if (textLength < 0 || text == nullptr) textLength = 0;
        events_.LogLine(text ? text : "", textLength, request.ulData);
        DosWaitEventSem(pauseGate_, SEM_INDEFINITE_WAIT);
        if (stopping_) return;
        ULONG pending = MoreWaiting() ? 1 : 0;
        ULONG posts = 0;
        DosResetEventSem(lineTaken_, &posts);
        taken_.store(false, std::memory_order_relaxed);
        events_.NewLine(text ? text : "", textLength, bell, pending);
        AwaitTaken();
        if (data) DosFreeMem(data);
        if (stopping_) return;
    }
}

// Whether another element waits. A peek, not a count: a count would take a
// whole burst of elements (each with its block) into this process at once.
bool Reader::MoreWaiting() {
    REQUESTDATA request{};
    ULONG cb = 0, element = 0;
    PVOID data = nullptr;
    BYTE priority = 0;
    return DosPeekQueue(queue_, &request, &cb, &data, &element, DCWW_NOWAIT, &priority, 0) ==
           NO_ERROR;
}

void Reader::AwaitTaken() {
    auto until = std::chrono::steady_clock::now() + kTakenSpin;
    do {
        for (int i = 0; i < 64; ++i)
            if (taken_.load(std::memory_order_acquire)) return;
    } while (std::chrono::steady_clock::now() < until);
    // Announced before the last look, so that a taker either sees the
    // announcement and posts, or its mark is seen here.
    sleeping_.store(true);
    if (!taken_.load()) DosWaitEventSem(lineTaken_, SEM_INDEFINITE_WAIT);
    sleeping_.store(false);
}

void Reader::LineTaken() {
    taken_.store(true);
    if (sleeping_.load()) DosPostEventSem(lineTaken_);
}

void Reader::SetFlowing(bool flowing) {
    if (flowing) {
        DosPostEventSem(pauseGate_);
    } else {
        ULONG posts = 0;
        DosResetEventSem(pauseGate_, &posts);
    }
}

void Reader::Stop() {
    if (stopping_) return;
    stopping_ = true;
    if (queueOpen_) DosCloseQueue(queue_);
    DosPostEventSem(pauseGate_);
    taken_.store(true, std::memory_order_release);
    DosPostEventSem(lineTaken_);
    if (thread_) {
        TID tid = thread_;
        DosWaitThread(&tid, DCWW_WAIT);
    }
}

}  // namespace murmur
