/*
 * Runs the thread that creates the line-in queue, passes the pool blocks it reads to handle, and
 * frees them afterwards. Received characters go to the handler on top of a small stack; push and
 * pop elements travel in the same queue, so a change of handler takes effect exactly between the
 * characters around it. A stop element from this process ends the loop.
 */
#include "terminal/session/line_in.h"

#include "platform/kernel/errors.h"
#include "platform/kernel/queues.h"
#include "platform/kernel/threads.h"
#include "terminal/session/threads.h"
#include "terminal/shared/line_element.h"

namespace twy {

ReceiveFn ReceiveHandlers::find(std::uint32_t id) const {
    auto it = table_.find(id);
    if (it != table_.end()) return it->second;
    // An unknown id yields a function that does nothing, so callers can call the result without
    // testing it.
    return [](const char*, std::size_t) {};
}

LineIn::LineIn(Pool& pool, std::string queueName, const ReceiveHandlers& handlers,
               LineInHooks hooks)
    : pool_(pool), name_(std::move(queueName)), handlers_(handlers), hooks_(std::move(hooks)) {
    // Filling every slot keeps characters that arrive before the first push from calling an empty
    // std::function, which would throw.
    for (auto& slot : stack_) slot = [](const char*, std::size_t) {};
}

void LineIn::start() {
    tid_ = StartThread(8192, [this] { run(); });
    if (!tid_) failed_ = true;
}

void LineIn::join() {
    if (tid_) DosWaitThread(&tid_, DCWW_WAIT);
    tid_ = 0;
}

void LineIn::handle(const std::uint8_t* block) {
    const LineElement e = ReadLineElement(block);
    switch (e.type) {
        case LINE_RECEIVED: {
            const char* chars = reinterpret_cast<const char*>(e.payload);
            if (e.commError && hooks_.alarm) hooks_.alarm();
            if (hooks_.capture) hooks_.capture(chars, e.chars());
            stack_[static_cast<std::size_t>(top_.load())](chars, e.chars());
            break;
        }
        case LINE_PUSH_HANDLER: {
            const int top = top_.load();
            // Slot 0 keeps the initial do-nothing handler, so four pushes take top from 0 to 4 and
            // a fifth is ignored.
            if (top + 1 < kStackSlots) {  // the stack holds five at most
                stack_[static_cast<std::size_t>(top + 1)] = handlers_.find(PushedHandler(e));
                top_ = top + 1;
            }
            break;
        }
        case LINE_POP_HANDLER:
            if (top_.load() > 0) top_ = top_.load() - 1;
            break;
        default:
            break;
    }
}

void LineIn::run() {
    HQUEUE hq = 0;
    if (DosCreateQueue(&hq, QUE_FIFO | QUE_CONVERT_ADDRESS, name_.c_str()) != NO_ERROR) {
        failed_ = true;
        return;
    }
    const PID self = DosQueryProcessId();
    for (;;) {
        REQUESTDATA req{};
        const std::uint8_t* block = nullptr;
        if (!ReadQueueElement(hq, req, block)) break;
        if (!block || pool_.bytesAfter(block) < kLineElementSize) continue;  // not a pool element
        // The type is read before the block is freed. A stop element from another process goes to
        // handle, which ignores it.
        const bool stop = req.pid == self && ReadLineElement(block).type == LINE_STOP;
        if (!stop) handle(block);
        pool_.free(block, kLineElementSize);
        if (stop) break;
    }
    DosCloseQueue(hq);
}

}  // namespace twy
