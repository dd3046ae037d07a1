/*
 * Moves lines from a system queue to the window across two threads. The reader thread waits for
 * room, reads a batch, has it logged and hands it to held_; the window is told once through
 * LinesWaiting and fetches everything with TakeLines, which frees room again. The mutex guards
 * held_ and the flags, and events are called with it released. Stop ends the thread from outside
 * by setting stopping_, closing the queue and waking a wait for room.
 */
#include "console/murmur/reader.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "platform/kernel/errors.h"
#include "platform/kernel/queues.h"
#include "platform/kernel/threads.h"

namespace murmur {

namespace {

constexpr ULONG kReaderStack = 8092;
constexpr std::size_t kBatchLines = 4096;      // read at most this many before handing over
constexpr std::size_t kMaxElementText = 4095;  // bound on what an element's text is read for
constexpr auto kSweepEvery = std::chrono::seconds(1);

void ReaderThread(ULONG_PTR arg) {
    reinterpret_cast<Reader*>(arg)->Run();
}

}  // namespace

Reader::Reader(std::string queueName, ReaderEvents& events, HoldBound bound)
    : name_(std::move(queueName)), events_(events), bound_(bound) {}

Reader::~Reader() {
    Stop();
}

APIRET Reader::Start() {
    TID tid = 0;
    APIRET rc = DosCreateThread(&tid, ReaderThread, reinterpret_cast<ULONG_PTR>(this), CREATE_READY,
                                kReaderStack);
    // The new thread may already be in Run by now; ReadLoop does not use thread_, which serves
    // Stop alone.
    std::lock_guard hold(m_);
    thread_ = rc == NO_ERROR ? tid : 0;
    return rc;
}

void Reader::Run() {
    events_.ThreadStarted();
    ReadLoop();
    events_.ThreadEnding();
}

void Reader::ReadLoop() {
    std::string full = "\\QUEUES\\" + name_;
    HQUEUE queue = 0;
    APIRET rc = DosCreateQueue(&queue, QUE_FIFO | QUE_CONVERT_ADDRESS, full.c_str());
    {
        std::lock_guard hold(m_);
        if (rc == NO_ERROR) {
            queue_ = queue;
            queueOpen_ = true;
        }
        // Stop found no open queue to close in this case, so the thread closes it itself and
        // leaves without any report.
        if (stopping_) {  // stopped before the queue was there
            if (queueOpen_) DosCloseQueue(queue_);
            queueOpen_ = false;
            return;
        }
    }
    if (rc == ERROR_QUE_DUPLICATE) {
        events_.QueueInUse();
        return;
    }
    if (rc != NO_ERROR) {
        events_.QueueError(rc);
        return;
    }
    events_.QueueReady();
    LineBatch batch;
    auto lastSweep = std::chrono::steady_clock::now();
    for (;;) {
        // Asked before reading, so that at the bound the elements stay in the queue and hold back
        // their writers.
        const std::size_t room = AwaitRoom();
        if (room == 0) return;
        REQUESTDATA request{};
        ULONG cb = 0;
        PVOID data = nullptr;
        BYTE priority = 0;
        rc = DosReadQueue(queue, &request, &cb, &data, 0, DCWW_WAIT, &priority, 0);
        if (rc != NO_ERROR) break;
        Copy(batch, request, cb, data);
        // Whatever else waits goes in the same batch.
        while (batch.size() < std::min(kBatchLines, room)) {
            rc = DosReadQueue(queue, &request, &cb, &data, 0, DCWW_NOWAIT, &priority, 0);
            if (rc != NO_ERROR) break;
            Copy(batch, request, cb, data);
        }
        // An empty queue is the normal end of a batch, not an error.
        bool idle = rc == ERROR_QUE_EMPTY;
        // rc is still NO_ERROR just when the batch filled up: with room for 5 lines the loop stops
        // after the fifth, and the peek tells whether a sixth waits.
        batch.more = rc == NO_ERROR && MoreWaiting(queue);
        // Must come before Hand, which swaps the lines away or clears them.
        events_.LogLines(batch);
        Hand(batch);
        // Lines read before the failure have been logged and handed over by now.
        if (rc != NO_ERROR && !idle) break;
        if (idle && std::chrono::steady_clock::now() - lastSweep > kSweepEvery) {
            blocks_.Sweep();
            lastSweep = std::chrono::steady_clock::now();
        }
    }
    bool stopping;
    {
        std::lock_guard hold(m_);
        stopping = stopping_;
    }
    // Closing the queue in Stop also makes the read fail; that is a wanted end and is not
    // reported.
    if (!stopping) events_.ReadError(rc);
}

void Reader::Copy(LineBatch& batch, const REQUESTDATA& request, ULONG cb, void* data) {
    // The sign of the length carries the bell and the size counts the NUL: -6 means bell and at
    // most 5 characters, 6 the same text without a bell. Lengths of 0, 1 and -1 give an empty
    // line.
    long long length = static_cast<LONG>(cb);
    bool bell = length < 0;
    long long declared = (bell ? -length : length) - 1;  // without the NUL
    std::size_t n = 0;
    const char* text = static_cast<const char*>(data);
    if (text != nullptr && declared > 0) {
        std::size_t limit =
            std::size_t(declared) < kMaxElementText ? std::size_t(declared) : kMaxElementText;
        // The declared length is just an upper limit: the text ends at the first NUL or where
        // Readable stops.
        n = strnlen(text, BlockReturns::Readable(text, limit));
    }
    // Add copies the text, so the block can be returned straight after.
    batch.Add(text != nullptr ? text : "", n, bell, request.ulData);
    blocks_.Return(data, request.pid);
}

// Whether another element waits. A peek, not a count: a count would take every
// waiting element (each with its block) into this process at once.
bool Reader::MoreWaiting(HQUEUE queue) {
    REQUESTDATA request{};
    ULONG cb = 0, element = 0;
    PVOID data = nullptr;
    BYTE priority = 0;
    return DosPeekQueue(queue, &request, &cb, &data, &element, DCWW_NOWAIT, &priority, 0) ==
           NO_ERROR;
}

std::size_t Reader::AwaitRoom() {
    std::unique_lock hold(m_);
    room_.wait(hold, [&] {
        // The line bound is exact, since a batch never exceeds the room returned. The byte bound
        // is tested before the batch, so one batch may carry the text beyond it.
        return stopping_ || (held_.size() < bound_.lines && held_.text.size() < bound_.bytes);
    });
    return stopping_ ? 0 : bound_.lines - held_.size();
}

void Reader::Hand(LineBatch& batch) {
    bool tell = false;
    {
        std::lock_guard hold(m_);
        if (held_.empty()) {
            // The empty held_ goes to batch in exchange, so no text is copied when the window
            // keeps up.
            std::swap(held_, batch);
        } else {
            for (const LineBatch::Line& l : batch.lines)
                held_.Add(batch.text.data() + l.at, l.length, l.bell, l.stamp);
            held_.more = batch.more;
        }
        // While posted_ is set the window already has a notice outstanding, and TakeLines will
        // bring it these lines as well.
        tell = flowing_ && !posted_ && !held_.empty();
        if (tell) posted_ = true;
    }
    batch.Clear();
    if (tell) events_.LinesWaiting();
}

bool Reader::TakeLines(LineBatch& out) {
    out.Clear();
    {
        std::lock_guard hold(m_);
        // Cleared even when paused: otherwise SetFlowing(true) would see a notice still pending
        // and never announce the held lines.
        posted_ = false;
        if (!flowing_ || held_.empty()) return false;
        std::swap(out, held_);
    }
    room_.notify_all();
    return true;
}

void Reader::SetFlowing(bool flowing) {
    bool tell = false;
    {
        std::lock_guard hold(m_);
        flowing_ = flowing;
        tell = flowing && !posted_ && !held_.empty();
        if (tell) posted_ = true;
    }
    if (tell) events_.LinesWaiting();
}

void Reader::Stop() {
    TID tid = 0;
    {
        std::lock_guard hold(m_);
        stopping_ = true;
        if (queueOpen_) DosCloseQueue(queue_);
        queueOpen_ = false;
        tid = thread_;
        thread_ = 0;
    }
    room_.notify_all();
    // Waits with the mutex released, because the reader needs it to finish. thread_ was zeroed
    // above, so a second Stop, such as the destructor's, does not wait again.
    if (tid != 0) DosWaitThread(&tid, DCWW_WAIT);
}

}  // namespace murmur
